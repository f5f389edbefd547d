// The base of the instrument settings frames that the settings dialog
// (FInstSetupDlg.h) hosts. A frame owns a page control without tabs whose
// pages the dialog's page tree chooses, holds up to four documents
// (settings, waypoints and routes, airspaces, service data) and gives the
// dialog's buttons one meaning on every page: load, save, receive and send
// the document of the active page.
//
// The frame brings the pages every family shares: tsEmpty (an empty page
// whose label shows errors), tsWaypoint and tsAirspace (the waypoint and
// airspace pages, FInstWaypointPage.h and FInstAirspacePage.h) and
// tsService (the service data as XML text).
// A family frame derives from it, creates its documents in its
// constructor, adds its own pages to pcData and fills the page tree in
// FillPageTree with AddPage:
//
//   TMyFrame::TMyFrame(wxWindow *parent) : TInstSetupFrame(parent) {
//     SettingsDoc = std::make_unique<MySettingsCT>(); ...
//     AttachDocuments();
//     tsMine = new TMyPageBase(pcData); AddSheet(tsMine);
//   }
//   void TMyFrame::FillPageTree(wxTreeCtrl *tree) {
//     TInstSetupFrame::FillPageTree(tree);
//     wxTreeItemId root = AddPage(tree, {}, 1120, 17, tsEmpty, nullptr);
//     AddPage(tree, root, 1240, 0, tsMine, SettingsDoc.get()); ...
//   }
//
// The dialog drives a frame only through the ten virtual operations, the
// error label, the page control, the empty page and the four documents.
#pragma once

#include <wx/simplebook.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "forms/TInstSetupFrame.h"
#include "instruments/FInstBase.h"
#include "instruments/FInstWaypointDocs.h"
#include "instruments/gui/FInstAirspacePage.h"
#include "instruments/gui/FInstWaypointPage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Links a node of the page tree with its page and the page's document.
struct TInstSetupPageData {
  wxWindow *Sheet = nullptr;  // the page in pcData; null for a heading node
  InstBaseCT *Data = nullptr;  // the page's document; null for pages without one
  wxTreeItemId Node;
};

class TInstSetupFrame : public TInstSetupFrameBase {
 public:
  explicit TInstSetupFrame(wxWindow *parent);
  ~TInstSetupFrame() override;

  // ---- the ten operations the dialog calls
  // The instrument type of the loaded settings; 0 when none are loaded.
  virtual int GetInstType() = 0;
  // The file name of the active page's document; empty when it has none.
  virtual std::string GetFileName();
  // Refills the shared pages (all of them, or only the active one), then
  // fires OnChange.
  virtual void RefreshPages(bool all);
  // Empties the tree and forgets every page's node.
  virtual void FillPageTree(wxTreeCtrl *tree);
  // Sets the shared pages from the documents after a load or receive of
  // the settings: merge choices, the service text, then RefreshPages(true).
  virtual void InitPages();
  // The page tree chose another page; the base does nothing.
  virtual void PageChanged();
  // Loads the active page's document through the open dialog (offering to
  // save its changes first); a failure shows a warning box (text 1524).
  virtual void LoadFile();
  // Saves the active page's document through the save dialog.
  virtual void SaveFile();
  // Reads the active page's document from the instrument, after offering to
  // save its changes; on success its pages are refilled and it is unchanged.
  virtual void Receive(const std::string &portName);
  // Writes the active page's document into the instrument; a failed or
  // cancelled send shows "Error while uploading!" titled "Upload failed".
  virtual void Send(const std::string &portName);

  // Adds a node under parent (a root when parent is not ok) with the text
  // textId (every "&" removed; empty for textId <= 0) and the image
  // imageIndex, expands parent and records the node's page data. A sheet
  // used by several nodes belongs to the last of them.
  wxTreeItemId AddPage(wxTreeCtrl *tree, const wxTreeItemId &parent, int textId, int imageIndex, wxWindow *sheet,
                       InstBaseCT *data);
  // The page data of the active page; null when no page is active or the
  // active page has no node.
  TInstSetupPageData *GetActivePageData();
  // The page data of a node; null for a node that AddPage did not add.
  TInstSetupPageData *PageDataOfNode(const wxTreeItemId &node);
  // Shows a page of pcData.
  void ShowSheet(wxWindow *sheet);
  wxWindow *ActiveSheet() const;

  // Closing: asks about every changed document in turn (settings,
  // waypoints, airspaces, service) whether to save it; false when the user
  // cancels one of the questions or a save dialog.
  bool QuerySaveAll();

  // The documents, created by the family frame's constructor.
  std::unique_ptr<InstBaseCT> SettingsDoc;
  std::unique_ptr<InstWaypointsCT> WaypointsDoc;
  std::unique_ptr<InstAirspacesCT> AirspacesDoc;
  std::unique_ptr<InstServiceDataCT> ServiceDoc;

  // Fired after every change the pages make (the dialog updates its caption).
  std::function<void(wxWindow *sender)> OnChange;

  // The shared waypoint and airspace pages.
  wxWindow *tsWaypoint = nullptr;
  wxWindow *tsAirspace = nullptr;
  TInstWaypointPage *WaypointPage() const { return waypointPage_; }
  TInstAirspacePage *AirspacePage() const { return airspacePage_; }
  // The printer of the pages' Print commands (none: Print does nothing).
  void SetPrinter(printerT *printer);

  // The family frames' clock (200 ms), running while the frame exists.
  wxTimer tmClock;

  // The controls, for the dialog and tests.
  wxSimplebook *Pages() const { return pcData; }
  wxStaticText *ErrorLabel() const { return lbError; }
  wxWindow *EmptySheet() const { return tsEmpty; }
  wxWindow *ServiceSheet() const { return tsService; }
  wxTextCtrl *ServiceMemo() const { return edService; }

 protected:
  // Puts a page of the family into pcData.
  void AddSheet(wxWindow *sheet);
  // Gives the waypoint and airspace pages their documents; the family
  // frame's constructor calls it once it has made them.
  void AttachDocuments();
  // Fires OnChange.
  void Changed(wxWindow *sender);

  // Set while pages are refilled, so that change handlers ignore the refill.
  bool Refreshing = false;

 private:
  void RefreshServicePage();
  void DoOnEdServiceExit(wxFocusEvent &event);
  // The merge flag of a waypoint or airspace document from its page's
  // choice, before a load, receive or send.
  void TakeMergeChoice(InstBaseCT *doc);

  TInstWaypointPage *waypointPage_ = nullptr;
  TInstAirspacePage *airspacePage_ = nullptr;

  std::vector<std::unique_ptr<TInstSetupPageData>> PageDataList;
};

// The box telling that a document did not reach the instrument, shown by
// the settings windows when a send fails.
void ShowSendFailedBox();
