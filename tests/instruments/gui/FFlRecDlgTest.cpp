// The flight list under a real main window, over the dump simulators:
// Receive shows the transfer window and then the list, the receive button
// swaps while the list is open, a row opens in the flight window (a
// stand-in that reads the flight through GetRecordedFlight), Save writes
// the image byte for byte, the list prints, and closing after a failed save
// still asks. Open file lists every shared IGC log, also through the
// toolkit's own file dialog under either of its filters, and the saved
// memories as what they are.
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "app/gui/QBPrintCmds.h"
#include "flight/QBRecordedFlight.h"
#include "instruments/FInstHub.h"
#include "instruments/FInstIgc.h"
#include "instruments/FInstTimings.h"
#include "instruments/K060/FInstK060.h"
#include "instruments/L000/QBL0Lib.h"
#include "instruments/N000/QBN0Lib.h"
#include "instruments/N079/QBN079Download.h"
#include "instruments/NV/FInstNV.h"
#include "instruments/gui/FDlgInstBaseCom.h"
#include "instruments/gui/FFlRecDlg.h"
#include "flight/gui/QBFlight.h"
#include "logbook/QBDbaseCalls.h"
#include "logbook/QBDbList.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBRecDlg.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "sim/DumpSim/DumpSim.h"
#include "sim/K060Sim/K060Image.h"
#include "sim/MemSim/MemImages.h"
#include "sim/MemSim/MemSim.h"
#include "sim/NVSim/NVDump.h"
#include "support/GtkFileChooser.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/LogBookFixture.h"
#include "support/PdfTools.h"
#include "support/PlatformFileDialogs.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "util/gui/UPrtPdf.h"
#include "util/gui/UWxDialogs.h"

#include <wx/app.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/grid.h>
#include <wx/toplevel.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

constexpr int kPort = 83;

class FlightListWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    file_ = (root_.path() / "log.qbdb").string();
    qbtest::MakeEmptyLogBook(file_);
    {
      LogBookDbT lb;
      lb.OpenDatabase(file_);
      qbtest::FixtureFlightT f;
      f.nr = 1;
      f.num = 1;
      f.date = "2011.07.13";
      f.stime = "13:10:00";
      qbtest::AddFlight(lb.db, f);
      lb.db.Execute("UPDATE QBFLIGHT SET FLINST = 2051 WHERE FLNR = 1");
    }
    fs::create_directories(root_.path() / "Flights");
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, "QBWResEN.dll");
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, file_);
    LoadGlobals(kKeyQuillbar);
    qbPaths.FlightDir = (root_.path() / "Flights").string() + "/";
    before_ = SetUserDialogs(dialogs_);
    RegisterIgcInstRoutines();
    RegisterK060InstRoutines();
    RegisterNVInstRoutines();
    RegisterL0InstRoutines();
    RegisterN0InstRoutines();
    RegisterRecordDialogs();
    main_ = new TMainForm();
    main_->SetDatabaseWindowFactory(CreateDatabaseWindow);
    InstallPrintCommands(*main_);
    InstallFlightDownloads(*main_, [](bool open) {
      if (MainForm) MainForm->SetFlightListOpen(open);
    });
    main_->SetActionHandler(ActionET::acReceive, [](TMainForm &) { ReceiveFlights(false); }, ReceiveAvailable);
    main_->SetActionHandler(ActionET::acOpenFile, [](TMainForm &) { ReceiveFlights(true); });
    FlightListServices().openFlightWindow = [this](int &flightNr, int mode) {
      opened.push_back(flightNr);
      flDataT header, flight;
      GetRecordedFlight(header, true);
      GetRecordedFlight(flight, false);
      barogram.assign(flight.Alti().begin(), flight.Alti().end());
      openedDates.push_back(header.flDate);
    };
    main_->Show();
    Pump();
    SetVarioPort(kPort);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    if (MainForm) {
      for (TMDIFlight *w : FlightWindows()) w->SetModified(false);
      dialogs_->answers = {MsgResultET::mrNoEC, MsgResultET::mrNoEC};
      MainForm->Close(true);
      Pump();
      if (MainForm) MainForm->Destroy();
      Pump();
    }
    SetVarioPort(0);
    SetInstTransferFactory({});
    SetFlightListUi({});
    FlightListServices() = {};
    for (int k = 0; k < kRecordKindCount; ++k) SetRecordCalls(static_cast<dbRecordKindET>(k), {});
    SetRecordedFlightSource({});
    for (int f = 0; f <= static_cast<int>(InstFamilyET::ifIgcFileEC); ++f)
      RegisterInstFamily(static_cast<InstFamilyET>(f), {});
    SetUserDialogs(before_);
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
  }
  static void Pump() {
    for (int i = 0; i < 30; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  // The transfer window while it is open: caption and message.
  static std::pair<std::string, std::string> TransferShown() {
    for (wxWindow *w : wxTopLevelWindows)
      if (auto *t = dynamic_cast<TDlgInstBaseCom *>(w))
        return {t->GetTitle().utf8_string(), t->MessageLine()->GetLabel().utf8_string()};
    return {};
  }
  // Receive as the pilot does: the command, and the instrument's button
  // once the transfer window waits.
  void Receive(qbsim::DumpSim &sim, const std::string &bytes) {
    main_->CallAfter([this, &sim, bytes] {
      shown = TransferShown();
      qbsim::DumpPlanT plan;
      plan.bytes = bytes;
      sim.Press(plan);
    });
    main_->ExecuteAction(ActionET::acReceive);
    Pump();
  }
  TFLRecDlg *ListWindow() const {
    for (wxMDIChildFrame *c : main_->Children())
      if (auto *l = dynamic_cast<TFLRecDlg *>(c)) return l;
    return nullptr;
  }
  void AnswerFile(const std::string &path, int filterIndex) {
    FileDialogResultT r;
    r.paths = {path};
    r.filterIndex = filterIndex - 1;
    dialogs_->fileAnswers.push_back(r);
  }
  std::string Hint() const {
    return main_->MainToolBar()->GetToolShortHelp(TMainForm::ActionId(ActionET::acReceive)).utf8_string();
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  std::string file_;
  TMainForm *main_ = nullptr;
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
  std::shared_ptr<UserDialogsIntf> before_;
  std::pair<std::string, std::string> shown;
  std::vector<int> opened;
  std::vector<std::string> openedDates;
  std::vector<int16_t> barogram;
};

qbsim::K060ImageT TwoFlights() {
  qbsim::K060ImageT image("2051");
  qbsim::K060ImageT::FlightT a;
  a.climb = 25;
  a.barogram = true;
  a.altMax = 2000;
  a.altMin = 300;
  a.duration = 150;
  a.hour = 13;
  a.minute = 10;
  a.day = 13;
  a.month = 7;
  a.year = 2011;
  a.first = 40955;
  a.last = image.WriteRing(a.first, {40, 44, 48, 52, 56, 60, 64, 68, 72, 76});
  image.SetFlight(0, a);
  qbsim::K060ImageT::FlightT b = a;
  b.day = 14;
  b.altMax = 1500;
  b.duration = 3600;
  b.barogram = false;
  image.SetFlight(3, b);
  return image;
}

TEST_F(FlightListWindow, ReceiveListOpenSaveAndPrintAK060) {
  qbsim::DumpSim sim;
  qbsim::ScopedComPort com(kPort, sim.Device());
  Globals().VarioType = 1;
  main_->UpdateMenuState();
  ASSERT_NE(main_->DatabaseWindow(), nullptr);
  ASSERT_TRUE(main_->ActionEnabled(ActionET::acReceive));
  const qbsim::K060ImageT image = TwoFlights();
  Receive(sim, image.Bytes());
  EXPECT_EQ(shown.first, GetLangStr(81) + " (COM83)");
  EXPECT_EQ(shown.second, GetLangStr(1501) + "...");

  TFLRecDlg *list = ListWindow();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetTitle().utf8_string(), "Velmar K060: " + GetLangStr(1509));
  EXPECT_EQ(main_->ToolButtonImage(TMainForm::ActionId(ActionET::acReceive)), 18);
  EXPECT_EQ(Hint(), GetLangStr(132));
  EXPECT_EQ(qbtest::ReadFileBytes(root_.path() / "Flights" / "qbK060.qbm"), image.Bytes());
  EXPECT_TRUE(main_->ActionEnabled(ActionET::acSave));
  EXPECT_TRUE(main_->ActionEnabled(ActionET::acPrint));
  // Its own commands stand in the main window's Edit and View menus.
  wxMenuBar *bar = main_->MainMenuBar();
  EXPECT_NE(bar->FindMenuItem(wxString::FromUTF8(GetLangStr(200)), wxString::FromUTF8(GetLangStr(210)) + "..."),
            wxNOT_FOUND);
  EXPECT_NE(bar->FindMenuItem(wxString::FromUTF8(GetLangStr(300)), wxString::FromUTF8(GetLangStr(302)) + "..."),
            wxNOT_FOUND);

  wxGrid *g = list->Grid();
  ASSERT_EQ(g->GetNumberRows(), 2);
  // Newest first: the 14th without barogram, then the 13th, stored already.
  EXPECT_EQ(g->GetCellValue(0, 0), "1");
  EXPECT_EQ(g->GetCellValue(0, 3).utf8_string(), AltiToStr(1500, false, false));
  EXPECT_EQ(g->GetCellValue(0, 7), "1:00:00");
  EXPECT_EQ(g->GetCellValue(0, 8), " ");
  EXPECT_EQ(g->GetCellValue(1, 0), "2 *");
  EXPECT_EQ(g->GetCellValue(1, 1).utf8_string(), FlDateToStr("2011.07.13"));
  EXPECT_EQ(g->GetCellValue(1, 2), "13:10:00");
  EXPECT_EQ(g->GetCellValue(1, 3).utf8_string(), AltiToStr(2000, false, false));
  EXPECT_EQ(g->GetCellValue(1, 4).utf8_string(), AltiToStr(300, false, false));
  EXPECT_EQ(g->GetCellValue(1, 5).utf8_string(), VarioToStr(25, false, false));
  EXPECT_EQ(g->GetCellValue(1, 7), "0:02:30");
  EXPECT_EQ(g->GetCellValue(1, 8), "Alti");
  EXPECT_EQ(g->GetCellValue(1, 9), "15 s");
  EXPECT_FALSE(g->IsColShown(10));

  // A second Receive only raises the list.
  ReceiveFlights(false);
  EXPECT_EQ(ListWindow(), list);

  // Opening the 13th: a fresh download is saved first, then the flight
  // window reads its barogram, across the ring's end.
  const fs::path saved = root_.path() / "Flights" / "qb110713.qbm";
  AnswerFile(saved.string(), 1);
  g->SetGridCursor(1, 0);
  list->OpenSelected();
  ASSERT_EQ(dialogs_->fileRequests.size(), 1u);
  EXPECT_EQ(dialogs_->fileRequests[0].fileName, "qb110713.qbm");
  EXPECT_EQ(opened, std::vector<int>{1});
  EXPECT_EQ(openedDates, std::vector<std::string>{"2011.07.13"});
  EXPECT_EQ(barogram, (std::vector<int16_t>{1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900}));
  EXPECT_EQ(qbtest::ReadFileBytes(saved), image.Bytes());
  EXPECT_FALSE(main_->ActionEnabled(ActionET::acSave));  // saved

  // The list printed: caption as title, the rows on the page.
  if (qbtest::HavePdfTools()) {
    const fs::path pdf = root_.path() / "list.pdf";
    printerT &printer = main_->Printer();
    printer.SetBackend(std::make_unique<pdfPrintBackendT>(pdf.string()));
    list->Print(1, printer);
    EXPECT_EQ(printer.PageCount, 1);
    EXPECT_EQ(printer.Title, list->GetTitle().utf8_string());
    printer.Range = {1, 1, 1, 1, false};
    ASSERT_TRUE(printer.Print(main_, list));
    const std::string text = qbtest::PdfText(pdf);
    EXPECT_NE(text.find("13:10:00"), std::string::npos) << text;
    EXPECT_NE(text.find(GetLangStr(1518)), std::string::npos) << text;
  }

  list->Close();
  Pump();
  EXPECT_EQ(ListWindow(), nullptr);
  EXPECT_EQ(CurrentFlightList(), nullptr);
  EXPECT_EQ(main_->ToolButtonImage(TMainForm::ActionId(ActionET::acReceive)), 1);
  EXPECT_EQ(Hint(), GetLangStr(125));
}

TEST_F(FlightListWindow, ClosingAfterAFailedSaveStillAsks) {
  qbsim::DumpSim sim;
  qbsim::ScopedComPort com(kPort, sim.Device());
  Globals().VarioType = 10;
  main_->UpdateMenuState();
  qbsim::NVDumpT dump;
  dump.samples = {{700, 20}, {705, 21}, {20710, 22}};
  Receive(sim, dump.Bytes());
  TFLRecDlg *list = ListWindow();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetTitle().utf8_string(), "Tormalind NV-FALCONER: " + GetLangStr(1509));
  ASSERT_TRUE(main_->ActionEnabled(ActionET::acSave));

  const std::string missing = (root_.path() / "missing" / "nv.qbm").string();
  AnswerFile(missing, 1);
  main_->ExecuteAction(ActionET::acSave);  // the write fails: one error box naming the file and why
  const size_t boxes = dialogs_->boxes.size();
  ASSERT_GE(boxes, 1u);
  EXPECT_EQ(dialogs_->boxes.back().text,
            "The file '" + missing + "' cannot be written: the folder to write into does not exist.");
  EXPECT_TRUE(main_->ActionEnabled(ActionET::acSave));

  dialogs_->answers = {MsgResultET::mrCancelEC};
  list->Close();
  Pump();
  ASSERT_EQ(dialogs_->boxes.size(), boxes + 1);
  EXPECT_EQ(dialogs_->boxes.back().text, GetLangStr(1522));
  EXPECT_EQ(ListWindow(), list);  // kept

  dialogs_->answers = {MsgResultET::mrNoEC};
  list->Close();
  Pump();
  EXPECT_EQ(ListWindow(), nullptr);
}

// The main road with the real flight window: every shared IGC log opened
// with Open file under the IGC filter, listed, opened in the flight window,
// stored, and shown in the database window, marked "G" for its track.
TEST_F(FlightListWindow, MainRoadOfTheSharedIgcLogs) {
  QB_REQUIRE_SHARED_DATA("igc");
  RegisterFlightWindow();
  FlightListServices().openFlightWindow = [](int &nr, int mode) { OpenFlightWindow(nr, mode); };
  Globals().VarioType = 1;
  main_->UpdateMenuState();
  int stored = 0;
  for (const fs::path &log : qbtest::SharedDataFiles("igc", {".igc", ".IGC"})) {
    SCOPED_TRACE(log.filename().string());
    dialogs_->boxes.clear();
    AnswerFile(log.string(), 2);
    main_->ExecuteAction(ActionET::acOpenFile);
    Pump();
    TFLRecDlg *list = ListWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTitle().utf8_string(), "IGC-FILE: " + GetLangStr(1509));
    ASSERT_EQ(list->List().Count(), 1);
    const size_t windows = FlightWindows().size();
    list->OpenSelected();
    Pump();
    ASSERT_EQ(FlightWindows().size(), windows + 1) << (dialogs_->boxes.empty() ? "" : dialogs_->boxes.back().text);
    TMDIFlight *w = FlightWindows().back();
    EXPECT_EQ(w->Mode(), 2);
    ASSERT_TRUE(w->StoreData()) << (dialogs_->boxes.empty() ? "" : dialogs_->boxes.back().text);
    ++stored;
    const std::int32_t key = w->Flight().flNr;
    const bool track = w->Flight().DataTypes.Has(dtTrackEC);
    // What is plausible of the corrupted log lasts a minute, less than the
    // list takes for a recording: it is stored without samples.
    const bool shortLog = log.filename() == "igc-PkwnUq.igc";
    EXPECT_EQ(track, !shortLog);
    w->Close(true);
    list->Close();  // from a file: closes without asking
    Pump();
    EXPECT_EQ(ListWindow(), nullptr);

    qbDbListT &flights = MDIDbase->List(dbListET::dlFlightEC);
    ASSERT_TRUE(flights.Query().Locate("FLNR", {db::Value(static_cast<long long>(key))}));
    EXPECT_EQ(flights.Query().FieldByName("FLDATA").DisplayText().find('G') != std::string::npos, !shortLog);
  }
  EXPECT_GT(stored, 0);
}

// The UTC date of a log and the day after ("2003.05.31", "2003.06.01") of
// "HFDTE310503" or "HFDTEDATE:050624,01", read on its own: the flight's
// local date is one of them.
std::vector<std::string> LogDates(const fs::path &log) {
  const std::string text = qbtest::ReadFileBytes(log);
  const std::size_t at = text.find("DTE");
  if (at == std::string::npos) return {};
  std::size_t d = at + 3;
  if (text.compare(d, 5, "DATE:") == 0) d += 5;
  using namespace std::chrono;
  const year_month_day utc{year(2000 + std::stoi(text.substr(d + 4, 2))),
                           month(static_cast<unsigned>(std::stoi(text.substr(d + 2, 2)))),
                           day(static_cast<unsigned>(std::stoi(text.substr(d, 2))))};
  std::vector<std::string> out;
  for (const year_month_day day : {utc, year_month_day{sys_days{utc} + days{1}}}) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d.%02u.%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    out.push_back(buf);
  }
  return out;
}

std::string BoxTexts(const qbtest::RecordingDialogs &d) {
  std::string out;
  for (const auto &b : d.boxes) out += "[" + b.text + "] ";
  return out;
}

// Open file the way the pilot does, through the toolkit's file dialog with
// each of its filters shown: every shared IGC log, whichever record it
// begins with, is listed and its flight opens.
TEST_F(FlightListWindow, OpenFileUnderEitherFilterOpensEverySharedLog) {
  QB_REQUIRE_SHARED_DATA("igc");
  auto platform = std::make_shared<qbtest::PlatformFileDialogs>();
  SetUserDialogs(platform);
  Globals().VarioType = 1;  // memory files first in the dialog
  main_->UpdateMenuState();
  for (const fs::path &log : qbtest::SharedDataFiles("igc", {".igc", ".IGC"})) {
    for (int filter : {0, 1}) {
      SCOPED_TRACE(log.filename().string() + (filter == 0 ? ", memory files shown" : ", IGC files shown"));
      platform->boxes.clear();
      openedDates.clear();
      ASSERT_TRUE(qbtest::OpenThroughPlatformDialog([&] { main_->ExecuteAction(ActionET::acOpenFile); },
                                                    {log, filter}));
      Pump();
      TFLRecDlg *list = ListWindow();
      ASSERT_NE(list, nullptr) << BoxTexts(*platform);
      EXPECT_EQ(list->List().FileName(), log.string());
      EXPECT_EQ(list->List().MemRec().imType, 12);
      ASSERT_EQ(list->List().Count(), 1) << list->List().ErrorText();
      list->OpenSelected();
      Pump();
      ASSERT_EQ(openedDates.size(), 1u);
      EXPECT_THAT(LogDates(log), ::testing::Contains(openedDates[0]));
      list->Close();
      Pump();
      ASSERT_EQ(ListWindow(), nullptr);
      EXPECT_TRUE(platform->boxes.empty()) << BoxTexts(*platform);
    }
  }
  HubLastFile() = {};
}

// A log that a memory read took past its end (0xFF bytes after the last
// record), opened through the toolkit's file dialog: listed and opened as
// the log itself, every fix in the flight.
TEST_F(FlightListWindow, OpenFileTakesALogPaddedWith0xFF) {
  QB_REQUIRE_SHARED_DATA("igc");
  const fs::path source = qbtest::SharedData("igc") / "20241007TZN.igc";
  const fs::path padded = root_.path() / "padded.igc";
  qbtest::WriteFileBytes(padded, qbtest::ReadFileBytes(source) + std::string(8192, '\xFF'));
  auto platform = std::make_shared<qbtest::PlatformFileDialogs>();
  SetUserDialogs(platform);
  Globals().VarioType = 1;
  main_->UpdateMenuState();
  std::vector<std::vector<int16_t>> barograms;
  for (const fs::path &log : {source, padded}) {
    SCOPED_TRACE(log.filename().string());
    platform->boxes.clear();
    ASSERT_TRUE(qbtest::OpenThroughPlatformDialog([&] { main_->ExecuteAction(ActionET::acOpenFile); }, {log, 1}));
    Pump();
    TFLRecDlg *list = ListWindow();
    ASSERT_NE(list, nullptr) << BoxTexts(*platform);
    EXPECT_EQ(list->List().MemRec().imType, 12);
    ASSERT_EQ(list->List().Count(), 1) << list->List().ErrorText();
    list->OpenSelected();
    Pump();
    barograms.push_back(barogram);
    list->Close();
    Pump();
    ASSERT_EQ(ListWindow(), nullptr);
    EXPECT_TRUE(platform->boxes.empty()) << BoxTexts(*platform);
  }
  EXPECT_GT(barograms[0].size(), 150u);
  EXPECT_EQ(barograms[1], barograms[0]);
  HubLastFile() = {};
}

// A log behind lines the reader passes over (a program's line of text, a
// comment, a date, the 0xFF bytes of erased memory) or with an H record in
// lower case, opened through the toolkit's file dialog: listed and opened
// as the log itself. IGC records without a usable fix are refused in the
// reader's words, which name the file and the line; no list opens.
TEST_F(FlightListWindow, OpenFileTakesALogBehindLinesTheReaderPassesOver) {
  QB_REQUIRE_SHARED_DATA("igc");
  const fs::path source = qbtest::SharedData("igc") / "20241007TZN.igc";
  const std::string log = qbtest::ReadFileBytes(source);
  std::string lowered = log;
  for (std::size_t i = lowered.find("HFPLT"); lowered[i] != '\r'; ++i)
    lowered[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[i])));
  const std::pair<const char *, std::string> files[] = {
      {"text.igc", "Saved by logger tool 2.1\r\n" + log},
      {"comment.igc", "# comment\r\n" + log},
      {"date.igc", "2024-10-07\r\n" + log},
      {"erased.igc", std::string(512, '\xFF') + log},
      {"lower.igc", lowered},
  };
  auto platform = std::make_shared<qbtest::PlatformFileDialogs>();
  SetUserDialogs(platform);
  Globals().VarioType = 1;
  main_->UpdateMenuState();
  auto open = [&](const fs::path &file) {
    platform->boxes.clear();
    barogram.clear();
    EXPECT_TRUE(qbtest::OpenThroughPlatformDialog([&] { main_->ExecuteAction(ActionET::acOpenFile); }, {file, 1}));
    Pump();
    TFLRecDlg *list = ListWindow();
    if (!list) return;
    EXPECT_EQ(list->List().MemRec().imType, 12);
    EXPECT_EQ(list->List().Count(), 1) << list->List().ErrorText();
    list->OpenSelected();
    Pump();
    list->Close();
    Pump();
    EXPECT_EQ(ListWindow(), nullptr);
  };
  open(source);
  const std::vector<int16_t> whole = barogram;
  ASSERT_GT(whole.size(), 150u) << BoxTexts(*platform);
  for (const auto &[name, bytes] : files) {
    SCOPED_TRACE(name);
    const fs::path file = root_.path() / name;
    qbtest::WriteFileBytes(file, bytes);
    open(file);
    EXPECT_TRUE(platform->boxes.empty()) << BoxTexts(*platform);
    EXPECT_EQ(barogram, whole);
  }
  const fs::path headers = root_.path() / "headers.igc";
  qbtest::WriteFileBytes(headers, "AXSX004 SKYTRAXX\r\nHFDTE071024\r\nB0626474600000N07600000EV0000000000\r\n");
  open(headers);
  EXPECT_EQ(ListWindow(), nullptr);
  ASSERT_EQ(platform->boxes.size(), 1u);
  EXPECT_EQ(platform->boxes[0].text, "The file '" + headers.string() +
                                         "' cannot be read.\nNo B record holds a usable fix: the first has no GPS "
                                         "position (validity \"V\").\nLine 3: B0626474600000N07600000EV0000000000");
  HubLastFile() = {};
}

// The list of an IGC file shows under its highest and lowest altitude the
// extremes of one source, read from the log on their own: the barometer's,
// or the GPS's in a log without pressure altitude.
TEST_F(FlightListWindow, IgcListShowsTheHighestAndLowestAltitudeOfOneSource) {
  QB_REQUIRE_SHARED_DATA("igc");
  struct RowT {
    const char *log;
    int highest, lowest;
  };
  const RowT rows[] = {
      {"flight_with_middle_landing.igc", 1077, 87},  // barometric; GPS from 199 to 1185 m
      {"2008-05-12-CGP-XDFE-01.igc", 3482, 799},     // pressure altitude 0 throughout
  };
  Globals().VarioType = 1;
  main_->UpdateMenuState();
  for (const RowT &row : rows) {
    SCOPED_TRACE(row.log);
    AnswerFile((qbtest::SharedData("igc") / row.log).string(), 2);
    main_->ExecuteAction(ActionET::acOpenFile);
    Pump();
    TFLRecDlg *list = ListWindow();
    ASSERT_NE(list, nullptr);
    wxGrid *g = list->Grid();
    ASSERT_EQ(g->GetNumberRows(), 1);
    EXPECT_EQ(g->GetColLabelValue(3).utf8_string(), GetLangStr(1514));
    EXPECT_EQ(g->GetColLabelValue(4).utf8_string(), GetLangStr(1515));
    EXPECT_TRUE(g->IsColShown(3));
    EXPECT_TRUE(g->IsColShown(4));
    EXPECT_EQ(g->GetCellValue(0, 3).utf8_string(), AltiToStr(row.highest, false, false));
    EXPECT_EQ(g->GetCellValue(0, 4).utf8_string(), AltiToStr(row.lowest, false, false));
    list->Close();
    Pump();
    ASSERT_EQ(ListWindow(), nullptr);
  }
  HubLastFile() = {};
}

// The memory files a download saves still open as what they are under
// either filter; a file of no kind the program lists (an instrument's
// settings file, a text, an empty or a binary file named ".igc") gets the
// refusal naming it under either.
TEST_F(FlightListWindow, OpenFileUnderEitherFilterKnowsMemoriesAndRefusesTheRest) {
  QB_REQUIRE_SHARED_DATA("igc");
  RegisterN079InstRoutines();
  const fs::path n079 = root_.path() / "qbN079_GPS.qbm";
  qbtest::WriteFileBytes(n079, "0;26.07.14;10:31:05;2;01:12:40;x;2411;1502;4.6;-1.26\r\n");
  const fs::path settings = root_.path() / "Default L060.qbv";
  fs::copy_file(qbtest::SourceDir() / "data" / "Default" / "Default L060.qbv", settings);
  const fs::path notes = root_.path() / "notes.qbm";
  qbtest::WriteFileBytes(notes, "Hello pilot\r\nBest wishes\r\n");
  const fs::path empty = root_.path() / "empty.igc";
  qbtest::WriteFileBytes(empty, "");
  const fs::path binary = root_.path() / "binary.igc";
  qbtest::WriteFileBytes(binary, std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\r\nB`\xE4\xB3\x8B\x85\r\n", 26));
  struct RowT {
    fs::path file;
    InstFamilyET family;
    bool refused;
  };
  const RowT rows[] = {
      {qbtest::SharedData("igc") / "qbL060.qbm", InstFamilyET::ifL000EC, false},
      {qbtest::SharedData("igc") / "qbN070.qbm", InstFamilyET::ifN000EC, false},
      {n079, InstFamilyET::ifN079EC, false},
      {settings, InstFamilyET::ifL000EC, true},
      {notes, InstFamilyET::ifL000EC, true},
      {empty, InstFamilyET::ifL000EC, true},
      {binary, InstFamilyET::ifL000EC, true},
  };
  auto platform = std::make_shared<qbtest::PlatformFileDialogs>();
  SetUserDialogs(platform);
  Globals().VarioType = 23;  // IGC files first in the dialog
  for (const RowT &row : rows) {
    for (int filter : {0, 1}) {
      SCOPED_TRACE(row.file.filename().string() + (filter == 0 ? ", memory files shown" : ", IGC files shown"));
      platform->boxes.clear();
      ASSERT_TRUE(qbtest::OpenThroughPlatformDialog([&] { main_->ExecuteAction(ActionET::acOpenFile); },
                                                    {row.file, filter}));
      Pump();
      TFLRecDlg *list = ListWindow();
      if (row.refused) {
        EXPECT_EQ(list, nullptr);
        ASSERT_EQ(platform->boxes.size(), 1u);
        EXPECT_EQ(platform->boxes[0].text, "The file '" + row.file.string() +
                                               "' cannot be read.\nThe file is no memory image or IGC file that "
                                               "Quillbar can read.");
        continue;
      }
      ASSERT_NE(list, nullptr) << BoxTexts(*platform);
      EXPECT_EQ(InstFamilyOf(list->List().MemRec().imType), row.family);
      EXPECT_FALSE(list->List().ErrorShown()) << list->List().ErrorText();
      EXPECT_GT(list->List().Count(), 0);
      list->Close();
      Pump();
      ASSERT_EQ(ListWindow(), nullptr);
    }
  }
  HubLastFile() = {};
}

TEST_F(FlightListWindow, ReceiveListsAndOpensAMemoryInstrument) {
  // The protocols' pauses shrunk; their idle time-outs stay generous.
  const InstTimingsT saved = InstTimings();
  InstTimings().scale = 0.01;
  InstTimings().memL0ProbeIdleMs = 150000;
  InstTimings().memN0WakeIdleMs = 200000;
  for (int type : {4, 16}) {
    SCOPED_TRACE(type);
    // Long enough to keep its samples: the list clears the record mode of
    // anything under 150 s.
    const qbsim::MemImageT image = qbsim::OneAltitudeFlightImage(type);
    qbsim::MemSim sim(type == 4 ? qbsim::MemSimSeriesET::L0 : qbsim::MemSimSeriesET::N0, image.image, image.ring);
    qbsim::ScopedComPort com(kPort, sim.Device());
    Globals().VarioType = type;
    main_->UpdateMenuState();
    ASSERT_TRUE(main_->ActionEnabled(ActionET::acReceive));
    main_->ExecuteAction(ActionET::acReceive);
    Pump();
    TFLRecDlg *list = ListWindow();
    ASSERT_NE(list, nullptr);
    wxGrid *g = list->Grid();
    ASSERT_EQ(g->GetNumberRows(), 1);
    EXPECT_EQ(g->GetCellValue(0, 7), "0:05:00");
    EXPECT_EQ(g->GetCellValue(0, 9), "1 s");

    opened.clear();
    const fs::path stored = root_.path() / "Flights" / ("mem" + std::to_string(type) + ".qbm");
    AnswerFile(stored.string(), 1);
    g->SetGridCursor(0, 0);
    list->OpenSelected();
    EXPECT_EQ(opened, std::vector<int>{1});
    ASSERT_EQ(barogram.size(), 300u);
    EXPECT_EQ(barogram[0], 800);
    EXPECT_EQ(barogram[10], 800 + 70);
    const std::vector<uint8_t> block = image.Block();
    EXPECT_EQ(qbtest::ReadFileBytes(stored), std::string(block.begin(), block.end()));
    list->Close();
    Pump();
    ASSERT_EQ(ListWindow(), nullptr);
  }
  InstTimings() = saved;
}

// The list's Font command shows the toolkit's font dialog; a command of
// the main window's menus that reaches the main window meanwhile (its
// Window, Close, as the menu sends it) waits for nothing and does nothing,
// as behind a modal window: the list stays, the dialog ends as the user
// ends it, and the list closes afterwards. Before, the list was closed
// under its own font dialog, and the rest of the command ran on a window
// no longer there.
TEST_F(FlightListWindow, AMainWindowCommandWhileTheFontDialogIsUpLeavesTheListThere) {
  QB_REQUIRE_SHARED_DATA("igc");
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  ASSERT_FALSE(logs.empty());
  AnswerFile(logs.front().string(), 2);
  main_->ExecuteAction(ActionET::acOpenFile);
  Pump();
  TFLRecDlg *list = ListWindow();
  ASSERT_NE(list, nullptr);
  list->Activate();
  Pump();
  const int font = main_->GetMenuBar()->FindMenuItem("View", "Font...");
  ASSERT_NE(font, wxNOT_FOUND);
  // A command of the main window's menus, as the menu sends it.
  auto menuCommand = [&](int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(main_->GetMenuBar());
    main_->ProcessWindowEvent(command);
  };

  qbtest::RunningModal<wxFontDialog> fontDialog;
  bool listDuringDialog = false;
  qbtest::GuiScript script;
  script.Then([&] { return fontDialog.Get() != nullptr; }).Then([&] {
    menuCommand(TMainForm::CloseChildId());
    Pump();
    listDuringDialog = ListWindow() == list;
    fontDialog.Get()->EndModal(wxID_CANCEL);
    return true;
  });
  script.Start();
  menuCommand(font);
  Pump();
  EXPECT_TRUE(script.Finished()) << "the font dialog showed";
  EXPECT_TRUE(listDuringDialog) << "closed under its own font dialog";
  ASSERT_EQ(ListWindow(), list);
  // The same command once the dialog has gone closes the list.
  menuCommand(TMainForm::CloseChildId());
  Pump();
  EXPECT_EQ(ListWindow(), nullptr);
}

// A command that closes windows, given while the flight list of a file is
// still being built (its rows are counted under the busy indicator, which
// lets the events through), waits until the list stands and then does what
// it says. Before, Window, Close all deleted the list at once, inside its
// own constructor, and the list's refresh went on with freed memory.
TEST_F(FlightListWindow, ACloseCommandGivenWhileTheListIsBuiltWaitsUntilItStands) {
  QB_REQUIRE_SHARED_DATA("igc");
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  ASSERT_FALSE(logs.empty());
  // Window, Close asks the window that was active when the key came: the
  // log book window, which stays while another window is open.
  struct RowT {
    const char *name;
    int id;
    bool closes;
  };
  const RowT rows[] = {
      {"Window, Close all", TMainForm::ActionId(ActionET::acMDICloseAll), true},
      {"File, Close database", TMainForm::ActionId(ActionET::acDbClose), true},
      {"Window, Close", TMainForm::CloseChildId(), false},
  };
  // Sends the command at the first idle time of the events let through
  // while the list exists.
  struct IdleHook : wxEvtHandler {
    std::function<void()> atIdle;
    void On(wxIdleEvent &event) {
      event.Skip();
      if (atIdle) atIdle();
    }
  } hook;
  const std::string logBookBefore = qbtest::ReadFileBytes(file_);
  for (const RowT &row : rows) {
    SCOPED_TRACE(row.name);
    if (!main_->DatabaseWindow()) {
      AnswerFile(file_, 1);
      main_->ExecuteAction(ActionET::acDbOpen);
      Pump();
    }
    ASSERT_NE(main_->DatabaseWindow(), nullptr);
    TFLRecDlg *seen = nullptr;
    bool standsAfterCommand = false;
    bool heldAfterCommand = false;
    hook.atIdle = [&] {
      TFLRecDlg *list = ListWindow();
      if (seen || !list) return;
      seen = list;
      wxCommandEvent command(wxEVT_MENU, row.id);
      command.SetEventObject(main_->GetMenuBar());
      main_->ProcessWindowEvent(command);
      standsAfterCommand = ListWindow() == list && main_->DatabaseWindow() != nullptr;
      heldAfterCommand = main_->CloseCommandsHeld();
    };
    wxTheApp->Bind(wxEVT_IDLE, &IdleHook::On, &hook);
    AnswerFile(logs.front().string(), 2);
    main_->ExecuteAction(ActionET::acOpenFile);
    wxTheApp->Unbind(wxEVT_IDLE, &IdleHook::On, &hook);
    ASSERT_NE(seen, nullptr) << "the list's work let no events through";
    EXPECT_TRUE(standsAfterCommand) << "a window was closed under the list's work";
    EXPECT_TRUE(heldAfterCommand);
    ASSERT_EQ(ListWindow(), seen);
    EXPECT_EQ(seen->Grid()->GetNumberRows(), 1);
    Pump();
    EXPECT_FALSE(main_->CloseCommandsHeld());
    EXPECT_EQ(ListWindow() == nullptr, row.closes);
    EXPECT_EQ(main_->DatabaseWindow() == nullptr, row.closes);
    if (row.closes) {
      EXPECT_TRUE(dialogs_->boxes.empty()) << dialogs_->boxes.front().text;
    } else {
      ASSERT_EQ(dialogs_->boxes.size(), 1u);
      EXPECT_THAT(dialogs_->boxes.front().text, testing::HasSubstr("The log book window closes last"));
      dialogs_->boxes.clear();
      main_->ExecuteAction(ActionET::acMDICloseAll);
      Pump();
      EXPECT_EQ(ListWindow(), nullptr);
    }
  }
  EXPECT_EQ(qbtest::ReadFileBytes(file_), logBookBefore);
}

}  // namespace
