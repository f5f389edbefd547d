// Transfers started from the modal settings windows of every family, as a
// user starts them, against an instrument that never answers: real clicks
// and keys go through the window system while the settings window runs its
// modal loop. Cancel, Escape and closing the settings window end the
// waiting transfer at once, nothing else opens, and the settings window
// stays usable; a port that cannot be opened ends the transfer with the
// port's name and the reason.
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/FInstTransfer.h"
#include "instruments/FInstTypes.h"
#include "instruments/L000/FInstL0Setup.h"
#include "instruments/L000/gui/FInstL0SetupForm.h"
#include "instruments/M000/gui/FVarioM0Entry.h"
#include "instruments/M000/gui/FVarioM0Setup.h"
#include "instruments/N000/gui/QBN0SetupForm.h"
#include "instruments/N079/QBN079Params.h"
#include "instruments/gui/FDlgInstBaseCom.h"
#include "instruments/gui/FInstSetupDlg.h"
#include "instruments/gui/QBN079.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "sim/M000Sim/M000Rig.h"
#include "sim/MemSim/MemImages.h"
#include "sim/SimPty.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

constexpr int kPort = 77;
const char *const kBrokenDevice = "/nonexistent/ttyQBsettings";

// How the user ends a waiting transfer: Cancel of the transfer window
// clicked, Escape, or the settings window closed (its close box).
enum class CancelET { ccClickEC, ccEscapeEC, ccCloseSettingsEC };

// The windows that show, by their titles (for the messages of failures).
std::string Titles(const std::vector<wxTopLevelWindow *> &windows) {
  std::string out;
  for (wxTopLevelWindow *w : windows) out += "[" + w->GetTitle().utf8_string() + "] ";
  return out;
}

// A settings window run modally by the program's own entry, with a script
// that acts as the user while the modal loop runs. A step that waits fails
// the test after a generous cap; then every transfer is cancelled and the
// window ended, so that the modal loop returns and the test can report.
class ModalRun {
 public:
  ModalRun(std::function<wxDialog *()> window, std::function<wxWindow *()> start)
      : window_(std::move(window)), start_(std::move(start)) {}

  ModalRun &Until(const std::string &what, std::function<bool()> done) {
    auto deadline = std::make_shared<std::chrono::steady_clock::time_point>();
    script_.Then([this, what, done, deadline] {
      if (failed_) return true;
      if (*deadline == std::chrono::steady_clock::time_point{})
        *deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
      if (done()) return true;
      if (std::chrono::steady_clock::now() < *deadline) return false;
      ADD_FAILURE() << "timed out: " << what << "; windows shown: " << Titles(qbtest::ShownTopLevels());
      Rescue();
      return true;
    });
    return *this;
  }
  ModalRun &Then(std::function<void()> act) {
    script_.Then([this, act] {
      if (!failed_) act();
      return true;
    });
    return *this;
  }

  // The steps of one transfer that the user starts with the start button
  // and ends with `how` while the instrument keeps silent.
  ModalRun &CancelledTransfer(CancelET how, qbsim::SimInstrument &silent) {
    const std::string way = how == CancelET::ccClickEC    ? "click on Cancel"
                            : how == CancelET::ccEscapeEC ? "Escape"
                                                          : "settings window's close";
    Until("the settings window is ready", [this] {
      wxWindow *start = start_();
      return window_() && window_()->IsShownOnScreen() && start && start->IsEnabled();
    });
    Then([this, &silent] {
      before_ = qbtest::ShownTopLevels();
      received_ = silent.Received().size();
      StartTransfer();
    });
    Until("the transfer waits for the instrument (" + way + ")", [this, &silent] {
      TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
      return t && t->IsShownOnScreen() && InstTransfersRunning() == 1 && silent.Received().size() > received_;
    });
    Then([this, how] {
      TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
      EXPECT_EQ(t->GetParent(), window_()) << "the transfer belongs to the window that started it";
      EXPECT_FALSE(window_()->IsEnabled()) << "the settings window waits while its transfer runs";
      switch (how) {
        case CancelET::ccClickEC: qbtest::ClickThroughWindowSystem(t->CancelButton()); break;
        case CancelET::ccEscapeEC: qbtest::KeyThroughWindowSystem(WXK_ESCAPE); break;
        // What the window manager's close box does.
        case CancelET::ccCloseSettingsEC: EXPECT_FALSE(window_()->Close()) << "closed while its transfer ran"; break;
      }
    });
    Until("the transfer ends after the " + way,
          [] { return InstTransfersRunning() == 0 && !qbtest::FindShown<TDlgInstBaseCom>(); });
    Then([this, way] { ExpectUsable("after the " + way); });
    return *this;
  }

  // A transfer on a port that cannot be opened: the transfer window shows
  // the port's name and why, and one click on Cancel closes it.
  ModalRun &TransferOnABrokenPort(std::unique_ptr<qbsim::ScopedComPort> &portOverride) {
    Then([this, &portOverride] {
      portOverride = std::make_unique<qbsim::ScopedComPort>(kPort, kBrokenDevice);
      before_ = qbtest::ShownTopLevels();
      StartTransfer();
    });
    Until("the transfer window shows the port's error", [] {
      TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
      return t && t->ErrorLine()->IsShownOnScreen();
    });
    Then([] {
      TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
      EXPECT_EQ(t->GetError(), "The serial port COM77 (" + std::string(kBrokenDevice) +
                                   ") could not be opened: the port does not exist on this computer.");
      qbtest::ClickThroughWindowSystem(t->CancelButton());
    });
    Until("the transfer on the broken port ends",
          [] { return InstTransfersRunning() == 0 && !qbtest::FindShown<TDlgInstBaseCom>(); });
    Then([this, &portOverride] {
      portOverride.reset();
      ExpectUsable("after the broken port");
    });
    return *this;
  }

  // The receive that the window starts by itself when its settings file is
  // gone, ended with a click on Cancel: the window then closes, and nothing
  // else opens.
  ModalRun &CancelledFirstStart(qbsim::SimInstrument &silent) {
    Until("the first start's receive waits for the instrument", [this, &silent] {
      TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
      return t && t->IsShownOnScreen() && InstTransfersRunning() == 1 && !silent.Received().empty();
    });
    Then([this] {
      TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
      EXPECT_EQ(t->GetParent(), window_()) << "the transfer belongs to the window that started it";
      qbtest::ClickThroughWindowSystem(t->CancelButton());
    });
    Until("the first start's receive ends",
          [] { return InstTransfersRunning() == 0 && !qbtest::FindShown<TDlgInstBaseCom>(); });
    return *this;
  }

  // The user closes the settings window with its own Cancel button.
  ModalRun &CloseWith(std::function<wxWindow *()> cancel) {
    Then([cancel] { qbtest::ClickThroughWindowSystem(cancel()); });
    return *this;
  }

  // Runs `execute` (the program's entry of the window) with the script.
  int Run(const std::function<int()> &execute) {
    script_.Start();
    const int result = execute();
    EXPECT_TRUE(qbtest::PumpUntil([this] { return script_.Finished(); }, 20)) << "the script did not end";
    script_.Stop();
    // Whatever went wrong: nothing may keep running into the next test.
    CancelInstTransfers();
    qbtest::PumpPending();
    return result;
  }

 private:
  // The click that starts a transfer is queued: the transfer then runs
  // outside the script's step, and later steps act while it waits.
  void StartTransfer() {
    window_()->CallAfter([this] { qbtest::ClickThroughWindowSystem(start_()); });
  }
  void ExpectUsable(const std::string &when) {
    wxDialog *w = window_();
    ASSERT_NE(w, nullptr) << when << ": the settings window closed";
    EXPECT_TRUE(w->IsShownOnScreen()) << when;
    EXPECT_TRUE(w->IsEnabled()) << when;
    EXPECT_EQ(qbtest::ShownTopLevels(), before_) << when << ": " << Titles(qbtest::ShownTopLevels());
  }
  void Rescue() {
    failed_ = true;
    CancelInstTransfers();
    if (wxDialog *w = window_(); w && w->IsModal()) w->EndModal(wxID_ABORT);
  }

  std::function<wxDialog *()> window_;
  std::function<wxWindow *()> start_;
  qbtest::GuiScript script_;
  bool failed_ = false;
  std::vector<wxTopLevelWindow *> before_;
  size_t received_ = 0;
};

// A button of a window by its name.
wxWindow *Named(wxWindow *window, const char *name) {
  return window ? wxWindow::FindWindowByName(name, window) : nullptr;
}

class SettingsTransfer : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    const fs::path program = root_.path() / "program";
    qbtest::MakeProgramFolderWithLanguages(program);
    fs::copy(qbtest::SourceDir() / "data" / "icons", program / "icons",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    SetProgramDir(program);
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, "QBWResEN.dll");
    LoadGlobals(kKeyQuillbar);
    fs::create_directories(root_.path() / "Config");
    qbPaths.ConfigDir = (root_.path() / "Config").string() + "/";
    qbPaths.DataDir = root_.path().string() + "/";
    dialogs_->boxes.clear();
    // The main window, and the program's transfer windows over it.
    owner_ = new wxFrame(nullptr, wxID_ANY, "Quillbar", wxPoint(40, 40), wxSize(700, 500));
    owner_->Show();
    beforeFactory_ = SetInstTransferFactory({});
    InstallTransferWindows(owner_);
    port_ = std::make_unique<qbsim::ScopedComPort>(kPort, silent_.Device());
    SetVarioPort(kPort);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    EXPECT_TRUE(dialogs_->boxes.empty()) << "a message box opened: " << dialogs_->boxes.front().text;
    EXPECT_TRUE(dialogs_->fileRequests.empty()) << "a file dialog opened";
    SetInstTransferFactory(std::move(beforeFactory_));
    SetVarioPort(0);
    // The files the windows remember lived in the test's folder.
    qbIniFileT ini(kKeyQuillbar);
    for (int type : {8, 23}) ini.DeleteValue(kSecVario, GetInstCfgKey(type));
    ini.DeleteValue(kSecVario, L0CfgValueName(3));
    ini.DeleteValue(kSecVario, TVarioN0SetupForm::kCfgValue);
    broken_.reset();
    port_.reset();
    owner_->Destroy();
    qbtest::PumpPending();
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
  }

  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs dialogs_;
  wxFrame *owner_ = nullptr;
  instTransferFactoryT beforeFactory_;
  qbsim::ScriptSim silent_;  // an instrument that answers nothing
  std::unique_ptr<qbsim::ScopedComPort> port_, broken_;
};

// The settings files the windows remember, as each family stores them.
// Without `present` the remembered file is gone.
void StoreL0Settings(const fs::path &config, bool present) {
  const fs::path file = config / "l040.qbv";
  if (present) fs::copy_file(qbtest::SourceDir() / "data" / "Default" / GetInstDefaultFileName(3), file);
  qbIniFileT(kKeyQuillbar).WriteString(kSecVario, L0CfgValueName(3), file.string());
}

void StoreN0Settings(const fs::path &config, bool present) {
  const qbsim::MemImageT image = qbsim::N0Image(16, 7, {});
  if (present) qbtest::WriteFileBytes(config / "mine.qb6", std::string(image.image.begin(), image.image.end()));
  qbIniFileT(kKeyQuillbar).WriteString(kSecVario, TVarioN0SetupForm::kCfgValue, (config / "mine.qb6").string());
}

void StoreM0Settings(const fs::path &config, bool present) {
  const auto image = qbsim::M0ProfileImage(qbsim::M0Profile(8, "2.23"));
  if (present) qbtest::WriteFileBytes(config / "m060.qb5", std::string(image.begin(), image.end()));
  IniFile()->WriteString(kSecVario, GetInstCfgKey(8), (config / "m060.qb5").string());
}

void StoreN079Settings(const fs::path &config, bool present) {
  InstN079ConfigCT settings;
  auto add = [](TInstN079ParamList &list, int nr, const std::string &bytes, bool pa) {
    auto p = std::make_unique<TInstN079Param>(nr, static_cast<int>(bytes.size()), pa);
    p->Data.assign(bytes.begin(), bytes.end());
    list.push_back(std::move(p));
  };
  add(settings.Params.PA, 1, std::string(1, '\0'), true);  // model byte 0: N079 GPS
  add(settings.Params.FA, 4, std::string("\x00\x01", 2), false);
  if (present) settings.SaveToFile((config / "n079.qbfg").string());
  IniFile()->WriteString(kSecVario, GetInstCfgKey(23), (config / "n079.qbfg").string());
}

template <class T>
wxDialog *Shown() {
  return qbtest::FindShown<T>();
}

struct FamilyCaseT {
  const char *name;
  int type;
  void (*storeSettings)(const fs::path &config, bool present);
  wxDialog *(*window)();  // the family's settings window while it shows
  const char *receiveButton, *cancelButton;
  int (*execute)(wxWindow *owner);  // the program's entry of the window
};
void PrintTo(const FamilyCaseT &c, std::ostream *os) { *os << c.name; }

const FamilyCaseT kFamilies[] = {
    {"L000", 3, StoreL0Settings, Shown<TVarioL0SetupForm>, "btnReceiveData", "btnCancel", ExecuteVarioL0Setup},
    {"N000", 16, StoreN0Settings, Shown<TVarioN0SetupForm>, "btnReceiveData", "btnCancel", ExecuteVarioN0Setup},
    {"M000", 8, StoreM0Settings, Shown<TVarioM0SetupForm>, "bnReceive", "bnCancel", ExecuteVarioM0Setup},
    {"N079", 23, StoreN079Settings, Shown<TInstSetupDlg>, "bnReceive", "bnCancel",
     [](wxWindow *owner) {
       return ExecuteInstSetupDlg(owner, [](wxWindow *parent) { return new TInstSetupN079Frame(parent); });
     }},
};

class SettingsTransferOf : public SettingsTransfer, public ::testing::WithParamInterface<FamilyCaseT> {};

// Cancel by a click, by Escape and by closing the settings window, then a
// port that cannot be opened; then the window's own Cancel button closes
// it.
TEST_P(SettingsTransferOf, ReceiveIsCancelledFromTheTransferWindow) {
  const FamilyCaseT &c = GetParam();
  Globals().VarioType = static_cast<uint8_t>(c.type);
  c.storeSettings(root_.path() / "Config", true);
  auto button = [&c](const char *name) { return [&c, name] { return Named(c.window(), name); }; };
  ModalRun run(c.window, button(c.receiveButton));
  run.CancelledTransfer(CancelET::ccClickEC, silent_)
      .CancelledTransfer(CancelET::ccEscapeEC, silent_)
      .CancelledTransfer(CancelET::ccCloseSettingsEC, silent_)
      .TransferOnABrokenPort(broken_)
      .CloseWith(button(c.cancelButton));
  EXPECT_EQ(run.Run([this, &c] { return c.execute(owner_); }), wxID_CANCEL);
}

// The settings file is gone: the window receives at once, and a click on
// Cancel of that transfer ends it and closes the window.
TEST_P(SettingsTransferOf, FirstStartReceiveIsCancelledFromTheTransferWindow) {
  const FamilyCaseT &c = GetParam();
  Globals().VarioType = static_cast<uint8_t>(c.type);
  c.storeSettings(root_.path() / "Config", false);
  ModalRun run(c.window, [&c] { return Named(c.window(), c.receiveButton); });
  run.CancelledFirstStart(silent_);
  EXPECT_EQ(run.Run([this, &c] { return c.execute(owner_); }), wxID_CANCEL);
  EXPECT_EQ(c.window(), nullptr) << "the window closed";
}

INSTANTIATE_TEST_SUITE_P(Families, SettingsTransferOf, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
