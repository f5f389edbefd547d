// The settings window of the M000 GPS instruments: one settings image, the
// waypoint and route, airspace and service documents, each edited on its
// pages (chosen in the tree at the left), loaded and saved as files and
// received from or sent to the instrument. The display page is the display
// editor: the instrument's screen with a list on each value field. While
// the sound page shows, the vario tone is simulated on the PC.
//
// The ten settings pages are InstM0PagesCT's, the waypoint and airspace
// pages the settings dialogs' shared pages.
#pragma once

// The generated form names these classes without including them.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "forms/TVarioM0SetupForm.h"
#include "instruments/M000/FInstM0Display.h"
#include "instruments/M000/FInstM0Service.h"
#include "instruments/M000/FInstM0SysData.h"
#include "instruments/M000/FInstM0Waypoints.h"
#include "instruments/M000/FInstM0Window.h"
#include "instruments/M000/gui/FVarioM0Entry.h"
#include "instruments/UAudioThread.h"
#include "util/gui/ULangForms.h"

#include <wx/bitmap.h>
#include <wx/imaglist.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TVarioM0SetupForm;
class InstM0PagesCT;
class TInstWaypointPage;
class TInstAirspacePage;
class wxTextCtrl;

class TVarioM0SetupForm : public llFormT<TVarioM0SetupFormBase> {
 public:
  // configuredType: the configured instrument type (the settings' type
  // when empty).
  explicit TVarioM0SetupForm(wxWindow *owner, std::function<int()> configuredType = {});
  ~TVarioM0SetupForm() override;

  InstM0SysDataCT &Image() { return image_; }
  InstM0WaypointsCT &Waypoints() { return waypoints_; }
  InstM0AirspacesCT &Airspaces() { return airspaces_; }
  InstM0ServiceDataCT &Service() { return service_; }
  AudioM0ThreadCT &Tone() { return *tone_; }
  const M0ModelT &Model() const { return model_; }
  // The page panel of a page (the hosted sets put their controls there).
  wxPanel *PagePanel(M0WinPageET page) const;
  M0WinPageET ActivePage() const;
  wxImageList &SoundImages() { return imlSound_; }
  InstM0PagesCT &Pages() { return *pages_; }
  TInstWaypointPage &WaypointPage() { return *waypointPage_; }
  TInstAirspacePage &AirspacePage() { return *airspacePage_; }
  wxTextCtrl &ServiceMemo() { return *edService_; }

  // The first show: loads the settings file of the configured type; when
  // that fails, the error page and a receive follow (queued).
  void FormShow();
  // Every change of the image ends here: buttons, model, tree, pages.
  void DoOnDataChange(M0WinPageET sender = M0WinPageET::pgEmptyEC);
  // Selects the page's node (no node: nothing happens).
  void SelectPage(M0WinPageET page);
  // The tree's nodes in order, as (text, page) pairs (tests).
  std::vector<std::pair<std::string, M0WinPageET>> TreeNodes() const;

  // The close questions and the settings-file note; true when the window
  // may go.
  bool CloseQuery();
  // Ends the window with `result` after the close questions; while a
  // transfer runs it only cancels that transfer.
  void EndWith(int result);

  // The GPS clock's time source (seconds since 1970 UTC); tests fix it.
  static void SetClockSource(std::function<int64_t()> now);
  void ClockTick();

  // The display editor.
  int DisplaySet() const;
  wxColour FieldTint(int field) const;
  int PictureIndex() const { return pictureIndex_; }
  wxPoint FieldPos(int field) const;

  // Button handlers, public for the tests' clicks.
  void DoOnLoadClick();
  void DoOnSaveClick();
  void DoOnReceiveClick();
  void DoOnSendClick();

 private:
  void BuildTree();
  void DoOnIndexChange(wxTreeEvent &event);
  void DoOnIndexCollapsing(wxTreeEvent &event);
  void PageChanged();
  void ApplyButtons();
  void WmInstReceive();
  void StorePending();
  std::string PortName() const;
  InstBaseCT *DocumentOf(M0WinPageET page);
  void RefreshDocumentPage(M0WinPageET page);
  void ReplacePage(M0WinPageET page, wxWindow *panel);
  void DoOnServiceExit();
  void TakeMergeChoice(M0WinPageET page);

  void SetupDisplay();
  void FillDisplay(wxWindow *sender);
  void PlaceFieldBoxes();
  void DoOnDisplayEdit(wxWindow *sender);
  void DoOnPaintDisplay(wxPaintEvent &event);

  // The tone thread's parameters from the image and the sound page.
  void DoOnVarioChange();
  void DoOnVarioSimOutChange();
  void DoOnToneEvent(int frequency);

  std::function<int()> configuredType_;
  InstM0SysDataCT image_;
  InstM0WaypointsCT waypoints_;
  InstM0AirspacesCT airspaces_;
  InstM0ServiceDataCT service_;
  AppToneDispatcherCT toneDispatcher_;
  // Declared after the documents: it goes first, joined, before they do.
  std::unique_ptr<AudioM0ThreadCT> tone_;
  std::unique_ptr<InstM0PagesCT> pages_;  // the ten settings pages
  TInstWaypointPage *waypointPage_ = nullptr;
  TInstAirspacePage *airspacePage_ = nullptr;
  wxTextCtrl *edService_ = nullptr;

  wxImageList imlIndex_{16, 16, true};
  wxImageList imlSound_{16, 16, true};
  wxTimer clock_;
  bool filling_ = false;
  bool shown_ = false;
  bool closing_ = false;
  M0ModelT model_;
  std::optional<std::pair<int, std::string>> treeBuiltFor_;
  std::map<M0WinPageET, wxTreeItemId> nodeOfPage_;
  std::vector<wxTreeItemId> nodes_;
  std::vector<M0WinPageET> pageOfNode_;

  // Display editor.
  std::array<wxChoice *, kM0FieldBoxes> fieldBoxes_{};
  std::array<wxPanel *, kM0FieldBoxes> fieldBacks_{};
  std::optional<m0PictureStripT> strip_;
  wxBitmap stripBitmap_;
  int pictureIndex_ = -1;
  bool placeBoxes_ = true;
};
