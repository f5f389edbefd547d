// The waypoint and route page of the instrument settings windows
// (tsWaypoint), written once for every family: a host creates it as a page
// of its own window, gives it the document and a printer, and hears of
// every change through the change callback.
//
//   auto *page = new TInstWaypointPage(book);
//   page->SetDocument(&waypointsDoc);      // fills the tree
//   page->SetOnChange([this] { UpdateCaption(); });
//   page->SetPrinter(&mainPrinter);
//   ...
//   page->TakeMergeChoice();               // before a load or receive
//   waypointsDoc.LoadFromFile(name);
//   page->RefreshTree();                   // after it
//
// The commands act on the tree's selected node; they are run by the tree's
// popup menu and by keys typed in the tree (Insert, F2, Delete, Ctrl+C,
// Ctrl+V), so keys typed elsewhere in the host never reach them.
#pragma once

#include <wx/treectrl.h>

#include <functional>
#include <memory>

#include "forms/TInstWaypointPage.h"
#include "instruments/FInstWaypointTree.h"
#include "util/gui/ULangForms.h"

class printerT;

class TInstWaypointPage : public llFormT<TInstWaypointPageBase> {
 public:
  explicit TInstWaypointPage(wxWindow *parent);
  ~TInstWaypointPage() override;

  // The document shown; null empties the page. Not owned; it must live
  // until it is replaced or the page is destroyed.
  void SetDocument(InstWaypointsCT *doc);
  InstWaypointsCT *Document() const { return doc_; }
  // Rebuilds the tree from the document, the node selected before selected
  // again (the first of the same level and data), and shows the merge flag.
  void RefreshTree();
  // Called (after the tree was rebuilt) when a command changed the document.
  void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  // The printer of the Print command; Print does nothing without one.
  void SetPrinter(printerT *printer) { printer_ = printer; }
  // The document's merge flag := the choice "keep list (merge)".
  void TakeMergeChoice();

  // The commands, on the selected node; each does nothing when its state
  // is off.
  void DoAdd();
  void DoEdit();
  void DoRemove();
  void DoCopy();
  void DoPaste();
  void DoPrint();
  WpActionStatesT ActionStates() const;

  // A drop of `source` on `target` as the tree's drag ends (copy: Ctrl
  // held). False when refused.
  bool DropOn(const wxTreeItemId &source, const wxTreeItemId &target, bool copy);

  wxTreeCtrl *Tree() const { return tvWaypoints; }
  wxChoice *MergeChoice() const { return cbWaypointMerge; }
  // The tree node of a model node; invalid when it is not shown.
  wxTreeItemId ItemOf(const WpNodeRefT &ref) const;
  WpNodeRefT RefOf(const wxTreeItemId &item) const;
  // The popup menu with its items' states set for the current selection.
  std::unique_ptr<wxMenu> MakePopupMenu();
  // The caption of the page's group, translated.
  wxString GroupCaption() const;

 private:
  WpNodeRefT SelectedRef() const;
  void Changed();
  void OnKeyDown(wxKeyEvent &event);
  void OnMenu(wxCommandEvent &event);
  void OnBeginDrag(wxTreeEvent &event);
  void OnEndDrag(wxTreeEvent &event);
  void OnBeginLabelEdit(wxTreeEvent &event);
  void OnEndLabelEdit(wxTreeEvent &event);
  void OnRightClick(wxTreeEvent &event);

  InstWaypointsCT *doc_ = nullptr;
  std::unique_ptr<WaypointTreeModelCT> model_;
  std::function<void()> onChange_;
  printerT *printer_ = nullptr;
  wxTreeItemId dragged_;
};
