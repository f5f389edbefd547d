// Statistics, export, import, pack and backup through the main window:
// the statistics panel under the flight list and on the first printed page,
// the commands with their dialogs answered, Abort pressed in the middle of
// each, and what every path leaves: the progress dialog closed, the main
// window enabled and every list open on its record.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/generic/msgdlgg.h>
#include <wx/grid.h>
#include <wx/stattext.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "app/gui/QBPrintCmds.h"
#include "flight/QBIgcLib.h"
#include "flight/gui/QBFlight.h"
#include "logbook/QBDbImport.h"
#include "logbook/QBDbaseCalls.h"
#include "logbook/gui/QBDbPrint.h"
#include "logbook/gui/QBDbTools.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/UDbGrid.h"
#include "platform/db/DbCompress.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/SystemLanguage.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/LogBookFixture.h"
#include "support/OtherUser.h"
#include "support/RecordingDialogs.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TestSupport.h"
#include "support/WxBoxes.h"
#include "util/UFileReplace.h"
#include "util/gui/UDlgAbrt.h"
#include "util/gui/UPrtPdf.h"
#include "util/gui/UWxDialogs.h"

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

// Raises the main window and moves the pointer, through the window system,
// onto the middle of the cell of `grid` at `row`, `col`.
void PointAtCell(wxWindow *main, TDbGrid *grid, int row, int col, wxUIActionSimulator &sim) {
  main->Raise();
  const wxRect cell = grid->CellToRect(row, col);
  int x = 0, y = 0;
  grid->CalcScrolledPosition(cell.x + cell.width / 2, cell.y + cell.height / 2, &x, &y);
  sim.MouseMove(grid->GetGridWindow()->ClientToScreen(wxPoint(x, y)));
  qbtest::PumpPending();
}

using L = dbListET;

class DbTools : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    file_ = (root_.path() / "Quillbar.qbdb").string();
    RegisterListPrinting();
    RegisterDbTools();
  }
  void TearDown() override {
    if (wxTheApp && MainForm) {
      MainForm->Close(true);
      Pump();
      if (MainForm) MainForm->Destroy();
      Pump();
    }
    TMDIDbase::SetPrintCommand({});
    TMDIDbase::SetWindowCommand(dbWindowCommandET::wcExportEC, {});
    TMDIDbase::SetWindowCommand(dbWindowCommandET::wcImportEC, {});
    SetFlightStatisticsSource({});
    // What RegisterFlightWindow installed.
    SetRecordCalls(dbRecordKindET::rkFlightEC, {});
    SetHasTrackData({});
    SetFlightPickers({});
    SetIgcHooks({});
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
  void StartMain(const char *module = "QBWResEN.dll") {
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, module);
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, file_);
    LoadGlobals(kKeyQuillbar);
    main_ = new TMainForm();
    InstallPrintCommands(*main_);
    main_->SetActionHandler(ActionET::acDbPack, [](TMainForm &) {
      if (MDIDbase) MDIDbase->PackDatabase();
    });
    main_->SetActionHandler(ActionET::acDbBackup, [](TMainForm &) {
      if (MDIDbase) MDIDbase->BackupDatabase();
    });
    main_->SetDatabaseWindowFactory(CreateDatabaseWindow);
    main_->Show();
    Pump();
    ASSERT_NE(MDIDbase, nullptr);
  }
  // A command of the main window as its menu item sends it.
  void Menu(ActionET action) {
    wxCommandEvent menu(wxEVT_MENU, TMainForm::ActionId(action));
    menu.SetEventObject(main_);
    main_->GetEventHandler()->ProcessEvent(menu);
  }
  void Focus(L kind) {
    MDIDbase->FocusList(kind);
    MDIDbase->UpdateMenuState();
    Pump();
  }
  // Presses Abort of the progress dialog at the first moment the work lets
  // events through after the dialog opened (the work pumps events between
  // its steps; each pump runs every queued call).
  static void PressAbortWhenOpen(int tries = 100000) {
    wxTheApp->CallAfter([tries] {
      TAbortForm *f = AbortDlg();
      if (!f) {
        if (tries > 0) PressAbortWhenOpen(tries - 1);
        return;
      }
      wxCommandEvent ev(wxEVT_BUTTON, f->AbortButton()->GetId());
      ev.SetEventObject(f->AbortButton());
      f->AbortButton()->GetEventHandler()->ProcessEvent(ev);
    });
  }
  // After every command: no progress dialog, the main window usable, every list open.
  void ExpectSettled() {
    Pump();
    EXPECT_EQ(AbortDlg(), nullptr);
    EXPECT_TRUE(main_->IsEnabled());
    ASSERT_NE(MDIDbase, nullptr);
    EXPECT_TRUE(MDIDbase->DatabaseConnected());
    for (int k = 0; k < kListCount; ++k) EXPECT_TRUE(MDIDbase->List(static_cast<L>(k)).Query().Active()) << k;
  }
  int Rows(L kind) { return MDIDbase->List(kind).Query().RecordCount(); }
  std::string StatCell(int r, int c) { return MDIDbase->StatisticGrid()->GetCellValue(r, c).utf8_string(); }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
  std::string file_;
  TMainForm *main_ = nullptr;
};

TEST_F(DbTools, TheStatisticsPanelFollowsTheFilterAndIsPrintedOnPageOne) {
  qbtest::MakeGeneratedLogBook(file_, 60, 4);
  StartMain();
  ASSERT_NE(MDIDbase->StatisticGrid(), nullptr);
  EXPECT_TRUE(MDIDbase->StatisticGrid()->GetParent()->IsShown());
  EXPECT_EQ(StatCell(0, 1), "Flights");
  EXPECT_EQ(StatCell(1, 0), "Total");
  EXPECT_EQ(StatCell(1, 1), "60");
  EXPECT_GT(MDIDbase->StatisticGrid()->GetParent()->GetSize().y, MDIDbase->StatisticGrid()->GetRowSize(0) * 4);
  auto *filter = dynamic_cast<wxStaticText *>(wxWindow::FindWindowByName("lbFilter", MDIDbase));
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetLabel().utf8_string(), "Filter: all");

  // A filter of no flight: count 0, empty averages.
  MDIDbase->List(L::dlFlightEC).SetCondition(dbSqlT{"(tbFl.FLNR > 100000)", {}});
  MDIDbase->RefreshDataSet(L::dlFlightEC);
  EXPECT_EQ(StatCell(1, 1), "0");
  EXPECT_EQ(StatCell(2, 3), "");

  // The flight list's first printed page holds the four rows.
  MDIDbase->List(L::dlFlightEC).SetCondition(dbSqlT{});
  MDIDbase->RefreshDataSet(L::dlFlightEC);
  Focus(L::dlFlightEC);
  printerT &printer = main_->Printer();
  printer.SetBackend(std::make_unique<pdfPrintBackendT>((root_.path() / "x.pdf").string()));
  MDIDbase->Print(kPrintPrepare, printer);
  EXPECT_EQ(LastListPrint().StatisticsRows, 4);
  EXPECT_EQ(LastListPrint().Pages.PageCount,
            CountListPages(60, printer.LinesPerPage, LastListPrint().Layout.Lines, true, 4).PageCount);
}

TEST_F(DbTools, ExportThroughTheMainWindowAndAbortInTheMiddle) {
  qbtest::MakeGeneratedLogBook(file_, 400, 6);
  StartMain();
  Focus(L::dlPlaceEC);
  ASSERT_TRUE(main_->ActionEnabled(ActionET::acExport));
  const std::string out = (root_.path() / "places.txt").string();
  boxes_->fileAnswers.push_back({{out}, 0});
  main_->ExecuteAction(ActionET::acExport);
  ExpectSettled();
  ASSERT_EQ(boxes_->fileRequests.size(), 1u);
  EXPECT_EQ(boxes_->fileRequests[0].fileName, "QBPLACE");
  EXPECT_TRUE(boxes_->fileRequests[0].save);
  const std::string text = qbtest::ReadFileBytes(out);
  EXPECT_EQ(text.rfind("PLNR\tCNABBR\tPLNAME\t", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("Niesen"), std::string::npos);
  // The next export starts in the folder of this one.
  Focus(L::dlFlightEC);
  const std::string flights = (root_.path() / "flights.txt").string();
  boxes_->fileAnswers.push_back({{flights}, 0});
  PressAbortWhenOpen();
  main_->ExecuteAction(ActionET::acExport);
  ExpectSettled();
  EXPECT_EQ(boxes_->fileRequests[1].initialDir, root_.path().string());
  const std::string part = qbtest::ReadFileBytes(flights);
  const long lines = std::count(part.begin(), part.end(), '\n');
  EXPECT_GE(lines, 2);
  EXPECT_EQ(lines, 2) << "the abort did not stop the walk";
}

TEST_F(DbTools, ImportThroughTheMainWindowRefreshesTheListsAndAbortKeepsTheRowsRead) {
  qbtest::MakeGeneratedLogBook(file_, 10, 2);
  const std::string places = (root_.path() / "new.txt").string();
  std::string text = "PLNAME\tPLELEV\tPLLONGI\tPLLATI\r\n";
  for (int i = 0; i < 3000; ++i) text += "Imported " + std::to_string(i) + "\t500\t" + std::to_string(7 + i * 0.001) + "\t46.5\r\n";
  qbtest::WriteFileBytes(places, text);
  StartMain();
  const int before = Rows(L::dlPlaceEC);
  Focus(L::dlPlaceEC);
  // Abort as the import begins: nothing is imported, the window is usable.
  boxes_->fileAnswers.push_back({{places}, 0});
  PressAbortWhenOpen();
  main_->ExecuteAction(ActionET::acImport);
  ExpectSettled();
  ASSERT_EQ(boxes_->fileRequests.size(), 1u);
  EXPECT_FALSE(boxes_->fileRequests[0].multiple);
  EXPECT_EQ(Rows(L::dlPlaceEC), before);
  // A whole import: every row arrives in the refreshed list.
  boxes_->fileAnswers.push_back({{places}, 0});
  main_->ExecuteAction(ActionET::acImport);
  ExpectSettled();
  EXPECT_EQ(boxes_->fileRequests[1].initialDir, root_.path().string());
  EXPECT_EQ(Rows(L::dlPlaceEC), before + 3000);

  // The flight page offers four file types; without their readers nothing is imported.
  Focus(L::dlFlightEC);
  boxes_->fileAnswers.push_back({{places, places}, 2});
  main_->ExecuteAction(ActionET::acImport);
  ExpectSettled();
  EXPECT_TRUE(boxes_->fileRequests[2].multiple);
  EXPECT_EQ(boxes_->fileRequests[2].filterIndex, 0);
  EXPECT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(Rows(L::dlFlightEC), 10);
}

TEST_F(DbTools, PlacesExportedAsUtmComeBackAndAPositionThatIsNoneStopsTheImportAtItsLine) {
  qbtest::MakeGeneratedLogBook(file_, 10, 2);
  qbIniFileT(kKeyQuillbar).WriteInteger(kSecUnits, kValUnitCoord, 4);
  StartMain();
  ASSERT_EQ(Units().CoordFormat, 4);
  Focus(L::dlPlaceEC);
  auto position = [](const char *name) {
    db::Query q(MDIDbase->LogBook().db);
    q.SetSQL("SELECT PLLONGI, PLLATI FROM QBPLACE WHERE PLNAME = ?");
    q.SetParams({db::Value(std::string(name))});
    q.Open();
    return q.Eof() ? std::pair<double, double>{-999, -999} : std::pair{q.FieldAt(0).AsFloat(), q.FieldAt(1).AsFloat()};
  };
  const auto niesen = position("Niesen");
  // A click on the third row: that row alone is chosen, and the whole list
  // is written (only two or more chosen rows are a selection to export).
  TDbGrid *grid = MDIDbase->Grid(L::dlPlaceEC);
  wxUIActionSimulator sim;
  PointAtCell(main_, grid, 2, 2, sim);
  sim.MouseClick();
  ASSERT_TRUE(qbtest::PumpUntil([&] { return grid->SelectionOrder() == std::vector<int>{2}; }, 20));
  const std::string out = (root_.path() / "places.txt").string();
  boxes_->fileAnswers.push_back({{out}, 0});
  main_->ExecuteAction(ActionET::acExport);
  ExpectSettled();
  const std::string text = qbtest::ReadFileBytes(out);
  EXPECT_NE(text.find("\tNiesen\t2336\t32T "), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), Rows(L::dlPlaceEC) + 2);

  // The positions lost, the file imported: every place is back.
  MDIDbase->LogBook().db.Execute("UPDATE QBPLACE SET PLLONGI = 0, PLLATI = 0 WHERE PLNR > 0");
  boxes_->fileAnswers.push_back({{out}, 0});
  main_->ExecuteAction(ActionET::acImport);
  ExpectSettled();
  EXPECT_TRUE(boxes_->boxes.empty());
  const auto back = position("Niesen");
  EXPECT_NEAR(back.first, niesen.first, 2e-5);
  EXPECT_NEAR(back.second, niesen.second, 2e-5);

  // A file whose third line holds no position: an error box with the file
  // and the line, and nothing of the file in the log book.
  const std::string bad = (root_.path() / "bad.txt").string();
  qbtest::WriteFileBytes(bad, "PLNAME\tPLELEV\tPLCOORD\r\nFirst\t500\t32T 396810 5166644\r\nSecond\t500\t32T 1 2\r\n");
  const int before = Rows(L::dlPlaceEC);
  boxes_->fileAnswers.push_back({{bad}, 0});
  main_->ExecuteAction(ActionET::acImport);
  ExpectSettled();
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(boxes_->boxes[0].text, "Nothing of the file '" + bad +
                                       "' was imported: its line 3 cannot be taken over.\nThe position \"32T 1 2\" is "
                                       "in no form the import reads, or lies outside -180 to 180 degrees of longitude "
                                       "or -90 to 90 degrees of latitude.\nLine 3: Second   500   32T 1 2");
  EXPECT_EQ(Rows(L::dlPlaceEC), before);
  EXPECT_EQ(position("First").first, -999);
}

TEST_F(DbTools, PackKeepsEveryListOnItsRecordAndAbortChangesNothing) {
  qbtest::MakeGeneratedLogBook(file_, 500, 8);
  StartMain();
  ASSERT_TRUE(MDIDbase->List(L::dlFlightEC).Query().Locate("FLNR", {db::Value(77)}));
  MDIDbase->Grid(L::dlFlightEC)->FollowQuery();
  MDIDbase->List(L::dlPilotEC).Query().Last();
  MDIDbase->Grid(L::dlPilotEC)->FollowQuery();
  Pump();
  ASSERT_EQ(MDIDbase->List(L::dlFlightEC).CurrentNumber(), 77);
  ASSERT_TRUE(main_->ActionEnabled(ActionET::acDbPack));
  const long long pilot = MDIDbase->List(L::dlPilotEC).CurrentNumber();
  main_->ExecuteAction(ActionET::acDbPack);
  ExpectSettled();
  EXPECT_TRUE(boxes_->boxes.empty());
  EXPECT_EQ(MDIDbase->List(L::dlFlightEC).CurrentNumber(), 77);
  EXPECT_EQ(MDIDbase->List(L::dlPilotEC).CurrentNumber(), pilot);
  EXPECT_EQ(Rows(L::dlFlightEC), 500);

  PressAbortWhenOpen();
  main_->ExecuteAction(ActionET::acDbPack);
  ExpectSettled();
  EXPECT_TRUE(boxes_->boxes.empty()) << "an aborted pack shows no log";
  EXPECT_EQ(Rows(L::dlFlightEC), 500);
  EXPECT_EQ(MDIDbase->List(L::dlFlightEC).CurrentNumber(), 77);
  for (const auto &e : fs::directory_iterator(root_.path()))
    EXPECT_EQ(e.path().filename().string().find(kWorkingFileMarker), std::string::npos) << e.path();
}

// The log book kept as a link into another folder: the pack command packs
// the file it points to, the link stays, and the window reopens the log
// book through it.
TEST_F(DbTools, PackOfALogBookKeptAsALinkPacksWhereItPoints) {
  const fs::path real = root_.path() / "books" / "mine.qbdb";
  fs::create_directory(real.parent_path());
  qbtest::MakeGeneratedLogBook(real.string(), 300, 8);
  {
    db::Database d;
    d.SetFileName(real);
    d.Connect();
    d.Execute("DELETE FROM QBFLIGHT WHERE FLNR > 200");
  }
  fs::create_symlink("books/mine.qbdb", file_);
  const auto sizeBefore = fs::file_size(real);
  StartMain();
  main_->ExecuteAction(ActionET::acDbPack);
  ExpectSettled();
  EXPECT_TRUE(boxes_->boxes.empty());
  EXPECT_EQ(Rows(L::dlFlightEC), 200);
  ASSERT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(fs::read_symlink(file_), "books/mine.qbdb");
  EXPECT_LT(fs::file_size(real), sizeBefore);
  for (const auto &e : fs::directory_iterator(real.parent_path()))
    EXPECT_EQ(e.path().filename().string(), "mine.qbdb");
}

TEST_F(DbTools, BackupCancelledAbortedAndWritten) {
  qbtest::MakeGeneratedLogBook(file_, 2000, 9);
  StartMain();
  const long opens = MDIDbase->List(L::dlFlightEC).Query().Opens();
  // Cancel: the connection stays as it was and no progress shows.
  main_->ExecuteAction(ActionET::acDbBackup);
  ExpectSettled();
  ASSERT_EQ(boxes_->fileRequests.size(), 1u);
  const FileDialogRequestT &req = boxes_->fileRequests[0];
  EXPECT_TRUE(req.save);
  EXPECT_EQ(req.defaultExt, "zip");
  EXPECT_EQ(req.initialDir, root_.path().string());
  EXPECT_EQ(req.fileName.rfind("Quillbar_", 0), 0u);
  EXPECT_EQ(req.fileName.size(), std::string("Quillbar_2026_12_13_14_05.zip").size());
  EXPECT_EQ(MDIDbase->List(L::dlFlightEC).Query().Opens(), opens);

  const fs::path archive = root_.path() / "backup.zip";
  boxes_->fileAnswers.push_back({{archive.string()}, 0});
  PressAbortWhenOpen();
  main_->ExecuteAction(ActionET::acDbBackup);
  ExpectSettled();
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_TRUE(boxes_->boxes.empty());

  boxes_->fileAnswers.push_back({{archive.string()}, 0});
  main_->ExecuteAction(ActionET::acDbBackup);
  ExpectSettled();
  EXPECT_TRUE(boxes_->boxes.empty());
  ASSERT_TRUE(fs::exists(archive));
  if (std::system("unzip -v >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("unzip -tq '" + archive.string() + "' >/dev/null").c_str()), 0);
  }
  EXPECT_EQ(Rows(L::dlFlightEC), 2000);
  // No working file of the backup stays beside the archive.
  for (const auto &e : fs::directory_iterator(root_.path()))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// Hidden files of the user whose names begin as the working files of a
// backup or a pack did (".qbbackup-" and ".<log book>-pack-", six letters
// or digits, a companion's "." or "-"): both commands, run from the menu
// in their folder, leave every one byte for byte, and nothing of their own.
TEST_F(DbTools, BackupAndPackLeaveTheUsersLookAlikeFilesAsTheyWere) {
  qbtest::MakeGeneratedLogBook(file_, 300, 4);
  const std::map<std::string, std::string> mine = {
      {".qbbackup-weekly", "the weekly archive"},
      {".qbbackup-weekly.zip", "PK the weekly archive"},
      {".qbbackup-AbC123", "named like a working file"},
      {".qbbackup-AbC123.qbdb", "named like its copy"},
      {".qbbackup-Notes1-old", "notes"},
      {".Quillbar.qbdb-pack-before", "the log book before a pack"},
      {".Quillbar.qbdb-pack-before.qbdb", "the log book before a pack, alone"},
      {".Quillbar.qbdb-pack-AbC123-journal", "a journal of the user's"},
      {".Quillbar.qbdb-pack-Zz9900.txt", "more notes"},
  };
  for (const auto &[name, bytes] : mine) qbtest::WriteFileBytes(root_.path() / name, bytes);
  StartMain();
  Menu(ActionET::acDbPack);
  ExpectSettled();
  const fs::path archive = root_.path() / "Sicherung.zip";
  boxes_->fileAnswers.push_back({{archive.string()}, 0});
  Menu(ActionET::acDbBackup);
  ExpectSettled();
  EXPECT_TRUE(boxes_->boxes.empty());
  ASSERT_EQ(boxes_->fileRequests.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(archive));
  std::set<std::string> expected = {"program", "Quillbar.qbdb", "Sicherung.zip"};
  for (const auto &[name, bytes] : mine) {
    expected.insert(name);
    EXPECT_TRUE(fs::exists(root_.path() / name) && qbtest::ReadFileBytes(root_.path() / name) == bytes) << name;
  }
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(root_.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(Rows(L::dlFlightEC), 300);
}

// ---------------------------------------------------------------- German runs

// The program's language German, the system's words too, as the program's
// start makes them (the log book and its folder open to the other user of
// the tests that run as root, qbtest::FileAccessAsNobodyT).
class DbToolsInGerman : public DbTools {
 protected:
  void StartInGerman(int flights) {
    qbtest::MakeGeneratedLogBook(file_, flights, 9);
    qbtest::OpenToEveryone(root_.path());
    StartMain("QBWResGE.dll");
    system_.emplace(PrimaryLangModule() ? PrimaryLangModule()->LanguageId() : 0);
  }
  // The whole text of the one box the command showed.
  std::string OneBox() {
    EXPECT_EQ(boxes_->boxes.size(), 1u);
    std::string text = boxes_->boxes.empty() ? std::string() : boxes_->boxes.back().text;
    boxes_->boxes.clear();
    return text;
  }
  std::optional<systemLanguageCT> system_;
};

// A backup the archive's folder does not take, or a name that holds no
// archive (a folder, a link to a folder that is not there): one box in
// German naming the archive (never the working copy beside it) and why in
// the program's words, what stood under the name as it was, and the window
// goes on with its log book.
TEST_F(DbToolsInGerman, ABackupThatCannotBeWrittenNamesTheArchiveAndWhy) {
  StartInGerman(2000);
  const fs::path folder = root_.path() / "backups";
  fs::create_directory(folder);
  qbtest::OpenToEveryone(folder);
  const fs::path archive = folder / "Sicherung.zip";
  const auto names = [&] {
    std::set<std::string> in;
    for (const auto &e : fs::directory_iterator(folder)) in.insert(e.path().filename().string());
    return in;
  };
  const struct {
    const char *name;
    std::function<void()> before, after;
    std::string reason;
  } rows[] = {
      {"a folder the user may not write",
       [&] { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                         fs::perms::others_exec); },
       [&] { qbtest::OpenToEveryone(folder); }, "der Zugriff wird verweigert"},
      {"a copy larger than the disk takes", [] {}, [] {}, "die Datei würde größer, als das Dateisystem erlaubt"},
      {"a folder under the archive's name", [&] { fs::create_directory(archive); }, [] {},
       "unter diesem Namen steht ein Ordner, keine Datei"},
      {"a link to a folder that is not there", [&] { fs::create_symlink("fehlt/Sicherung.zip", archive); }, [] {},
       "der Ordner, in den geschrieben werden soll, ist nicht vorhanden"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    r.before();
    const auto type = fs::symlink_status(archive).type();
    const std::set<std::string> before = names();
    boxes_->fileAnswers.push_back({{archive.string()}, 0});
    {
      qbtest::FileAccessAsNobodyT nobody;
      std::optional<qbtest::FileSizeLimitT> limit;
      if (std::string(r.name).find("larger") != std::string::npos) limit.emplace(fs::file_size(file_) / 4);
      main_->ExecuteAction(ActionET::acDbBackup);
    }
    r.after();
    ExpectSettled();
    EXPECT_EQ(OneBox(), "Das Flugbuch wurde nicht gesichert.\nDas Archiv '" + archive.string() +
                            "' kann nicht geschrieben werden: " + r.reason + ".");
    EXPECT_EQ(fs::symlink_status(archive).type(), type);
    EXPECT_EQ(names(), before) << "a working file stays, or what stood there went";
    fs::remove(archive);
  }
  EXPECT_EQ(Rows(L::dlFlightEC), 2000);
}

// A list export onto a place that does not take it: one box in German
// naming the file and why in the program's words; what stood there is as
// it was, no working file stays, and the window goes on.
TEST_F(DbToolsInGerman, AnExportThatCannotBeWrittenNamesTheFileAndWhy) {
  StartInGerman(20);
  Focus(L::dlPlaceEC);
  // The export stores its folder in the settings first, as the other user too.
  qbtest::OpenToEveryone(home_.path());
  const fs::path folder = root_.path() / "exports";
  fs::create_directory(folder);
  qbtest::OpenToEveryone(folder);
  const struct {
    const char *name;
    const char *file;
    std::function<void()> make;  // what stands there before
    std::string reason;
    bool asNobody = false;
    bool sizeLimit = false;
  } rows[] = {
      {"a folder the user may not write", "Orte.txt",
       [&] { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                         fs::perms::others_exec); },
       "der Zugriff wird verweigert", true},
      {"a file made read-only", "Orte.txt",
       [&] {
         qbtest::WriteFileBytes(folder / "Orte.txt", "kept");
         fs::permissions(folder / "Orte.txt", fs::perms::owner_read | fs::perms::others_read);
       },
       "der Zugriff wird verweigert"},
      {"a named pipe", "Orte.txt", [&] { ASSERT_EQ(::mkfifo((folder / "Orte.txt").c_str(), 0666), 0); },
       "es ist keine gewöhnliche Datei, sondern ein Gerät, eine benannte Pipe (FIFO) oder ein Socket"},
      // The folder is stored by now: the limit bites the export alone.
      {"a file larger than the file system takes", "Orte.txt", [] {},
       "die Datei würde größer, als das Dateisystem erlaubt", false, true},
      {"a folder in the file's place", "Orte", [&] { fs::create_directory(folder / "Orte"); },
       "unter diesem Namen steht ein Ordner, keine Datei"},
      {"a link loop", "Orte.txt", [&] { fs::create_symlink("Orte.txt", folder / "Orte.txt"); },
       "der Name ist eine Verknüpfung, die auf sich selbst zurückführt (eine Verknüpfungsschleife)"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path file = folder / r.file;
    r.make();
    std::set<std::string> before;
    for (const auto &e : fs::directory_iterator(folder)) before.insert(e.path().filename().string());
    const auto type = fs::symlink_status(file).type();
    boxes_->fileAnswers.push_back({{file.string()}, 0});
    {
      std::optional<qbtest::FileAccessAsNobodyT> nobody;
      if (r.asNobody) nobody.emplace();
      std::optional<qbtest::FileSizeLimitT> limit;
      if (r.sizeLimit) limit.emplace(64);
      main_->ExecuteAction(ActionET::acExport);
    }
    qbtest::OpenToEveryone(folder);
    ExpectSettled();
    EXPECT_EQ(OneBox(), "Die Liste wurde nicht exportiert.\nDie Datei '" + file.string() +
                            "' kann nicht geschrieben werden: " + r.reason + ".");
    std::set<std::string> after;
    for (const auto &e : fs::directory_iterator(folder)) after.insert(e.path().filename().string());
    EXPECT_EQ(after, before) << "a working file stays, or what stood there went";
    EXPECT_EQ(fs::symlink_status(file).type(), type);
    if (type == fs::file_type::regular) {
      EXPECT_EQ(qbtest::ReadFileBytes(file), "kept");
    }
    fs::remove(file);
  }
}

// A pack in a folder where its packed copy cannot be made: one box in
// German naming the log book and the folder, and the log book stays open.
TEST_F(DbToolsInGerman, APackThatCannotMakeItsCopyNamesTheFolderAndWhy) {
  StartInGerman(50);
  const auto before = fs::last_write_time(file_);
  fs::permissions(root_.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  {
    qbtest::FileAccessAsNobodyT nobody;
    main_->ExecuteAction(ActionET::acDbPack);
  }
  qbtest::OpenToEveryone(root_.path());
  ExpectSettled();
  EXPECT_EQ(OneBox(), "Das Flugbuch '" + file_ + "' wurde nicht gepackt.\nIm Ordner '" + root_.path().string() +
                          "' kann keine gepackte Kopie davon angelegt werden: der Zugriff wird verweigert.");
  EXPECT_EQ(fs::last_write_time(file_), before);
  EXPECT_EQ(Rows(L::dlFlightEC), 50);
}

// Gives flight `nr` of the log book `file` the recorded data of a long
// flight with its track (two hours, a fix a second), which like a real
// track fills pages of its own in the file: the middle one of them lies in
// the middle of the file, and only the reads of this flight's data meet it.
void GiveLongTrack(const std::string &file, int nr) {
  std::string data = qbtest::FixtureFlightData(3, 1, 7200, 2, true);
  // Positions that change from fix to fix, as a track's do.
  std::uint32_t x = 12345;
  for (std::size_t i = 16 + 7200 * 3 + 6; i < data.size(); ++i) {
    x = x * 1103515245u + 12345u;
    data[i] = static_cast<char>(x >> 24);
  }
  db::Database d;
  d.SetFileName(file);
  d.Connect();
  d.Execute("UPDATE QBFLIGHT SET FLDATA = ? WHERE FLNR = ?", {db::Value::Blob(db::CompressValue(data, 1)), nr});
}

// A log book with a page in the middle overwritten, as a stray write leaves
// it (the page of a long flight's track): it opens, its lists show, and
// each command that meets the damage says so in one German box that names
// the log book and what the user can do, never in the engine's English.
// The backup writes the damaged book into a new archive and says that it
// is damaged; an existing archive it leaves as it was.
TEST_F(DbToolsInGerman, ALogBookDamagedInItsMiddleIsToldInGermanOnceForEachCommand) {
  qbtest::MakeGeneratedLogBook(file_, 400, 9);
  GiveLongTrack(file_, 200);
  ASSERT_GT(qbtest::OverwritePageOf(file_, "QBFLIGHT", "overflow"), 0);
  RegisterFlightWindow();
  StartMain("QBWResGE.dll");
  system_.emplace(PrimaryLangModule() ? PrimaryLangModule()->LanguageId() : 0);
  ExpectSettled();
  const std::string damaged = qbtest::ReadFileBytes(file_);
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
  EXPECT_EQ(Rows(L::dlFlightEC), 400);
  const std::string whatToDo =
      "Ersetzen Sie die Datei durch das Flugbuch aus Ihrer letzten Sicherung (das ZIP-Archiv, das \"Datenbank "
      "sichern\" speichert), oder öffnen Sie ein anderes Flugbuch.";

  // The damaged flight opened from the menu (Bearbeiten, Öffnen) and by a
  // double-click on its row.
  const struct {
    const char *name;
    std::function<void()> open;
  } routes[] = {
      {"the menu",
       [&] {
         wxCommandEvent open(wxEVT_MENU, TMDIDbase::idOpen);
         open.SetEventObject(main_);
         main_->GetEventHandler()->ProcessEvent(open);
       }},
      {"a double-click",
       [&] {
         TDbGrid *grid = MDIDbase->Grid(L::dlFlightEC);
         wxUIActionSimulator sim;
         PointAtCell(main_, grid, grid->GetGridCursorRow(), 1, sim);
         sim.MouseDblClick();
         qbtest::PumpUntil([&] { return !boxes_->boxes.empty(); }, 20);
       }},
  };
  for (const auto &r : routes) {
    SCOPED_TRACE(r.name);
    Focus(L::dlFlightEC);
    ASSERT_TRUE(MDIDbase->List(L::dlFlightEC).Query().Locate("FLNR", {db::Value(200)}));
    MDIDbase->Grid(L::dlFlightEC)->FollowQuery();
    Pump();
    boxes_->boxes.clear();
    r.open();
    ExpectSettled();
    EXPECT_TRUE(FlightWindows().empty());
    EXPECT_EQ(OneBox(), "Das Flugbuch '" + file_ + "' kann nicht gelesen oder geschrieben werden.\nDie Datei ist "
                        "beschädigt; sie wurde nicht verändert.\n" + whatToDo);
  }

  // Datenbank packen: the log book is damaged, not its packed copy.
  Menu(ActionET::acDbPack);
  ExpectSettled();
  EXPECT_EQ(OneBox(), "Das Flugbuch '" + file_ + "' wurde nicht gepackt.\nDie Datei ist beschädigt; sie wurde nicht "
                      "verändert.\n" + whatToDo);
  EXPECT_TRUE(qbtest::ReadFileBytes(file_) == damaged);

  // Datenbank sichern into a new archive: written, and said to be damaged.
  const fs::path archive = root_.path() / "Sicherung.zip";
  boxes_->fileAnswers.push_back({{archive.string()}, 0});
  Menu(ActionET::acDbBackup);
  ExpectSettled();
  EXPECT_EQ(OneBox(), "Das Flugbuch wurde in das Archiv '" + archive.string() + "' gesichert, es ist aber "
                      "beschädigt: Das Archiv enthält es mitsamt dem Schaden.\nBewahren Sie die Archive Ihrer "
                      "früheren Sicherungen auf: Das letzte von vor dem Schaden enthält das Flugbuch, das an seine "
                      "Stelle treten kann.");
  ASSERT_TRUE(fs::is_regular_file(archive));
  if (std::system("unzip -v >/dev/null 2>&1") == 0) {
    const fs::path extracted = root_.path() / "out.qbdb";
    ASSERT_EQ(std::system(("unzip -p '" + archive.string() + "' > '" + extracted.string() + "'").c_str()), 0);
    // Every page as the log book holds it, the damaged one too; of the
    // file's header, the copy has counters of its own.
    const std::string out = qbtest::ReadFileBytes(extracted);
    EXPECT_EQ(out.size(), damaged.size());
    EXPECT_TRUE(out.size() > 100 && out.compare(100, std::string::npos, damaged, 100) == 0) << "another file";
    fs::remove(extracted);
  }

  // Into an archive that exists: it may hold the last sound copy.
  const std::string older = qbtest::ReadFileBytes(archive);
  boxes_->fileAnswers.push_back({{archive.string()}, 0});
  Menu(ActionET::acDbBackup);
  ExpectSettled();
  EXPECT_EQ(OneBox(), "Das Flugbuch wurde nicht gesichert.\nDas Flugbuch ist beschädigt: Das Archiv '" +
                          archive.string() + "' wurde nicht verändert, damit seine frühere Kopie erhalten bleibt. Um "
                          "auch das beschädigte Flugbuch aufzubewahren, sichern Sie es in ein Archiv mit einem "
                          "anderen Namen.");
  EXPECT_TRUE(qbtest::ReadFileBytes(archive) == older);
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(root_.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"program", "Quillbar.qbdb", "Sicherung.zip"}));
  EXPECT_EQ(Rows(L::dlFlightEC), 400);
}

// A place file whose line holds a position in no form the import reads, on
// a screen 1600 pixels wide: the box says it in German, shows the line as
// the pilot wrote it (no byte codes), and stands whole on the screen.
TEST_F(DbToolsInGerman, APlaceLineThatCannotBeReadIsToldInABoxThatFitsOnScreen1600x1000) {
  StartInGerman(10);
  Focus(L::dlPlaceEC);
  auto dialogs = std::make_shared<qbtest::WxBoxesQueuedFilesT>();
  const auto previous = SetUserDialogs(dialogs);
  struct Restore {
    std::shared_ptr<UserDialogsIntf> dialogs;
    ~Restore() { SetUserDialogs(dialogs); }
  } restore{previous};
  const std::string bad =
      (root_.path() / "Orte vom Verein mit einem recht langen Namen, wie ihn Vereine so wählen.txt").string();
  const std::string place = "Startplatz Niederhorn ob dem Thunersee (Beatenberg, Vorsass)\t1950\t"
                            "7\xC2\xB0" "46'30\"E, 46\xC2\xB0" "42'10\"N bei der Seilbahn";
  qbtest::WriteFileBytes(bad, "PLNAME\tPLELEV\tPLCOORD\r\nNiesen\t2336\t32T 396810 5166644\r\n" + place + "\r\n");
  dialogs->fileAnswers.push_back({{bad}, 0});
  std::string shown;
  wxRect box, screen;
  qbtest::GuiScript script;
  script.Then([&] {
    auto *dialog = qbtest::FindShown<wxGenericMessageDialog>();
    if (!dialog || !dialog->IsModal()) return false;
    box = dialog->GetScreenRect();
    screen = wxDisplay(0u).GetGeometry();
    shown = qbtest::BoxText(*dialog);
    dialog->EndModal(wxID_OK);
    return true;
  });
  script.Start();
  main_->ExecuteAction(ActionET::acImport);
  ASSERT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }, 30));
  script.Stop();
  ExpectSettled();
  EXPECT_NE(shown.find("Aus der Datei '"), std::string::npos) << shown;
  EXPECT_NE(shown.find("nichts importiert: Zeile 3 lässt sich nicht übernehmen."), std::string::npos) << shown;
  EXPECT_NE(shown.find("hat keine Form, die der Import liest"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Zeile 3: Startplatz Niederhorn"), std::string::npos) << shown;
  EXPECT_NE(shown.find("7°46'30\"E"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\\x"), std::string::npos) << shown;
  EXPECT_TRUE(screen.Contains(box)) << "the box " << box.x << "," << box.y << " " << box.width << "x" << box.height
                                    << " on a screen of " << screen.width << "x" << screen.height;
}

}  // namespace
