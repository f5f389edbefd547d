// The record dialogs of places, countries, pilots and gliders under a real
// main window and database window, driven through their controls' events:
// browse and edit states, store and edit-cancel, OK while edits are
// pending, add and delete from the grid keys, the new-reference dialog and
// its Ctrl rule, the notes editor, and the database window's record
// commands on the four lists.
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "logbook/QBPlaceModel.h"
#include "logbook/gui/QBCnDlg.h"
#include "logbook/gui/QBDBDel.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBGlDlg.h"
#include "logbook/gui/QBMemDlg.h"
#include "logbook/gui/QBPiDlg.h"
#include "logbook/gui/QBPlDlg.h"
#include "logbook/gui/QBRecDlg.h"
#include "util/gui/UNativeWin.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"

#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/LogBookFixture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

#include <wx/app.h>
#include <wx/radiobut.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

// Fixture that builds a temporary program folder and log book, points the settings at them and
// opens a real main window whose database window each test drives. TearDown undoes every hook that
// SetUp or a test installs, so the next test starts without leftover record calls, Ctrl source or
// units.
class RecordDialogs : public GuiTest {
 protected:
  // The log book is written and closed before the settings name it and the main window opens it.
  // The record dialogs are registered before the window exists, so its record commands have
  // dialogs to open. units_ keeps the units as they were, because tests here change CoordFormat.
  void SetUp() override {
    GuiTest::SetUp();
    // When the base class skips the test, nothing below is built, and TearDown finds no MainForm
    // to close.
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    units_ = Units();
    file_ = (root_.path() / "log.qbdb").string();
    MakeLogBook();
    RegisterRecordDialogs();
    // Whatever the code under test asks about the Ctrl key now comes from ctrl_, so a test sets
    // ctrl_ = true to act as if Ctrl were held. The previous source is kept so TearDown can put it
    // back.
    oldCtrl_ = SetCtrlKeySource([this] { return ctrl_; });
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, "QBWResEN.dll");
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, file_);
    LoadGlobals(kKeyQuillbar);
    // These are set after the settings are read. DefCntry 41 is the fixture's Switzerland, which
    // the new-place test expects the dialog to select.
    Units().CoordFormat = 1;
    Globals().DefCntry = 41;
    main_ = new TMainForm();
    // Without the factory the main window would not create the database window, and the assertion
    // below that MDIDbase exists after pumping would fail.
    main_->SetDatabaseWindowFactory(CreateDatabaseWindow);
    main_->Show();
    Pump();
    ASSERT_NE(MDIDbase, nullptr);
  }
  // Close(true) forces the close, and the pump lets deferred destruction run. Destroy is called
  // only if MainForm is still set afterwards, so the window is never destroyed twice.
  void TearDown() override {
    if (wxTheApp && MainForm) {
      MainForm->Close(true);
      Pump();
      if (MainForm) MainForm->Destroy();
      Pump();
    }
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
    // Each record kind's calls are reset by index, from 0 up to kRecordKindCount - 1.
    for (int k = 0; k < kRecordKindCount; ++k) SetRecordCalls(static_cast<dbRecordKindET>(k), {});
    SetInstLogBook(nullptr);
    SetDelRefDialog(nullptr);
    SetCtrlKeySource(std::move(oldCtrl_));
    Units() = units_;
  }
  // Fixture data used by the tests: Switzerland 41 and Austria 43, Niesen (1) and Wimmis (2), and
  // the gliders Mantra M7 (1) and Arcus RS (2). Both flights use glider 2 and take off at place 1,
  // so deleting either of these records meets references in flights.
  void MakeLogBook() {
    qbtest::MakeEmptyLogBook(file_);
    LogBookDbT lb;
    lb.OpenDatabase(file_);
    qbtest::AddCountry(lb.db, 41, "Switzerland", "CH");
    qbtest::AddCountry(lb.db, 43, "Austria", "A");
    qbtest::AddPlace(lb.db, {1, "Niesen", 41, 2336, 7.6514, 46.6453, true, false, "North-west take-off"});
    qbtest::AddPlace(lb.db, {2, "Wimmis", 41, 630, 7.6389, 46.6760, false, true, ""});
    qbtest::AddPilot(lb.db, 1, "Keller", "Anna", "CH-4711");
    qbtest::AddPilot(lb.db, 2, "O'Neil", "Sean");
    qbtest::AddGliderType(lb.db, 1, "Paraglider", "PG");
    qbtest::AddGlider(lb.db, 1, "Mantra M7", 1);
    qbtest::AddGlider(lb.db, 2, "Arcus RS", 1);
    for (int i = 1; i <= 2; ++i) {
      qbtest::FixtureFlightT f;
      f.nr = i;
      f.num = i;
      f.date = "2024.06.01";
      f.stime = i == 1 ? "9:00:00" : "13:00:00";
      f.pilot = 1;
      f.glider = 2;
      f.startPlace = 1;
      qbtest::AddFlight(lb.db, f);
    }
  }
  // Twenty rounds of yield, pending events and idle handling. A fixed count is used, not a wait
  // for a condition.
  static void Pump() {
    for (int i = 0; i < 20; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  // Sends the button event straight to the handler, not through the window system. It therefore
  // also reaches a button that is hidden or not yet on screen.
  static void Click(wxWindow *w) {
    wxCommandEvent e(wxEVT_BUTTON, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
  static void Menu(wxWindow *w, int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
  static void Key(wxWindow *w, int code) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
  // SetValue, unlike ChangeValue, emits the text-change event. That event is what puts a record
  // dialog into its edit state.
  static void Type(wxWindow *parent, const char *name, const std::string &text) {
    auto *edit = dynamic_cast<wxTextCtrl *>(parent->FindWindow(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->SetValue(wxString::FromUTF8(text.c_str()));  // sends the change event as typing does
  }
  static std::string Value(wxWindow *parent, const char *name) {
    auto *edit = dynamic_cast<wxTextCtrl *>(parent->FindWindow(name));
    return edit ? edit->GetValue().utf8_string() : "<none>";
  }
  static wxButton *Button(wxWindow *parent, const char *name) { return dynamic_cast<wxButton *>(parent->FindWindow(name)); }
  // Runs `step` once the modal dialog that the next call opens is up.
  static void WhenShown(std::function<void()> step) { wxTheApp->CallAfter(std::move(step)); }
  // The open new-reference dialog, if any.
  static TDBDelDlg *DelDlg() {
    // Scans the top-level windows. Only a delete dialog that is currently modal counts, so one
    // that has already closed is not returned.
    for (wxWindow *w : wxTopLevelWindows)
      if (auto *d = dynamic_cast<TDBDelDlg *>(w); d && d->IsModal()) return d;
    return nullptr;
  }
  // Returns the first column of the first row, or -1 when there are no rows. A COUNT(*) query
  // therefore yields 0, never -1.
  long long Int(const std::string &sql) {
    db::Query q(MDIDbase->LogBook().db);
    q.SetSQL(sql);
    q.Open();
    return q.IsEmpty() ? -1 : q.FieldAt(0).AsInteger();
  }
  // Makes record nr the current one of list kind: the list gets the focus, its query is moved to
  // the key, and the grid is moved to match. RecordCommand(0) then opens that record's dialog.
  void Open(dbListET kind, long long nr) {
    MDIDbase->FocusList(kind);
    ASSERT_TRUE(MDIDbase->List(kind).Query().Locate(MDIDbase->List(kind).Def().keyField, {db::Value(nr)}));
    MDIDbase->Grid(kind)->FollowQuery();
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
  std::string file_;
  TMainForm *main_ = nullptr;
  qbUnitsT units_;
  bool ctrl_ = false;
  std::function<bool()> oldCtrl_;
};

// Checks that Open, Add and Delete are enabled for each of the four lists, while the polar list
// leaves Add disabled.
TEST_F(RecordDialogs, TheDatabaseWindowsRecordCommandsComeAliveForTheFourLists) {
  for (dbListET kind : {dbListET::dlPlaceEC, dbListET::dlCntryEC, dbListET::dlPilotEC, dbListET::dlGliderEC}) {
    MDIDbase->FocusList(kind);
    MDIDbase->UpdateMenuState();
    for (int id : {TMDIDbase::idOpen, TMDIDbase::idAdd, TMDIDbase::idDelete})
      EXPECT_TRUE(MDIDbase->EditItem(id)->IsEnabled()) << static_cast<int>(kind) << " " << id;
  }
  MDIDbase->FocusList(dbListET::dlPolarEC);
  MDIDbase->UpdateMenuState();
  EXPECT_FALSE(MDIDbase->EditItem(TMDIDbase::idAdd)->IsEnabled());
}

// RecordCommand(0) opens pilot 1 modally and returns only after the step closes the dialog. The
// checks inside run while it is open.
TEST_F(RecordDialogs, PilotBrowseEditStoreCancelAndOkWhileEditing) {
  Open(dbListET::dlPilotEC, 1);
  bool checked = false;
  WhenShown([&] {
    TPilotDlg *dlg = PilotDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Value(dlg, "edLName"), "Keller");
    EXPECT_TRUE(Button(dlg, "btnOk")->IsShown());
    EXPECT_FALSE(Button(dlg, "btnStore")->IsShown());
    // Edit state: the list is locked, store and edit-cancel replace OK and Cancel.
    Type(dlg, "edFName", "Anne");
    EXPECT_TRUE(dlg->Model().Modified());
    EXPECT_FALSE(Button(dlg, "btnOk")->IsShown());
    EXPECT_TRUE(Button(dlg, "btnStore")->IsShown());
    EXPECT_FALSE(dlg->FindWindow("dgList")->IsEnabled());
    EXPECT_FALSE(Button(dlg, "btnInsert")->IsEnabled());
    Click(Button(dlg, "btnEditCancel"));
    EXPECT_FALSE(dlg->Model().Modified());
    EXPECT_EQ(Value(dlg, "edFName"), "Anna");
    EXPECT_TRUE(dlg->FindWindow("dgList")->IsEnabled());
    // OK with pending edits stores them and keeps the dialog open.
    Type(dlg, "edLName", "Keller-Brun");
    Click(Button(dlg, "btnOk"));
    EXPECT_TRUE(dlg->IsModal());
    EXPECT_FALSE(dlg->Model().Modified());
    // PIVERS must be 2 after this one store. The row thus shows both the new name and a changed
    // version.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPILOT WHERE PILNAME = 'Keller-Brun' AND PIVERS = 2"), 1);
    // A refused store: the field gets the focus and the box its message.
    Type(dlg, "edLName", "  ");
    Click(Button(dlg, "btnStore"));
    ASSERT_FALSE(boxes_->boxes.empty());
    EXPECT_NE(boxes_->boxes.back().text.find("Last name"), std::string::npos) << boxes_->boxes.back().text;
    EXPECT_TRUE(dlg->Model().Modified());
    // Edit-cancel comes first, so OK is shown again and closes the dialog instead of storing.
    Click(Button(dlg, "btnEditCancel"));
    checked = true;
    Click(Button(dlg, "btnOk"));
  });
  MDIDbase->RecordCommand(0);
  // checked stays false if a failed assertion left the step early.
  EXPECT_TRUE(checked);
  EXPECT_EQ(PilotDlg(), nullptr);
  // The pilot list was read again and shows the new name.
  EXPECT_EQ(MDIDbase->List(dbListET::dlPilotEC).CurrentNumber(), 1);
  EXPECT_EQ(MDIDbase->List(dbListET::dlPilotEC).Query().FieldByName("PILNAME").AsString(), "Keller-Brun");
}

// Store hides the button that was pressed; the keyboard must not go with
// it: Escape, sent through the window system as a user types it, then
// closes the dialog as Cancel, and Enter presses the default button (OK),
// as both did before the record was edited.
TEST_F(RecordDialogs, AfterStoreEscapeAndEnterCloseThePilotGliderAndPlaceDialogs) {
  struct caseT {
    const char *name;
    dbListET kind;
    const char *edit, *text;
    std::function<wxDialog *()> running;
  };
  const caseT cases[] = {
      {"pilot", dbListET::dlPilotEC, "edFName", "Anne", [] { return static_cast<wxDialog *>(PilotDlg()); }},
      {"glider", dbListET::dlGliderEC, "edName", "Mantra M8", [] { return static_cast<wxDialog *>(GliderDlg()); }},
      {"place", dbListET::dlPlaceEC, "edName", "Niesen Kulm", [] { return static_cast<wxDialog *>(PlaceDlg()); }},
  };
  struct keyT {
    const char *name;
    int code;
    int result;  // how the dialog ends
  };
  const keyT keys[] = {{"Escape", WXK_ESCAPE, wxID_CANCEL}, {"Enter", WXK_RETURN, wxID_OK}};
  for (const keyT &k : keys) {
    for (const caseT &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + k.name);
      Open(c.kind, 1);
      // The Enter round adds " II", so each round stores a new text. For the pilot, "Anne" is
      // stored in the Escape round and "Anne II" in the Enter round. A count of 1 for the round's
      // text then proves that round's store.
      const std::string text = c.text + std::string(k.code == WXK_RETURN ? " II" : "");
      wxDialog *dlg = nullptr;
      bool ignored = false;
      int result = -1;
      std::chrono::steady_clock::time_point sent;
      // Each step returns false to be tried again on a later pass, and true to move on. The script
      // is started before RecordCommand, whose modal loop drives it.
      qbtest::GuiScript script;
      script.Then([&] { return (dlg = c.running()) != nullptr && dlg->IsShownOnScreen(); })
          .Then([&] {
            // When the dialog hides, its return code is the one EndModal set. Skip lets the normal
            // show handling still run.
            dlg->Bind(wxEVT_SHOW, [&](wxShowEvent &e) {
              if (!e.IsShown()) result = dlg->GetReturnCode();
              e.Skip();
            });
            Type(dlg, c.edit, text);
            return true;
          })
          .Then([&] {
            wxButton *store = Button(dlg, "btnStore");
            // The click goes through the window system, so it waits until Store is really on
            // screen.
            if (!WindowOnScreen(*store)) return false;
            qbtest::ClickThroughWindowSystem(store);
            return true;
          })
          .Then([&] { return !Button(dlg, "btnStore")->IsShown(); })
          .Then([&] {
            sent = std::chrono::steady_clock::now();
            qbtest::KeyThroughWindowSystem(k.code);
            return true;
          })
          .Then([&] {
            // The dialog has gone, so the key worked. Otherwise the step waits up to ten seconds,
            // then ends the dialog with wxID_ABORT so the test cannot hang; ignored and result
            // then report the failure.
            wxDialog *still = c.running();
            if (!still) return true;
            // A generous cap: the key reached nothing.
            if (std::chrono::steady_clock::now() - sent < std::chrono::seconds(10)) return false;
            ignored = true;
            still->EndModal(wxID_ABORT);
            return true;
          });
      script.Start();
      MDIDbase->RecordCommand(0);
      EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
      EXPECT_FALSE(ignored) << k.name << " after Store did not close the dialog";
      EXPECT_EQ(result, k.result);
      const std::string quoted = "'" + text + "'";
      EXPECT_EQ(Int(std::string("SELECT COUNT(*) FROM ") +
                    (c.kind == dbListET::dlPilotEC    ? "QBPILOT WHERE PIFNAME = " + quoted
                     : c.kind == dbListET::dlGliderEC ? "QBGLIDER WHERE GLNAME = " + quoted
                                                      : "QBPLACE WHERE PLNAME = " + quoted)),
                1)
          << "stored";
    }
  }
}

// The place dialog's grid carries the database window's place menu, the
// country dialog's grid the country menu; both open also on the space
// below the rows, right-clicked through the window system. (The database
// window's empty lists: DatabaseWindow.EmptyListsOpenTheirPopupMenus.)
TEST_F(RecordDialogs, ThePlaceAndCountryDialogsListsCarryTheWindowsMenus) {
  auto has = [](const std::vector<qbtest::PopupItemT> &items, int id) {
    return std::any_of(items.begin(), items.end(), [id](const qbtest::PopupItemT &i) { return i.id == id; });
  };
  auto checked = [](const std::vector<qbtest::PopupItemT> &items, int id) {
    return std::any_of(items.begin(), items.end(), [id](const qbtest::PopupItemT &i) { return i.id == id && i.checked; });
  };
  // Below the rows of a grid.
  auto empty = [](TDbGrid *g) {
    wxWindow *w = g->GetGridWindow();
    qbtest::PumpUntil([w] { return WindowOnScreen(*w); }, 30);
    return w->ClientToScreen(wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y - 4));
  };
  std::vector<qbtest::PopupItemT> placeItems;
  int rowsTakeOff = -1, rowsAll = -1;
  qbtest::GuiScript script;
  script.Then([] { return PlaceDlg() && PlaceDlg()->IsShownOnScreen(); })
      .Then([&] {
        TPlaceDlg *dlg = PlaceDlg();
        placeItems = qbtest::PopupThroughWindowSystem(empty(dlg->Grid()));
        // The take-off places as the menu would send it: the list is read again.
        Menu(dlg, TMDIDbase::idPlStart);
        rowsTakeOff = dlg->Grid()->GetNumberRows();
        Menu(dlg, TMDIDbase::idPlAll);
        rowsAll = dlg->Grid()->GetNumberRows();
        Click(Button(dlg, "btnCancel"));
        return true;
      });
  script.Start();
  int nr = 0;
  SelectPlace(nr, 0);
  ASSERT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
  // The int() casts give the initializer list a single element type. idSortFirst + 1 is the sort
  // item of the second sort column.
  for (int id : {int(TMDIDbase::idPlMap), int(TMDIDbase::idPlAll), int(TMDIDbase::idPlStart),
                 int(TMDIDbase::idPlLand), int(TMDIDbase::idPlWaypoints), int(TMDIDbase::idSortFirst) + 1})
    EXPECT_TRUE(has(placeItems, id)) << id;
  EXPECT_TRUE(checked(placeItems, TMDIDbase::idPlAll));
  EXPECT_EQ(rowsTakeOff, 1);
  EXPECT_EQ(rowsAll, 2);
  EXPECT_EQ(MDIDbase->PlaceChoice(), 0) << "the window's list is the one filtered";

  // Countries: sort by name from the dialog's menu.
  std::vector<qbtest::PopupItemT> countryItems;
  std::string firstAfterSort;
  qbtest::GuiScript script2;
  script2.Then([] { return CntryDlg() && CntryDlg()->IsShownOnScreen(); })
      .Then([&] {
        TCntryDlg *dlg = CntryDlg();
        TDbGrid *grid = dynamic_cast<TDbGrid *>(dlg->FindWindow("dgCntry"));
        countryItems = qbtest::PopupThroughWindowSystem(empty(grid));
        qbDbListT &list = MDIDbase->List(dbListET::dlCntryEC);
        // The sort item's id is idSortFirst plus CNNAME's index in the list definition. The loop
        // then finds the grid column bound to CNNAME and reads row 0. By number Switzerland (41)
        // comes before Austria (43); by name Austria comes first.
        Menu(dlg, TMDIDbase::idSortFirst + list.DefIndexOf("CNNAME"));
        for (size_t col = 0; col < grid->Columns().size(); ++col)
          if (grid->Columns()[col].field == list.FieldOf(list.DefIndexOf("CNNAME")))
            firstAfterSort = grid->CellText(0, static_cast<int>(col));
        Click(Button(dlg, "btnCancel"));
        return true;
      });
  script2.Start();
  // Opens the country dialog on Switzerland. The call blocks until the step cancels it.
  nr = 41;
  SelectCountry(nr, 0);
  ASSERT_TRUE(qbtest::PumpUntil([&] { return script2.Finished(); }));
  EXPECT_TRUE(has(countryItems, TMDIDbase::idSortFirst + MDIDbase->List(dbListET::dlCntryEC).DefIndexOf("CNNAME")));
  EXPECT_FALSE(has(countryItems, TMDIDbase::idPlMap));
  EXPECT_EQ(firstAfterSort, "Austria");
}

TEST_F(RecordDialogs, GliderAddAndDeleteFromTheGridKeysWithTheCtrlRule) {
  Open(dbListET::dlGliderEC, 2);
  bool checked = false;
  WhenShown([&] {
    TGliderDlg *dlg = GliderDlg();
    ASSERT_NE(dlg, nullptr);
    wxWindow *grid = dlg->FindWindow("dgList");
    // Insert on the grid starts a new glider with the next number, 3, after gliders 1 and 2.
    Key(grid, WXK_INSERT);
    EXPECT_TRUE(dlg->Model().IsNew());
    EXPECT_TRUE(dlg->Model().Modified());
    EXPECT_EQ(Value(dlg, "edNr"), "3");
    Type(dlg, "edName", "Rush 6");
    // SetSelection sends no event, so the choice event is sent by hand. Item 1 is stored as type
    // 1, which the query checks.
    dlg->TypeList()->SetSelection(1);
    wxCommandEvent choice(wxEVT_CHOICE, dlg->TypeList()->GetId());
    choice.SetEventObject(dlg->TypeList());
    dlg->TypeList()->GetEventHandler()->ProcessEvent(choice);
    Click(Button(dlg, "btnStore"));
    EXPECT_EQ(Int("SELECT GLGTNR FROM QBGLIDER WHERE GLNR = 3 AND GLNAME = 'Rush 6'"), 1);
    // Arcus RS flies both flights: without Ctrl the box, and nothing goes.
    ASSERT_TRUE(dlg->Model().List().Query().Locate("GLNR", {db::Value(2)}));
    dlg->Model().Source().Changed();
    // Glider 2 is used by both flights. Without Ctrl, delete shows a box mentioning Ctrl and the
    // glider stays.
    Key(grid, WXK_DELETE);
    ASSERT_FALSE(boxes_->boxes.empty());
    EXPECT_NE(boxes_->boxes.back().text.find("Ctrl"), std::string::npos);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM QBGLIDER WHERE GLNR = 2"), 1);
    // With Ctrl the new-reference dialog: re-point both flights to Mantra M7.
    ctrl_ = true;
    bool asked = false;
    // Runs inside the delete dialog that the second Delete opens. With rename preselected, glider
    // 1 is chosen as the new reference and OK re-points the flights.
    WhenShown([&] {
      TDBDelDlg *del = DelDlg();
      ASSERT_NE(del, nullptr);
      EXPECT_TRUE(del->RenameButton()->GetValue());
      ASSERT_TRUE(del->Grid()->Query()->Locate("GLNR", {db::Value(1)}));
      del->Grid()->FollowQuery();
      asked = true;
      Click(del->OkButton());
    });
    Key(grid, WXK_DELETE);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM QBGLIDER WHERE GLNR = 2"), 0);
    // Both flights now carry glider 1, and their version is 2.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLGLNR = 1 AND FLVERS = 2"), 2);
    checked = true;
    Click(Button(dlg, "btnCancel"));
  });
  MDIDbase->RecordCommand(0);
  EXPECT_TRUE(checked);
  // Three gliders minus the deleted one leave two rows in the window's grid.
  EXPECT_EQ(MDIDbase->Grid(dbListET::dlGliderEC)->GetNumberRows(), 2);
}

TEST_F(RecordDialogs, PlaceInUtmAndTheNameSearch) {
  Open(dbListET::dlPlaceEC, 1);
  bool checked = false;
  WhenShown([&] {
    TPlaceDlg *dlg = PlaceDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Value(dlg, "edLati"), "46.645300°N");
    EXPECT_FALSE(dlg->ZoneList()->IsShown());
    dlg->FormatChoice()->SetSelection(4);
    // SetSelection sends no event, so the radio-box event is built with the same index 4 and sent.
    wxCommandEvent e(wxEVT_RADIOBOX, dlg->FormatChoice()->GetId());
    e.SetEventObject(dlg->FormatChoice());
    e.SetInt(4);
    dlg->FormatChoice()->GetEventHandler()->ProcessEvent(e);
    EXPECT_TRUE(dlg->ZoneList()->IsShown());
    // Niesen at 7.6514°E, 46.6453°N lies in zone 32 (6 to 12°) and band T (40 to 48°). Its easting
    // is about 500 km minus 1.35° × 76.5 km per degree at that latitude, roughly 397 km, which
    // starts with "396".
    EXPECT_EQ(dlg->ZoneList()->GetStringSelection().utf8_string(), "32 : 6 .. 12°");
    EXPECT_EQ(dlg->BandList()->GetStringSelection().utf8_string(), "T : 40 .. 48°");
    EXPECT_EQ(Value(dlg, "edLongi").substr(0, 3), "396");  // about 396 km east
    // Switching the format changes only the display, so the place stays unmodified.
    EXPECT_FALSE(dlg->Model().Modified());
    // The name search moves the list and loads the place it finds.
    dlg->NameSearch()->SetValue("wim");
    EXPECT_EQ(Value(dlg, "edName"), "Wimmis");
    EXPECT_EQ(dlg->Model().List().CurrentNumber(), 2);
    // The notes: Cancel in the editor changes nothing.
    WhenShown([] { Click(MemDlg()->CancelButton()); });
    Click(dlg->MemoButton());
    EXPECT_FALSE(dlg->Model().Modified());
    checked = true;
    Click(Button(dlg, "btnOk"));
  });
  int nr = 1;
  // nr comes back as the place the dialog stood on when OK closed it, 2, not the 1 it was opened
  // with.
  EXPECT_FALSE(SelectPlace(nr, 0));
  EXPECT_TRUE(checked);
  EXPECT_EQ(nr, 2);
}

// A pilot who works in the Swiss grid types a place there: typed in metres
// it is refused with the grid's range in km; typed in km it is stored, and
// opened again it shows as it was typed.
TEST_F(RecordDialogs, APlaceTypedInTheSwissGridShowsAsTypedWhenOpenedAgain) {
  // Format 0 is the one the dialog then shows selected, as the expectation below checks.
  Units().CoordFormat = 0;
  Open(dbListET::dlPlaceEC, 1);
  WhenShown([&] {
    TPlaceDlg *dlg = PlaceDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->FormatChoice()->GetSelection(), 0);
    // 596900 typed as metres is outside the allowed 480.000 to 875.000 km range, so the store is
    // refused with exactly one box.
    Type(dlg, "edLongi", "596900");
    Type(dlg, "edLati", "230.000");
    Click(Button(dlg, "btnStore"));
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text, "Only values within 480.000..875.000 km are allowed in the field 'Longitude'!");
    Type(dlg, "edLongi", "596.900");
    Click(Button(dlg, "btnStore"));
    EXPECT_FALSE(dlg->Model().Modified());
    Click(Button(dlg, "btnOk"));
  });
  int nr = 1;
  SelectPlace(nr, 0);
  // Still one box: neither the accepted store nor the reopening raised another.
  EXPECT_EQ(boxes_->boxes.size(), 1u);
  std::string shown = "<no dialog>";
  WhenShown([&] {
    TPlaceDlg *dlg = PlaceDlg();
    ASSERT_NE(dlg, nullptr);
    shown = Value(dlg, "edLongi") + " " + Value(dlg, "edLati");
    Click(Button(dlg, "btnOk"));
  });
  SelectPlace(nr, 0);
  EXPECT_EQ(shown, "596.900 230.000");
}

TEST_F(RecordDialogs, ANewPlaceFromAWaypointStoresAndKeepsTheWaypointsId) {
  // A waypoint with fixed position and altitude. ids counts MakeId calls, so the test can check
  // that selecting a place never asked the waypoint for a new id.
  struct Wp : InstWaypointIntf {
    std::string name = "GURNIGEL";
    int ids = 0;
    std::string Name() const override { return name; }
    int Altitude() const override { return 1593; }
    double Longitude() const override { return 7.4586; }
    double Latitude() const override { return 46.7367; }
    void SetName(const std::string &n) override { name = n; }
    void SetAltitude(int) override {}
    void SetLongitude(double) override {}
    void SetLatitude(double) override {}
    void MakeId() override { ++ids; }
  } wp;
  WhenShown([&] {
    TPlaceDlg *dlg = PlaceDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->Model().Modified());  // a new place is an edit at once
    EXPECT_EQ(Value(dlg, "edName"), "GURNIGEL");
    // The new place takes the next number, 3, after places 1 and 2.
    EXPECT_EQ(Value(dlg, "edNr"), "3");
    EXPECT_EQ(dlg->CountryList()->GetSelection(), 1);  // the default country
    // The first OK only stores, since the new place counts as an edit. The second OK closes the
    // dialog.
    Click(Button(dlg, "btnOk"));  // stores, stays open
    EXPECT_TRUE(dlg->IsModal());
    Click(Button(dlg, "btnOk"));
  });
  int nr = 0;
  EXPECT_TRUE(InstSelectWaypointPlace(nr, 1, wp));
  EXPECT_EQ(nr, 3);
  EXPECT_EQ(wp.ids, 0);  // nothing of the waypoint changed
  EXPECT_EQ(Int("SELECT PLELEV FROM QBPLACE WHERE PLNAME = 'GURNIGEL'"), 1593);
  // "gurn" in lower case still finds GURNIGEL, number 3.
  EXPECT_EQ(InstPlaceByNamePrefix("gurn"), 3);
}

TEST_F(RecordDialogs, CountryOpensOnTheNextLargerNumberAndAddsThroughTheWindow) {
  bool checked = false;
  WhenShown([&] {
    TCntryDlg *dlg = CntryDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Value(dlg, "edName"), "Switzerland");
    EXPECT_TRUE(dlg->DefaultMark()->GetValue());
    checked = true;
    Click(Button(dlg, "btnCancel"));
  });
  // No country 40 exists, so the dialog opens on the next larger number, 41. Cancel returns false
  // and leaves nr as it was.
  int nr = 40;  // no such country: the next larger one, 41
  EXPECT_FALSE(SelectCountry(nr, 0));
  EXPECT_TRUE(checked);
  EXPECT_EQ(nr, 40);  // cancelled

  MDIDbase->FocusList(dbListET::dlCntryEC);
  WhenShown([&] {
    TCntryDlg *dlg = CntryDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->Model().IsNew());
    EXPECT_FALSE(dlg->DefaultMark()->IsEnabled());
    Type(dlg, "edNr", "39");
    Type(dlg, "edName", "Italy");
    // "ch" is refused as Switzerland's abbreviation; the box quotes it as 'CH'. "i" is then
    // accepted and stored as 'I'.
    Type(dlg, "edAbbr", "ch");  // Switzerland's
    Click(Button(dlg, "btnOk"));
    EXPECT_TRUE(dlg->IsModal());
    EXPECT_NE(boxes_->boxes.back().text.find("'CH'"), std::string::npos) << boxes_->boxes.back().text;
    Type(dlg, "edAbbr", "i");
    // The first OK stores and stays open; the second OK closes.
    Click(Button(dlg, "btnOk"));
    Click(Button(dlg, "btnOk"));
  });
  MDIDbase->RecordCommand(1);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBCNTRY WHERE CNNR = 39 AND CNABBR = 'I'"), 1);
  // The window goes back to the country it stood on.
  EXPECT_EQ(MDIDbase->List(dbListET::dlCntryEC).CurrentNumber(), 41);
  // Switzerland, Austria and the new Italy give three rows.
  EXPECT_EQ(MDIDbase->Grid(dbListET::dlCntryEC)->GetNumberRows(), 3);
}

TEST_F(RecordDialogs, DeleteFromTheWindowShowsTheFollowingPlace) {
  // Places by name: Niesen, Wimmis; Niesen is the take-off of both flights.
  Open(dbListET::dlPlaceEC, 1);
  // With Ctrl held, deleting place 1, which is used by both flights, opens the delete dialog.
  // Remove clears the reference instead of pointing it at another place.
  ctrl_ = true;
  WhenShown([&] {
    TDBDelDlg *del = DelDlg();
    ASSERT_NE(del, nullptr);
    del->RemoveButton()->SetValue(true);
    Click(del->OkButton());
  });
  MDIDbase->RecordCommand(2);
  // Both flights now have take-off place 0. The window moves on to Wimmis, the only row left.
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLSPLNR = 0"), 2);
  EXPECT_EQ(MDIDbase->List(dbListET::dlPlaceEC).CurrentNumber(), 2);
  EXPECT_EQ(MDIDbase->Grid(dbListET::dlPlaceEC)->GetNumberRows(), 1);
}

TEST_F(RecordDialogs, TheNotesEditorIsKeptAndReportsOnlyChanges) {
  std::optional<std::string> stream = MemoStream("first");
  WhenShown([] {
    ASSERT_NE(MemDlg(), nullptr);
    EXPECT_EQ(MemDlg()->Memo()->GetValue(), "first");
    MemDlg()->Memo()->SetValue("\nafter an empty line");
    Click(MemDlg()->OkButton());
  });
  EXPECT_TRUE(EditMemo(stream, "Notes on Niesen"));
  // The stored text is the 20 characters typed plus a terminating NUL, 21 bytes in all.
  EXPECT_EQ(*stream, std::string("\nafter an empty line\0", 21));
  TMemDlg *kept = MemDlg();
  WhenShown([] { Click(MemDlg()->OkButton()); });
  // OK without a change reports false, and the same editor object is used again.
  EXPECT_FALSE(EditMemo(stream, "t"));  // OK without a change
  EXPECT_EQ(MemDlg(), kept);
  WhenShown([] {
    MemDlg()->Memo()->SetValue("");
    Click(MemDlg()->OkButton());
  });
  EXPECT_TRUE(EditMemo(stream, "t"));
  // An emptied text reports a change and leaves no stream at all.
  EXPECT_FALSE(stream.has_value());
}

}  // namespace
