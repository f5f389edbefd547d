#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"

#include "util/UStrLib.h"
#include "util/gui/UNativeWin.h"
#include "util/gui/UWxDialogs.h"

#include "app/SettingsFileCases.h"

#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/FileEvents.h"
#include "support/TestSupport.h"

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/generic/msgdlgg.h>
#include <wx/html/helpfrm.h>
#include <wx/mdi.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

// A child window of a given kind that counts what the main window asks of it.
class FakeChild : public wxMDIChildFrame, public QbChildWindowIntf {
 public:
  FakeChild(wxMDIParentFrame *parent, ChildKindET kind, const char *title)
      : wxMDIChildFrame(parent, wxID_ANY, title), kind_(kind) {
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &e) {
      ++closeQueries;
      if (refuseClose && e.CanVeto()) {
        e.Veto();
        return;
      }
      Destroy();
    });
  }
  ~FakeChild() override {
    if (destroyed) ++*destroyed;
  }
  ChildKindET ChildKind() const override { return kind_; }
  void SettingsChanged() override { ++settingsChanged; }
  bool StoreData() override {
    ++stores;
    return true;
  }
  bool DatabaseConnected() const override { return connected; }
  bool PolarListFocused() const override { return polarFocused; }

  bool refuseClose = false;
  bool connected = true;
  bool polarFocused = false;
  int closeQueries = 0, settingsChanged = 0, stores = 0;
  int *destroyed = nullptr;  // counts the end of the window beyond it

 private:
  ChildKindET kind_;
};

void PumpEvents() {
  for (int i = 0; i < 20; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}

class MainWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(root_.path() / "Data");
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, "QBWResEN.dll");
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, (root_.path() / "log.qbdb").string());
    LoadGlobals(kKeyQuillbar);
    main_ = new TMainForm();
    main_->SetDatabaseWindowFactory([this](TMainForm &m) {
      dbase_ = new FakeChild(&m, ChildKindET::ckDbaseEC, "log book");
      dbase_->connected = dbaseConnects_;
      return dbase_;
    });
    main_->Show();
    Pump();
  }
  void TearDown() override {
    if (wxTheApp && MainForm) {
      for (wxMDIChildFrame *c : MainForm->Children())
        if (auto *f = dynamic_cast<FakeChild *>(c)) f->refuseClose = false;
      MainForm->Destroy();
      Pump();
    }
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
  }
  static void Pump() { PumpEvents(); }
  FakeChild *AddChild(ChildKindET kind, const char *title) {
    auto *c = new FakeChild(main_, kind, title);
    c->Show();
    c->Activate();
    Pump();
    main_->UpdateMenuState();
    return c;
  }
  fs::path ConfFile() const { return home_.ConfigDir() / "Velmar" / "Quillbar.conf"; }
  std::optional<std::string> Stored(const char *section, const char *name) {
    return qbIniFileT(kKeyQuillbar).Read(section, name);
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
  TMainForm *main_ = nullptr;
  FakeChild *dbase_ = nullptr;
  bool dbaseConnects_ = true;
};

TEST_F(MainWindow, FirstShowOpensTheDatabaseWindowAndEnablesItsCommands) {
  ASSERT_NE(dbase_, nullptr);
  EXPECT_EQ(main_->DatabaseWindow(), dbase_);
  EXPECT_FALSE(main_->ActionEnabled(ActionET::acDbOpen));
  EXPECT_TRUE(main_->ActionEnabled(ActionET::acDbClose));
  EXPECT_TRUE(main_->ActionEnabled(ActionET::acMDICloseAll));
  EXPECT_FALSE(main_->ActionEnabled(ActionET::acSave));
  // The connected log book went to the top of the recent list and was written.
  ASSERT_FALSE(main_->RecentDatabases().Paths().empty());
  EXPECT_EQ(main_->RecentDatabases().Paths().front(), (root_.path() / "log.qbdb").string());
  EXPECT_EQ(Stored(kSecDesktop, "Database1"), (root_.path() / "log.qbdb").string());
  // Commands whose subsystem is not there stay disabled.
  EXPECT_FALSE(main_->ActionEnabled(ActionET::acPrint));
  EXPECT_FALSE(main_->ActionEnabled(ActionET::acReceive));
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
}

TEST_F(MainWindow, EnglishFileMenuOffersANewPolar) {
  wxMenuItem *item = main_->GetMenuBar()->FindItem(TMainForm::ActionId(ActionET::acNewPolar));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabelText(), "New polar");
}

TEST_F(MainWindow, SaveFollowsTheActiveChildAndReachesIt) {
  FakeChild *flight = AddChild(ChildKindET::ckFlightEC, "flight");
  EXPECT_TRUE(main_->ActionEnabled(ActionET::acSave));
  main_->ExecuteAction(ActionET::acSave);
  EXPECT_EQ(flight->stores, 1);
  dbase_->Activate();
  Pump();
  main_->UpdateMenuState();
  EXPECT_FALSE(main_->ActionEnabled(ActionET::acSave));
  main_->ExecuteAction(ActionET::acSave);  // disabled: nothing happens
  EXPECT_EQ(flight->stores, 1);
}

TEST_F(MainWindow, NewToolButtonMakesAPolarWhenThePolarListHasTheFocus) {
  int flights = 0, polars = 0;
  main_->SetActionHandler(ActionET::acNew, [&](TMainForm &) { ++flights; });
  main_->SetActionHandler(ActionET::acNewPolar, [&](TMainForm &) { ++polars; });
  dbase_->polarFocused = true;
  main_->UpdateMenuState();
  wxCommandEvent click(wxEVT_MENU, TMainForm::ToolNewId());
  main_->GetEventHandler()->ProcessEvent(click);
  dbase_->polarFocused = false;
  main_->UpdateMenuState();
  main_->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(polars, 1);
  EXPECT_EQ(flights, 1);
}

TEST_F(MainWindow, AChildThatRefusesStopsTheShutdownAndNothingIsWritten) {
  FakeChild *flight = AddChild(ChildKindET::ckFlightEC, "flight");
  AddChild(ChildKindET::ckPolarEC, "polar");
  flight->refuseClose = true;
  EXPECT_FALSE(main_->Close(false));
  Pump();
  // The polar window, later in the list, is gone; the flight and the log book stay.
  std::vector<wxMDIChildFrame *> left = main_->Children();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(dbase_->closeQueries, 0);
  EXPECT_EQ(MainForm, main_);
  EXPECT_FALSE(Stored(kSecDesktop, kValFullScreen).has_value());
  EXPECT_FALSE(Stored(kSecDesktop, kValSpeedBar).has_value());
}

TEST_F(MainWindow, ClosingWithTheLogBookOnlyWritesPlacementAndSettings) {
  EXPECT_TRUE(main_->Close(false));
  Pump();
  EXPECT_EQ(MainForm, nullptr);
  main_ = nullptr;
  EXPECT_TRUE(Stored(kSecDesktop, kValFullScreen).has_value());
  EXPECT_TRUE(Stored(kSecDesktop, kValWindow).has_value());
  EXPECT_EQ(Stored(kSecDesktop, kValSpeedBar), std::optional<std::string>("1"));
}

// Placement and program settings go out as one save: the settings file is
// read once and replaced once, not once per value.
TEST_F(MainWindow, ClosingWritesTheSettingsFileOnce) {
  qbtest::FileEvents events(ConfFile().parent_path());
  EXPECT_TRUE(main_->Close(false));
  Pump();
  EXPECT_EQ(MainForm, nullptr);
  main_ = nullptr;
  EXPECT_EQ(events.Replacements("Quillbar.conf"), 1);
  EXPECT_LE(events.Opens("Quillbar.conf"), 1);
  EXPECT_TRUE(Stored(kSecDesktop, kValWindow).has_value());
  EXPECT_EQ(Stored(kSecDesktop, kValSpeedBar), std::optional<std::string>("1"));
}

TEST_F(MainWindow, ASettingsFileThatCannotBeWrittenIsReportedAndTheProgramStillEnds) {
  // The settings folder turns into a file: every write fails.
  fs::remove_all(home_.ConfigDir() / "Velmar");
  qbtest::WriteFileBytes(home_.ConfigDir() / "Velmar", "not a folder");
  EXPECT_TRUE(main_->Close(false));
  Pump();
  EXPECT_EQ(MainForm, nullptr);
  main_ = nullptr;
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  const std::string &text = boxes_->boxes[0].text;
  EXPECT_EQ(text.rfind("The settings could not be saved in the settings file '" + ConfFile().string() + "':\n", 0), 0u)
      << text;
  EXPECT_EQ(text.find("SaveGlobals"), std::string::npos) << text;
}

TEST_F(MainWindow, OpenDatabaseTakesThePathOfTheDialogAndPutsItOnTop) {
  dbaseConnects_ = true;
  dbase_->connected = false;  // an unconnected log book offers Open database
  main_->UpdateMenuState();
  ASSERT_TRUE(main_->ActionEnabled(ActionET::acDbOpen));
  const std::string other = (root_.path() / "other.qbdb").string();
  boxes_->fileAnswers.push_back(FileDialogResultT{{other}, 0});
  main_->ExecuteAction(ActionET::acDbOpen);
  Pump();
  ASSERT_EQ(boxes_->fileRequests.size(), 1u);
  EXPECT_EQ(boxes_->fileRequests[0].defaultExt, "qbdb");
  EXPECT_EQ(boxes_->fileRequests[0].filter.find("(*.qbdb)|*.qbdb"), boxes_->fileRequests[0].filter.size() - 15);
  EXPECT_EQ(qbPaths.Database, other);
  EXPECT_EQ(main_->RecentDatabases().Paths().front(), other);
  EXPECT_EQ(Stored(kSecDesktop, "Database1"), other);
  EXPECT_EQ(main_->Children().size(), 1u);  // the new database window replaced the old one
  EXPECT_TRUE(main_->DatabaseWindow()->IsShown());
}

TEST_F(MainWindow, NestedBusyStatesAndSettingsChangesReachEveryChild) {
  const wxColour normal = main_->StatusBarPanel()->StatusColour();
  main_->SetBusy("Reading flights", 1);
  main_->SetBusy(nullptr, 1);
  EXPECT_TRUE(wxIsBusy());
  EXPECT_NE(main_->StatusBarPanel()->StatusColour(), normal);
  main_->SetBusy(nullptr, -1);
  EXPECT_TRUE(wxIsBusy());
  EXPECT_EQ(main_->StatusBarPanel()->StatusColour(), normal);
  main_->SetBusy(nullptr, -1);
  main_->SetBusy(nullptr, -1);  // one end too many: stays at rest
  EXPECT_FALSE(wxIsBusy());
  EXPECT_EQ(main_->Busy().Depth(), 0);

  FakeChild *flight = AddChild(ChildKindET::ckFlightEC, "flight");
  main_->SettingsChanged();
  EXPECT_EQ(flight->settingsChanged, 1);
  EXPECT_EQ(dbase_->settingsChanged, 1);
}

TEST_F(MainWindow, ReceiveButtonSwapsImageWhileTheFlightListIsOpen) {
  const int id = TMainForm::ActionId(ActionET::acReceive);
  EXPECT_EQ(main_->ToolButtonImage(id), 1);
  main_->SetFlightListOpen(true);
  EXPECT_EQ(main_->ToolButtonImage(id), 18);
  EXPECT_EQ(main_->MainToolBar()->GetToolShortHelp(id), wxString::FromUTF8(GetLangStr(132)));
  // The button brings the open list to the front; it closes nothing.
  EXPECT_EQ(GetLangStr(132), "Brings the list of the instrument's flights to the front");
  main_->SetFlightListOpen(false);
  EXPECT_EQ(main_->ToolButtonImage(id), 1);
  EXPECT_EQ(main_->MainToolBar()->GetToolShortHelp(id), wxString::FromUTF8(GetLangStr(125)));
}

TEST_F(MainWindow, OneChildClosesAloneByCtrlF4AndByTheButtonOnItsTab) {
  int flightGone = 0, polarGone = 0;
  FakeChild *flight = AddChild(ChildKindET::ckFlightEC, "flight");
  FakeChild *polar = AddChild(ChildKindET::ckPolarEC, "polar");
  flight->destroyed = &flightGone;
  polar->destroyed = &polarGone;
  ASSERT_EQ(main_->GetActiveChild(), polar);
  // The Window menu's Close carries the key.
  wxMenuItem *close = main_->GetMenuBar()->FindItem(TMainForm::CloseChildId());
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->IsEnabled());
  EXPECT_EQ(close->GetItemLabelText(), "Close");
  EXPECT_TRUE(close->GetItemLabel().EndsWith("\tCtrl+F4")) << close->GetItemLabel();

  // Ctrl+F4 closes the active child and no other.
  qbtest::KeyThroughWindowSystem(WXK_F4, wxMOD_CONTROL, main_);
  EXPECT_TRUE(qbtest::PumpUntil([&] { return polarGone == 1; }, 30));
  Pump();
  EXPECT_EQ(flightGone, 0);
  EXPECT_EQ(main_->Children(), (std::vector<wxMDIChildFrame *>{dbase_, flight}));
  EXPECT_EQ(dbase_->closeQueries, 0);

  // Every tab has a close button; a title set later keeps it.
  flight->SetTitle("flight 12");
  EXPECT_EQ(TabTitle(*flight), "flight 12");
  EXPECT_TRUE(qbtest::PumpUntil([&] { return TabCloseButtonRect(*dbase_).width > 4; }, 30));
  // The button asks the child's own close question: a refusal keeps it.
  flight->refuseClose = true;
  // The new title's tab is laid out at the window system's next frame.
  wxRect button;
  ASSERT_TRUE(qbtest::PumpUntil([&] { return (button = TabCloseButtonRect(*flight)).width > 4; }, 30));
  qbtest::ClickThroughWindowSystem(wxPoint(button.x + button.width / 2, button.y + button.height / 2));
  EXPECT_TRUE(qbtest::PumpUntil([&] { return flight->closeQueries == 1; }, 30));
  EXPECT_EQ(flightGone, 0);
  flight->refuseClose = false;
  qbtest::ClickThroughWindowSystem(wxPoint(button.x + button.width / 2, button.y + button.height / 2));
  EXPECT_TRUE(qbtest::PumpUntil([&] { return flightGone == 1; }, 30));
  Pump();
  EXPECT_EQ(main_->Children(), (std::vector<wxMDIChildFrame *>{dbase_}));
  EXPECT_EQ(dbase_->closeQueries, 0);
}

// Window, Close all closes every window, the log book last, like Close
// database; a single window closes alone with Ctrl+F4 (above).
TEST_F(MainWindow, CloseAllClosesTheWindowsAndTheLogBookLast) {
  int windowsGone = 0, logBookGone = 0;
  AddChild(ChildKindET::ckFlightEC, "flight")->destroyed = &windowsGone;
  AddChild(ChildKindET::ckPolarEC, "polar")->destroyed = &windowsGone;
  dbase_->destroyed = &logBookGone;
  main_->ExecuteAction(ActionET::acMDICloseAll);
  EXPECT_TRUE(qbtest::PumpUntil([&] { return windowsGone == 2 && logBookGone == 1; }, 30));
  EXPECT_TRUE(main_->Children().empty());
}

// ---------------------------------------------------------------- the help window

// The program's help windows that are up.
std::vector<wxHtmlHelpFrame *> HelpWindows() {
  std::vector<wxHtmlHelpFrame *> out;
  for (wxWindow *w : wxTopLevelWindows)
    if (auto *h = dynamic_cast<wxHtmlHelpFrame *>(w); h && !w->IsBeingDeleted() && w->IsShown()) out.push_back(h);
  return out;
}

// F1 shows the help book that ships beside the program (a zip archive),
// and the help window goes with the main window.
TEST_F(MainWindow, F1ShowsTheHelpBookAndItsWindowEndsWithTheMainWindow) {
  Globals().HelpFile = (qbtest::ProgramDir() / "QBWResGE.htb").string();
  main_->UpdateMenuState();
  qbtest::KeyThroughWindowSystem(WXK_F1, wxMOD_NONE, main_);
  ASSERT_TRUE(qbtest::PumpUntil([] { return HelpWindows().size() == 1; }, 30));
  EXPECT_TRUE(main_->Close(false));
  Pump();
  EXPECT_EQ(MainForm, nullptr);
  main_ = nullptr;
  EXPECT_TRUE(HelpWindows().empty());
}

// The help command that comes after the close has run (a key that was on
// its way when the window manager's close came) opens no help window that
// would outlive the main window.
TEST_F(MainWindow, HelpAskedAfterTheCloseRanOpensNothing) {
  // The book readable whatever ran before.
  if (!wxFileSystem::HasHandlerForPath("book.htb#zip:page.htm")) wxFileSystem::AddHandler(new wxZipFSHandler);
  Globals().HelpFile = (qbtest::ProgramDir() / "QBWResGE.htb").string();
  main_->UpdateMenuState();
  EXPECT_TRUE(main_->Close(false));
  main_->ExecuteAction(ActionET::acHelpContext);
  main_->ShowHelp(0);
  EXPECT_TRUE(HelpWindows().empty());
  Pump();
  EXPECT_EQ(MainForm, nullptr);
  main_ = nullptr;
  EXPECT_TRUE(HelpWindows().empty());
}

// ---------------------------------------------------------------- settings the close cannot save

// The main window of a case: a program folder with both language modules,
// message boxes of the case's own, and all of it put back at the end.
class MainWindowOfItsOwn : public GuiTest {
 protected:
  void UseProgramFolderAndBoxes(std::shared_ptr<UserDialogsIntf> dialogs) {
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    old_ = SetUserDialogs(std::move(dialogs));
  }
  void TearDown() override {
    if (!QbGuiAvailable()) return;
    if (wxTheApp && MainForm) {
      MainForm->Destroy();
      PumpEvents();
    }
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
    SetUserDialogs(old_);
  }
  qbtest::TempHome home_;
  qbtest::TempDir root_;
  std::shared_ptr<UserDialogsIntf> old_;
};

// What the settings file holds when the program starts.
struct CloseSaveCase {
  const char *name;
  const char *module;  // the program's language
  // A value the user marked unchangeable among lines the reader skips, or
  // a file of exactly the bound that the run would make larger: the log
  // book that the first show puts on the recent list, and the close.
  enum { kMarkedValue, kFullFile } file;
  std::vector<std::string> said;  // what each box says besides the file's name
};

std::ostream &operator<<(std::ostream &os, const CloseSaveCase &c) { return os << c.name; }

// The program starts on its settings file and is closed by the user; the
// settings it then cannot save are told in the toolkit's own box, in the
// program's language, which the test answers with a click. Afterwards the
// file is read as it lies on the disk: the marked value is there with its
// mark and the other settings of the run are saved; the full file is as it
// was, and the next start reads it.
class MainWindowCloseSave : public MainWindowOfItsOwn, public ::testing::WithParamInterface<CloseSaveCase> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    UseProgramFolderAndBoxes(std::make_shared<WxUserDialogsCT>());
  }
  fs::path ConfFile() const { return home_.ConfigDir() / "Velmar" / "Quillbar.conf"; }

  // Starts the main window on the settings, moves it and closes it as the
  // user does, and answers every box that comes up with a click on OK. What
  // they said.
  std::vector<std::string> StartAndClose() {
    std::vector<std::string> said;
    wxGenericMessageDialog *answered = nullptr;
    qbtest::GuiScript answer;
    answer.Then([&] {
      auto *box = qbtest::FindShown<wxGenericMessageDialog>();
      if (box != answered) answered = nullptr;
      if (!box || box == answered || !box->IsModal() || !WindowOnScreen(*box)) return false;
      answered = box;
      said.push_back(box->GetMessage().utf8_string());
      if (wxWindow *ok = box->FindWindow(wxID_OK)) qbtest::ClickThroughWindowSystem(ok);
      return false;
    });
    answer.Start();
    LoadGlobals(kKeyQuillbar);
    auto *main = new TMainForm();
    main->SetDatabaseWindowFactory([](TMainForm &m) { return new FakeChild(&m, ChildKindET::ckDbaseEC, "log book"); });
    main->Show();
    PumpEvents();
    // The user puts the window elsewhere before closing it.
    main->Maximize(false);
    main->SetSize(wxRect(20, 30, 700, 500));
    PumpEvents();
    main->Close(false);
    EXPECT_TRUE(qbtest::PumpUntil([] { return MainForm == nullptr; }));
    answer.Stop();
    return said;
  }
};

TEST_P(MainWindowCloseSave, TheBoxSaysWhyInTheProgramsLanguageAndTheFileKeepsWhatItHeld) {
  const CloseSaveCase &c = GetParam();
  const std::string logBook = (root_.path() / "log.qbdb").string();
  const std::string desktop = std::string("Language_DLL=") + c.module + "\nDatabase=" + logBook + "\n";
  const bool marked = c.file == CloseSaveCase::kMarkedValue;
  // With the marked value, the log book is on top of the recent list
  // already: only the close writes.
  const std::string settings =
      marked ? qbtest::MarkedSettingsWith(qbtest::AllComplainedLines(), desktop + "Database1=" + logBook + "\n")
             : qbtest::SettingsOfSize("[Desktop]\n" + desktop, RegStoreCT::kMaxFileBytes);
  fs::create_directories(ConfFile().parent_path());
  qbtest::WriteFileBytes(ConfFile(), settings);

  const std::vector<std::string> said = StartAndClose();
  ASSERT_EQ(said.size(), marked ? 1u : 2u);
  for (const std::string &box : said) {
    EXPECT_NE(box.find("'" + ConfFile().string() + "'"), std::string::npos) << box;
    for (const std::string &words : c.said) EXPECT_NE(box.find(words), std::string::npos) << box;
    EXPECT_EQ(box.find("SaveGlobals"), std::string::npos) << box;
  }

  const std::string after = qbtest::ReadFileBytes(ConfFile());
  if (marked) {
    EXPECT_NE(after.find("\n" + std::string(qbtest::kMarkedWindowLine) + "\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\nFullScreen="), std::string::npos) << after;
    return;
  }
  EXPECT_TRUE(after == settings) << "the file changed";
  ReleaseGlobals();
  qbtest::ScopedRecordingDialogs boxes;
  LoadGlobals(kKeyQuillbar);
  EXPECT_TRUE(boxes->boxes.empty()) << boxes->boxes[0].text;
  EXPECT_EQ(Globals().LanguageDll, UpperAscii(c.module));
}

INSTANTIATE_TEST_SUITE_P(
    Files, MainWindowCloseSave,
    ::testing::Values(
        CloseSaveCase{"MarkedValueGerman", "QBWResGE.dll", CloseSaveCase::kMarkedValue,
                      {"Desktop\\Window", "unveränderlich", "die übrigen Einstellungen wurden gespeichert"}},
        CloseSaveCase{"MarkedValueEnglish", "QBWResEN.dll", CloseSaveCase::kMarkedValue,
                      {"Desktop\\Window", "unchangeable", "the other settings were saved"}},
        CloseSaveCase{"FullFileGerman", "QBWResGE.dll", CloseSaveCase::kFullFile,
                      {"Die Einstellungen wurden nicht gespeichert", "4194304", "Die Datei bleibt, wie sie ist."}},
        CloseSaveCase{"FullFileEnglish", "QBWResEN.dll", CloseSaveCase::kFullFile,
                      {"The settings were not saved", "4194304", "The file is left as it is."}}),
    [](const ::testing::TestParamInfo<CloseSaveCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- closed during the start-up

// Message boxes that let a case close the main window while a box is open,
// as a timer or the user would, and count the boxes closed with it.
class BoxesWithACloser : public qbtest::RecordingDialogs {
 public:
  MsgResultET MessageBox(const std::string &text, const std::string &caption, MsgIconET icon,
                         MsgButtonsET buttons) override {
    ++open_;
    if (whileOpen) whileOpen();
    --open_;
    return RecordingDialogs::MessageBox(text, caption, icon, buttons);
  }
  void CloseOpenBoxes() override {
    if (open_ > 0) ++closedWhileOpen;
  }
  std::function<void()> whileOpen;
  int closedWhileOpen = 0;

 private:
  int open_ = 0;
};

struct StartUpCloseCase {
  const char *name;
  enum {
    kBeforeTheFirstShow,
    kWhileTheLogBookWindowIsBuilt,
    kWhileTheLogBookBoxIsOpen,  // the log book cannot be opened
    kInTheYieldOfTheFirstShow,
    kAfterTheFirstShow,
  } moment;
};

std::ostream &operator<<(std::ostream &os, const StartUpCloseCase &c) { return os << c.name; }

class MainWindowStartUp : public MainWindowOfItsOwn, public ::testing::WithParamInterface<StartUpCloseCase> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    UseProgramFolderAndBoxes(boxes_);
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, "QBWResEN.dll");
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, (root_.path() / "log.qbdb").string());
    LoadGlobals(kKeyQuillbar);
  }
  std::shared_ptr<BoxesWithACloser> boxes_ = std::make_shared<BoxesWithACloser>();
};

TEST_P(MainWindowStartUp, ClosingEndsTheProgramCleanly) {
  using C = StartUpCloseCase;
  const auto moment = GetParam().moment;
  int made = 0, destroyed = 0;
  auto *main = new TMainForm();
  main->SetDatabaseWindowFactory([&](TMainForm &m) {
    auto *db = new FakeChild(&m, ChildKindET::ckDbaseEC, "log book");
    db->destroyed = &destroyed;
    ++made;
    switch (moment) {
      case C::kWhileTheLogBookWindowIsBuilt:
        m.Close(false);
        break;
      case C::kWhileTheLogBookBoxIsOpen:
        boxes_->whileOpen = [&m] { m.Close(false); };
        ShowMessage("The log book cannot be opened.", MsgIconET::miErrorEC);
        db->connected = false;
        break;
      case C::kInTheYieldOfTheFirstShow:
        // Comes in with the events that the first show lets through.
        m.CallAfter([&m] { m.Close(false); });
        break;
      default:
        break;
    }
    return db;
  });
  main->Show();
  if (moment == C::kBeforeTheFirstShow) main->Close(false);
  PumpEvents();
  if (moment == C::kAfterTheFirstShow) {
    ASSERT_EQ(MainForm, main);
    EXPECT_NE(main->DatabaseWindow(), nullptr);
    main->Close(false);
    PumpEvents();
  }

  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(destroyed, made);
  // The orderly shutdown ran: placement and settings are written.
  EXPECT_TRUE(qbIniFileT(kKeyQuillbar).Read(kSecDesktop, kValWindow).has_value());
  EXPECT_EQ(qbIniFileT(kKeyQuillbar).Read(kSecDesktop, kValSpeedBar), std::optional<std::string>("1"));
  if (moment == C::kWhileTheLogBookBoxIsOpen) {
    EXPECT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->closedWhileOpen, 1);
  } else {
    EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, MainWindowStartUp,
                         ::testing::Values(
                             StartUpCloseCase{"BeforeTheFirstShow", StartUpCloseCase::kBeforeTheFirstShow},
                             StartUpCloseCase{"WhileTheLogBookWindowIsBuilt",
                                              StartUpCloseCase::kWhileTheLogBookWindowIsBuilt},
                             StartUpCloseCase{"WhileTheLogBookBoxIsOpen", StartUpCloseCase::kWhileTheLogBookBoxIsOpen},
                             StartUpCloseCase{"InTheYieldOfTheFirstShow", StartUpCloseCase::kInTheYieldOfTheFirstShow},
                             StartUpCloseCase{"AfterTheFirstShow", StartUpCloseCase::kAfterTheFirstShow}),
                         [](const ::testing::TestParamInfo<StartUpCloseCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
