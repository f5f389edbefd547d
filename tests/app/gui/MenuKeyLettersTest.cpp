// The key letters of every menu of the main window in both language
// modules: the menu bar's titles, the menus as the main window builds them,
// the Edit and View menus as each kind of child window fills them while it
// is active (log book, flight, polar, flight list), and the popup menus of
// those windows, opened by a right click through the window system. In no
// menu may two items that show share a key letter.
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "flight/QBRecordedFlight.h"
#include "flight/gui/QBFlight.h"
#include "flight/gui/QBPolar.h"
#include "instruments/FInstFlightList.h"
#include "instruments/FInstHub.h"
#include "instruments/FInstTransfer.h"
#include "instruments/FInstTypes.h"
#include "instruments/FInstWaypointDocs.h"
#include "instruments/families/FInstFamilies.h"
#include "instruments/gui/FFlRecDlg.h"
#include "instruments/gui/FInstAirspacePage.h"
#include "instruments/gui/FInstWaypointPage.h"
#include "logbook/QBDbaseCalls.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBRecDlg.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UNativeWin.h"

#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/LogBookFixture.h"
#include "support/MenuKeyLetters.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

#include <wx/bookctrl.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>
#include <wx/menu.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

// A short log as a logger writes it: one flight of a few fixes.
constexpr const char *kLog =
    "AXXXABC\r\n"
    "HFDTE130711\r\n"
    "HFPLTPILOTINCHARGE:Anna Test\r\n"
    "B1310004700000N01100000EA0080000900\r\n"
    "B1311004700100N01100100EA0090001000\r\n"
    "B1312004700200N01100200EA0100001100\r\n"
    "B1313004700300N01100300EA0090001000\r\n"
    "B1314004700400N01100400EA0080000900\r\n";

bool Shown(const wxMenuItem &item) { return MenuItemShown(item); }

class MenuKeyLetters : public GuiTest, public ::testing::WithParamInterface<const char *> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    const std::string book = (root_.path() / "log.qbdb").string();
    qbtest::MakeEmptyLogBook(book);
    fs::create_directories(root_.path() / "Flights");
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, GetParam());
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, book);
    LoadGlobals(kKeyQuillbar);
    qbPaths.FlightDir = (root_.path() / "Flights").string() + "/";
    before_ = SetUserDialogs(dialogs_);
    // The windows and commands as the program wires them.
    RegisterInstFamilyRoutines();
    RegisterRecordDialogs();
    RegisterFlightWindow();
    RegisterPolarWindow();
    main_ = new TMainForm();
    main_->SetDatabaseWindowFactory(CreateDatabaseWindow);
    InstallFlightDownloads(*main_, [](bool open) {
      if (MainForm) MainForm->SetFlightListOpen(open);
    });
    main_->SetActionHandler(ActionET::acOpenFile, [](TMainForm &) { ReceiveFlights(true); });
    main_->SetActionHandler(ActionET::acNew, [](TMainForm &) {
      int nr = 0;
      OpenFlightWindow(nr, 1);
    });
    main_->SetActionHandler(ActionET::acNewPolar, [](TMainForm &) {
      int nr = 0;
      OpenPolarWindow(nr, 1);
    });
    FlightListServices().openFlightWindow = [](int &nr, int mode) { OpenFlightWindow(nr, mode); };
    main_->SetSize(wxSize(1200, 900));
    main_->Show();
    Pump();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    if (MainForm) {
      for (TMDIFlight *w : FlightWindows()) w->SetModified(false);
      for (TMDIPolar *w : PolarWindows()) w->SetModified(false);
      dialogs_->answers = {MsgResultET::mrNoEC, MsgResultET::mrNoEC, MsgResultET::mrNoEC};
      MainForm->Close(true);
      Pump();
      if (MainForm) MainForm->Destroy();
      Pump();
    }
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
  template <class T>
  T *ActiveChild() const {
    return dynamic_cast<T *>(main_->GetActiveChild());
  }
  // Adds the faults of the menu bar as it stands to `faults`, each headed
  // by `state`; a fault seen in an earlier state (the File menu's in every
  // one) is not repeated.
  void AddBarFaults(const std::string &state, std::vector<std::string> &faults) {
    for (const std::string &f : qbtest::MenuBarKeyLetterFaults(*main_->GetMenuBar(), Shown))
      if (seen_.insert(f).second) faults.push_back(state + ": " + f);
  }
  // True once the Edit menu holds what the active child put there (the
  // flight list adds its items after the activation's turn).
  bool EditMenuFilled() const {
    const int edit = main_->GetMenuBar()->FindMenu(wxString::FromUTF8(TranslateStr("{200,&Edit}")));
    return edit != wxNOT_FOUND && main_->GetMenuBar()->GetMenu(static_cast<size_t>(edit))->GetMenuItemCount() > 0;
  }
  // Opens the log as Open file does (the file dialog answered with it) and
  // waits for the flight list to be the active child.
  TFLRecDlg *OpenFlightList() {
    const fs::path log = root_.path() / "Flights" / "flight.igc";
    qbtest::WriteFileBytes(log, kLog);
    FileDialogResultT answer;
    answer.paths = {log.string()};
    answer.filterIndex = 1;
    dialogs_->fileAnswers.push_back(answer);
    main_->ExecuteAction(ActionET::acOpenFile);
    qbtest::PumpUntil([this] { return ActiveChild<TFLRecDlg>() != nullptr && EditMenuFilled(); }, 60);
    return ActiveChild<TFLRecDlg>();
  }

  // Right-clicks `target` at `offset` (client pixels; its middle when
  // omitted) through the window system; when the popup menu of `target`
  // (or of a window around it) opens, adds the faults of its key letters
  // and of its submenus' to `faults`, headed by `where`, and closes it with
  // Escape. The answer says what went wrong: empty when the menu was
  // checked.
  static std::string CheckPopup(const std::string &where, wxWindow *target, std::vector<std::string> &faults,
                                std::optional<wxPoint> offset = std::nullopt) {
    if (!target) return "no window to click";
    if (!qbtest::PumpUntil([target] { return WindowOnScreen(*target); }, 30)) return "the window never showed";
    struct OpenFilter : wxEventFilter {
      std::string where;
      std::vector<std::string> *faults = nullptr;
      wxWindow *owner = nullptr;
      bool opened = false;
      int FilterEvent(wxEvent &event) override {
        if (event.GetEventType() != wxEVT_MENU_OPEN || opened) return Event_Skip;
        auto &e = static_cast<wxMenuEvent &>(event);
        if (!e.IsPopup() || !e.GetMenu()) return Event_Skip;
        opened = true;
        owner = e.GetMenu()->GetWindow();
        qbtest::CollectKeyLetterFaults(where, *e.GetMenu(), Shown, *faults);
        // The menu has the keyboard once it shows.
        wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
        return Event_Skip;
      }
    } filter;
    filter.where = where;
    filter.faults = &faults;
    wxEvtHandler::AddFilter(&filter);
    // A window just laid out anew (its frame maximised) may still move on a
    // busy machine when the click comes, which then hits none of it: the
    // user clicks again where it stands then.
    for (int click = 0; click < 3 && !filter.opened; ++click) {
      qbtest::PumpPending();
      const wxSize size = target->GetClientSize();
      const wxPoint at = target->ClientToScreen(offset.value_or(wxPoint(size.x / 2, size.y / 2)));
      qbtest::ClickThroughWindowSystem(at, wxMOUSE_BTN_RIGHT);
      qbtest::PumpUntil([&] { return filter.opened; }, 20);
    }
    qbtest::PumpPending();
    wxEvtHandler::RemoveFilter(&filter);
    if (!filter.opened) return "no menu opened";
    for (wxWindow *w = target; w; w = w->GetParent())
      if (w == filter.owner) return {};
    return "the menu that opened belongs to " +
           (filter.owner ? filter.owner->GetName().utf8_string() : std::string("no window"));
  }
  // Turns the notebook around `w` to the page that holds it.
  static void ShowPageOf(wxWindow *w) {
    for (wxWindow *page = w; page && page->GetParent(); page = page->GetParent())
      if (auto *book = dynamic_cast<wxBookCtrlBase *>(page->GetParent())) {
        const int at = book->FindPage(page);
        if (at != wxNOT_FOUND) book->SetSelection(static_cast<size_t>(at));
      }
    Pump();
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  TMainForm *main_ = nullptr;
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
  std::shared_ptr<UserDialogsIntf> before_;
  std::set<std::string> seen_;
};

// The menu bar with each kind of child window active in turn, as a user
// opens them: the log book at the start, a new flight, a new polar, a log
// in the flight list and its flight opened from there.
TEST_P(MenuKeyLetters, NoTwoItemsOfAMenuOfTheMenuBarShareAKeyLetter) {
  ASSERT_NE(ActiveChild<TMDIDbase>(), nullptr);
  ASSERT_TRUE(EditMenuFilled());
  std::vector<std::string> faults;
  AddBarFaults("log book", faults);

  main_->ExecuteAction(ActionET::acNew);
  Pump();
  ASSERT_NE(ActiveChild<TMDIFlight>(), nullptr);
  ASSERT_TRUE(EditMenuFilled());
  AddBarFaults("new flight", faults);

  main_->ExecuteAction(ActionET::acNewPolar);
  Pump();
  ASSERT_NE(ActiveChild<TMDIPolar>(), nullptr);
  ASSERT_TRUE(EditMenuFilled());
  AddBarFaults("new polar", faults);

  TFLRecDlg *list = OpenFlightList();
  ASSERT_NE(list, nullptr) << (dialogs_->boxes.empty() ? "" : dialogs_->boxes.front().text);
  ASSERT_EQ(list->List().Count(), 1) << list->List().ErrorText();
  AddBarFaults("flight list", faults);

  list->OpenSelected();
  qbtest::PumpUntil([this] { return ActiveChild<TMDIFlight>() != nullptr && EditMenuFilled(); }, 60);
  ASSERT_NE(ActiveChild<TMDIFlight>(), nullptr);
  AddBarFaults("recorded flight", faults);

  EXPECT_TRUE(faults.empty()) << qbtest::FaultLines(faults);
}

// The popup menus of the log book's lists, of a recorded flight's waypoint
// list and barogram, of a polar's graph and of its raw data editor.
TEST_P(MenuKeyLetters, NoTwoItemsOfAPopupMenuShareAKeyLetter) {
  TMDIDbase *book = ActiveChild<TMDIDbase>();
  ASSERT_NE(book, nullptr);
  std::vector<std::string> faults;
  for (int k = 0; k < kListCount; ++k) {
    const auto kind = static_cast<dbListET>(k);
    book->FocusList(kind);
    Pump();
    const std::string where = "log book list " + std::to_string(k);
    EXPECT_EQ(CheckPopup(where, book->Grid(kind)->GetGridWindow(), faults), "") << where;
  }

  TFLRecDlg *list = OpenFlightList();
  ASSERT_NE(list, nullptr) << (dialogs_->boxes.empty() ? "" : dialogs_->boxes.front().text);
  list->OpenSelected();
  qbtest::PumpUntil([this] { return ActiveChild<TMDIFlight>() != nullptr; }, 60);
  TMDIFlight *flight = ActiveChild<TMDIFlight>();
  ASSERT_NE(flight, nullptr);
  flight->Maximize();
  Pump();
  wxGrid *waypoints = flight->WaypointGrid();
  ASSERT_NE(waypoints, nullptr);
  ASSERT_GT(waypoints->GetNumberRows(), 0);
  ShowPageOf(waypoints);
  const wxRect cell = waypoints->CellToRect(0, 1);
  EXPECT_EQ(CheckPopup("flight waypoints", waypoints->GetGridWindow(), faults,
                       waypoints->CalcScrolledPosition(cell.GetPosition()) + wxPoint(4, 4)),
            "");
  wxWindow *baro = flight->FindWindow("pbxBaroGraf");
  ASSERT_NE(baro, nullptr);
  ShowPageOf(baro);
  EXPECT_EQ(CheckPopup("barogram", baro, faults), "");

  main_->ExecuteAction(ActionET::acNewPolar);
  Pump();
  TMDIPolar *polar = ActiveChild<TMDIPolar>();
  ASSERT_NE(polar, nullptr);
  ASSERT_TRUE(polar->SelectPage(1));
  Pump();
  wxWindow *graph = polar->FindWindow("pbxGraf");
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(CheckPopup("polar graph", graph, faults, wxPoint(graph->GetClientSize().x / 3, graph->GetClientSize().y / 2)),
            "");

  // The raw data editor is modal: its grid's menu is opened from its loop.
  std::string editorMenu = "the editor never showed";
  qbtest::GuiScript script;
  wxDialog *editor = nullptr;
  script.Then([&] { return (editor = qbtest::FindShown<wxDialog>()) != nullptr && editor->IsModal(); })
      .Then([&] {
        auto *grid = dynamic_cast<wxGrid *>(editor->FindWindow("grList"));
        if (!grid) {
          editorMenu = "no list in the editor";
        } else {
          // Row 0 holds the heads; the menu belongs to the rows of points.
          const wxRect cell = grid->CellToRect(1, 1);
          editorMenu = CheckPopup("raw data editor", grid->GetGridWindow(), faults,
                                  grid->CalcScrolledPosition(cell.GetPosition()) + wxPoint(4, 4));
        }
        editor->EndModal(wxID_CANCEL);
        return true;
      });
  script.Start();
  polar->DoEditRawData();
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(editorMenu, "");

  EXPECT_TRUE(faults.empty()) << qbtest::FaultLines(faults);
}

// The popup menus of the waypoint and the airspace page, hosted as the
// instrument settings windows host them.
TEST_P(MenuKeyLetters, NoTwoItemsOfASettingsPagePopupMenuShareAKeyLetter) {
  std::vector<std::string> faults;
  auto *host = new wxFrame(nullptr, wxID_ANY, "Host", wxDefaultPosition, wxSize(600, 700));
  host->SetSizer(new wxBoxSizer(wxVERTICAL));
  InstWaypointsCT waypointsDoc;
  InstAirspacesCT airspacesDoc;
  auto *waypoints = new TInstWaypointPage(host);
  auto *airspaces = new TInstAirspacePage(host);
  host->GetSizer()->Add(waypoints, 1, wxEXPAND);
  host->GetSizer()->Add(airspaces, 1, wxEXPAND);
  waypoints->SetPrinter(&main_->Printer());
  airspaces->SetPrinter(&main_->Printer());
  waypoints->SetDocument(&waypointsDoc);
  airspaces->SetDocument(&airspacesDoc);
  host->Show();
  host->Layout();
  Pump();

  // The tree's menu comes on a node: the first root's line.
  wxTreeCtrl *tree = waypoints->Tree();
  wxTreeItemIdValue cookie;
  const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
  wxRect row;
  ASSERT_TRUE(first.IsOk() && tree->GetBoundingRect(first, row, true));
  EXPECT_EQ(CheckPopup("waypoint page", tree, faults, row.GetPosition() + wxPoint(4, row.height / 2)), "");
  EXPECT_EQ(CheckPopup("airspace page", airspaces->Drawing(), faults), "");
  host->Destroy();
  Pump();

  EXPECT_TRUE(faults.empty()) << qbtest::FaultLines(faults);
}

INSTANTIATE_TEST_SUITE_P(Modules, MenuKeyLetters, ::testing::Values("QBWResEN.dll", "QBWResGE.dll"),
                         [](const auto &info) { return std::string(info.param) == "QBWResEN.dll" ? "English" : "German"; });

}  // namespace
