// The airspace page of the instrument settings windows (tsAirspace),
// written once for every family: the tree of the airspace document with
// its lines made on expanding, the preview of the outlines below it with
// the rubber band that selects airspaces, the counter of the airspaces
// chosen for transfer and the merge choice for loads. A host creates it as
// a page of its own window and gives it the document:
//
//   auto *page = new TInstAirspacePage(book);
//   page->SetOperation(&busyView);   // shows rebuilds of > 200 airspaces
//   page->SetDocument(&airspacesDoc);
//   page->SetOnChange([this] { UpdateCaption(); });
//   page->SetPrinter(&mainPrinter);
//   ...
//   page->TakeMergeChoice();         // before a load or receive
//   airspacesDoc.LoadFromFile(name);
//   page->RefreshTree();             // after it
#pragma once

#include <wx/splitter.h>
#include <wx/treectrl.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "forms/TInstAirspacePage.h"
#include "instruments/FInstAirspacePreview.h"
#include "instruments/FInstAirspaceTree.h"
#include "instruments/gui/FInstAirspaceDraw.h"
#include "util/gui/ULangForms.h"

class printerT;
class wxImageList;

class TInstAirspacePage : public llFormT<TInstAirspacePageBase> {
 public:
  explicit TInstAirspacePage(wxWindow *parent);
  ~TInstAirspacePage() override;

  // The document shown; null empties the page. Not owned; it must live
  // until it is replaced or the page is destroyed.
  void SetDocument(InstAirspacesCT *doc);
  InstAirspacesCT *Document() const { return doc_; }
  // Where rebuilds of more than 200 airspaces report their text and
  // percentage; null (the default) reports nowhere. Not owned.
  void SetOperation(OperationIntf *op) { op_ = op; }
  // Rebuilds the tree from the document; expanded airspaces and the
  // selected lines that still exist stay so. Shows the merge flag.
  void RefreshTree();
  // Called (after the tree was rebuilt) when a command changed the document.
  void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  void SetPrinter(printerT *printer) { printer_ = printer; }
  // The document's merge flag := the choice "keep list (merge)".
  void TakeMergeChoice();
  // Empties the counter until the next refresh.
  void ClearCounter() { lbAirspaceSel->SetLabel(wxString()); }

  // Commands on the tree's selection, as the popup runs them.
  void DoToggle();
  void DoSelectAll(bool chosen);
  void DoEdit();
  void DoAddAirspace();
  void DoAddBoundItem(asNewItemET kind);
  void DoDelete();
  void DoPrint();
  AsMenuStatesT MenuStates() const;
  // A drop of `source` on `target` as the tree's drag ends (copy: Ctrl
  // held). False when refused.
  bool DropOn(const wxTreeItemId &source, const wxTreeItemId &target, bool copy);

  // The preview as the page paints it, into any context of the drawing's
  // size; the transform is kept for the rubber band.
  void DrawPreview(wxDC &dc);
  const PreviewTransformT &LastTransform() const { return transform_; }

  wxTreeCtrl *Tree() const { return tvAirspace; }
  wxPanel *Drawing() const { return pbAirspace; }
  wxStaticText *Counter() const { return lbAirspaceSel; }
  wxChoice *MergeChoice() const { return cbAirspaceMerge; }
  // The line of a tree node; an airspace line without airspace for the
  // empty child that shows an expand button.
  AsLineT LineOf(const wxTreeItemId &item) const;
  // The root node of an airspace; invalid when it is not in the tree.
  wxTreeItemId RootOf(const InstAirspaceCT *airspace) const;
  // The child of a root node that shows the boundary item `index` (the
  // root is expanded first).
  wxTreeItemId ItemLineOf(const InstAirspaceCT *airspace, int index);
  std::unique_ptr<wxMenu> MakePopupMenu();
  wxString GroupCaption() const;

 private:
  std::vector<AsLineT> SelectedLines() const;
  std::vector<InstAirspaceCT *> SelectedAirspaces() const;
  // The airspace of the current node (its own or its root's), its item.
  bool CurrentAirspace(InstAirspaceCT *&airspace, InstBoundItemCT *&item) const;
  void FillChildren(const wxTreeItemId &root);
  void UpdateCounter();
  void SetChosenImage(const wxTreeItemId &root, bool chosen);
  void Changed();
  void SelectOnly(const wxTreeItemId &item);
  // Starts the in-place edit of `item`, noting an Esc typed into it.
  void StartEdit(const wxTreeItemId &item);

  void OnExpanding(wxTreeEvent &event);
  void OnSelChanged(wxTreeEvent &event);
  void OnBeginLabelEdit(wxTreeEvent &event);
  void OnEndLabelEdit(wxTreeEvent &event);
  void OnBeginDrag(wxTreeEvent &event);
  void OnEndDrag(wxTreeEvent &event);
  void OnKeyDown(wxKeyEvent &event);
  void OnChar(wxKeyEvent &event);
  void OnMenu(wxCommandEvent &event);
  void OnTreeRightClick(wxTreeEvent &event);
  void OnPaint(wxPaintEvent &event);
  void OnMouseDown(wxMouseEvent &event);
  void OnMouseMove(wxMouseEvent &event);
  void OnMouseUp(wxMouseEvent &event);

  InstAirspacesCT *doc_ = nullptr;
  std::unique_ptr<AirspaceTreeModelCT> model_;
  std::function<void()> onChange_;
  printerT *printer_ = nullptr;
  OperationIntf *op_ = nullptr;
  std::unique_ptr<wxImageList> stateImages_;
  std::unordered_map<const InstAirspaceCT *, wxTreeItemId> roots_;
  PreviewTransformT transform_;
  bool refreshing_ = false;
  bool newItem_ = false;  // the line being named was just added
  bool escPressed_ = false;  // Esc ended the edit (not an unchanged Enter)
  bool banding_ = false;
  PreviewRectT band_;
  wxTreeItemId dragged_;
};
