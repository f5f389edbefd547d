// The flight window: one flight of the log book (mode 0), a new empty
// flight (mode 1) or the flight selected in the download list (mode 2), in
// an MDI child of the main window. It owns its flight, shows it on its data
// page, lets the pilot edit the header, pick pilot, glider and places, and
// stores the flight in the log book (Save, or Yes when it closes modified).
// Pages of other parts join the data page through AddPage.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/mdi.h>

#include "app/QBChild.h"
#include "flight/QBFlightClip.h"
#include "flight/QBFlightLinks.h"
#include "flight/QBFlightPage.h"
#include "flight/QBGlobal.h"
#include "forms/TMDIFlight.h"
#include "util/gui/ULangForms.h"

class wxMenuItem;
class wxNotebook;

// The dialogs the data page's pickers open: pilot, glider, a log book place
// (mode -1 take-off, -2 landing) and a place for a flight point (mode 1
// prefilled new place, -1 take-off, -2 landing). Each gives the number
// chosen in its first argument; an empty routine picks nothing.
struct flPickersT {
  std::function<void(int &pilotNr)> pilot;
  std::function<void(int &gliderNr)> glider;
  std::function<void(int &placeNr, int mode)> place;
  std::function<void(int &placeNr, int mode, const flWPRecT &point, int altitude)> flightPointPlace;
};

// Installs the pickers (RegisterFlightWindow installs the log book's
// dialogs); returns the ones installed before.
flPickersT SetFlightPickers(flPickersT pickers);
// The pickers installed now.
const flPickersT &FlightPickers();

// A view of the window's flight on a page of its own (barogram, track
// chart, task graphic): told when the flight changed and when the whole
// flight is to be shown again.
class flightViewIntf {
 public:
  virtual ~flightViewIntf() = default;
  virtual void FlightChanged() = 0;
  virtual void ZoomOff() = 0;
};

class TMDIFlight : public llFormT<TMDIFlightBase>, public QbChildWindowIntf {
 public:
  // Mode 0 loads flight `flightNr` from the log book, mode 1 makes a new
  // flight, mode 2 takes `recorded` (the flight of the download list, with
  // its samples). A new or downloaded flight takes over the running number
  // (+ 1), pilot and glider of the flight with the highest number.
  TMDIFlight(wxMDIParentFrame *parent, const std::string &caption, int mode, int flightNr,
             std::unique_ptr<flDataT> recorded = nullptr);
  ~TMDIFlight() override;

  // ---- the child-window interface
  ChildKindET ChildKind() const override { return ChildKindET::ckFlightEC; }
  // Units, formats or texts changed: the data page is filled again.
  void SettingsChanged() override;
  // The main window's command states, then Save while modified, Print and
  // Preview.
  void UpdateMenuState() override;
  // Stores the flight in the log book in one transaction and refreshes the
  // database window's flight list. False, after one error box, when the
  // store failed: the window stays modified and the log book as it was.
  bool StoreData() override;
  // Shows the whole flight in every view; the tool button is enabled while
  // the barogram page is shown.
  void ZoomOff() override;
  bool ZoomOffEnabled() const override;
  // The tool bar's Google Earth button: this flight's track (nothing
  // without one).
  bool GoogleEarth() override;

  // Views of the flight join the window; it tells them of changes.
  void AddView(flightViewIntf *view) { views_.push_back(view); }
  // The log book's places; null without a log book.
  flPlacesIntf *Places() const { return places_.get(); }
  // The log book's pilots and gliders; null without a log book.
  flPeopleIntf *People() const { return people_; }
  // Phase 1: title and page count; phase 2: page CurPage of the flight.
  void Print(int phase, printerT &printer) override;
  // The comment as typed.
  std::string MemoText() const;
  // The data page's waypoint grid (the task graphic stands below it).
  wxGrid *WaypointGrid() const { return grWPoints; }

  flDataT &Flight() { return *flight_; }
  // The flight's task changed outside the data page (a read claim): task
  // score, fields and menus follow, and the window is marked modified.
  void FlightDataChanged();
  // Changes the recorded samples (a merged IGC track, a joined barogram):
  // `change` gets the flight as recorded, that is the shown header, task
  // and waypoints with the channels as they were before the window smoothed
  // them, and answers whether it changed it. The window then analyses it
  // as reopening it from the log book would (smoothing, take-off and
  // landing, statistics, task), keeps it as what a store writes, and is
  // marked modified; pages, chart and menus follow. Task points keep their
  // times of day when the take-off moves. False, and nothing changed, when
  // `change` answers false.
  bool ChangeRecordedData(const std::function<bool(flDataT &)> &change);
  // Appends a pasted barogram that continues the flight (JoinFlight) to the
  // recorded data; the window then shows and stores the joined flight.
  // Anything but jrJoined changes nothing.
  joinResultET JoinBarogram(const flDataT &pasted);
  // The main window's import with this window active: an IGC track.
  bool ImportData() override;
  int Mode() const { return mode_; }
  int FilterMode() const { return filterMode_; }
  bool Modified() const { return modified_; }
  void SetModified(bool on);
  // The stored recorded data could not be read: only the header is shown,
  // and storing keeps the stored data.
  bool RecordedDataDamaged() const { return dataDamaged_; }
  // The coordinate format of this flight's positions (the user's, or
  // decimal degrees when the Swiss grid cannot show the flight).
  int CoordFormat() const { return coordFormat_; }

  // Adds a page beside the data page: the pages then show as tabs, the
  // data page's with `dataCaption`. Captions may hold text placeholders.
  void AddPage(wxWindow *page, const std::string &caption, const std::string &dataCaption);
  // True when `page` shows as one of the window's tabs.
  bool PageShown(const wxWindow *page) const;

  // Fills the data page from the flight: every part for null, else the
  // part of that control.
  void RefreshDataPage(wxWindow *source = nullptr);
  // Reads typed texts back into the flight (every edit for null); an edit
  // whose text did not change since it was filled is not read. A text
  // that does not read keeps the old value: a beep, the old text shown.
  void ReadDataPage(wxWindow *source = nullptr);
  // The end of editing `source`: a new take-off time moves the whole
  // recording and refreshes the page; any other edit reads its value.
  void DoOnExit(wxWindow *source);

  // Commands: the take-off time question (text 4008/4009), the font
  // dialog, and the four pickers.
  void DoOnTimeEdit();
  void FontCommand();
  // The flight font: form, pages and data page take it; with `store` it is
  // written as the flight windows' font.
  void ApplyFlightFont(const wxFont &font, bool store);
  void PickPilot();
  void PickGlider();
  void PickStartPlace();
  void PickLandingPlace();
  // The task and state choices.
  void DoOnTaskChange();
  void DoOnSuccessChange();

  // Commands of the items this window puts into the main window's Edit and
  // View menus while it is active.
  enum : int { idFont = wxID_HIGHEST + 900, idTimeEdit, idGoogleEarth, idWaypointImport };

 private:
  void LoadFromLogBook(int flightNr);
  void SetEditable(wxTextCtrl *edit, bool editable);
  void Analyse();
  // The barogram page joins the tabs once the flight has samples (a flight
  // without them shows its data page alone).
  void ShowPages();
  // Turns to the barogram page when it is a tab.
  void ShowBarogramPage();
  void DoOnFirstIdle(wxIdleEvent &event);
  void Recompute();
  void FillGrids();
  void ShowTaskControls();
  void SetShown(wxTextCtrl *edit, const std::string &text);
  bool TextChanged(wxTextCtrl *edit) const;
  void InstallMenus(bool install);
  void DoOnClose(wxCloseEvent &event);
  void DoOnActivate(wxActivateEvent &event);
  template <class F>
  void Guarded(F &&f);

  std::unique_ptr<flDataT> flight_;
  // The samples, marks and track as recorded, before the smoothing: what
  // a store writes, so that storing a flight again does not smooth its
  // samples once more. Null without recorded data.
  std::unique_ptr<flDataT> recorded_;
  // The log book's places, pilots and gliders; null without a log book.
  std::unique_ptr<flPlacesIntf> places_;
  flPeopleIntf *people_ = nullptr;
  int coordFormat_ = 1;
  int mode_ = 0;
  int filterMode_ = 2;
  bool modified_ = false;
  bool loading_ = true;
  bool closing_ = false;
  bool dataDamaged_ = false;
  wxNotebook *pages_ = nullptr;
  // The texts the page last put into its edits, by edit.
  std::vector<std::pair<wxTextCtrl *, std::string>> shown_;
  std::vector<wxMenuItem *> menuItems_;
  std::vector<flightViewIntf *> views_;
};

// The flight windows open now, in creation order.
std::vector<TMDIFlight *> FlightWindows();

// Opens a flight window: mode 0 flight `flightNr` of the log book, 1 a new
// flight, 2 the flight selected in the download list (GetRecordedFlight).
// For modes 0 and 2 an open flight window with the same caption comes to
// the front instead. A downloaded flight that cannot be read gives one
// error box and no window. Returns 0; -1 without an open log book.
int ShowFlightWindow(int &flightNr, int mode);

// Asks (text 2626) and deletes flight `flightNr` with its points; true
// when deleted. A database error gives one error box and false.
bool DeleteFlightOfLogBook(int flightNr);

// Registers the flight window's routines: open and delete of the database
// window's flights, the track test of recorded data, the pickers, and the
// IGC reader's UTC offset question (texts 4066, 4067) and busy indicator.
void RegisterFlightWindow();
