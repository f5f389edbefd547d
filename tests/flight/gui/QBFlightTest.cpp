// The flight window under a real main window and database window: the
// three ways to open it, the data page's edits and pickers, Save, the close
// query's three answers, a store that fails, damaged recorded data, and the
// main road of every real IGC log from the download list into the log book
// and back.
#include "app/QBCnvLib.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "flight/QBFlightAnalysis.h"
#include "flight/QBFlightBlob.h"
#include "flight/QBFlightCmds.h"
#include "flight/QBIgcLib.h"
#include "flight/QBRecordedFlight.h"
#include "flight/gui/QBFlight.h"
#include "flight/gui/QBFlightEdit.h"
#include "flight/gui/QBFlightViews.h"
#include "flight/gui/QBIgcExchange.h"
#include "flight/gui/QBWpDlg.h"
#include "logbook/QBDbaseCalls.h"
#include "logbook/QBFlightStoreDb.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/UDbGrid.h"
#include "platform/db/DbCompress.h"
#include "platform/db/DbQuery.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/UInputBox.h"

#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/IgcReference.h"
#include "support/IgcSpoil.h"
#include "support/LogBookFixture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "../IgcFixture.h"

#include <cctype>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

class FlightWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    units_ = Units();
    dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
    oldDialogs_ = SetUserDialogs(dialogs_);
    oldInput_ = SetInputBox([this](const std::string &caption, const std::string &prompt, const std::string &value) {
      inputs_.push_back({caption, prompt, value});
      if (inputAnswers_.empty()) return std::optional<std::string>();
      auto answer = inputAnswers_.front();
      inputAnswers_.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    if (wxTheApp && MainForm) {
      // Whatever is still open closes without questions.
      for (TMDIFlight *w : FlightWindows()) w->SetModified(false);
      MainForm->Close(true);
      Pump();
      if (MainForm) MainForm->Destroy();
      Pump();
    }
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
    for (int k = 0; k < kRecordKindCount; ++k) SetRecordCalls(static_cast<dbRecordKindET>(k), {});
    SetHasTrackData({});
    SetFlightPickers({});
    SetRecordedFlightSource({});
    SetIgcHooks({});
    SetUserDialogs(oldDialogs_);
    SetInputBox(std::move(oldInput_));
    Units() = units_;
  }

  // A log book with places, pilots, gliders and two flights (numbers 1 and
  // 3, running numbers 11 and 13; the second has recorded data).
  void MakeLogBook(const std::string &file) {
    qbtest::MakeEmptyLogBook(file);
    LogBookDbT lb;
    lb.OpenDatabase(file);
    qbtest::AddPlace(lb.db, {1, "Niesen", 0, 2336, 7.6514, 46.6453, true, false, ""});
    qbtest::AddPlace(lb.db, {2, "Wimmis", 0, 630, 7.6389, 46.6760, false, true, ""});
    qbtest::AddPilot(lb.db, 1, "Keller", "Anna", "CH-4711");
    qbtest::AddPilot(lb.db, 2, "O'Neil", "Sean");
    qbtest::AddGlider(lb.db, 1, "Mantra M7", 0);
    qbtest::AddGlider(lb.db, 2, "Arcus RS", 0);
    for (int nr : {1, 3}) {
      qbtest::FixtureFlightT f;
      f.nr = nr;
      f.num = 10 + nr;
      f.date = "2024.06.01";
      f.stime = nr == 1 ? "9:00:00" : "13:00:00";
      f.time = 3600;
      f.pilot = nr == 1 ? 1 : 2;
      f.glider = nr == 1 ? 1 : 2;
      f.startPlace = 1;
      if (nr == 3) f.data = qbtest::FixtureFlightData(1, 2, 100, 3, false);
      qbtest::AddFlight(lb.db, f);
    }
  }
  void StartMain(const std::string &file) {
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, "QBWResEN.dll");
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, file);
    LoadGlobals(kKeyQuillbar);
    // Metric units whatever an earlier test left in the settings file.
    Units() = qbUnitsT{};
    Units().CoordFormat = 1;
    auto *main = new TMainForm();
    main->SetDatabaseWindowFactory(CreateDatabaseWindow);
    RegisterFlightWindow();
    main->Show();
    // The database window opens at the first show: wait for it (a loaded
    // machine takes its time), with a cap far above any start and below the
    // test's time limit.
    for (int round = 0; round < 18000 && !(MDIDbase && MDIDbase->DatabaseConnected()); ++round) {
      Pump();
      wxMilliSleep(5);
    }
    std::string shown;
    for (const auto &b : dialogs_->boxes) shown += b.caption + ": " + b.text + "\n";
    ASSERT_NE(MDIDbase, nullptr) << "main window shown " << MainForm->IsShown() << ", boxes:\n" << shown;
    ASSERT_TRUE(MDIDbase->DatabaseConnected());
    Pump();
  }
  static void Pump() {
    for (int i = 0; i < 20; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  static wxTextCtrl *Edit(TMDIFlight *w, const char *name) {
    auto *e = dynamic_cast<wxTextCtrl *>(w->FindWindow(name));
    EXPECT_NE(e, nullptr) << name;
    return e;
  }
  static std::string Text(TMDIFlight *w, const char *name) { return Edit(w, name)->GetValue().utf8_string(); }
  // Types `text` into an edit and leaves it.
  static void TypeAndLeave(TMDIFlight *w, const char *name, const std::string &text) {
    wxTextCtrl *e = Edit(w, name);
    e->SetValue(wxString::FromUTF8(text));
    w->DoOnExit(e);
  }
  // The waypoint grid as it shows, row by row; the column labels first.
  static std::vector<std::vector<std::string>> Waypoints(TMDIFlight *w) {
    const wxGrid *g = w->WaypointGrid();
    std::vector<std::vector<std::string>> rows(1);
    for (int c = 0; c < g->GetNumberCols(); ++c) rows[0].push_back(g->GetColLabelValue(c).utf8_string());
    for (int r = 0; r < g->GetNumberRows(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < g->GetNumberCols(); ++c) rows.back().push_back(g->GetCellValue(r, c).utf8_string());
    }
    return rows;
  }
  // The waypoint grid's time of day and part time of every waypoint,
  // "12:00:00/" for the take-off (no part time).
  static std::vector<std::string> WaypointTimes(TMDIFlight *w) {
    const auto rows = Waypoints(w);
    std::string partTime = GetLangStr(4034);
    std::erase(partTime, '&');
    const auto column = std::find(rows[0].begin(), rows[0].end(), partTime) - rows[0].begin();
    std::vector<std::string> out;
    for (std::size_t r = 1; r < rows.size(); ++r)
      out.push_back(rows[r].at(1) + "/" + (column < std::ssize(rows[0]) ? rows[r].at(column) : "?"));
    return out;
  }
  TMDIFlight *Open(int nr, int mode) {
    // A start that failed ends the test here, not in follow-on faults.
    if (HasFatalFailure()) return nullptr;
    const size_t before = FlightWindows().size();
    EXPECT_EQ(OpenFlightWindow(nr, mode), 0);
    Pump();
    if (FlightWindows().size() == before) return nullptr;
    return FlightWindows().back();
  }
  // Closes a flight window as the user does.
  void CloseWindow(TMDIFlight *w) {
    w->Close(false);
    Pump();
  }
  // File, Import of an IGC file into the active flight window, its
  // alignment dialog answered by a click on OK through the window system.
  void ImportIgcClickingOk(const fs::path &igc) {
    dialogs_->fileAnswers.push_back(FileDialogResultT{{igc.string()}, 0});
    qbtest::GuiScript script;
    script.Then([] { return qbtest::FindShown<TdlgIgcImport>() != nullptr; }).Then([] {
      qbtest::ClickThroughWindowSystem(qbtest::FindShown<TdlgIgcImport>()->OkButton());
      return true;
    });
    script.Start();
    wxCommandEvent import(wxEVT_MENU, TMainForm::ActionId(ActionET::acImport));
    import.SetEventObject(MainForm);
    MainForm->GetEventHandler()->ProcessEvent(import);
    ASSERT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
  }
  // Puts the database window's flight list on flight `nr`, as a click on
  // its row does; false when the list has no such flight.
  static bool SelectInFlightList(int nr) {
    MDIDbase->FocusList(dbListET::dlFlightEC);
    if (!MDIDbase->List(dbListET::dlFlightEC).Query().Locate("FLNR", {db::Value(static_cast<long long>(nr))}))
      return false;
    MDIDbase->Grid(dbListET::dlFlightEC)->FollowQuery();
    return true;
  }
  // The record mark of the flight list's current row ("G" with a track).
  static std::string SelectedDataMark() {
    return MDIDbase->List(dbListET::dlFlightEC).Query().FieldByName("FLDATA").DisplayText();
  }
  // The database window's Open command on its current row: the flight
  // window it opened, or null when none opened.
  static TMDIFlight *OpenSelectedFlight() {
    const size_t before = FlightWindows().size();
    MDIDbase->RecordCommand(0);
    Pump();
    return FlightWindows().size() == before + 1 ? FlightWindows().back() : nullptr;
  }
  bool IsOpen(TMDIFlight *w) const {
    auto all = FlightWindows();
    return std::find(all.begin(), all.end(), w) != all.end();
  }
  long long Int(const std::string &sql) {
    db::Query q(MDIDbase->LogBook().db);
    q.SetSQL(sql);
    q.Open();
    return q.FieldAt(0).AsInteger();
  }

  // What a reopened flight shows.
  struct RoadFiguresT {
    long start = 0, duration = 0;
    int lowest = 0, highest = 0, climb = 0, sink = 0, gain = 0;
  };
  // Each log from a test download list into a flight window, stored, listed
  // and reopened (MainRoadOfEveryRealLog); the log book in the working
  // folder's `folder`. The flight is checked against the fixes of
  // references[i] when given (the log as it should read), else of the log
  // itself. The figures of each flight reopened go into *figures, by log.
  // With `filterMode` the settings set the flight windows' filter mode for
  // the road, as the user sets it, and what they held comes back after it.
  void MainRoad(const std::vector<fs::path> &logs, const std::string &folder,
                const std::vector<fs::path> &references = {}, std::map<fs::path, RoadFiguresT> *figures = nullptr,
                std::optional<int> filterMode = {});
  void RoadOfSpoiledLogs(const std::vector<std::string> &kinds, const std::string &folder,
                         std::optional<int> filterMode = {});
  using SpoilsT = std::vector<qbtest::SpoiledIgcT> (*)(const std::filesystem::path &);
  void AnalysedAsTheWholeLog(const std::function<bool(const qbtest::SpoiledIgcT &)> &which, std::size_t least,
                             SpoilsT spoils = qbtest::SpoiledIgcLogs, std::optional<int> filterMode = {});

  qbtest::TempDir root_;
  qbUnitsT units_;
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_;
  std::shared_ptr<UserDialogsIntf> oldDialogs_;
  // The one-line questions asked and the answers given in turn (an empty
  // queue answers Cancel).
  struct InputT {
    std::string caption, prompt, value;
  };
  std::vector<InputT> inputs_;
  std::deque<std::optional<std::string>> inputAnswers_;
  InputBoxT oldInput_;
};

TEST_F(FlightWindow, StoredFlightOpensOnceAndShowsItsRow) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(3, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->Modified());
  EXPECT_EQ(w->Flight().flNum, 13);
  EXPECT_EQ(w->Flight().ValCnt(), 100);
  EXPECT_EQ(Text(w, "edNum"), "13");
  EXPECT_EQ(Text(w, "edSTime"), "13:00:00");
  EXPECT_EQ(Text(w, "cbPilot"), "Sean O'Neil");
  EXPECT_EQ(Text(w, "cbGlider"), "Arcus RS");
  EXPECT_EQ(Text(w, "edInst"), "0");
  // A second open of the same flight brings this window to the front.
  EXPECT_EQ(Open(3, 0), nullptr);
  EXPECT_EQ(FlightWindows().size(), 1u);
  // A flight without a task hides factor, points, state and details.
  EXPECT_FALSE(w->FindWindow("edFactor")->IsShown());
  EXPECT_FALSE(w->FindWindow("grTDetails")->IsShown());
  // Without samples there is no correction to show.
  TMDIFlight *plain = Open(1, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->FindWindow("edACorr")->IsShown());
  EXPECT_TRUE(w->FindWindow("edACorr")->IsShown());
}

TEST_F(FlightWindow, NewFlightTakesOverTheLastPilotAndIsStoredUnderTheLowestFreeKey) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(0, 1);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Modified());
  // The caption "new" gives way to the flight's own once the page is filled.
  EXPECT_NE(w->GetTitle().utf8_string().find("14"), std::string::npos) << w->GetTitle();
  // Nothing recorded, no start time: the caption ends with the date, no
  // comma after it ("Flight 14 of 14.12.26").
  const std::string title = w->GetTitle().utf8_string();
  EXPECT_EQ(title.find(','), std::string::npos) << title;
  EXPECT_TRUE(!title.empty() && std::isdigit(static_cast<unsigned char>(title.back()))) << title;
  EXPECT_EQ(w->Flight().flNum, 14);
  EXPECT_EQ(w->Flight().flPiNr, 2);
  EXPECT_EQ(w->Flight().flGlNr, 2);
  EXPECT_EQ(w->Flight().WPCnt(), 2);
  EXPECT_EQ(w->Flight().WP()[0].wpKind, wkTakeoffEC);
  EXPECT_EQ(w->Flight().WP()[1].wpKind, wkLandingEC);
  // A new flight's header can be typed.
  EXPECT_TRUE(Edit(w, "edSTime")->IsEditable());
  // A second new flight is another window.
  TMDIFlight *second = Open(0, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(FlightWindows().size(), 2u);

  ASSERT_TRUE(w->StoreData());
  EXPECT_FALSE(w->Modified());
  EXPECT_EQ(w->Flight().flNr, 2);
  EXPECT_EQ(Int("SELECT FLNUM FROM QBFLIGHT WHERE FLNR = 2"), 14);
  w->Flight().flNum = 20;
  ASSERT_TRUE(w->StoreData());
  EXPECT_EQ(w->Flight().flNr, 2);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT"), 3);
  EXPECT_EQ(Int("SELECT FLNUM FROM QBFLIGHT WHERE FLNR = 2"), 20);
}

TEST_F(FlightWindow, EmptyLogBookGivesTheFirstNumber) {
  const std::string file = (root_.path() / "log.qbdb").string();
  qbtest::MakeEmptyLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(0, 1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Flight().flNum, 1);
}

TEST_F(FlightWindow, TypedValuesThatDoNotReadKeepTheOldOnes) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(1, 0);
  ASSERT_NE(w, nullptr);
  const std::int32_t start = w->Flight().flSTime, recordStart = w->Flight().flRStart;

  TypeAndLeave(w, "edNum", "abc");
  EXPECT_EQ(w->Flight().flNum, 11);
  EXPECT_EQ(Text(w, "edNum"), "11");
  TypeAndLeave(w, "edDate", "45.13.");
  EXPECT_EQ(w->Flight().flDate, "2024.06.01");
  EXPECT_EQ(Text(w, "edDate"), "01.06.24");

  // The start time moves the whole recording.
  TypeAndLeave(w, "edSTime", "9:10:00");
  EXPECT_TRUE(w->Modified());
  EXPECT_EQ(w->Flight().flSTime, start + 600);
  EXPECT_EQ(w->Flight().flRStart, recordStart + 600);
  TypeAndLeave(w, "edAMax", "-1200");
  EXPECT_EQ(w->Flight().flAMax, 1200);
  TypeAndLeave(w, "edVMax", "3.5");
  EXPECT_EQ(w->Flight().flVMax, 35);
  TypeAndLeave(w, "edNum", "42");
  EXPECT_EQ(w->Flight().flNum, 42);
  EXPECT_NE(w->GetTitle().utf8_string().find("42"), std::string::npos);
}

TEST_F(FlightWindow, TimeOffsetQuestionShiftsTheStart) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(1, 0);
  ASSERT_NE(w, nullptr);
  const std::int32_t recordStart = w->Flight().flRStart;
  inputAnswers_ = {std::nullopt, std::string("9:00:00"), std::string("8:30")};
  w->DoOnTimeEdit();  // cancelled
  w->DoOnTimeEdit();  // the same time
  EXPECT_FALSE(w->Modified());
  w->DoOnTimeEdit();
  ASSERT_EQ(inputs_.size(), 3u);
  EXPECT_EQ(inputs_[0].caption, GetLangStr(4008));
  EXPECT_NE(inputs_[0].prompt.find("9:00:00"), std::string::npos);
  EXPECT_TRUE(w->Modified());
  EXPECT_EQ(w->Flight().flSTime, 8 * 3600 + 1800);
  EXPECT_EQ(w->Flight().flRStart, recordStart - 1800);
  EXPECT_EQ(Text(w, "edSTime"), "8:30:00");
}

// The pilot's road of a new flight's duration: typed into its field
// through the window system and left with Tab, it moves the landing time,
// and the landing waypoint with it; a waypoint inserted then starts midway
// between take-off and the new landing and may lie up to it. Saved and
// reopened from the database window, the flight shows the same page.
TEST_F(FlightWindow, NewFlightsLandingWaypointFollowsTheTypedDuration) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(0, 1);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(qbtest::PumpUntil([&] { return MainWindow->ActiveChildIntf() == w && w->IsShownOnScreen(); }));
  ASSERT_EQ(Text(w, "edLTime"), "12:10:00");
  ASSERT_EQ(WaypointTimes(w), (std::vector<std::string>{"12:00:00/", "12:10:00/0:10:00"}));

  wxTextCtrl *duration = Edit(w, "edTime");
  qbtest::ClickThroughWindowSystem(duration);
  ASSERT_TRUE(qbtest::PumpUntil([&] { return wxWindow::FindFocus() == duration; }, 20));
  qbtest::KeyThroughWindowSystem('A', wxMOD_CONTROL);
  wxUIActionSimulator().Text("0:30:00");
  ASSERT_TRUE(qbtest::PumpUntil([&] { return duration->GetValue() == "0:30:00"; }, 20)) << duration->GetValue();
  qbtest::KeyThroughWindowSystem(WXK_TAB);
  ASSERT_TRUE(qbtest::PumpUntil([&] { return wxWindow::FindFocus() != duration; }, 20));
  EXPECT_EQ(w->Flight().flTime, 1800);
  EXPECT_EQ(Text(w, "edLTime"), "12:30:00");
  EXPECT_EQ(WaypointTimes(w), (std::vector<std::string>{"12:00:00/", "12:30:00/0:30:00"}));

  // The waypoint dialog, answered with 12:20:00 as typed into it.
  std::vector<std::string> offered;
  const waypointEditorT oldEditor = SetWaypointEditor(
      [&](flWPRecT &point, const flWPRecT &prev, const flWPRecT &next, const wpDlgEnvT &env) {
        offered = {DayTimeToStr(env.DayOffset + prev.wpTime, true), DayTimeToStr(env.DayOffset + point.wpTime, true),
                   DayTimeToStr(env.DayOffset + next.wpTime, true)};
        const std::optional<std::int32_t> typed = ReadWaypointTime("12:20:00", prev, next, env.DayOffset);
        if (!typed) return false;
        point.wpTime = *typed;
        point.wpKind = wkTurnpointEC;
        return true;
      });
  SelectWaypointRow(*w, 2);
  FlightWaypointInsert(*w);
  SetWaypointEditor(oldEditor);
  EXPECT_EQ(offered, (std::vector<std::string>{"12:00:00", "12:15:00", "12:30:00"}));
  EXPECT_EQ(WaypointTimes(w), (std::vector<std::string>{"12:00:00/", "12:20:00/0:20:00", "12:30:00/0:10:00"}));
  const auto shown = Waypoints(w);
  const std::string shownTimes[] = {Text(w, "edSTime"), Text(w, "edTime"), Text(w, "edLTime")};

  wxCommandEvent save(wxEVT_MENU, TMainForm::ActionId(ActionET::acSave));
  save.SetEventObject(MainForm);
  MainForm->GetEventHandler()->ProcessEvent(save);
  Pump();
  ASSERT_FALSE(w->Modified());
  const int nr = w->Flight().flNr;
  // The log book holds the points at the times shown.
  {
    flDataT stored;
    FlightStoreDbT(MDIDbase->LogBook()).LoadFlight(nr, stored);
    ASSERT_EQ(stored.WPCnt(), 3);
    std::vector<std::string> times;
    for (const flWPRecT &p : stored.WP()) times.push_back(DayTimeToStr(WaypointDayOffset(stored) + p.wpTime, true));
    EXPECT_EQ(times, (std::vector<std::string>{"12:00:00", "12:20:00", "12:30:00"}));
  }
  CloseWindow(w);
  ASSERT_FALSE(IsOpen(w));

  ASSERT_TRUE(SelectInFlightList(nr));
  TMDIFlight *again = OpenSelectedFlight();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->Modified());
  EXPECT_EQ(Waypoints(again), shown);
  EXPECT_EQ(Text(again, "edSTime"), shownTimes[0]);
  EXPECT_EQ(Text(again, "edTime"), shownTimes[1]);
  EXPECT_EQ(Text(again, "edLTime"), shownTimes[2]);
}

// Start time and duration typed one after the other into a new flight:
// the landing time, and the take-off and landing rows of the waypoint
// list, follow each value that reads; a text that does not read keeps
// them. A duration that would land the flight before a waypoint of it (or
// at its time) does not read either.
TEST_F(FlightWindow, TypedStartAndDurationKeepTheWaypointListInStep) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(0, 1);
  ASSERT_NE(w, nullptr);
  struct stepT {
    const char *edit, *typed;
    const char *start, *duration, *landing;
    std::vector<std::string> waypoints;  // time of day / part time
  };
  const stepT steps[] = {
      {"edTime", "abc", "12:00:00", "0:10:00", "12:10:00", {"12:00:00/", "12:10:00/0:10:00"}},
      {"edTime", "0:30:00", "12:00:00", "0:30:00", "12:30:00", {"12:00:00/", "12:30:00/0:30:00"}},
      {"edSTime", "9:15:00", "9:15:00", "0:30:00", "9:45:00", {"9:15:00/", "9:45:00/0:30:00"}},
      {"edTime", "1.30", "9:15:00", "1:30:00", "10:45:00", {"9:15:00/", "10:45:00/1:30:00"}},
      {"edSTime", "23:30:00", "23:30:00", "1:30:00", "1:00:00+1", {"23:30:00/", "1:00:00+1/1:30:00"}},
      {"edSTime", "9:15:00", "9:15:00", "1:30:00", "10:45:00", {"9:15:00/", "10:45:00/1:30:00"}},
  };
  for (const stepT &step : steps) {
    SCOPED_TRACE(std::string(step.edit) + " " + step.typed);
    TypeAndLeave(w, step.edit, step.typed);
    EXPECT_EQ(Text(w, "edSTime"), step.start);
    EXPECT_EQ(Text(w, "edTime"), step.duration);
    EXPECT_EQ(Text(w, "edLTime"), step.landing);
    EXPECT_EQ(WaypointTimes(w), step.waypoints);
  }

  // A turnpoint at 10:00:00.
  const waypointEditorT oldEditor =
      SetWaypointEditor([](flWPRecT &point, const flWPRecT &prev, const flWPRecT &next, const wpDlgEnvT &env) {
        const std::optional<std::int32_t> typed = ReadWaypointTime("10:00:00", prev, next, env.DayOffset);
        if (typed) point.wpTime = *typed, point.wpKind = wkTurnpointEC;
        return typed.has_value();
      });
  SelectWaypointRow(*w, 2);
  FlightWaypointInsert(*w);
  SetWaypointEditor(oldEditor);
  const stepT withTurnpoint[] = {
      {"edTime", "0:30:00", "9:15:00", "1:30:00", "10:45:00", {"9:15:00/", "10:00:00/0:45:00", "10:45:00/0:45:00"}},
      {"edTime", "0:45:00", "9:15:00", "1:30:00", "10:45:00", {"9:15:00/", "10:00:00/0:45:00", "10:45:00/0:45:00"}},
      {"edTime", "0:50:00", "9:15:00", "0:50:00", "10:05:00", {"9:15:00/", "10:00:00/0:45:00", "10:05:00/0:05:00"}},
      {"edSTime", "8:15:00", "8:15:00", "0:50:00", "9:05:00", {"8:15:00/", "9:00:00/0:45:00", "9:05:00/0:05:00"}},
  };
  for (const stepT &step : withTurnpoint) {
    SCOPED_TRACE(std::string("with a turnpoint: ") + step.edit + " " + step.typed);
    TypeAndLeave(w, step.edit, step.typed);
    EXPECT_EQ(Text(w, "edSTime"), step.start);
    EXPECT_EQ(Text(w, "edTime"), step.duration);
    EXPECT_EQ(Text(w, "edLTime"), step.landing);
    EXPECT_EQ(WaypointTimes(w), step.waypoints);
  }
}

TEST_F(FlightWindow, PickersChangeThePilotAndThePlaces) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  std::vector<int> placeModes, pointModes;
  SetFlightPickers({[](int &nr) { nr = 1; }, [](int &) {},
                    [&](int &nr, int mode) {
                      placeModes.push_back(mode);
                      nr = 1;
                    },
                    [&](int &nr, int mode, const flWPRecT &point, int) {
                      pointModes.push_back(mode);
                      nr = point.wpKind == wkLandingEC ? 2 : 0;
                    }});
  TMDIFlight *w = Open(3, 0);
  ASSERT_NE(w, nullptr);
  w->PickGlider();  // the same glider chosen: nothing changes
  EXPECT_FALSE(w->Modified());
  w->PickPilot();
  EXPECT_TRUE(w->Modified());
  EXPECT_EQ(w->Flight().flPiNr, 1);
  EXPECT_EQ(Text(w, "cbPilot"), "Anna Keller (CH-4711)");
  // A start place is set: the place dialog; none for the landing and no
  // position at the last waypoint: the flight point's dialog without a new place.
  w->PickStartPlace();
  EXPECT_EQ(placeModes, std::vector<int>{-1});
  w->PickLandingPlace();
  EXPECT_EQ(pointModes, std::vector<int>{-2});
  EXPECT_EQ(w->Flight().flLPlace(), 2);
  EXPECT_NE(Text(w, "cbLPlace").find("Wimmis"), std::string::npos);
}

TEST_F(FlightWindow, CloseQueryYesNoAndCancel) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(1, 0);
  ASSERT_NE(w, nullptr);
  TypeAndLeave(w, "edNum", "77");
  ASSERT_TRUE(w->Modified());

  dialogs_->answers = {MsgResultET::mrCancelEC};
  CloseWindow(w);
  ASSERT_TRUE(IsOpen(w));
  EXPECT_TRUE(w->Modified());
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].text, GetLangStr(4005));
  EXPECT_EQ(dialogs_->boxes[0].caption, GetLangStr(4003));
  EXPECT_EQ(dialogs_->boxes[0].buttons, MsgButtonsET::mbYesNoCancelEC);

  dialogs_->answers = {MsgResultET::mrNoEC};
  CloseWindow(w);
  EXPECT_FALSE(IsOpen(w));
  EXPECT_EQ(Int("SELECT FLNUM FROM QBFLIGHT WHERE FLNR = 1"), 11);

  w = Open(1, 0);
  ASSERT_NE(w, nullptr);
  TypeAndLeave(w, "edNum", "77");
  dialogs_->answers = {MsgResultET::mrYesEC};
  CloseWindow(w);
  EXPECT_FALSE(IsOpen(w));
  EXPECT_EQ(Int("SELECT FLNUM FROM QBFLIGHT WHERE FLNR = 1"), 77);

  // A new flight asks with its own text.
  w = Open(0, 1);
  ASSERT_NE(w, nullptr);
  dialogs_->boxes.clear();
  dialogs_->answers = {MsgResultET::mrNoEC};
  CloseWindow(w);
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].text, GetLangStr(4004));
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT"), 2);
}

// Ctrl+F4 closes a flight window while one of its edits has the keyboard:
// the edit gives the keyboard up as the window goes, and nothing of the
// window is reached then (the sanitizers' build stops at such a reach).
TEST_F(FlightWindow, ClosedWhileAnEditHasTheKeyboardTheWindowEndsCleanly) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(1, 0);
  ASSERT_NE(w, nullptr);
  wxTextCtrl *num = Edit(w, "edNum");
  ASSERT_TRUE(qbtest::PumpUntil([&] { return num->IsShownOnScreen(); }, 30));
  qbtest::ClickThroughWindowSystem(num);
  ASSERT_TRUE(qbtest::PumpUntil([&] { return wxWindow::FindFocus() == num; }, 30));
  qbtest::KeyThroughWindowSystem(WXK_F4, wxMOD_CONTROL);
  EXPECT_TRUE(qbtest::PumpUntil([] { return FlightWindows().empty(); }, 30));
  Pump();
  EXPECT_NE(MainForm, nullptr);
  EXPECT_TRUE(dialogs_->boxes.empty());
}

TEST_F(FlightWindow, FailedStoreKeepsTheWindowOpenAndTheLogBookAsItWas) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(3, 0);
  ASSERT_NE(w, nullptr);
  TypeAndLeave(w, "edNum", "99");
  // A point time the point key cannot hold fails the store half-way.
  w->Flight().WP()[1].wpTime = 10000000;
  dialogs_->answers = {MsgResultET::mrYesEC, MsgResultET::mrOkEC};
  CloseWindow(w);
  ASSERT_TRUE(IsOpen(w));
  EXPECT_TRUE(w->Modified());
  ASSERT_EQ(dialogs_->boxes.size(), 2u);
  EXPECT_EQ(dialogs_->boxes[1].icon, MsgIconET::miErrorEC);
  EXPECT_EQ(Int("SELECT FLNUM FROM QBFLIGHT WHERE FLNR = 3"), 13);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPOINT"), 0);
}

TEST_F(FlightWindow, DamagedRecordedDataShowsTheHeaderAndIsKept) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  {
    LogBookDbT lb;
    lb.OpenDatabase(file);
    std::string cut = qbtest::FixtureFlightData(1, 2, 100, 3, false).substr(0, 50);
    lb.db.Execute("UPDATE QBFLIGHT SET FLDATA = ? WHERE FLNR = 3", {db::Value::Blob(db::CompressValue(cut, 1))});
  }
  StartMain(file);
  TMDIFlight *w = Open(3, 0);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_NE(dialogs_->boxes[0].text.find("flight 13"), std::string::npos) << dialogs_->boxes[0].text;
  EXPECT_TRUE(w->RecordedDataDamaged());
  EXPECT_EQ(w->Flight().ValCnt(), 0);
  EXPECT_EQ(Text(w, "edNum"), "13");
  const long long before = Int("SELECT LENGTH(FLDATA) FROM QBFLIGHT WHERE FLNR = 3");
  TypeAndLeave(w, "edNum", "14");
  ASSERT_TRUE(w->StoreData());
  EXPECT_EQ(Int("SELECT FLNUM FROM QBFLIGHT WHERE FLNR = 3"), 14);
  EXPECT_EQ(Int("SELECT LENGTH(FLDATA) FROM QBFLIGHT WHERE FLNR = 3"), before);
}

TEST_F(FlightWindow, DataPageStandsAloneUntilAnotherPageJoins) {
  // The barogram page joins the data page when the window opens; further
  // pages join the same notebook.
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(3, 0);
  ASSERT_NE(w, nullptr);
  wxWindow *data = w->FindWindow("tsData");
  ASSERT_NE(data, nullptr);
  auto *book = dynamic_cast<wxNotebook *>(w->FindWindow("pcPages"));
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(data->GetParent(), book);
  ASSERT_EQ(book->GetPageCount(), 2u);
  EXPECT_EQ(book->GetPage(0), data);
  EXPECT_EQ(book->GetPageText(0), "Data");
  EXPECT_EQ(book->GetPageText(1), "Barogram");
  auto *page = new wxPanel(w);
  w->AddPage(page, "Other", "{4033,&Waypoints}");
  ASSERT_EQ(book->GetPageCount(), 3u);
  EXPECT_EQ(book->GetPage(0), data);
  EXPECT_EQ(book->GetPage(2), page);
  // The page's edits still work in their new place.
  TypeAndLeave(w, "edNum", "31");
  EXPECT_EQ(w->Flight().flNum, 31);
}

// A flight without recorded data is its data page alone, without tabs; a
// flight with a barogram opens on it.
TEST_F(FlightWindow, PagesFollowTheRecordedData) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *plain = Open(1, 0);
  ASSERT_NE(plain, nullptr);
  TMDIFlight *fresh = Open(0, 1);
  ASSERT_NE(fresh, nullptr);
  for (TMDIFlight *w : {plain, fresh}) {
    SCOPED_TRACE(w->Mode());
    EXPECT_EQ(w->FindWindow("pcPages"), nullptr) << "tabs shown";
    EXPECT_EQ(w->FindWindow("tsData")->GetParent(), w);
    EXPECT_TRUE(w->FindWindow("tsData")->IsShown());
    ASSERT_NE(BarogramPage(*w), nullptr);
    EXPECT_FALSE(BarogramPage(*w)->IsShown());
    EXPECT_FALSE(w->PageShown(BarogramPage(*w)));
  }
  // The View menu's barogram item of the active window without data.
  ASSERT_TRUE(qbtest::PumpUntil([&] { return MainWindow->ActiveChildIntf() == fresh; }));
  fresh->UpdateMenuState();
  wxMenuItem *viewBaro = MainForm->MainMenuBar()->FindItem(idViewBaro);
  ASSERT_NE(viewBaro, nullptr);
  EXPECT_FALSE(viewBaro->IsEnabled());

  TMDIFlight *w = Open(3, 0);
  ASSERT_NE(w, nullptr);
  auto *book = dynamic_cast<wxNotebook *>(w->FindWindow("pcPages"));
  ASSERT_NE(book, nullptr);
  ASSERT_EQ(book->GetPageCount(), 2u);
  EXPECT_EQ(book->GetPageText(0), "Data");
  EXPECT_EQ(book->GetPageText(1), "Barogram");
  EXPECT_EQ(book->GetCurrentPage(), BarogramPage(*w)) << "opened on the data page";
  ASSERT_TRUE(qbtest::PumpUntil([&] { return MainWindow->ActiveChildIntf() == w; }));
  w->UpdateMenuState();
  viewBaro = MainForm->MainMenuBar()->FindItem(idViewBaro);
  ASSERT_NE(viewBaro, nullptr);
  EXPECT_TRUE(viewBaro->IsEnabled());
  EXPECT_TRUE(viewBaro->IsChecked());
}

// The task's hint stands on the task details grid and on the task graphic.
TEST_F(FlightWindow, TaskHintOnTheGridAndTheGraphic) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(3, 0);
  ASSERT_NE(w, nullptr);
  auto *task = dynamic_cast<wxChoice *>(w->FindWindow("cbTask"));
  auto *details = dynamic_cast<wxGrid *>(w->FindWindow("grTDetails"));
  wxWindow *graphic = TaskGraphicBox(*w);
  ASSERT_NE(task, nullptr);
  ASSERT_NE(details, nullptr);
  ASSERT_NE(graphic, nullptr);
  task->SetSelection(ttGoalEC);
  w->DoOnTaskChange();
  const wxString hint = details->GetGridWindow()->GetToolTipText();
  EXPECT_FALSE(hint.empty());
  EXPECT_EQ(graphic->GetToolTipText(), hint);
  task->SetSelection(ttNoneEC);
  w->DoOnTaskChange();
  EXPECT_EQ(graphic->GetToolTipText(), details->GetGridWindow()->GetToolTipText());
}

// The pilot's road of a merge: an altitude-only flight of the log book
// takes the track of an IGC file of its day through File, Import, the
// alignment dialog answered with a click on OK; Save; then reopened from
// the database window it is the flight that was shown: a recording with
// speeds and a track, the merged distance, the track chart beside the
// barogram.
TEST_F(FlightWindow, MergedIgcTrackIsStoredAndReopened) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  // 100 fixes every 2 s from 13:00:00 (the flight's recording), north from
  // the take-off place at 0.01' per fix (about 33 km/h).
  std::vector<std::string> lines = {"AXYZ001", "HFDTE010624", "HFTZNTIMEZONE:0"};
  for (int i = 0; i < 100; ++i)
    lines.push_back(igctest::Fix(13 * 3600 + 2 * i, 46.6453 + i * 0.01 / 60, 7.6514, 'A', 2300, 2300));
  const fs::path igc = root_.path() / "2024-06-01-track.igc";
  qbtest::WriteFileBytes(igc, igctest::Join(lines));
  StartMain(file);
  TMDIFlight *w = Open(3, 0);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(qbtest::PumpUntil([&] { return MainWindow->ActiveChildIntf() == w; }));
  ASSERT_EQ(w->Flight().RecMode(), rmAltiEC);
  ASSERT_FALSE(w->Flight().DataTypes.Has(dtTrackEC));
  wxWindow *chart = w->FindWindow("chTrack");
  ASSERT_NE(chart, nullptr);
  EXPECT_FALSE(chart->IsShown());

  ImportIgcClickingOk(igc);
  if (HasFatalFailure()) return;
  ASSERT_EQ(dialogs_->fileRequests.size(), 1u);
  EXPECT_EQ(dialogs_->fileRequests[0].filter, GetLangStr(1416));

  // Shown: speeds and a track, the chart beside the barogram, ticked.
  flDataT &f = w->Flight();
  EXPECT_TRUE(w->Modified());
  EXPECT_EQ(f.RecMode(), rmAltiSpeedEC);
  ASSERT_TRUE(f.DataTypes.Has(dtTrackEC));
  qbtest::PumpPending();
  EXPECT_TRUE(chart->IsShown()) << "the track chart stayed hidden";
  EXPECT_TRUE(FlightCurves(*w).Track);
  EXPECT_TRUE(FlightCurves(*w).Speed) << "the merged speeds are not shown";
  // The distance of the track from take-off to landing: 0.01' of latitude
  // (18.53 m there) per sample, each step rounded to metres.
  const std::int32_t merged = f.flDist;
  const int steps = f.LdIdx - f.TOIdx;
  ASSERT_GT(steps, 50);
  EXPECT_NEAR(merged, 18.53 * steps, 0.5 * steps);
  const std::string shownDist = Text(w, "edDist");
  EXPECT_NE(shownDist, "");
  const double lat10 = f.Track()[10].trLat;

  wxCommandEvent save(wxEVT_MENU, TMainForm::ActionId(ActionET::acSave));
  save.SetEventObject(MainForm);
  MainForm->GetEventHandler()->ProcessEvent(save);
  Pump();
  EXPECT_FALSE(w->Modified());
  EXPECT_EQ(Int("SELECT FLDIST FROM QBFLIGHT WHERE FLNR = 3"), merged);
  CloseWindow(w);
  ASSERT_FALSE(IsOpen(w));

  // Reopened from the database window's list.
  ASSERT_TRUE(SelectInFlightList(3));
  EXPECT_NE(SelectedDataMark().find('G'), std::string::npos);
  TMDIFlight *again = OpenSelectedFlight();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->Modified());
  EXPECT_EQ(again->Flight().RecMode(), rmAltiSpeedEC);
  EXPECT_TRUE(again->Flight().DataTypes.Has(dtTrackEC));
  EXPECT_EQ(again->Flight().flDist, merged);
  EXPECT_EQ(Text(again, "edDist"), shownDist);
  EXPECT_TRUE(again->FindWindow("chTrack")->IsShown());
  EXPECT_TRUE(FlightCurves(*again).Speed);
  EXPECT_EQ(again->Flight().Track()[10].trLat, lat10);
}

// A merge that moves the take-off keeps each task point at its time of
// day. The altitudes of flight 5 put its take-off near 13:03:24, when it
// leaves the take-off's height; the merged IGC moves from 13:01:00 on,
// which the speeds then make the take-off, and passes its three declared
// points at 13:05:00, 13:06:40 and 13:08:20.
TEST_F(FlightWindow, MergeThatMovesTheTakeoffKeepsTheTaskTimesOfDay) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  {
    flDataT baro;
    baro.SetRecMode(rmAltiEC);
    baro.RecInt = 2;
    baro.SetValCnt(300);
    for (int i = 0; i < 300; ++i) baro.Alti()[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i < 100 ? 2300 : 2300 - 2 * (i - 99));
    qbtest::FixtureFlightT f;
    f.nr = 5;
    f.num = 15;
    f.date = "2024.06.01";
    f.stime = "13:00:00";
    f.time = 600;
    f.pilot = f.glider = f.startPlace = 1;
    f.data = FlightDataToBlob(baro);
    LogBookDbT lb;
    lb.OpenDatabase(file);
    qbtest::AddFlight(lb.db, f);
  }
  // Fixes every 2 s from 13:00:00: standing until 13:01:00, then north at
  // 0.01' a fix (33 km/h); the declared points stand on fixes 150, 200 and 250.
  constexpr int kStart = 13 * 3600;
  auto fixAt = [](int k) {
    return igctest::Fix(kStart + 2 * k, 46.6453 + std::max(0, k - 30) * 0.01 / 60, 7.6514, 'A', 2300, 2300);
  };
  std::vector<std::string> lines = {"AXYZ001", "HFDTE010624", "HFTZNTIMEZONE:0", "C010624130000000000000003"};
  const int pointFixes[] = {150, 200, 250};
  for (int k : pointFixes) lines.push_back("C" + fixAt(k).substr(7, 17));
  for (int k = 0; k <= 300; ++k) lines.push_back(fixAt(k));
  const fs::path igc = root_.path() / "2024-06-01-task.igc";
  qbtest::WriteFileBytes(igc, igctest::Join(lines));
  StartMain(file);
  TMDIFlight *w = Open(5, 0);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(qbtest::PumpUntil([&] { return MainWindow->ActiveChildIntf() == w; }));
  const std::int32_t takeoffBefore = w->Flight().flSTime;
  ASSERT_NEAR(takeoffBefore, kStart + 204, 4) << "the take-off by the altitudes";

  ImportIgcClickingOk(igc);
  if (HasFatalFailure()) return;

  const flDataT &f = w->Flight();
  ASSERT_TRUE(f.DataTypes.Has(dtTrackEC));
  EXPECT_LT(f.flSTime, takeoffBefore - 100) << "the speeds moved the take-off";
  ASSERT_EQ(f.WPCnt(), 5);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(f.flSTime + f.WP()[static_cast<std::size_t>(k + 1)].wpTime, kStart + 2 * pointFixes[k]) << "point " << k + 1;
}

TEST_F(FlightWindow, SaveFollowsModifiedAndSettingsRefreshThePage) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(3, 0);
  ASSERT_NE(w, nullptr);
  for (int round = 0; round < 2000 && MainWindow->ActiveChildIntf() != w; ++round) Pump();
  ASSERT_EQ(MainWindow->ActiveChildIntf(), w);
  EXPECT_FALSE(MainWindow->ActionEnabled(ActionET::acSave));
  EXPECT_FALSE(MainWindow->ActionEnabled(ActionET::acPrint));
  TypeAndLeave(w, "edNum", "21");
  EXPECT_TRUE(MainWindow->ActionEnabled(ActionET::acSave));
  ASSERT_TRUE(w->StoreData());
  EXPECT_FALSE(MainWindow->ActionEnabled(ActionET::acSave));

  // The page shows the higher of the stored and the recorded maximum.
  w->Flight().flAMax = 1000;
  w->Flight().AltMax = 900;
  w->RefreshDataPage();
  EXPECT_EQ(Text(w, "edAMax"), "1000 m");
  Units().AltiUnit = 1;
  w->SettingsChanged();
  EXPECT_EQ(Text(w, "edAMax"), "3281 ft");
  // The settings written at the end keep metres.
  Units().AltiUnit = 0;
}

TEST_F(FlightWindow, FontIsKeptForTheNextWindow) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  TMDIFlight *w = Open(3, 0);
  ASSERT_NE(w, nullptr);
  wxFont font = w->GetFont();
  font.SetPointSize(11);
  font.SetWeight(wxFONTWEIGHT_BOLD);
  w->ApplyFlightFont(font, true);
  EXPECT_EQ(Edit(w, "edNum")->GetFont().GetPointSize(), 11);
  TMDIFlight *other = Open(1, 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Edit(other, "edNum")->GetFont().GetPointSize(), 11);
  EXPECT_EQ(Edit(other, "edNum")->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(FlightWindow, IgcReaderAsksForTheUtcOffsetThroughTheDialogs) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  ASSERT_TRUE(CurrentIgcHooks().AskUtcOffset);
  ASSERT_TRUE(CurrentIgcHooks().Busy);
  inputAnswers_ = {std::string("2.30"), std::nullopt};
  EXPECT_EQ(CurrentIgcHooks().AskUtcOffset("1:00"), std::optional<std::string>("2:30"));
  EXPECT_EQ(CurrentIgcHooks().AskUtcOffset("1:00"), std::nullopt);
  ASSERT_EQ(inputs_.size(), 2u);
  EXPECT_EQ(inputs_[0].caption, GetLangStr(4066));
  EXPECT_EQ(inputs_[0].prompt, GetLangStr(4067));
  EXPECT_EQ(inputs_[0].value, "1:00");
}

TEST_F(FlightWindow, DeleteAsksAndRemovesRowAndPoints) {
  const std::string file = (root_.path() / "log.qbdb").string();
  MakeLogBook(file);
  StartMain(file);
  {
    TMDIFlight *w = Open(3, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->StoreData());
    w->SetModified(false);
    CloseWindow(w);
  }
  ASSERT_EQ(Int("SELECT COUNT(*) FROM QBPOINT"), 2);
  dialogs_->answers = {MsgResultET::mrNoEC, MsgResultET::mrYesEC};
  EXPECT_FALSE(DeleteFlight(3));
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR = 3"), 1);
  EXPECT_TRUE(DeleteFlight(3));
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR = 3"), 0);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPOINT"), 0);
  EXPECT_EQ(dialogs_->boxes[0].text, GetLangStr(2626));
}

// A flight's recorded content as lines of text, each channel as its
// length and a hash of its values, for comparing a flight before it was
// stored with the one reopened from the log book.
// Each value's fields go in one by one: records have padding between them.
void AppendField(std::string &out, const auto &v) {
  out.append(reinterpret_cast<const char *>(&v), sizeof v);
}
void AppendValue(std::string &out, std::int16_t v) { AppendField(out, v); }
void AppendValue(std::string &out, const flTrackRecT &t) {
  AppendField(out, t.trTime);
  AppendField(out, t.trLon);
  AppendField(out, t.trLat);
}
void AppendValue(std::string &out, const flMarkRecT &m) {
  AppendField(out, m.mkIndex);
  AppendField(out, m.mkFlags);
}
template <class T>
std::string Digest(const char *name, std::span<const T> values) {
  std::string bytes;
  for (const T &v : values) AppendValue(bytes, v);
  return std::string(name) + " " + std::to_string(values.size()) + " " +
         std::to_string(std::hash<std::string>{}(bytes)) + "\n";
}

std::string Content(const flDataT &f) {
  std::string out = "mode " + std::to_string(f.RecMode()) + " int " + std::to_string(f.RecInt) + " n " +
                    std::to_string(f.ValCnt()) + " marks " + std::to_string(f.mrkCnt()) + " wps " +
                    std::to_string(f.WPCnt()) + " track " + std::to_string(f.DataTypes.Has(dtTrackEC)) + "\n";
  out += Digest("alti", f.Alti()) + Digest("vario", f.Vario()) + Digest("speed", f.Speed()) +
         Digest("temp", f.Temp()) + Digest("track", f.Track()) + Digest("marks", f.Mark());
  for (const flWPRecT &wp : f.WP())
    out += std::to_string(wp.wpPlNr) + "/" + std::to_string(wp.wpKind) + "/" + std::to_string(wp.wpTime) + "/" +
           std::to_string(wp.wpLon) + "/" + std::to_string(wp.wpLat) + "\n";
  for (std::size_t i = 0; i < f.ExtDataCount(); ++i) {
    const FlExtDataCT &c = f.ExtData(i);
    out += c.Name + " kind " + std::to_string(c.Kind) + " " + Digest("values", std::span(c.Values()));
  }
  return out;
}

// The statistics a reopened flight must show as they were stored.
std::string Statistics(const flDataT &f) {
  return "num " + std::to_string(f.flNum) + " date " + f.flDate + " start " + std::to_string(f.flSTime) + " rstart " +
         std::to_string(f.flRStart) + " time " + std::to_string(f.flTime) + " rtime " + std::to_string(f.flRTime) +
         " amax " + std::to_string(f.flAMax) + " again " + std::to_string(f.flAGain) + " adiff " +
         std::to_string(f.flADiff) + " vmax " + std::to_string(f.flVMax) + " vmin " + std::to_string(f.flVMin) +
         " dist " + std::to_string(f.flDist) + " task " + std::to_string(f.flTaNr) + "/" + std::to_string(f.flTaSucc) +
         " places " + std::to_string(f.flSPlace()) + "/" + std::to_string(f.flLPlace()) + " inst " +
         std::to_string(f.flInst);
}

std::string Clock(long s) {
  s = (s % 86400 + 86400) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// The flight windows' filter mode set in the settings as the user sets it
// (none: left as it is); what they held comes back when this goes. The
// settings file lives as long as the test program: the next test finds the
// filter mode as it was.
struct HeldFilterModeT {
  explicit HeldFilterModeT(std::optional<int> mode) : set(mode.has_value()) {
    if (!set) return;
    value = IniFile()->Read(kSecFlightDisp, kValFilterMode);
    IniFile()->WriteInteger(kSecFlightDisp, kValFilterMode, *mode);
  }
  HeldFilterModeT(const HeldFilterModeT &) = delete;
  HeldFilterModeT &operator=(const HeldFilterModeT &) = delete;
  ~HeldFilterModeT() {
    if (!set || !IniFile()) return;
    if (value)
      IniFile()->Write(kSecFlightDisp, kValFilterMode, *value);
    else
      IniFile()->DeleteValue(kSecFlightDisp, kValFilterMode);
  }
  bool set = false;
  std::optional<std::string> value;
};

// Take-off, landing, duration and distance of a flight reopened from the log
// book against the log's fixes read on their own: the times within 5 s, or
// one interval and 2 s where the samples lie farther apart; a declared task
// of three turnpoints its course; else the way between take-off and
// landing, which samples on the grid can show no shorter than the straight
// lines read at the grid's times nor longer than the way from fix to fix,
// 0.5 km either side. Prints the figures as a table row named after `shown`.
void ExpectWhatTheFixesTell(const fs::path &log, const flDataT &f, const fs::path &shown) {
  const std::string bytes = qbtest::ReadFileBytes(log);
  const qbtest::RefLogT ref = qbtest::ReadRefLog(bytes);
  ASSERT_FALSE(ref.fixes.empty());
  const qbtest::RefFlightT want = qbtest::RefFlight(ref);
  const long start = ((ref.firstUtc + ref.utcOffset) % 86400 + 86400) % 86400;
  const long takeoff = f.flSTime - start, landing = takeoff + f.flTime;
  const long slack = std::max(5, f.RecInt + 2);
  EXPECT_NEAR(takeoff, want.takeoff, slack) << "take-off " << Clock(start + takeoff) << ", the fixes "
                                            << Clock(start + want.takeoff);
  EXPECT_NEAR(landing, want.landing, slack) << "landing " << Clock(start + landing) << ", the fixes "
                                            << Clock(start + want.landing);
  EXPECT_NEAR(f.flTime, want.landing - want.takeoff, slack) << "duration";
  const double km = f.flDist / 1000.0, course = qbtest::RefDeclaredCourseKm(bytes);
  const double grid = qbtest::RefGridKm(ref, want.takeoff, want.landing, f.RecInt);
  if (course > 0) {
    EXPECT_NEAR(km, course, 0.5) << "the declared course";
  } else {
    EXPECT_GE(km, grid - 0.5) << "the straight lines at the grid's times";
    EXPECT_LE(km, want.fixKm + 0.5) << "the way from fix to fix";
  }
  char reading[96];
  if (course > 0)
    std::snprintf(reading, sizeof reading, "%.2f (the course; fix to fix %.2f)", course, want.fixKm);
  else
    std::snprintf(reading, sizeof reading, "%.2f .. %.2f", grid, want.fixKm);
  std::printf("| %s | %d s | %s / %s | %s / %s | %ld / %ld s | %.2f / %s km |\n", shown.filename().string().c_str(),
              f.RecInt, Clock(start + takeoff).c_str(), Clock(start + want.takeoff).c_str(),
              Clock(start + landing).c_str(), Clock(start + want.landing).c_str(), static_cast<long>(f.flTime),
              want.landing - want.takeoff, km, reading);
}

// Every real IGC log comes from a test download list into a flight window,
// is stored, shows in the database window with its track mark, and opens
// again from there with the same content, and with the take-off, landing,
// duration and distance its fixes tell. The log book stays in the working
// folder as main-road/Quillbar.qbdb.
void FlightWindow::MainRoad(const std::vector<fs::path> &logs, const std::string &folderName,
                            const std::vector<fs::path> &references, std::map<fs::path, RoadFiguresT> *figures,
                            std::optional<int> filterMode) {
  const fs::path folder = fs::current_path() / folderName;
  fs::create_directories(folder);
  const std::string file = (folder / "Quillbar.qbdb").string();
  fs::remove(file);
  qbtest::MakeEmptyLogBook(file);
  StartMain(file);
  const HeldFilterModeT held(filterMode);

  int stored = 0;
  for (std::size_t li = 0; li < logs.size(); ++li) {
    const fs::path &log = logs[li];
    SCOPED_TRACE(log.filename().string());
    // The download list: the log read as the IGC instrument's decoder reads it.
    SetRecordedFlightSource([log](flDataT &flight, bool) {
      auto igc = IgcDataCT::CreateFromFile(log);
      flight.flInst = 4711;
      igc->FillFlData(flight);
      flight.flInst = 4711;
    });
    dialogs_->boxes.clear();
    int nr = 0;
    TMDIFlight *w = Open(nr, 2);
    if (!w) {
      // Refused: with a message, and nothing stored.
      ASSERT_EQ(dialogs_->boxes.size(), 1u);
      EXPECT_EQ(dialogs_->boxes[0].icon, MsgIconET::miErrorEC);
      continue;
    }
    EXPECT_TRUE(w->Modified());
    EXPECT_EQ(w->Flight().flInst, 4711);
    ASSERT_TRUE(w->StoreData()) << (dialogs_->boxes.empty() ? "" : dialogs_->boxes.back().text);
    ++stored;
    const std::int32_t key = w->Flight().flNr;
    const std::string content = Content(w->Flight());
    const std::string statistics = Statistics(w->Flight());
    const bool track = w->Flight().DataTypes.Has(dtTrackEC);
    CloseWindow(w);
    ASSERT_FALSE(IsOpen(w));

    // The database window lists it, marked "G" when it has a track.
    ASSERT_TRUE(SelectInFlightList(key));
    const std::string mark = SelectedDataMark();
    EXPECT_EQ(mark.find('G') != std::string::npos, track) << mark;

    // Reopened from there: the same flight.
    TMDIFlight *again = OpenSelectedFlight();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Mode(), 0);
    EXPECT_FALSE(again->Modified());
    EXPECT_EQ(Content(again->Flight()), content);
    EXPECT_EQ(Statistics(again->Flight()), statistics);
    // The corrupted log keeps only its first minute: its own test.
    if (log.filename() != "igc-PkwnUq.igc")
      ExpectWhatTheFixesTell(li < references.size() ? references[li] : log, again->Flight(), log);
    const flDataT &f = again->Flight();
    if (figures) (*figures)[log] = {f.flSTime, f.flTime, f.AltMin, f.AltMax, f.VarioMax, f.VarioMin, f.flAGain};
    CloseWindow(again);
    ASSERT_FALSE(IsOpen(again));
  }
  EXPECT_GE(stored, static_cast<int>(logs.size()) - 1);
}

TEST_F(FlightWindow, MainRoadOfEveryRealLog) {
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  MainRoad(logs, "main-road");
}

// Each shared spoiled log `which` takes (at least `least` of them) and the
// log as it should read, opened from a download list into the flight
// window (in the filter mode `filterMode` the settings give the flight
// windows; unset: their own): the window's analysis (take-off, landing,
// duration, lowest and highest altitude, gain, distance, the largest step
// between two samples of the flight) and the samples of the one are those
// of the other.
void FlightWindow::AnalysedAsTheWholeLog(const std::function<bool(const qbtest::SpoiledIgcT &)> &which,
                                         std::size_t least, SpoilsT spoils, std::optional<int> filterMode) {
  QB_REQUIRE_SHARED_DATA("igc");
  std::vector<qbtest::SpoiledIgcT> logs;
  for (qbtest::SpoiledIgcT &log : spoils(qbtest::SharedData("igc")))
    if (which(log)) logs.push_back(std::move(log));
  if (logs.size() < least) GTEST_SKIP() << "a shared log is missing";
  const std::string book = (root_.path() / "Quillbar.qbdb").string();
  qbtest::MakeEmptyLogBook(book);
  StartMain(book);
  const HeldFilterModeT held(filterMode);
  // The flight window of a log as the download list gives it.
  auto flown = [&](const std::string &text, std::string &analysis, std::string &content) {
    const fs::path file = root_.path() / "log.igc";
    qbtest::WriteFileBytes(file, text);
    SetRecordedFlightSource([file](flDataT &flight, bool) { IgcDataCT::CreateFromFile(file)->FillFlData(flight); });
    TMDIFlight *w = Open(0, 2);
    ASSERT_NE(w, nullptr) << (dialogs_->boxes.empty() ? "" : dialogs_->boxes.back().text);
    const flDataT &f = w->Flight();
    double step = 0;
    for (int i = f.TOIdx + 1; i <= f.LdIdx && i < static_cast<int>(f.Track().size()); ++i) {
      const flTrackRecT &a = f.Track()[static_cast<std::size_t>(i - 1)], &b = f.Track()[static_cast<std::size_t>(i)];
      step = std::max(step, PointDistance(a.trLon, a.trLat, b.trLon, b.trLat));
    }
    char largest[32];
    std::snprintf(largest, sizeof largest, " largest step %.0f m", step);
    analysis = Statistics(f) + " lowest " + std::to_string(f.AltMin) + " highest " + std::to_string(f.AltMax) +
               " take-off " + std::to_string(f.TOIdx) + " landing " + std::to_string(f.LdIdx) + largest;
    content = Content(f);
    w->SetModified(false);
    CloseWindow(w);
  };
  // The analysis and content of each log as it should read, by its text:
  // several spoils share one.
  std::map<std::string, std::pair<std::string, std::string>> wholes;
  for (const qbtest::SpoiledIgcT &log : logs) {
    SCOPED_TRACE(log.name);
    auto whole = wholes.find(log.whole);
    if (whole == wholes.end()) {
      std::string wantAnalysis, wantContent;
      ASSERT_NO_FATAL_FAILURE(flown(log.whole, wantAnalysis, wantContent));
      whole = wholes.emplace(log.whole, std::pair{wantAnalysis, wantContent}).first;
    }
    const auto &[wantAnalysis, wantContent] = whole->second;
    std::string analysis, content;
    ASSERT_NO_FATAL_FAILURE(flown(log.spoiled, analysis, content));
    EXPECT_EQ(analysis, wantAnalysis);
    EXPECT_EQ(content, wantContent);
    std::printf("| %s | %s |\n", log.name.c_str(), analysis.c_str());
  }
}

// A shared log run into another in one file, and one whose first fix has
// a validity other than "A" or "V": the log alone (the first log; the log
// without the broken record), from the same samples.
TEST_F(FlightWindow, ALogWithAnotherInItsFileOrABrokenFixIsTheLogAlone) {
  AnalysedAsTheWholeLog(
      [](const qbtest::SpoiledIgcT &log) {
        return log.name.find("in one file") != std::string::npos || log.name.find("validity") != std::string::npos;
      },
      5);
}

// The shared garbled log relaunched an hour later, and between an hour of
// standing before and after: the flight of the log without the minutes at
// wrong places, the relaunch and the standing included.
TEST_F(FlightWindow, AGarbledLogIsTheLogWithoutTheGarbledMinutes) {
  AnalysedAsTheWholeLog([](const qbtest::SpoiledIgcT &) { return true; }, 2, qbtest::GarbledIgcLogs);
}

// Shared logs whose receiver wrote its first or last 90 s 500 km off, or
// held them at one place 3,000 km off; 61 s 500 km off in the middle of the
// flight, the rest of the log 10 km on from where it was; bursts of eight
// records each at its own place, one a minute to one every 30 s: in every
// filter mode, the flight of the log without those records (take-off,
// duration, track and its largest step, lowest and highest altitude), not
// one of hundreds of kilometres more.
bool ReceiversMinutesOrBursts(const qbtest::SpoiledIgcT &log) {
  for (const char *kind : {"500 km off", "3,000 km off", " of 8 records"})
    if (log.name.find(kind) != std::string::npos) return true;
  return false;
}

TEST_F(FlightWindow, ALogWithTheReceiversMinutesOrBurstsIsTheLogWithoutThemInFilterMode0) {
  AnalysedAsTheWholeLog(ReceiversMinutesOrBursts, 14, qbtest::SpoiledIgcLogs, 0);
}

TEST_F(FlightWindow, ALogWithTheReceiversMinutesOrBurstsIsTheLogWithoutThemInFilterMode1) {
  AnalysedAsTheWholeLog(ReceiversMinutesOrBursts, 14, qbtest::SpoiledIgcLogs, 1);
}

TEST_F(FlightWindow, ALogWithTheReceiversMinutesOrBurstsIsTheLogWithoutThemInFilterMode2) {
  AnalysedAsTheWholeLog(ReceiversMinutesOrBursts, 14, qbtest::SpoiledIgcLogs, 2);
}

// A shared log whose date record stands after its 5th fix, again after
// 1,000 fixes, or, the next day's, right after the flight crossed midnight
// or 10 minutes before it, its fixes going on: the whole flight, not its
// first seconds or the part before the record.
TEST_F(FlightWindow, ALogWithItsDateRecordLateAgainOrAtMidnightIsTheWholeLog) {
  AnalysedAsTheWholeLog(
      [](const qbtest::SpoiledIgcT &log) {
        return (log.name.starts_with("RCL ") || log.name.find("before midnight") != std::string::npos) &&
               log.name.find("date record") != std::string::npos && log.nextLog == static_cast<std::size_t>(-1);
      },
      4);
}

// The same road for shared logs whose receiver stepped (every fix from the
// middle on 83 or 157 m south) or whose clock stepped 60 s back: the take-off,
// landing and duration of the flight the pilot flew, not a landing at the
// end of the log.
TEST_F(FlightWindow, MainRoadOfLogsWhoseReceiverOrClockStepped) {
  QB_REQUIRE_SHARED_DATA("igc");
  std::vector<fs::path> logs;
  for (const qbtest::SpoiledIgcT &log : qbtest::SpoiledIgcLogs(qbtest::SharedData("igc"))) {
    if (log.name.find(" south") == std::string::npos && log.name.find("clock") == std::string::npos) continue;
    std::string name;
    for (char c : log.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    logs.push_back(root_.path() / (name + ".igc"));
    qbtest::WriteFileBytes(logs.back(), log.spoiled);
  }
  if (logs.size() < 4) GTEST_SKIP() << "a shared log is missing";
  MainRoad(logs, "main-road-stepped");
}

// The same road for the shared spoiled logs whose name holds one of
// `kinds`, each beside the log as it should read, in the flight windows'
// filter mode `filterMode` (unset: the settings' own): the take-off, landing
// and duration the fixes of that log tell, and its lowest and highest
// altitude, climb, sink and gain (within 10 m, 0.5 m/s and 2 %: what a
// dropout hid). After a lasting altitude step, which no other log reads as,
// the lowest and highest altitude its own fixes hold between take-off and
// landing, within 10 m. A log that should read as it was written (its
// receiver jumped for good) is checked against its own fixes, and its
// figures, with the take-off and the duration, against the shared log it
// was made from (named by the first word of its name).
void FlightWindow::RoadOfSpoiledLogs(const std::vector<std::string> &kinds, const std::string &folder,
                                     std::optional<int> filterMode) {
  std::vector<fs::path> logs, references, sources;
  std::map<std::string, fs::path> wholes;
  std::map<fs::path, qbtest::RefAltitudesT> stepped;
  auto file = [&](const std::string &name, const std::string &bytes) {
    std::string safe;
    for (char c : name) safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    const fs::path path = root_.path() / (safe + ".igc");
    qbtest::WriteFileBytes(path, bytes);
    return path;
  };
  const std::map<std::string, std::string> shared = {{"RCL", "2024-06-16-XCT-RCL-01.igc"},
                                                     {"RSU", "2024-06-05-XCT-RSU-01.igc"},
                                                     {"XFH", "2024-02-09-XFH-000-01.IGC"},
                                                     {"flight_with_middle_landing", "flight_with_middle_landing.igc"}};
  for (const qbtest::SpoiledIgcT &log : qbtest::SpoiledIgcLogs(qbtest::SharedData("igc"))) {
    // A log whose spoiled records hid the landing has its own slack: the
    // headless table checks it.
    const bool kind = std::any_of(kinds.begin(), kinds.end(),
                                  [&](const std::string &k) { return log.name.find(k) != std::string::npos; });
    if (!kind || log.hidden != 0) continue;
    if (log.altitudeStep) {
      const qbtest::RefLogT ref = qbtest::ReadRefLog(log.spoiled);
      const qbtest::RefFlightT flight = qbtest::RefFlight(ref);
      logs.push_back(file(log.name, log.spoiled));
      references.push_back(logs.back());
      sources.push_back(logs.back());
      stepped[logs.back()] = qbtest::RefAltitudes(ref, flight.takeoff, flight.landing);
      continue;
    }
    if (log.whole == log.spoiled) {
      const auto source = shared.find(log.name.substr(0, log.name.find(' ')));
      ASSERT_NE(source, shared.end()) << log.name;
      const fs::path original = qbtest::SharedData("igc") / source->second;
      if (std::find(logs.begin(), logs.end(), original) == logs.end()) {
        logs.push_back(original);
        references.push_back(original);
        sources.push_back(original);
      }
      logs.push_back(file(log.name, log.spoiled));
      references.push_back(logs.back());
      sources.push_back(original);
      continue;
    }
    auto whole = wholes.find(log.whole);
    if (whole == wholes.end()) {
      whole = wholes.emplace(log.whole, file("whole " + std::to_string(wholes.size()), log.whole)).first;
      logs.push_back(whole->second);
      references.push_back(whole->second);
      sources.push_back(whole->second);
    }
    logs.push_back(file(log.name, log.spoiled));
    references.push_back(whole->second);
    sources.push_back(whole->second);
  }
  if (logs.size() < 2) GTEST_SKIP() << "a shared log is missing";
  std::map<fs::path, RoadFiguresT> figures;
  MainRoad(logs, folder, references, &figures, filterMode);
  for (std::size_t i = 0; i < logs.size(); ++i) {
    SCOPED_TRACE(logs[i].filename().string());
    if (auto step = stepped.find(logs[i]); step != stepped.end()) {
      ASSERT_TRUE(figures.count(logs[i]));
      EXPECT_NEAR(figures.at(logs[i]).lowest, step->second.lowest, 10) << "lowest altitude of the fixes";
      EXPECT_NEAR(figures.at(logs[i]).highest, step->second.highest, 10) << "highest altitude of the fixes";
      continue;
    }
    if (logs[i] == sources[i]) continue;
    ASSERT_TRUE(figures.count(logs[i]) && figures.count(sources[i]));
    const RoadFiguresT &got = figures.at(logs[i]), &want = figures.at(sources[i]);
    if (references[i] == logs[i]) {
      EXPECT_NEAR(got.start, want.start, 5) << "take-off";
      EXPECT_NEAR(got.duration, want.duration, 5) << "duration";
    }
    EXPECT_NEAR(got.lowest, want.lowest, 10) << "lowest altitude";
    EXPECT_NEAR(got.highest, want.highest, 10) << "highest altitude";
    EXPECT_NEAR(got.climb, want.climb, 5) << "highest climb, 0.1 m/s";
    EXPECT_NEAR(got.sink, want.sink, 5) << "highest sink, 0.1 m/s";
    EXPECT_NEAR(got.gain, want.gain, want.gain / 50.0) << "gain";
  }
}

// Altitude 0 for 12 s to 5 minutes in the flight, after the landing, to the
// end of the log, before the take-off.
TEST_F(FlightWindow, MainRoadOfALogWithAltitudeDropouts) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"RCL with pressure altitude 0"}, "main-road-dropouts");
}

// Altitude 0 in the middle of the flight of other loggers: pressure
// altitude at 1 s, GPS altitude at 20 s.
TEST_F(FlightWindow, MainRoadOfOtherLogsWithAltitudeDropouts) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"RSU with pressure altitude 0", "XFH with pressure altitude 0", "CGP with GPS altitude 0"},
                    "main-road-other-dropouts");
}

// The receiver off 20 km for minutes or 2 km for 30 s.
TEST_F(FlightWindow, MainRoadOfLogsWithExcursions) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({" moved "}, "main-road-excursions");
}

// The last fix 20 m off.
TEST_F(FlightWindow, MainRoadOfLogsWithTheLastFixOff) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"20 m off"}, "main-road-last-fix");
}

// The receiver off 20 km for 500 s and 100 km for an hour, as a logger under
// GPS spoofing writes it, and ten minutes of RSU's own track pasted in: the
// departures go whole, the flight on both sides of them stays.
TEST_F(FlightWindow, MainRoadOfRsuWithLongDepartures) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"RSU off ", "RSU with 600 s of its track"}, "main-road-rsu-departures");
}

// RCL off 50 km for 20 minutes and 100 km for an hour.
TEST_F(FlightWindow, MainRoadOfRclWithLongDepartures) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"RCL off "}, "main-road-rcl-departures");
}

// XFH off 50 km for 20 minutes and for an hour.
TEST_F(FlightWindow, MainRoadOfXfhWithLongDepartures) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"XFH off "}, "main-road-xfh-departures");
}

// The rest of the log off for good, as a receiver's solution that jumps
// and stays: RSU and XFH 50 km from four fifths of the log, XFH for the last
// five minutes of the flight, RCL 10 km from the middle or two minutes
// after the take-off. Both sides are the flight.
TEST_F(FlightWindow, MainRoadOfLogsJumpedForGood) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"RSU 50 km off for good", "XFH 50 km off for good", "RCL 10 km off for good"},
                    "main-road-jumped");
}

// The last tenth of flight_with_middle_landing 100 km off for good.
TEST_F(FlightWindow, MainRoadOfALogWithTwoFlightsJumpedForGood) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"flight_with_middle_landing 100 km off"}, "main-road-fwml-jumped");
}

// The pressure altitude 200 m higher from 30 % of the log's time to its end,
// 150 m lower from 80 %: the flight keeps the highest and lowest altitude
// its fixes hold, though it later glides or climbs back through the level
// the step left.
TEST_F(FlightWindow, MainRoadOfALogWithALastingAltitudeStep) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"RSU with pressure altitude 200 m higher", "RSU with pressure altitude 150 m lower"},
                    "main-road-altitude-step");
}

// Steps early and late in the flight of other logs: 300 m lower from 20 %
// and 300 m higher from 25 % of RCL's time, 300 m lower from 20 % and 150 m
// higher from 90 % of XFH's.
TEST_F(FlightWindow, MainRoadOfOtherLogsWithALastingAltitudeStep) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"RCL with pressure altitude 300 m", "XFH with pressure altitude 300 m lower",
                     "XFH with pressure altitude 150 m higher"},
                    "main-road-other-altitude-steps");
}

// A first or last fix 25 m higher in the filter mode the settings give the
// flight windows: without smoothing the last fix of RCL and RSU and the
// first of KVE (fixes 5 s apart on samples 1 s apart), in mode 1 the first
// fix of lad_lod_extensions.igc and KVE, in mode 2 the first of TZN and KVE;
// in mode 2 the first fix of the 2003 log (20 s), before its ground
// receiver wanders on its own. With them, in every mode, TZN whose pressure
// altitude steps 150 m up on the ground after the landing: the landing
// stays.
TEST_F(FlightWindow, MainRoadWithoutSmoothingOfLogsWithAnEndFixOff) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"RCL whose last fix lies 25 m higher", "RSU whose last fix lies 25 m higher",
                     "KVE whose first fix lies 25 m higher", "TZN with pressure altitude 150 m higher"},
                    "main-road-end-fix-mode-0", 0);
}

TEST_F(FlightWindow, MainRoadInFilterMode1OfLogsWithAnEndFixOff) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"lad_lod_extensions whose first fix lies 25 m higher", "KVE whose first fix lies 25 m higher",
                     "TZN with pressure altitude 150 m higher"},
                    "main-road-end-fix-mode-1", 1);
}

TEST_F(FlightWindow, MainRoadInFilterMode2OfLogsWithAnEndFixOff) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"TZN whose first fix lies 25 m higher", "KVE whose first fix lies 25 m higher",
                     "2003 whose first fix lies 25 m higher", "TZN with pressure altitude 150 m higher"},
                    "main-road-end-fix-mode-2", 2);
}

// KVE's altitude 0 for the 300 s before its landing, fixes 5 s apart: the
// lowest altitude, the gain, the climb and the landing of the whole log in
// filter modes 1 and 2.
TEST_F(FlightWindow, MainRoadInFilterMode1OfALogWithAltitude0BeforeTheLanding) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"KVE with GPS altitude 0 for the 300 s before the landing"}, "main-road-kve-dropout-mode-1", 1);
}

TEST_F(FlightWindow, MainRoadInFilterMode2OfALogWithAltitude0BeforeTheLanding) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"KVE with GPS altitude 0 for the 300 s before the landing"}, "main-road-kve-dropout-mode-2", 2);
}

// The same road in each filter mode the user can set (0, 1, 2).
class FlightWindowInMode : public FlightWindow, public testing::WithParamInterface<int> {
 protected:
  std::string Folder(const std::string &name) const { return name + "-mode-" + std::to_string(GetParam()); }
};

// RCL and RSU with their fixes at gaps of 1 to 6 s and the first fix 26 m
// north: the take-off of the log without it.
TEST_P(FlightWindowInMode, MainRoadOfLogsAtUnevenGapsWithTheFirstFixOff) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"at gaps of 1 to 6 s whose first fix lies 26 m north"}, Folder("main-road-uneven-gaps"),
                    GetParam());
}

// 0261, CGP and KVE beginning 15 s before the take-off with both altitudes 0
// for 10 s: the take-off, the lowest altitude and the climb of the log
// without the zeros.
TEST_P(FlightWindowInMode, MainRoadOfLogsWhoseSensorsWakeAfterTheFirstSeconds) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"both altitudes 0 for its first 10 s"}, Folder("main-road-sensors-asleep"), GetParam());
}

// CGP and KVE, which write no pressure altitude, with one of -300 m or
// 3,000 m at the first fix: the flight of their GPS altitude.
TEST_P(FlightWindowInMode, MainRoadOfLogsWithOneStrayPressureAltitude) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"with one pressure altitude of"}, Folder("main-road-stray-pressure"), GetParam());
}

// TZN with its first pressure altitude 1900 m instead of 2228 m and 0 for
// 4 s five seconds later: the flight of the whole log.
TEST_P(FlightWindowInMode, MainRoadOfALogWithAStrayFirstAltitudeBeforeADropout) {
  QB_REQUIRE_SHARED_DATA("igc");
  RoadOfSpoiledLogs({"TZN whose first pressure altitude is 1900 m"}, Folder("main-road-stray-first-altitude"),
                    GetParam());
}

INSTANTIATE_TEST_SUITE_P(FilterMode, FlightWindowInMode, testing::Values(0, 1, 2));

}  // namespace
