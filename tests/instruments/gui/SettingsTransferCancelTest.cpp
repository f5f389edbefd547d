// Transfers started from the modal settings windows of every family, as a
// user starts them, against an instrument that never answers: real clicks
// and keys go through the window system while the settings window runs its
// modal loop, opened by its own entry or from inside the System settings
// dialog. Cancel, Escape and the window manager's close of the settings
// window end the waiting transfer at once, nothing else opens or ends, and
// the settings window stays usable (Escape closes it again); a port that
// cannot be opened ends the transfer with the port's name and the reason;
// the program closes afterwards. On a display with a window manager, a
// click on a window below the transfer leaves the transfer window on top
// with the keyboard, and a window of another program that the user goes to
// keeps the keyboard.
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "app/gui/QBSetupDlg.h"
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
#include "support/WindowManager.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

constexpr int kPort = 77;
const char *const kBrokenDevice = "/nonexistent/ttyQBsettings";

// A button of a window by its name.
wxWindow *Named(wxWindow *window, const char *name) {
  return window ? wxWindow::FindWindowByName(name, window) : nullptr;
}

// How the user ends a waiting transfer: Cancel of the transfer window
// clicked, Escape, or the settings window closed (its close box).
enum class CancelET { ccClickEC, ccEscapeEC, ccCloseSettingsEC };

// Whether clicks and keys reach `window`: enabled, and so on the window
// system too.
bool TakesInput(wxWindow &window) {
#ifdef __WXGTK__
  if (GtkWidget *w = window.GetHandle(); w && !gtk_widget_is_sensitive(w)) return false;
#endif
  return window.IsEnabled();
}

// The System settings dialog while it shows.
wxDialog *SystemSettings() { return qbtest::FindShown<TSetupForm>(); }

// The windows that show, by their titles (for the messages of failures).
std::string Titles(const std::vector<wxTopLevelWindow *> &windows) {
  std::string out;
  for (wxTopLevelWindow *w : windows) out += "[" + w->GetTitle().utf8_string() + "] ";
  return out;
}

// A screen point inside the client area of `window` that no window
// stacked above it covers (nor its frame); none when every point is
// covered.
std::optional<wxPoint> UncoveredSpot(const wxTopLevelWindow &window) {
  constexpr int kStep = 8, kTitleBar = 40, kEdge = 6;
  const wxRect area = wxRect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize()).Deflate(kEdge);
  const auto stack = qbtest::StackedTopLevels();
  const auto self = std::find(stack.begin(), stack.end(), &window);
  if (self == stack.end()) return std::nullopt;
  std::vector<wxRect> others;
  for (auto above = self + 1; above != stack.end(); ++above) {
    wxRect r = (*above)->GetScreenRect();
    r.SetTop(r.GetTop() - kTitleBar);
    r.SetHeight(r.GetHeight() + kTitleBar);
    others.push_back(r.Inflate(kEdge));
  }
  for (int y = area.GetTop(); y <= area.GetBottom(); y += kStep)
    for (int x = area.GetLeft(); x <= area.GetRight(); x += kStep)
      if (std::none_of(others.begin(), others.end(), [&](const wxRect &r) { return r.Contains(x, y); }))
        return wxPoint(x, y);
  return std::nullopt;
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
      ADD_FAILURE() << "timed out: " << what << "; windows shown: " << Titles(qbtest::ShownTopLevels())
                    << "; active: " << qbtest::ActiveWindowTitle();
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
    const std::string way = Way(how);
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
    Then([this, how] { EndWaitingTransfer(how); });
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
  // gone, ended by `how` while it waits for the silent instrument, or
  // without `silent` for the user after the port of "no port" failed: the
  // window then closes, and nothing else opens.
  ModalRun &CancelledFirstStart(qbsim::SimInstrument *silent, CancelET how = CancelET::ccClickEC) {
    return FirstStartReceiveWaits(silent).FirstStartReceiveEndsBy(how, silent);
  }
  ModalRun &FirstStartReceiveWaits(qbsim::SimInstrument *silent) {
    Until("the first start's receive waits", [this, silent] {
      TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
      if (!t || !t->IsShownOnScreen() || InstTransfersRunning() != 1) return false;
      return silent ? silent->Received().size() > received_ : t->ErrorLine()->IsShownOnScreen();
    });
    return *this;
  }
  ModalRun &FirstStartReceiveEndsBy(CancelET how, qbsim::SimInstrument *silent = nullptr) {
    const std::string way = Way(how);
    Then([this, how] { EndWaitingTransfer(how); });
    Until("the first start's receive ends after the " + way + " and the settings window closes", [this] {
      return InstTransfersRunning() == 0 && !qbtest::FindShown<TDlgInstBaseCom>() && window_() == nullptr;
    });
    Then([this, silent] {
      if (silent) received_ = silent->Received().size();
    });
    return *this;
  }

  // With a window manager: one click on `clicked` (a window that waits for
  // the transfer), on a spot of it that no other window covers. The window
  // manager raises it and gives the keyboard to it or to the newest modal
  // window above it; the transfer window comes back over every window and
  // has the keyboard again. A window that the windows above it cover whole
  // takes no click (the M000 settings window covers the System settings
  // dialog).
  ModalRun &ClickBesideTheTransfer(const std::string &what, std::function<wxTopLevelWindow *()> clicked) {
    // Null while no click went.
    auto watch = std::make_shared<std::unique_ptr<qbtest::KeyboardWatch>>();
    Until("the transfer window has the keyboard before the click on " + what, [] {
      TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
      return t && qbtest::HasKeyboard(*t);
    });
    Then([watch, clicked] {
      wxTopLevelWindow *w = clicked();
      const std::optional<wxPoint> spot = w ? UncoveredSpot(*w) : std::nullopt;
      if (!spot) return;
      *watch = std::make_unique<qbtest::KeyboardWatch>(*qbtest::FindShown<TDlgInstBaseCom>());
      qbtest::ClickThroughWindowSystem(*spot);
    });
    Until("the window manager takes the keyboard on the click on " + what,
          [watch] { return !*watch || (*watch)->Losses() > 0; });
    Until("the transfer window is on top and has the keyboard after the click on " + what, [] {
      TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
      const auto stack = qbtest::StackedTopLevels();
      return t && qbtest::HasKeyboard(*t) && !stack.empty() && stack.back() == t;
    });
    Then([this, watch] {
      if (*watch) ++clicks_;
      watch->reset();
    });
    return *this;
  }

  // With a window manager, while the transfer tries again and again to
  // reach the silent instrument: the user goes to the window of another
  // program (`go`: activated as a task bar does it, or clicked). That window
  // becomes the active one, and stays so while the transfer raises its
  // window three more times (`raises` counts them); the transfer window
  // never becomes the active one meanwhile.
  ModalRun &GoToAnotherProgram(const std::string &way, const std::unique_ptr<qbtest::OtherProgramWindow> &other,
                               std::function<void()> go, std::shared_ptr<int> raises) {
    auto watch = std::make_shared<std::unique_ptr<qbtest::KeyboardWatch>>();
    auto from = std::make_shared<int>(0);
    // Before the user goes, the toolkit has heard of the focus changes so
    // far (its focus events may come after the window manager names the
    // active window) and the window manager has dealt with every request
    // before: what the watch then sees comes after the user went.
    auto settled = [] {
      TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
      return t && qbtest::HasKeyboard(*t) == (qbtest::ActiveWindowOfWindowManager() == t);
    };
    Until("the toolkit knows where the keyboard is before the user goes to the other program, " + way, settled);
    WindowManagerCaughtUp("the requests before the user goes to the other program, " + way);
    Until("the toolkit knows where the keyboard is after the window manager caught up, " + way, settled);
    Then([watch, go] {
      *watch = std::make_unique<qbtest::KeyboardWatch>(*qbtest::FindShown<TDlgInstBaseCom>());
      go();
    });
    Until("the other program's window is the active one, " + way,
          [&other] { return other->Id() != 0 && qbtest::ActiveWindowId() == other->Id(); });
    Then([from, raises] { *from = *raises; });
    Until("the transfer raises its window three times more, " + way,
          [from, raises] { return *raises >= *from + 3; });
    WindowManagerCaughtUp("the transfer's raises, " + way);
    Then([watch, way, &other] {
      EXPECT_EQ(qbtest::ActiveWindowId(), other->Id())
          << way << ": the keyboard went to " << qbtest::ActiveWindowTitle();
      EXPECT_EQ((*watch)->Gains(), 0) << way << ": the transfer window took the keyboard back";
      watch->reset();
    });
    return *this;
  }

  // With a window manager, while the user works in another program: a
  // click on `clicked`, a window of the program that waits for the
  // transfer, on a spot of it that no other window of the program covers.
  // The transfer window comes back over the program's windows with the
  // keyboard.
  ModalRun &ClickBesideTheTransferFromAnotherProgram(const std::string &what,
                                                     std::function<wxTopLevelWindow *()> clicked) {
    Then([what, clicked] {
      wxTopLevelWindow *w = clicked();
      const std::optional<wxPoint> spot = w ? UncoveredSpot(*w) : std::nullopt;
      ASSERT_TRUE(spot) << what << " is covered whole";
      qbtest::ClickThroughWindowSystem(*spot);
    });
    Until("the transfer window is on top and has the keyboard after the click on " + what, [] {
      TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
      const auto stack = qbtest::StackedTopLevels();
      return t && qbtest::HasKeyboard(*t) && !stack.empty() && stack.back() == t;
    });
    return *this;
  }

  // Waits until the window manager has dealt with the program's requests
  // so far, and with what they set off: two round trips
  // (qbtest::WindowManagerRoundTrip).
  ModalRun &WindowManagerCaughtUp(const std::string &what) {
    auto trip = std::make_shared<std::unique_ptr<qbtest::WindowManagerRoundTrip>>();
    for (int round = 1; round <= 2; ++round) {
      Then([trip] { *trip = std::make_unique<qbtest::WindowManagerRoundTrip>(); });
      Until("the window manager has dealt with " + what + " (round " + std::to_string(round) + ")",
            [trip] { return (*trip)->Done(); });
    }
    Then([trip] { trip->reset(); });
    return *this;
  }

  // The clicks that ClickBesideTheTransfer sent.
  int Clicks() const { return clicks_; }
  // True when every step has run.
  bool Finished() const { return script_.Finished(); }

  // The user closes the settings window with its own Cancel button.
  ModalRun &CloseWith(std::function<wxWindow *()> cancel) {
    Then([cancel] { qbtest::ClickThroughWindowSystem(cancel()); });
    return *this;
  }

  // Escape, typed with the pointer over the settings window and the
  // keyboard where the window left it, closes the window.
  ModalRun &CloseWithEscape() {
    Then([this] {
      wxDialog *w = window_();
      const wxRect r = w->GetScreenRect();
      wxUIActionSimulator().MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + 8);
      qbtest::PumpPending();
      qbtest::KeyThroughWindowSystem(WXK_ESCAPE);
    });
    Until("Escape closes the settings window", [this] { return window_() == nullptr; });
    return *this;
  }

  // The user opens the settings window from the System settings dialog
  // with its "Settings..." button on the first page.
  ModalRun &OpenFromSystemSettings() {
    Until("the System settings dialog is ready", [] {
      wxDialog *outer = SystemSettings();
      wxWindow *button = Named(outer, "btnVarioSetup");
      if (!outer || !button || !outer->IsShownOnScreen()) return false;
      if (auto *pages = XRCCTRL(*outer, "pctlPages", wxNotebook); pages && pages->GetSelection() != 0)
        pages->SetSelection(0);
      return button->IsShownOnScreen() && button->IsEnabled() && TakesInput(*outer) &&
             qbtest::ShownTopLevels().back() == outer;
    });
    // Queued: the settings window runs its modal loop outside the step.
    Then([] { SystemSettings()->CallAfter([] { qbtest::ClickThroughWindowSystem(Named(SystemSettings(), "btnVarioSetup")); }); });
    return *this;
  }

  // Back in the System settings dialog, which still shows and takes the
  // input; its Cancel button, or Escape typed with the pointer over it and
  // the keyboard where the dialog kept it, closes it.
  ModalRun &CloseSystemSettings(bool escape = false) {
    // The click that opened the settings window ran it inside the events
    // that the click helper processes; the dialog's modal loop ends cleanly
    // only once that processing has returned to it.
    Until("the System settings dialog takes the input again", [] {
      wxDialog *outer = SystemSettings();
      wxEventLoopBase *loop = wxEventLoopBase::GetActive();
      return outer && qbtest::ShownTopLevels().back() == outer && TakesInput(*outer) && loop && !loop->IsYielding();
    });
    if (!escape) {
      Then([] { qbtest::ClickThroughWindowSystem(Named(SystemSettings(), "btnCancel")); });
      return *this;
    }
    Then([] {
      const wxRect r = SystemSettings()->GetScreenRect();
      wxUIActionSimulator().MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + 8);
      qbtest::PumpPending();
      qbtest::KeyThroughWindowSystem(WXK_ESCAPE);
    });
    Until("Escape closes the System settings dialog", [] { return SystemSettings() == nullptr; });
    return *this;
  }

  // Runs `execute` (the program's entry of the window) with the script.
  int Run(const std::function<int()> &execute) {
    // The modal loops return only when their windows end: a last step
    // that missed must fail the test, not hold it. After a failure this
    // step ends what is still open.
    auto deadline = std::make_shared<std::chrono::steady_clock::time_point>();
    script_.Then([this, deadline] {
      wxDialog *open = NewestModal();
      if (!open) return true;
      if (!failed_) {
        if (*deadline == std::chrono::steady_clock::time_point{})
          *deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        if (std::chrono::steady_clock::now() < *deadline) return false;
        ADD_FAILURE() << "a modal window stayed: " << Titles(qbtest::ShownTopLevels());
        Rescue();
      }
      // A modal loop ends cleanly only from its own turn, not from inside
      // events that another step is processing.
      wxEventLoopBase *loop = wxEventLoopBase::GetActive();
      if (!loop || !loop->IsYielding()) open->EndModal(wxID_ABORT);
      return false;
    });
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
  static std::string Way(CancelET how) {
    return how == CancelET::ccClickEC    ? "click on Cancel"
           : how == CancelET::ccEscapeEC ? "Escape"
                                         : "settings window's close";
  }
  // Checks that the transfer window alone takes the input, and ends the
  // transfer by `how`.
  void EndWaitingTransfer(CancelET how) {
    TDlgInstBaseCom *t = qbtest::FindShown<TDlgInstBaseCom>();
    EXPECT_EQ(t->GetParent(), window_()) << "the transfer belongs to the window that started it";
    EXPECT_FALSE(TakesInput(*window_())) << "the settings window waits while its transfer runs";
    if (wxDialog *outer = SystemSettings(); outer && outer != window_()) {
      EXPECT_FALSE(TakesInput(*outer)) << "the System settings dialog waits while the transfer runs";
    }
    switch (how) {
      case CancelET::ccClickEC: qbtest::ClickThroughWindowSystem(t->CancelButton()); break;
      case CancelET::ccEscapeEC: qbtest::KeyThroughWindowSystem(WXK_ESCAPE); break;
      // What the window manager's close box does.
      case CancelET::ccCloseSettingsEC: qbtest::CloseThroughWindowManager(*window_()); break;
    }
  }
  // The click that starts a transfer is queued: the transfer then runs
  // outside the script's step, and later steps act while it waits.
  void StartTransfer() {
    window_()->CallAfter([this] { qbtest::ClickThroughWindowSystem(start_()); });
  }
  void ExpectUsable(const std::string &when) {
    wxDialog *w = window_();
    ASSERT_NE(w, nullptr) << when << ": the settings window closed";
    EXPECT_TRUE(w->IsShownOnScreen()) << when;
    EXPECT_TRUE(TakesInput(*w)) << when;
    EXPECT_EQ(qbtest::ShownTopLevels(), before_) << when << ": " << Titles(qbtest::ShownTopLevels());
  }
  // Ends every transfer; the script's last step then ends the modal
  // windows, the newest first, and the later steps do nothing.
  void Rescue() {
    failed_ = true;
    CancelInstTransfers();
  }
  static wxDialog *NewestModal() {
    auto shown = qbtest::ShownTopLevels();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      if (auto *d = dynamic_cast<wxDialog *>(*it); d && d->IsModal()) return d;
    return nullptr;
  }

  std::function<wxDialog *()> window_;
  std::function<wxWindow *()> start_;
  qbtest::GuiScript script_;
  bool failed_ = false;
  int clicks_ = 0;
  std::vector<wxTopLevelWindow *> before_;
  size_t received_ = 0;
};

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
    if (programMain_) {
      auto *main = new TMainForm();
      main->SetActionHandler(ActionET::acSystemSetup, [](TMainForm &) { ExecuteSetupDialog(); });
      owner_ = main;
    } else {
      owner_ = new wxFrame(nullptr, wxID_ANY, "Quillbar", wxPoint(40, 40), wxSize(700, 500));
    }
    owner_->Show();
    qbtest::PumpPending();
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
    if (owner_) owner_->Destroy();
    qbtest::PumpPending();
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
  }

  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs dialogs_;
  // The program's main window (TMainForm) in place of a plain frame.
  bool programMain_ = false;
  wxWeakRef<wxFrame> owner_;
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

// How the user ends the program.
enum class QuitET { qtAltF4EC, qtFileExitEC };

struct FamilyCaseT {
  const char *name;
  int type;
  void (*storeSettings)(const fs::path &config, bool present);
  wxDialog *(*window)();  // the family's settings window while it shows
  const char *receiveButton, *cancelButton;
  int (*execute)(wxWindow *owner);  // the program's entry of the window
  InstSetupEntryET form;            // the form slot the entry fills in the program
  QuitET quit;                      // how the program ends after the nested transfers
  // Escape closes the window as Cancel (the M000 and N079 windows have no
  // Escape of their own: their trees keep it for label edits).
  bool escapeCloses;
};
void PrintTo(const FamilyCaseT &c, std::ostream *os) { *os << c.name; }

const FamilyCaseT kFamilies[] = {
    {"L000", 3, StoreL0Settings, Shown<TVarioL0SetupForm>, "btnReceiveData", "btnCancel", ExecuteVarioL0Setup,
     InstSetupEntryET::iseVarioL0EC, QuitET::qtAltF4EC, true},
    {"N000", 16, StoreN0Settings, Shown<TVarioN0SetupForm>, "btnReceiveData", "btnCancel", ExecuteVarioN0Setup,
     InstSetupEntryET::iseVarioN0EC, QuitET::qtFileExitEC, true},
    {"M000", 8, StoreM0Settings, Shown<TVarioM0SetupForm>, "bnReceive", "bnCancel", ExecuteVarioM0Setup,
     InstSetupEntryET::iseVarioM0EC, QuitET::qtAltF4EC, false},
    {"N079", 23, StoreN079Settings, Shown<TInstSetupDlg>, "bnReceive", "bnCancel",
     [](wxWindow *owner) {
       return ExecuteInstSetupDlg(owner, [](wxWindow *parent) { return new TInstSetupN079Frame(parent); });
     },
     InstSetupEntryET::iseInstSetupN079EC, QuitET::qtFileExitEC, false},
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
  run.CancelledFirstStart(&silent_);
  EXPECT_EQ(run.Run([this, &c] { return c.execute(owner_); }), wxID_CANCEL);
  EXPECT_EQ(c.window(), nullptr) << "the window closed";
}

INSTANTIATE_TEST_SUITE_P(Families, SettingsTransferOf, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) { return std::string(info.param.name); });

// The program's main window, whose System command runs the System settings
// dialog, and the family's settings form in the slot that the dialog's
// "Settings..." button starts.
class SettingsTransferInSystemSettings : public SettingsTransferOf {
 protected:
  SettingsTransferInSystemSettings() { programMain_ = true; }
  void SetUp() override {
    SettingsTransferOf::SetUp();
    if (IsSkipped()) return;
    RegisterInstSetupForm(GetParam().form, GetParam().execute);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    RegisterInstSetupForm(GetParam().form, {});
    SettingsTransferOf::TearDown();
  }

  // A fresh start of the family of `c`: no settings file, no port chosen.
  void FreshStart(const FamilyCaseT &c) {
    Globals().VarioType = static_cast<uint8_t>(c.type);
    c.storeSettings(root_.path() / "Config", false);
    SetVarioPort(0);
  }

  // Runs the main window's System command, as its menu item does.
  void RunSystemCommand() {
    wxCommandEvent command(wxEVT_MENU, TMainForm::ActionId(ActionET::acSystemSetup));
    command.SetEventObject(owner_.get());
    owner_->ProcessWindowEvent(command);
  }

  // Ends the program as the user does; true when the main window went
  // within a generous cap. The close waits for the idle time of the main
  // loop, so the events are processed outside any nested loop.
  bool Quit(QuitET how) {
    if (how == QuitET::qtAltF4EC) {
      qbtest::KeyThroughWindowSystem(WXK_F4, wxMOD_ALT, owner_.get());
    } else {
      wxCommandEvent command(wxEVT_MENU, TMainForm::ActionId(ActionET::acExit));
      command.SetEventObject(owner_.get());
      owner_->ProcessWindowEvent(command);
    }
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (MainForm && std::chrono::steady_clock::now() < cap) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
    return MainForm == nullptr;
  }
};

// The settings window opened from the System settings dialog: its transfer
// takes the clicks and keys over both modal windows and ends on Cancel,
// Escape and the settings window's close box; the System settings dialog
// stays until its own Cancel, Escape closes the settings window afterwards,
// and the program ends.
TEST_P(SettingsTransferInSystemSettings, ReceiveIsCancelledAndTheProgramCloses) {
  const FamilyCaseT &c = GetParam();
  Globals().VarioType = static_cast<uint8_t>(c.type);
  c.storeSettings(root_.path() / "Config", true);
  ModalRun run(c.window, [&c] { return Named(c.window(), c.receiveButton); });
  run.OpenFromSystemSettings()
      .CancelledTransfer(CancelET::ccClickEC, silent_)
      .CancelledTransfer(CancelET::ccEscapeEC, silent_)
      .CancelledTransfer(CancelET::ccCloseSettingsEC, silent_);
  if (c.escapeCloses)
    run.CloseWithEscape();
  else
    run.CloseWith([&c] { return Named(c.window(), c.cancelButton); });
  run.CloseSystemSettings();
  run.Run([this] {
    RunSystemCommand();
    return 0;
  });
  EXPECT_EQ(SystemSettings(), nullptr);
  EXPECT_TRUE(Quit(c.quit)) << "the program did not end";
}

// A fresh start: no settings file and no port chosen. The settings window
// opened from the System settings dialog receives at once, and the transfer
// waits for the user with the port's error; each way of cancelling it (a
// click, Escape, the window's close box) ends it and closes the window;
// back in the System settings dialog, Escape closes it, and the program
// ends.
TEST_P(SettingsTransferInSystemSettings, FirstStartReceiveIsCancelledAndTheProgramCloses) {
  const FamilyCaseT &c = GetParam();
  FreshStart(c);
  ModalRun run(c.window, [&c] { return Named(c.window(), c.receiveButton); });
  for (CancelET how : {CancelET::ccClickEC, CancelET::ccEscapeEC, CancelET::ccCloseSettingsEC})
    run.OpenFromSystemSettings().CancelledFirstStart(nullptr, how);
  run.CloseSystemSettings(true);
  run.Run([this] {
    RunSystemCommand();
    return 0;
  });
  EXPECT_EQ(SystemSettings(), nullptr);
  EXPECT_TRUE(Quit(c.quit)) << "the program did not end";
}

INSTANTIATE_TEST_SUITE_P(Families, SettingsTransferInSystemSettings, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) { return std::string(info.param.name); });

// The same windows on a display with a window manager, which raises the
// window that the user clicks and gives it the keyboard.
class SettingsTransferUnderWindowManager : public SettingsTransferInSystemSettings {
 protected:
  void SetUp() override {
    if (QbGuiAvailable()) {
      wm_ = std::make_unique<qbtest::ScopedWindowManager>();
      if (!wm_->Running()) GTEST_SKIP() << wm_->Why();
    }
    SettingsTransferInSystemSettings::SetUp();
  }
  void TearDown() override {
    SettingsTransferInSystemSettings::TearDown();
    wm_.reset();
  }

  // Options, System settings typed as the user does (the window manager
  // puts a window that opens without the user's input below the active
  // one), once the main window has the keyboard; Return waits for the menu.
  // `below` Down keys pick an item further down instead (1: Flight
  // instrument).
  void OpenFromOptionsMenuByKeys(int below = 0) {
    owner_->CallAfter([this, below] {
      struct MenuOpened : wxEventFilter {
        bool opened = false;
        int FilterEvent(wxEvent &event) override {
          if (event.GetEventType() == wxEVT_MENU_OPEN) opened = true;
          return Event_Skip;
        }
      } menu;
      if (!qbtest::PumpUntil([this] { return owner_ && qbtest::HasKeyboard(*owner_); }, 40)) {
        ADD_FAILURE() << "the main window did not get the keyboard";
        return;
      }
      wxEvtHandler::AddFilter(&menu);
      qbtest::KeyThroughWindowSystem('O', wxMOD_ALT);
      const bool opened = qbtest::PumpUntil([&menu] { return menu.opened; }, 40);
      wxEvtHandler::RemoveFilter(&menu);
      if (!opened) {
        ADD_FAILURE() << "the Options menu did not open";
        return;
      }
      for (int i = 0; i < below; ++i) qbtest::KeyThroughWindowSystem(WXK_DOWN);
      qbtest::KeyThroughWindowSystem(WXK_RETURN);
    });
  }

  void KeyboardComesBackAfterTheCancelledFirstRead();

  std::unique_ptr<qbtest::ScopedWindowManager> wm_;
};

// A fresh start, no port chosen: while the first receive waits with the
// port's error, a click on the settings window, one on the System settings
// dialog and one on the main window each leave the transfer window on top
// with the keyboard, and Escape then cancels it; the windows below take
// the input again.
TEST_P(SettingsTransferUnderWindowManager, ClickedWindowsStayBelowTheTransferAndEscapeCancelsIt) {
  const FamilyCaseT &c = GetParam();
  FreshStart(c);
  ModalRun run(c.window, [&c] { return Named(c.window(), c.receiveButton); });
  run.OpenFromSystemSettings()
      .FirstStartReceiveWaits(nullptr)
      .ClickBesideTheTransfer("the settings window", [&c] { return c.window(); })
      .ClickBesideTheTransfer("the System settings dialog", [] { return SystemSettings(); })
      .ClickBesideTheTransfer("the main window", [this] { return owner_.get(); })
      .FirstStartReceiveEndsBy(CancelET::ccEscapeEC)
      .CloseSystemSettings(true);
  run.Run([this, &run] {
    OpenFromOptionsMenuByKeys();
    // The steps run in the modal loops that the keys start; each waits
    // with a cap of its own.
    qbtest::PumpUntil([&run] { return run.Finished(); }, 100);
    return 0;
  });
  EXPECT_GE(run.Clicks(), 2) << "the clicks reached too few windows below the transfer";
  EXPECT_EQ(SystemSettings(), nullptr);
  EXPECT_TRUE(Quit(c.quit)) << "the program did not end";
}

// A fresh start with the port of an instrument that keeps silent: the
// settings window reads the instrument as soon as it shows, and Escape
// cancels that read, which closes the window. Then the window below it is
// the window manager's active one again, and the next keys act there. The
// settings window is opened from System settings (Options, System typed,
// then its Settings... button), where Escape then closes System settings,
// and by Options, Flight instrument typed in the main window, where Alt+O
// then opens the Options menu again and Escape closes it. Both ways are
// gone a few times: how fast the window manager deals with the windows
// that leave decides whether it finds a window to pass the keyboard to by
// itself, so each way is tried more than once, with the pointer resting
// on the transfer window.
void SettingsTransferUnderWindowManager::KeyboardComesBackAfterTheCancelledFirstRead() {
  constexpr int kRounds = 3;
  const FamilyCaseT &c = GetParam();
  FreshStart(c);
  SetVarioPort(kPort);
  static_cast<TMainForm *>(owner_.get())
      ->SetActionHandler(ActionET::acVarioSetup, [](TMainForm &m) { ExecuteInstrumentSetup(&m); });
  auto active = [](auto window) { return [window] { return qbtest::ActiveWindowOfWindowManager() == window(); }; };
  auto transfer = [] { return static_cast<wxTopLevelWindow *>(qbtest::FindShown<TDlgInstBaseCom>()); };
  auto systemSettings = [] { return static_cast<wxTopLevelWindow *>(SystemSettings()); };
  auto main = [this] { return static_cast<wxTopLevelWindow *>(owner_.get()); };
  // The pointer rests on the transfer window while the user types Escape
  // (when the window leaves, the pointer is over the settings window).
  auto pointAtTransfer = [] {
    const wxRect r = qbtest::FindShown<TDlgInstBaseCom>()->GetScreenRect();
    wxUIActionSimulator().MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
    qbtest::PumpPending();
  };
  // The menus of the main window that open and close.
  struct MenuWatch : wxEventFilter {
    int opened = 0, closed = 0;
    int FilterEvent(wxEvent &event) override {
      if (event.GetEventType() == wxEVT_MENU_OPEN) ++opened;
      if (event.GetEventType() == wxEVT_MENU_CLOSE) ++closed;
      return Event_Skip;
    }
  } menus;
  wxEvtHandler::AddFilter(&menus);

  ModalRun run(c.window, [&c] { return Named(c.window(), c.receiveButton); });
  for (int round = 1; round <= kRounds; ++round) {
    const std::string of = " (round " + std::to_string(round) + ")";
    run.Until("the main window is the active window" + of, active(main))
        .Then([this] { OpenFromOptionsMenuByKeys(); })
        .Until("System settings is the active window" + of, active(systemSettings))
        .OpenFromSystemSettings()
        .FirstStartReceiveWaits(&silent_)
        .Until("the transfer window is the active window" + of, active(transfer))
        .Then(pointAtTransfer)
        .FirstStartReceiveEndsBy(CancelET::ccEscapeEC, &silent_)
        .Until("System settings is the active window again after the cancelled read" + of, active(systemSettings))
        .CloseSystemSettings(true)
        .Until("the main window is the active window after System settings" + of, active(main))
        .Then([this] { OpenFromOptionsMenuByKeys(1); })
        .FirstStartReceiveWaits(&silent_)
        .Until("the transfer window is the active window" + of, active(transfer))
        .Then(pointAtTransfer)
        .FirstStartReceiveEndsBy(CancelET::ccEscapeEC, &silent_)
        .Until("the main window is the active window again after the cancelled read" + of, active(main))
        .Then([&menus] {
          menus.opened = menus.closed = 0;
          qbtest::KeyThroughWindowSystem('O', wxMOD_ALT);
        })
        .Until("Alt+O opens the Options menu of the main window" + of, [&menus] { return menus.opened > 0; })
        .Then([] { qbtest::KeyThroughWindowSystem(WXK_ESCAPE); })
        .Until("Escape closes the menu" + of, [&menus] { return menus.closed > 0; });
  }
  run.Run([&run] {
    qbtest::PumpUntil([&run] { return run.Finished(); }, 300);
    return 0;
  });
  wxEvtHandler::RemoveFilter(&menus);
  EXPECT_EQ(SystemSettings(), nullptr);
  EXPECT_TRUE(Quit(c.quit)) << "the program did not end";
}

TEST_P(SettingsTransferUnderWindowManager, KeyboardComesBackAfterTheCancelledFirstRead) {
  KeyboardComesBackAfterTheCancelledFirstRead();
}

INSTANTIATE_TEST_SUITE_P(Families, SettingsTransferUnderWindowManager, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) { return std::string(info.param.name); });

// The N079 window on a small screen, where the windows cover one another.
class SettingsTransferOnASmallScreen : public SettingsTransferUnderWindowManager {};

TEST_P(SettingsTransferOnASmallScreen, KeyboardComesBackAfterTheCancelledFirstReadOnAScreen1024x768) {
  KeyboardComesBackAfterTheCancelledFirstRead();
}

INSTANTIATE_TEST_SUITE_P(Families, SettingsTransferOnASmallScreen, ::testing::Values(kFamilies[3]),
                         [](const auto &info) { return std::string(info.param.name); });

// Counts the times a transfer raises its window (on every read that waits,
// and between its attempts to reach the instrument), and raises it as the
// program does.
class RaiseCountingPump : public TComEventPump {
 public:
  RaiseCountingPump(std::shared_ptr<TComEventPump> inner, std::shared_ptr<int> raises)
      : inner_(std::move(inner)), raises_(std::move(raises)) {}
  void RaiseOwner(void *window) override {
    ++*raises_;
    inner_->RaiseOwner(window);
  }
  void ProcessEvents() override { inner_->ProcessEvents(); }

 private:
  std::shared_ptr<TComEventPump> inner_;
  std::shared_ptr<int> raises_;
};

// The user goes to another program while a transfer waits. The main
// window is not maximized: the other program's window stands beside it.
class SettingsTransferBesideAnotherProgram : public SettingsTransferUnderWindowManager {
 protected:
  void SetUp() override {
    qbIniFileT ini(kKeyQuillbar);
    ini.WriteBool(kSecDesktop, kValFullScreen, false);
    ini.WriteRect(kSecDesktop, kValWindow, qbRectT{40, 40, 940, 740});
    SettingsTransferUnderWindowManager::SetUp();
  }
  void TearDown() override {
    SettingsTransferUnderWindowManager::TearDown();
    qbIniFileT ini(kKeyQuillbar);
    ini.DeleteValue(kSecDesktop, kValFullScreen);
    ini.DeleteValue(kSecDesktop, kValWindow);
  }
};

// Options, Flight instrument on a fresh start with the port of a silent
// instrument: the settings window reads the instrument at once, and the
// transfer tries again and again to reach it. Meanwhile the user goes to a
// window of another program, activated as a task bar does it: that window
// keeps the keyboard while the transfer goes on. A click on the settings
// window brings the transfer window back over it with the keyboard; a
// click on the other program's window then leaves that window the keyboard
// again. The transfer that ends while the user works in the other program
// (its window and the settings window close) leaves that window the
// keyboard too.
TEST_P(SettingsTransferBesideAnotherProgram, AnotherProgramsWindowKeepsTheKeyboard) {
#ifndef QB_OTHER_WINDOW
  GTEST_SKIP() << "no program of another window (needs the X client library)";
#else
  const FamilyCaseT &c = GetParam();
  FreshStart(c);
  SetVarioPort(kPort);
  static_cast<TMainForm *>(owner_.get())
      ->SetActionHandler(ActionET::acVarioSetup, [](TMainForm &m) { ExecuteInstrumentSetup(&m); });
  auto main = [this] { return static_cast<wxTopLevelWindow *>(owner_.get()); };
  auto raises = std::make_shared<int>(0);
  std::unique_ptr<qbtest::OtherProgramWindow> other;

  ModalRun run(c.window, [&c] { return Named(c.window(), c.receiveButton); });
  run.Until("the main window is the active window", [main] { return qbtest::ActiveWindowOfWindowManager() == main(); })
      .Then([this] { OpenFromOptionsMenuByKeys(1); })
      .FirstStartReceiveWaits(&silent_)
      .Until("the transfer window is the active window",
             [] { return qbtest::ActiveWindowOfWindowManager() == qbtest::FindShown<TDlgInstBaseCom>(); })
      .Then([raises, &other] {
        TComPort &port = qbtest::FindShown<TDlgInstBaseCom>()->Port();
        port.SetEventPump(std::make_shared<RaiseCountingPump>(port.EventPump(), raises));
        // Beside the program's windows, where the user put it.
        wxRect ours;
        for (wxTopLevelWindow *w : qbtest::ShownTopLevels()) ours.Union(w->GetScreenRect());
        const wxPoint beside(ours.GetRight() + 60, ours.GetTop() + 40);
        ASSERT_LT(beside.x + 340, wxGetDisplaySize().GetWidth()) << "no room beside the program's windows";
        other = std::make_unique<qbtest::OtherProgramWindow>(QB_OTHER_WINDOW, "Editor", beside);
      })
      .Until("the other program's window shows", [&other] { return other && other->Id() != 0; })
      .GoToAnotherProgram(
          "activated as a task bar does", other,
          [&other] { qbtest::ActivateThroughWindowManager(other->Id()); }, raises)
      .ClickBesideTheTransferFromAnotherProgram("the settings window", [&c] { return c.window(); })
      .GoToAnotherProgram(
          "clicked", other,
          [&other] {
            const wxRect r = qbtest::ScreenRectOfWindow(other->Id());
            qbtest::ClickThroughWindowSystem(wxPoint(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2));
          },
          raises)
      // The transfer ends without the user: the program ends it as it does
      // when the instrument's data are all in.
      .Then([] { qbtest::FindShown<TDlgInstBaseCom>()->Cancel(); })
      .Until("the transfer and the settings window close",
             [&c] { return InstTransfersRunning() == 0 && !qbtest::FindShown<TDlgInstBaseCom>() && !c.window(); })
      .WindowManagerCaughtUp("the windows that closed")
      .Then([&other] {
        EXPECT_EQ(qbtest::ActiveWindowId(), other->Id())
            << "after the transfer, the keyboard went to " << qbtest::ActiveWindowTitle();
      });
  run.Run([&run] {
    qbtest::PumpUntil([&run] { return run.Finished(); }, 100);
    return 0;
  });
  other.reset();
  EXPECT_TRUE(Quit(c.quit)) << "the program did not end";
#endif
}

INSTANTIATE_TEST_SUITE_P(Families, SettingsTransferBesideAnotherProgram, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
