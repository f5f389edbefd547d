// The database window under a real main window: opening (seed, generated
// and unreadable log books), the pages and their lists, sorting, filters,
// record commands, the copy to the clipboard, closing and the settings it
// leaves for the next start.
#include "app/QBIdentity.h"
#include "app/SettingsFileCases.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "logbook/gui/QBDbTools.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBFltDlg.h"
#include "util/gui/UNativeWin.h"
#include "platform/db/DbCollation.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"

#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/LogBookFixture.h"
#include "support/RecordingDialogs.h"
#include "support/FileEvents.h"
#include "support/TestSupport.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

class DatabaseWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    units_ = Units();
    file_ = (root_.path() / "My Log.qbdb").string();
  }
  void TearDown() override {
    CloseMain();
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
    for (int k = 0; k < kRecordKindCount; ++k) SetRecordCalls(static_cast<dbRecordKindET>(k), {});
    Units() = units_;
  }

  // Starts the main window on `file` as the program does; the database
  // window opens at its first show.
  void StartMain(const std::string &file, const char *module = "QBWResEN.dll") {
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, module);
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, file);
    LoadGlobals(kKeyQuillbar);
    Units().CoordFormat = 1;
    main_ = new TMainForm();
    main_->SetDatabaseWindowFactory(CreateDatabaseWindow);
    main_->Show();
    Pump();
  }
  void CloseMain() {
    if (wxTheApp && MainForm) {
      MainForm->Close(true);
      Pump();
      if (MainForm) {
        MainForm->Destroy();
        Pump();
      }
    }
    main_ = nullptr;
  }
  static void Pump() {
    for (int i = 0; i < 30; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  // The small log book: three pilots, four flights.
  void MakeSmallLogBook() {
    qbtest::MakeEmptyLogBook(file_);
    LogBookDbT lb;
    lb.OpenDatabase(file_);
    qbtest::AddPilot(lb.db, 1, "Keller", "Anna", "CH-4711");
    qbtest::AddPilot(lb.db, 2, "O'Neil", "Sean");
    qbtest::AddPilot(lb.db, 3, "Brunner", "Marc");
    qbtest::AddGlider(lb.db, 1, "Mantra M7", 0);
    qbtest::AddGlider(lb.db, 2, "Arcus RS", 0);
    qbtest::AddPlace(lb.db, {1, "Niesen", 0, 2336, 7.5, 46.5, true, false, ""});
    qbtest::AddPlace(lb.db, {2, "Wimmis", 0, 630, 7.6, 46.7, false, true, ""});
    const char *times[] = {"9:05:00", "14:30:00", "10:00:00", "8:59:59"};
    for (int i = 1; i <= 4; ++i) {
      qbtest::FixtureFlightT f;
      f.nr = i;
      f.num = 10 + i;
      f.date = "2024.06.01";
      f.stime = times[i - 1];
      f.pilot = 1 + i % 3;
      f.glider = 1 + i % 2;
      f.startPlace = 1;
      qbtest::AddFlight(lb.db, f);
    }
  }
  TMDIDbase *Window() const { return MDIDbase; }
  int Rows(dbListET kind) const { return Window()->Grid(kind)->GetNumberRows(); }
  std::string Cell(dbListET kind, int row, const char *field) {
    qbDbListT &list = Window()->List(kind);
    TDbGrid *g = Window()->Grid(kind);
    for (size_t c = 0; c < g->Columns().size(); ++c)
      if (g->Columns()[c].field == list.FieldOf(list.DefIndexOf(field))) return g->CellText(row, static_cast<int>(c));
    ADD_FAILURE() << field << " is no column";
    return {};
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
  std::string file_;
  TMainForm *main_ = nullptr;
  qbUnitsT units_;
};

TEST_F(DatabaseWindow, OpensTheSeedLogBookWithOnlyItsCountries) {
  const fs::path seed = qbtest::RuntimeDataDir() / "Quillbar.qbdb";
  if (!fs::exists(seed)) GTEST_SKIP() << "no seed log book built";
  fs::copy_file(seed, file_);
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(main_->DatabaseWindow(), Window());
  EXPECT_TRUE(Window()->DatabaseConnected());
  // The seed holds the countries; every other list is empty.
  for (int k = 0; k < kListCount; ++k) {
    const auto kind = static_cast<dbListET>(k);
    const int rows = kind == dbListET::dlCntryEC ? 249 : 0;
    EXPECT_EQ(Rows(kind), rows) << k;
    EXPECT_EQ(Window()->List(kind).HeaderText(), std::to_string(rows) + " records") << k;
  }
  EXPECT_TRUE(main_->ActionEnabled(ActionET::acDbClose));
  EXPECT_FALSE(main_->ActionEnabled(ActionET::acDbOpen));
  EXPECT_EQ(Window()->GetTitle().utf8_string().rfind("Quillbar log book ", 0), 0u);
  // The file's name keeps its case (another case would be another file).
  EXPECT_NE(Window()->GetTitle().utf8_string().find("My Log.qbdb"), std::string::npos);
  // Its Edit and View menus are in the main window's bar.
  ASSERT_NE(Window()->EditItem(TMDIDbase::idCopy), nullptr);
  EXPECT_TRUE(Window()->EditItem(TMDIDbase::idCopy)->IsEnabled());
  EXPECT_FALSE(Window()->EditItem(TMDIDbase::idCut)->IsEnabled());
  EXPECT_FALSE(Window()->EditItem(TMDIDbase::idPaste)->IsEnabled());
  // Open on an empty list: disabled, and Enter does nothing.
  EXPECT_FALSE(Window()->RecordCommandEnabled(0));
  EXPECT_TRUE(boxes_->boxes.empty());
}

// The box says why in the program's language: a missing file, a name that
// is a link loop, a log book whose header is spoilt, one with a page of
// its flights overwritten (the program's sentence and what the user can do,
// not the engine's words), one that another program holds. Not one byte of
// a log book that did not open changes.
TEST_F(DatabaseWindow, ALogBookThatCannotBeOpenedGivesOneBoxInTheProgramsLanguageAndNoWindow) {
  const std::string missing = (root_.path() / "missing" / "none.qbdb").string();
  const std::string loop = (root_.path() / "loop.qbdb").string();
  fs::create_symlink("loop.qbdb", loop);
  const std::string spoilt = (root_.path() / "spoilt.qbdb").string();
  qbtest::MakeLogBookWithSpoiltPageSize(spoilt);
  // The page of the flight table that every read of a flight passes, as a
  // stray write leaves it.
  const std::string overwritten = (root_.path() / "overwritten.qbdb").string();
  qbtest::MakeGeneratedLogBook(overwritten, 50);
  ASSERT_GT(qbtest::OverwritePageOf(overwritten, "QBFLIGHT"), 0);
  const std::string whatToDoEN =
      "Replace the file with the log book from your latest backup (the ZIP archive that \"Backup database\" saves), "
      "or open another log book.";
  const std::string whatToDoGE =
      "Ersetzen Sie die Datei durch das Flugbuch aus Ihrer letzten Sicherung (das ZIP-Archiv, das \"Datenbank "
      "sichern\" speichert), oder öffnen Sie ein anderes Flugbuch.";
  qbtest::MakeEmptyLogBook(file_);
  db::Database other;  // the other program
  other.SetFileName(file_);
  other.Connect();
  struct RowT {
    const char *module;
    std::string file, box;
  };
  const RowT rows[] = {
      {"QBWResEN.dll", missing, "The log book '" + missing + "' cannot be opened.\nThe file does not exist."},
      {"QBWResGE.dll", missing,
       "Das Flugbuch '" + missing + "' kann nicht geöffnet werden.\nDie Datei ist nicht vorhanden."},
      {"QBWResEN.dll", loop,
       "The log book '" + loop + "' cannot be opened.\nThe name is a link that leads back to itself (a link loop)."},
      {"QBWResGE.dll", loop,
       "Das Flugbuch '" + loop +
           "' kann nicht geöffnet werden.\nDer Name ist eine Verknüpfung, die auf sich selbst zurückführt (eine "
           "Verknüpfungsschleife)."},
      {"QBWResEN.dll", spoilt,
       "The log book '" + spoilt + "' cannot be opened.\nThe file is damaged: its header gives no valid page size.\n" +
           whatToDoEN},
      {"QBWResGE.dll", spoilt,
       "Das Flugbuch '" + spoilt + "' kann nicht geöffnet werden.\nDie Datei ist beschädigt: Ihr Kopf nennt keine "
       "gültige Seitengröße.\n" +
           whatToDoGE},
      {"QBWResEN.dll", overwritten,
       "The log book '" + overwritten + "' cannot be opened.\nThe file is damaged; it was left as it is.\n" +
           whatToDoEN},
      {"QBWResGE.dll", overwritten,
       "Das Flugbuch '" + overwritten + "' kann nicht geöffnet werden.\nDie Datei ist beschädigt; sie wurde nicht "
       "verändert.\n" +
           whatToDoGE},
      {"QBWResEN.dll", file_, "The log book '" + file_ + "' cannot be opened.\nAnother program is using the file."},
      {"QBWResGE.dll", file_,
       "Das Flugbuch '" + file_ + "' kann nicht geöffnet werden.\nEin anderes Programm benutzt die Datei."},
  };
  for (const RowT &r : rows) {
    SCOPED_TRACE(std::string(r.module) + " " + r.file);
    boxes_->boxes.clear();
    std::error_code ec;
    const bool aFile = fs::is_regular_file(r.file, ec);
    const std::string before = aFile ? qbtest::ReadFileBytes(r.file) : "";
    StartMain(r.file, r.module);
    if (aFile) EXPECT_TRUE(qbtest::ReadFileBytes(r.file) == before) << "the file changed";
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text, r.box);
    EXPECT_EQ(boxes_->boxes[0].icon, MsgIconET::miErrorEC);
    EXPECT_EQ(MDIDbase, nullptr);
    EXPECT_EQ(main_->DatabaseWindow(), nullptr);
    EXPECT_FALSE(main_->ActionEnabled(ActionET::acDbClose));
    EXPECT_TRUE(main_->ActionEnabled(ActionET::acDbOpen));
    CloseMain();
    ReleaseGlobals();
    ReleaseLanguage();
  }
}

TEST_F(DatabaseWindow, TenThousandFlightsOpenScrollAndSortByTimeOfDay) {
  qbtest::MakeGeneratedLogBook(file_, 10000, 5);
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  TDbGrid *grid = Window()->Grid(dbListET::dlFlightEC);
  EXPECT_EQ(grid->GetNumberRows(), 10000);
  EXPECT_EQ(Window()->List(dbListET::dlFlightEC).HeaderText(), "10000 records");
  // Scrolling to the end draws the rows on screen, not every row.
  grid->MakeCellVisible(9999, 0);
  grid->Update();
  Pump();
  EXPECT_FALSE(Cell(dbListET::dlFlightEC, 9999, "FLDATE").empty());
  EXPECT_LT(Window()->List(dbListET::dlFlightEC).Query().LazyReads(), 500);

  const int column = Window()->List(dbListET::dlFlightEC).DefIndexOf("FLSTIME");
  Window()->SortList(dbListET::dlFlightEC, column);
  for (int r = 1; r < 200; ++r)
    ASSERT_LE(db::CompareTimeOfDay(Cell(dbListET::dlFlightEC, r - 1, "FLSTIME"), Cell(dbListET::dlFlightEC, r, "FLSTIME")), 0)
        << "row " << r;
  EXPECT_EQ(grid->GetColLabelValue(3).utf8_string(), "Take-off*");
  for (int k = 1; k < kListCount; ++k) EXPECT_GT(Rows(static_cast<dbListET>(k)), 0);
}

TEST_F(DatabaseWindow, TheSortColumnFilterAndColumnsComeBackAfterARestart) {
  MakeSmallLogBook();
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  qbDbListT &flights = Window()->List(dbListET::dlFlightEC);
  Window()->SortList(dbListET::dlFlightEC, flights.DefIndexOf("GLNAME"));
  Window()->ToggleFlightColumn(flights.DefIndexOf("FLMEMO"));
  const int memoColumns = static_cast<int>(Window()->Grid(dbListET::dlFlightEC)->Columns().size());
  Window()->PlaceFilterCommand(2);
  Window()->List(dbListET::dlFlightEC).Query().Locate("FLNR", {db::Value(3)});
  CloseMain();
  ReleaseGlobals();

  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  qbDbListT &again = Window()->List(dbListET::dlFlightEC);
  EXPECT_EQ(again.SortColumn(), again.DefIndexOf("GLNAME"));
  EXPECT_EQ(again.Title(again.DefIndexOf("GLNAME")), "Glider*");
  EXPECT_EQ(Cell(dbListET::dlFlightEC, 0, "GLNAME"), "Arcus RS");
  EXPECT_EQ(static_cast<int>(Window()->Grid(dbListET::dlFlightEC)->Columns().size()), memoColumns);
  EXPECT_EQ(again.CurrentNumber(), 3);
  EXPECT_EQ(Window()->PlaceChoice(), 2);
  EXPECT_EQ(Rows(dbListET::dlPlaceEC), 1);
  // The place popup checks the landing places.
  std::unique_ptr<wxMenu> popup = Window()->BuildPopup(dbListET::dlPlaceEC);
  EXPECT_TRUE(popup->IsChecked(TMDIDbase::idPlLand));
  EXPECT_FALSE(popup->IsChecked(TMDIDbase::idPlAll));
}

TEST_F(DatabaseWindow, AStoredFilterThatDoesNotReadLeavesTheListUnfiltered) {
  MakeSmallLogBook();
  qbIniFileT(kKeyQuillbar).WriteString("Database\\dgFlight", kValFilter, "(FLNUM > 1) AND (GLNAME = x");
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Rows(dbListET::dlFlightEC), 4);
  // The user is told which list's filter is not used and why.
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_NE(boxes_->boxes[0].text.find("is not used: it is not a filter that Quillbar writes"), std::string::npos)
      << boxes_->boxes[0].text;
  std::unique_ptr<wxMenu> popup = Window()->BuildPopup(dbListET::dlFlightEC);
  EXPECT_TRUE(popup->IsChecked(TMDIDbase::idFlAll));
}

TEST_F(DatabaseWindow, FilterDialogCancelAndUnchangedOkLeaveTheListAlone) {
  MakeSmallLogBook();
  qbIniFileT(kKeyQuillbar).WriteString("Database\\dgFlight", kValFilter, "(flPilot = Keller*) OR (GLNAME = Arc*)");
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Rows(dbListET::dlFlightEC), 2);  // Keller flew 3, the Arcus 1 and 3
  qbListQueryT &q = Window()->List(dbListET::dlFlightEC).Query();
  const std::string sql = q.SQLText();
  const long opens = q.Opens();
  for (int answer : {wxID_CANCEL, wxID_OK}) {
    wxTheApp->CallAfter([answer] {
      for (wxWindow *w : wxTopLevelWindows)
        if (auto *dlg = dynamic_cast<TDBFltDlg *>(w)) dlg->EndModal(answer);
    });
    Window()->FlightFilterCommand(true);
    EXPECT_EQ(q.SQLText(), sql);
    EXPECT_EQ(q.Opens(), opens);
  }
  EXPECT_EQ(Window()->FlightFilter().GetText(), "(flPilot = Keller*) OR (GLNAME = Arc*)");
  Window()->FlightFilterCommand(false);
  EXPECT_EQ(Rows(dbListET::dlFlightEC), 4);
}

TEST_F(DatabaseWindow, FilterDialogRowsFollowTheModel) {
  MakeSmallLogBook();
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  TDBFltDlg dlg(Window(), Window()->FlightFilter());
  EXPECT_TRUE(dlg.FieldList(0)->IsShown());
  EXPECT_FALSE(dlg.FieldList(1)->IsShown());
  EXPECT_FALSE(dlg.JoinList(0)->IsShown());
  EXPECT_EQ(dlg.OperatorList(0)->GetCount(), 6u);
  EXPECT_EQ(dlg.JoinList(0)->GetString(3).utf8_string(), "(and)");
  auto choose = [](wxChoice *c, int n) {
    c->SetSelection(n);
    wxCommandEvent e(wxEVT_CHOICE, c->GetId());
    e.SetEventObject(c);
    e.SetInt(n);
    c->GetEventHandler()->ProcessEvent(e);
  };
  int glider = -1;
  for (unsigned i = 0; i < dlg.FieldList(0)->GetCount(); ++i)
    if (dlg.FieldList(0)->GetString(i) == "Glider") glider = static_cast<int>(i);
  ASSERT_GE(glider, 0);
  choose(dlg.FieldList(0), glider);
  choose(dlg.OperatorList(0), 0);
  dlg.ValueBox(0)->SetValue("Ma*");  // sends the text event
  EXPECT_TRUE(dlg.JoinList(0)->IsShown());
  EXPECT_EQ(dlg.FilterLabel()->GetLabel().utf8_string(), "Glider = Ma*");
  choose(dlg.JoinList(0), 2);
  EXPECT_TRUE(dlg.FieldList(1)->IsShown());
  EXPECT_EQ(dlg.Model().Working().GetText(), "(GLNAME = Ma*)");
}

TEST_F(DatabaseWindow, RecordCommandsCallTheOwnersAndRefreshTheLists) {
  MakeSmallLogBook();
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  // Without the pilot dialogs the commands are off.
  Window()->FocusList(dbListET::dlPilotEC);
  Window()->UpdateMenuState();
  EXPECT_FALSE(Window()->EditItem(TMDIDbase::idOpen)->IsEnabled());
  EXPECT_FALSE(Window()->EditItem(TMDIDbase::idAdd)->IsEnabled());

  std::vector<std::pair<int, int>> opened;
  std::vector<int> removed;
  SetRecordCalls(dbRecordKindET::rkPilotEC,
                 {[&](int &nr, int mode) {
                    opened.push_back({nr, mode});
                    return false;
                  },
                  [&](int nr) {
                    removed.push_back(nr);
                    Window()->LogBook().db.Execute("DELETE FROM QBPILOT WHERE PINR=?", {nr});
                    Window()->LogBook().db.Execute("UPDATE QBFLIGHT SET FLPINR=0 WHERE FLPINR=?", {nr});
                    return true;
                  }});
  Window()->UpdateMenuState();
  EXPECT_TRUE(Window()->EditItem(TMDIDbase::idOpen)->IsEnabled());
  // The flight list stays on its record while a pilot goes.
  Window()->List(dbListET::dlFlightEC).Query().Locate("FLNR", {db::Value(2)});
  qbListQueryT &pilots = Window()->List(dbListET::dlPilotEC).Query();
  ASSERT_TRUE(pilots.Locate("PINR", {db::Value(1)}));  // Keller, on flight 3
  // Enter opens, Insert adds, Delete deletes, as the menu items do.
  auto key = [&](int code) {
    wxKeyEvent e(wxEVT_CHAR_HOOK);
    e.m_keyCode = code;
    e.SetEventObject(Window());
    Window()->GetEventHandler()->ProcessEvent(e);
  };
  key(WXK_RETURN);
  key(WXK_INSERT);
  EXPECT_EQ(opened, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));
  key(WXK_DELETE);
  EXPECT_EQ(removed, std::vector<int>{1});
  // The pilot list and the flight list are read again; the flight list
  // stays on its record, the pilot list goes to its last row.
  EXPECT_EQ(Rows(dbListET::dlPilotEC), 2);
  EXPECT_EQ(pilots.GetBookmark(), std::optional<db::DataSet::Bookmark>(1));
  qbDbListT &flights = Window()->List(dbListET::dlFlightEC);
  EXPECT_EQ(flights.CurrentNumber(), 2);
  ASSERT_TRUE(flights.Query().Locate("FLNR", {db::Value(3)}));
  EXPECT_EQ(flights.Query().FieldByName("flPilot").DisplayText(), "");
}

TEST_F(DatabaseWindow, CopyPutsTheListOnTheClipboard) {
  MakeSmallLogBook();
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  Window()->FocusList(dbListET::dlPilotEC);
  Window()->CopyCommand();
  wxClipboardLocker lock;
  wxTextDataObject data;
  ASSERT_TRUE(wxTheClipboard->GetData(data));
  EXPECT_EQ(data.GetText().utf8_string(),
            "No.\tLast name\tFirst name\tLicence no.\t\r\n"
            "3\tBrunner\tMarc\t\t\r\n"
            "1\tKeller\tAnna\tCH-4711\t\r\n"
            "2\tO'Neil\tSean\t\t\r\n");
}

TEST_F(DatabaseWindow, SelectedRowsKeepTheOrderOfSelectionForTheCopy) {
  MakeSmallLogBook();
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  TDbGrid *grid = Window()->Grid(dbListET::dlPilotEC);
  grid->ClearSelection();
  grid->SelectRow(2);
  grid->SelectRow(0, true);
  EXPECT_EQ(grid->SelectionOrder(), (std::vector<int>{2, 0}));
  grid->SelectBlock(1, 0, 2, 0, true);
  EXPECT_EQ(grid->SelectionOrder(), (std::vector<int>{2, 0, 1}));
  grid->DeselectRow(2);
  EXPECT_EQ(grid->SelectionOrder(), (std::vector<int>{0, 1}));
}

TEST_F(DatabaseWindow, ChangedUnitsShowInTheLists) {
  MakeSmallLogBook();
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Cell(dbListET::dlPlaceEC, 0, "PLELEV"), "2336");
  Units().AltiUnit = 1;
  main_->SettingsChanged();
  EXPECT_EQ(Cell(dbListET::dlPlaceEC, 0, "PLELEV"), "7664");
}

TEST_F(DatabaseWindow, AnErrorWhileSortingEndsTheBusyStateWithOneBox) {
  MakeSmallLogBook();
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  // The glider table goes: reading the flight list again fails.
  Window()->LogBook().db.Execute("DROP TABLE QBGLIDER");
  qbDbListT &flights = Window()->List(dbListET::dlFlightEC);
  Window()->SortList(dbListET::dlFlightEC, flights.DefIndexOf("FLSTIME"));
  EXPECT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(main_->Busy().Depth(), 0);
  EXPECT_TRUE(main_->IsEnabled());
  EXPECT_EQ(Rows(dbListET::dlFlightEC), 0);  // the grid shows what the list holds
  EXPECT_EQ(Window()->List(dbListET::dlFlightEC).HeaderText(), "0 records");
}

TEST_F(DatabaseWindow, ClosingWhileAnotherWindowIsOpenIsRefused) {
  MakeSmallLogBook();
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  auto *other = new wxMDIChildFrame(main_, wxID_ANY, "flight");
  other->Show();
  Pump();
  EXPECT_FALSE(Window()->Close(false));
  Pump();
  ASSERT_NE(MDIDbase, nullptr);
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(boxes_->boxes[0].caption, "Log book");
  EXPECT_NE(boxes_->boxes[0].text.find("closes last"), std::string::npos);
  other->Destroy();
  Pump();
  EXPECT_TRUE(Window()->Close(false));
  Pump();
  EXPECT_EQ(MDIDbase, nullptr);
}

// Closing the window saves its font, list layouts and filters as one save:
// the settings file is read once and replaced once, not once per value.
TEST_F(DatabaseWindow, ClosingSavesTheLayoutInOneWrite) {
  MakeSmallLogBook();
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  const fs::path conf = home_.ConfigDir() / "Velmar" / "Quillbar.conf";
  qbtest::FileEvents events(conf.parent_path());
  EXPECT_TRUE(Window()->Close(false));
  Pump();
  EXPECT_EQ(MDIDbase, nullptr);
  EXPECT_EQ(events.Replacements("Quillbar.conf"), 1);
  EXPECT_LE(events.Opens("Quillbar.conf"), 1);
  qbIniFileT stored(kKeyQuillbar);
  EXPECT_TRUE(stored.Read(kSecDatabase, kValDbFont).has_value());
  EXPECT_TRUE(stored.Read("Database\\dgFlight\\Col0", "Field").has_value());
  EXPECT_TRUE(stored.Read("Database\\dgPlace", kValFilter).has_value());
}

// The log book opened and its window closed (Ctrl+F4) in one batch of
// events: the close comes in through the events that the window's deferred
// first show lets through (its busy indicator yields), and the window is
// closed from under that call. It closes cleanly: no box, the log book
// file as it was, and the settings of the list layouts as the close before
// left them.
TEST_F(DatabaseWindow, ClosedInTheEventsOfItsFirstShowClosesCleanlyAndKeepsItsSettings) {
  MakeSmallLogBook();
  StartMain(file_);
  const fs::path conf = home_.ConfigDir() / "Velmar" / "Quillbar.conf";
  // Opened through Open database and closed once after its first show: the
  // settings as the window leaves them.
  auto open = [&] {
    ASSERT_TRUE(main_->ActionEnabled(ActionET::acDbOpen));
    boxes_->fileAnswers.push_back(FileDialogResultT{{file_}, 0});
    main_->ExecuteAction(ActionET::acDbOpen);
    ASSERT_NE(Window(), nullptr);
  };
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(Window()->Close(false));
    Pump();
    ASSERT_EQ(MDIDbase, nullptr);
    if (i == 0) {
      open();
      Pump();
    }
  }
  const std::string settingsBefore = qbtest::ReadFileBytes(conf);
  const std::string logBookBefore = qbtest::ReadFileBytes(file_);
  ASSERT_FALSE(settingsBefore.empty());

  open();
  // Queued after the window's first show, on a handler of its own: the
  // close command reaches the main window as the key's menu command does.
  wxEvtHandler user;
  bool closeSent = false;
  user.CallAfter([&] {
    wxCommandEvent close(wxEVT_MENU, TMainForm::CloseChildId());
    main_->ProcessWindowEvent(close);
    closeSent = true;
  });
  EXPECT_TRUE(qbtest::PumpUntil([&] { return closeSent && MDIDbase == nullptr; }, 60));
  Pump();
  EXPECT_EQ(main_->DatabaseWindow(), nullptr);
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
  EXPECT_EQ(qbtest::ReadFileBytes(file_), logBookBefore);
  EXPECT_EQ(qbtest::ReadFileBytes(conf), settingsBefore);
}

// A settings file that another program made as large as a settings file
// may be meanwhile is not made larger by the close: the box says so in the
// program's language, and the file stays as it was.
TEST_F(DatabaseWindow, ALayoutTheFileCannotTakeIsToldInTheProgramsLanguage) {
  MakeSmallLogBook();
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  const fs::path conf = home_.ConfigDir() / "Velmar" / "Quillbar.conf";
  const std::string full = qbtest::SettingsOfSize(qbtest::ReadFileBytes(conf), RegStoreCT::kMaxFileBytes);
  qbtest::WriteFileBytes(conf, full);
  EXPECT_TRUE(Window()->Close(false));
  Pump();
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(boxes_->boxes[0].text.rfind("The settings were not saved:\nthe settings file '" + conf.string() + "'", 0), 0u)
      << boxes_->boxes[0].text;
  EXPECT_TRUE(qbtest::ReadFileBytes(conf) == full) << "the file changed";
}

// Right after the start the flight list has the focus: Import and Export
// are there without a click into the list first.
TEST_F(DatabaseWindow, ImportAndExportAreEnabledRightAfterTheStart) {
  MakeSmallLogBook();
  RegisterDbTools();
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Window()->FocusedList(), dbListET::dlFlightEC);
  wxMenuBar *bar = main_->GetMenuBar();
  for (ActionET a : {ActionET::acImport, ActionET::acExport}) {
    EXPECT_TRUE(main_->ActionEnabled(a)) << static_cast<int>(a);
    EXPECT_TRUE(bar->IsEnabled(TMainForm::ActionId(a))) << static_cast<int>(a);
  }
  // The main window's own update keeps them (it asks the active window).
  main_->UpdateMenuState();
  EXPECT_TRUE(main_->ActionEnabled(ActionET::acImport));
  EXPECT_TRUE(main_->ActionEnabled(ActionET::acExport));
  // Polars are not imported.
  Window()->FocusList(dbListET::dlPolarEC);
  Window()->UpdateMenuState();
  EXPECT_FALSE(main_->ActionEnabled(ActionET::acImport));
  TMDIDbase::SetWindowCommand(dbWindowCommandET::wcExportEC, {});
  TMDIDbase::SetWindowCommand(dbWindowCommandET::wcImportEC, {});
}

// A new log book's lists are empty: a right click into one, sent through
// the window system, still brings its menu (filter, sort, the map).
TEST_F(DatabaseWindow, EmptyListsOpenTheirPopupMenus) {
  qbtest::MakeEmptyLogBook(file_);
  StartMain(file_);
  ASSERT_NE(Window(), nullptr);
  auto ids = [](const std::vector<qbtest::PopupItemT> &items) {
    std::vector<int> out;
    for (const auto &i : items) out.push_back(i.id);
    return out;
  };
  auto below = [](TDbGrid *g) {
    wxWindow *w = g->GetGridWindow();
    qbtest::PumpUntil([w] { return WindowOnScreen(*w); }, 30);
    return w->ClientToScreen(wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2));
  };
  for (dbListET kind : {dbListET::dlPlaceEC, dbListET::dlCntryEC, dbListET::dlGliderEC}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Window()->FocusList(kind);
    Pump();
    ASSERT_EQ(Rows(kind), 0);
    const std::vector<int> got = ids(qbtest::PopupThroughWindowSystem(below(Window()->Grid(kind))));
    ASSERT_FALSE(got.empty()) << "no menu";
    const int name = Window()->List(kind).Sortable(1) ? TMDIDbase::idSortFirst + 1 : -1;
    if (name > 0) EXPECT_NE(std::find(got.begin(), got.end(), name), got.end());
    if (kind == dbListET::dlPlaceEC) {
      for (int id : {int(TMDIDbase::idPlMap), int(TMDIDbase::idPlAll), int(TMDIDbase::idPlWaypoints)})
        EXPECT_NE(std::find(got.begin(), got.end(), id), got.end()) << id;
    }
  }
}

}  // namespace
