// The N000 settings window over the simulated instrument: first start
// (error page, receive), filled pages, tint, the tone simulation, send with
// the actions after it, the model question, save and load, the port, the
// close path and the special panel's edits.
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/FInstTypes.h"
#include "instruments/N000/gui/FInstN000Setup.h"
#include "instruments/N000/gui/QBN0SetupForm.h"
#include "instruments/gui/FInstToneSlider.h"
#include "platform/langmod/LangModule.h"
#include "sim/MemSim/MemRig.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>

using qbsim::MemRig;
using qbsim::MemSimSeriesET;

namespace {

// The tone thread's clock: each sleep waits until the test lets one pass,
// so the tone calls of one beep can be looked at one by one. Open lets it
// run free (before the thread is ended).
class GateClock : public ToneClockIntf {
 public:
  // NowMs reads the atomic without taking the lock, so the test thread can read the simulated time
  // while the tone thread sleeps.
  int64_t NowMs() override { return now_; }
  // Blocks until the gate is open or a pass is waiting. A pass is used up only while the gate is
  // closed, and the simulated time then moves on by ms, with a negative ms counted as zero.
  // Example: after two Pass calls, two sleeps return and the third one waits.
  void SleepMs(int64_t ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return open_ || passes_ > 0; });
    if (!open_) --passes_;
    now_ += ms > 0 ? ms : 0;
  }
  // Lets one sleep return. Passes add up if they are given before the thread reaches SleepMs.
  void Pass() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++passes_;
    cv_.notify_all();
  }
  // Once opened, the gate stays open: every current and later sleep returns at once and uses no
  // pass.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::atomic<int64_t> now_{0};
  int passes_ = 0;
  bool open_ = false;
};

class NullPlayer : public TonePlayerIntf {
 public:
  // Reports every tone as played and makes no sound, so the tests depend only on the calls posted
  // to the dispatcher.
  bool PlayTone(uint32_t, int, uint8_t) override { return true; }
};

// Keeps the tone calls until the test runs them one at a time.
class StepDispatcher : public ToneDispatcherIntf {
 public:
  // Only queues the call. Nothing reaches the window until RunOne, so the test decides when each
  // tone call is seen.
  void Post(std::function<void()> call) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  size_t Pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.size();
  }
  // Takes the oldest call under the lock but runs it after releasing the lock, so a call that
  // posts again does not wait on the same mutex. Returns false when nothing is queued.
  bool RunOne() {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (calls_.empty()) return false;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    call();
    return true;
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

// Plausible N16 settings on the simulator's image.
qbsim::MemImageT SettingsImage(int type, uint16_t version = 0) {
  // Starts from the simulator's N0 image of the given type, then overwrites single bytes with
  // fixed values that the tests compare controls and stored bytes against.
  qbsim::MemImageT img = qbsim::N0Image(type, 7, {});
  auto &b = img.image;
  b[158] = 30;
  b[176] = 0x4D;
  b[177] = 0x38;
  b[178] = 6;
  b[179] = 26;
  b[180] = 0xE0;
  b[181] = 13;
  b[182] = 38;
  b[183] = 25;
  b[184] = 60;
  b[185] = 35;
  b[186] = 105;
  b[187] = 0x20;
  b[189] = 0x06;
  b[190] = 0x2A;
  // Clears the whole range first, so byte 194 is the only nonzero byte left in it.
  for (int a = 193; a <= 205; ++a) b[static_cast<size_t>(a)] = 0;
  b[194] = 0x3E;  // start place 1: 992 m
  b[206] = 12;
  b[207] = 0x04;
  const std::string pilot = "Jo Glider";
  // The pilot field is 21 bytes from 208 on, padded with spaces. The send test reads byte 208 back
  // to see the typed name.
  for (size_t i = 0; i < 21; ++i) b[208 + i] = static_cast<uint8_t>(i < pilot.size() ? pilot[i] : ' ');
  // A version of zero leaves the simulator's own bytes 129 and 130 as they are. Any other version
  // is stored low byte first.
  if (version) {
    b[129] = version & 0xFF;
    b[130] = version >> 8;
  }
  return img;
}

std::unique_ptr<LangModuleCT> Module(const char *name) {
  auto m = LangModuleCT::LoadFile(std::filesystem::path(QB_SOURCE_DIR) / "data" / name);
  // A module that cannot be loaded fails the test with the file's name, rather than leaving a null
  // module to be used later.
  if (!m) throw std::runtime_error(std::string("no language module ") + name);
  return m;
}

std::string ReadFile(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  // Reads the whole file byte for byte. A file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class N0SetupWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    savedConfig_ = qbPaths.ConfigDir;
    // Points the program's configuration folder at the test's temporary folder. The trailing slash
    // is needed because the default file name is appended to ConfigDir directly.
    qbPaths.ConfigDir = dir_.path().string() + "/";
  }
  void TearDown() override {
    if (form_) {
      // The gate is opened before the window is destroyed, so a tone thread blocked in SleepMs can
      // return.
      clock_.Open();
      form_->Destroy();
      form_ = nullptr;
    }
    // Lets the window's deferred destruction run before the rig goes away and the configuration
    // folder is restored.
    wxTheApp->ProcessIdle();
    rig_.reset();
    qbPaths.ConfigDir = savedConfig_;
    if (!IsSkipped()) {
      qbIniFileT ini(qbreg::kKeyQuillbar);
      // Forgets the remembered settings file, so the next test starts without one.
      ini.WriteString(qbreg::kSecVario, TVarioN0SetupForm::kCfgValue, "");
    }
  }

  void StartRig(const qbsim::MemImageT &image) {
    rig_ = std::make_unique<MemRig>(MemSimSeriesET::N0, image);
    // The English module is installed after the rig. A test that wants another language sets it
    // after this call.
    SetPrimaryLangModule(Module("QBWResEN.lng"));
  }

  // Stores a settings file of `image` and remembers it as the window's file.
  std::string StoreFile(const qbsim::MemImageT &image, const std::string &name = "mine.qb6") {
    const std::string path = (dir_ / name).string();
    // Writes the raw image bytes with no header, the same form as a saved file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.image.data()),
                                                static_cast<std::streamsize>(image.image.size()));
    qbIniFileT ini(qbreg::kKeyQuillbar);
    ini.WriteString(qbreg::kSecVario, TVarioN0SetupForm::kCfgValue, path);
    return path;
  }

  void OpenForm(int type = 16) {
    TVarioN0SetupForm::Deps deps;
    // The window's tone thread gets the gated clock, the silent player and the step dispatcher, so
    // its timing and its calls into the window are driven by the test.
    deps.tone.player = &player_;
    deps.tone.clock = &clock_;
    deps.tone.dispatcher = &dispatcher_;
    // A fixed time, so the clock actions that follow a send are the same on every run.
    deps.now = [] {
      std::tm t{};
      t.tm_year = 126;
      t.tm_mon = 11;
      t.tm_mday = 3;
      t.tm_hour = 9;
      t.tm_min = 5;
      t.tm_sec = 7;
      return t;
    };
    form_ = new TVarioN0SetupForm(nullptr, type, deps);
    form_->Show();
    // Shows the window and runs its on-show work directly. The pending events and the idle pass
    // then let whatever that work queued run.
    form_->DoOnFormShow();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }

  // Runs the event loop until `done` or a generous cap.
  bool WaitFor(const std::function<bool()> &done) {
    // Pumps events and idles every 5 ms. Returns false after 20 seconds if done has not turned
    // true.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
      wxMilliSleep(5);
    }
    return true;
  }

  TfmeSetupN0 &Frame() { return form_->Frame(); }
  template <class T>
  T *Ctl(const char *name) {
    // Searches only inside the frame. A control of another type gives null through the cast.
    return dynamic_cast<T *>(wxWindow::FindWindowByName(name, &Frame()));
  }
  void Choose(const char *name, int index) {
    auto *box = Ctl<wxChoice>(name);
    // SetSelection emits no choice event, so one is sent by hand to run the window's handler as a
    // user's pick would.
    box->SetSelection(index);
    wxCommandEvent e(wxEVT_CHOICE, box->GetId());
    e.SetEventObject(box);
    e.SetInt(index);
    box->GetEventHandler()->ProcessEvent(e);
  }
  void Type(const char *name, const std::string &text) {
    auto *edit = Ctl<wxTextCtrl>(name);
    edit->SetValue(wxString::FromUTF8(text));
    // The edits act on Enter, which SetValue does not produce, so a text-enter event follows the
    // new value.
    wxCommandEvent e(wxEVT_TEXT_ENTER, edit->GetId());
    e.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(e);
  }
  void Click(wxWindow *w) {
    wxCommandEvent e(wxEVT_BUTTON, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
  // The buttons are searched on the form, not on the frame.
  wxButton *Button(const char *name) { return dynamic_cast<wxButton *>(wxWindow::FindWindowByName(name, form_)); }

  qbtest::TempDir dir_;
  std::string savedConfig_;
  std::unique_ptr<MemRig> rig_;
  GateClock clock_;
  NullPlayer player_;
  StepDispatcher dispatcher_;
  TVarioN0SetupForm *form_ = nullptr;
};

// Every control of the frame shows something and no placeholder is left.
void ExpectFilled(wxWindow *w) {
  // A page title that still holds a brace is a text whose placeholder was not replaced.
  if (auto *book = dynamic_cast<wxNotebook *>(w)) {
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
      EXPECT_EQ(book->GetPageText(i).Find('{'), wxNOT_FOUND) << i;
    }
  }
  for (wxWindow *child : w->GetChildren()) {
    // Grids are skipped together with their children.
    if (dynamic_cast<wxGrid *>(child)) continue;
    const std::string name = child->GetName().utf8_string();
    if (auto *box = dynamic_cast<wxChoice *>(child)) {
      // The special function box may start with nothing selected, and the special edits and the
      // error label may be empty. Every other choice, edit and label must show something.
      if (name != "cbSpecFunc") {
        EXPECT_NE(box->GetSelection(), wxNOT_FOUND) << name;
      }
      for (unsigned i = 0; i < box->GetCount(); ++i)
        EXPECT_EQ(box->GetString(i).Find('{'), wxNOT_FOUND) << name << " item " << i;
    } else if (auto *edit = dynamic_cast<wxTextCtrl *>(child)) {
      if (name != "edSpecAddr" && name != "edSpecValue") {
        EXPECT_FALSE(edit->GetValue().empty()) << name;
      }
    } else if (auto *label = dynamic_cast<wxStaticText *>(child)) {
      if (name != "lbError") {
        EXPECT_FALSE(label->GetLabel().empty()) << name;
      }
      EXPECT_EQ(label->GetLabel().Find("not found"), wxNOT_FOUND) << name;
      EXPECT_EQ(label->GetLabel().Find('{'), wxNOT_FOUND) << name;
    } else if (auto *check = dynamic_cast<wxCheckBox *>(child)) {
      EXPECT_EQ(check->GetLabel().Find('{'), wxNOT_FOUND) << name;
    }
    // Recurses into every child, so the controls on every notebook page are checked.
    ExpectFilled(child);
  }
}

TEST_F(N0SetupWindow, FirstStartShowsTheErrorPageAndReceives) {
  const qbsim::MemImageT image = SettingsImage(16);
  StartRig(image);
  // What the window shows while the receive waits for the instrument.
  struct SeenT {
    bool taken = false, shown = false;
    wxSize size;
    int selection = -1;
    wxString tab, label;
  } seen;
  // The instrument answers the second wake-up: the first one leaves the
  // receive waiting, and the test looks at the window then.
  rig_->sim.SetWakeAnswer("");
  rig_->onPoll = [&](qbsim::SimTransfer &) {
    // Only the first poll records what is shown. Later polls return at once, and the answer set
    // here holds for the rest of the receive.
    if (seen.taken) return;
    seen.taken = true;
    rig_->sim.SetWakeAnswer("V1.0\r\n");
    wxNotebook *pages = Frame().Pages();
    // The transfer window keeps the windows alive while it waits: the page
    // gets its place on screen then.
    qbtest::PumpUntil([&] { return Frame().ErrorPage()->GetSize().y > 100; }, 10);
    seen.shown = Frame().ErrorPage()->IsShownOnScreen();
    seen.size = Frame().ErrorPage()->GetSize();
    seen.selection = pages->GetSelection();
    if (seen.selection >= 0) seen.tab = pages->GetPageText(static_cast<size_t>(seen.selection));
    seen.label = Frame().ErrorLabel()->GetLabel();
  };
  OpenForm();
  // No stored file: the error page tells why, then the receive runs.
  ASSERT_TRUE(WaitFor([&] { return Frame().Data().GetSerial() == 66051; }));
  ASSERT_TRUE(seen.taken);
  EXPECT_TRUE(seen.shown) << "the error page is the page on screen";
  EXPECT_GT(seen.size.x, 100);
  EXPECT_GT(seen.size.y, 100);
  EXPECT_EQ(seen.selection, 0);
  EXPECT_EQ(seen.tab, "Error");
  EXPECT_EQ(seen.label, "No settings file of this instrument has been opened or saved yet.\n\n"
                        "The settings are now read from the instrument.");
  // The error page is taken out of the notebook once the receive has filled the pages.
  EXPECT_TRUE(WaitFor([&] { return Frame().Pages()->FindPage(Frame().ErrorPage()) == wxNOT_FOUND; }));
  // The received settings get the default name under the test's configuration folder set in SetUp.
  EXPECT_EQ(form_->FileName(), qbPaths.ConfigDir + GetInstDefaultFileName(16));
  // Not saved yet: the window is not titled with that file.
  EXPECT_EQ(form_->GetTitle().Find(GetInstDefaultFileName(16)), wxNOT_FOUND) << form_->GetTitle();
  EXPECT_TRUE(form_->IsShown());
  EXPECT_FALSE(Frame().Data().IsModified());
  EXPECT_TRUE(Frame().SpecialPanel()->IsShown());
  ExpectFilled(&Frame());
  EXPECT_EQ(Ctl<wxTextCtrl>("edPilot")->GetValue(), "Jo Glider");
  EXPECT_EQ(Ctl<wxTextCtrl>("edVarioRaiseFreq")->GetValue(), "608");
  EXPECT_EQ(Frame().InfoGrid()->GetCellValue(0, 1), "66051");
  EXPECT_EQ(form_->GetTitle().Find('&'), wxNOT_FOUND);
}

TEST_F(N0SetupWindow, AFailedFirstReceiveCloses) {
  qbsim::MemImageT image = SettingsImage(16);
  StartRig(image);
  rig_->sim.SetWakeAnswer("");
  // Every poll cancels the transfer, so the first receive fails and the window hides with Cancel.
  rig_->onPoll = [](qbsim::SimTransfer &t) { t.Cancel(); };
  OpenForm();
  ASSERT_TRUE(WaitFor([&] { return !form_->IsShown(); }));
  EXPECT_EQ(form_->GetReturnCode(), wxID_CANCEL);
}

TEST_F(N0SetupWindow, EveryPageIsFilledInGermanToo) {
  const qbsim::MemImageT image = SettingsImage(16);
  StartRig(image);
  SetPrimaryLangModule(Module("QBWResGE.lng"));
  StoreFile(image);
  OpenForm();
  ExpectFilled(&Frame());
  EXPECT_EQ(Ctl<wxChoice>("cbVarioAnalog")->GetString(0), wxString::FromUTF8("schnell"));
}

TEST_F(N0SetupWindow, AnEditTintsOnlyItsOwnControl) {
  const qbsim::MemImageT image = SettingsImage(16);
  StartRig(image);
  StoreFile(image);
  OpenForm();
  ASSERT_FALSE(Frame().Data().IsModified());
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  struct EditT {
    const char *control;
    std::function<void()> edit;
    uint16_t addr;
    uint8_t stored;
  } edits[] = {
      {"cbVarioVolume", [&] { Choose("cbVarioVolume", 5); }, 176, 0xAD},
      {"edVarioRaiseFreq", [&] { Type("edVarioRaiseFreq", "600"); }, 182, 38},
      {"edVarioSinkOn", [&] { Type("edVarioSinkOn", "-1.5"); }, 180, 0xE8},
      {"edRecReject", [&] { Type("edRecReject", "9999"); }, 206, 250},
  };
  for (const EditT &e : edits) {
    // Each row starts from the stored image with the modified flag cleared, so a row sees only the
    // tint of its own edit.
    Frame().Data().SetImage(image.image);
    Frame().Data().SetModified(false);
    e.edit();
    // The stored byte shows the conversion. For example, 9999 typed in edRecReject is limited to
    // 250, which the edit then shows as 2500.
    EXPECT_EQ(Frame().Data().GetByte(e.addr), e.stored) << e.control;
    // Every field of the table is checked after each edit: only the edited control may carry the
    // modified colour.
    for (const N0FieldT &row : N0Fields()) {
      wxWindow *w = wxWindow::FindWindowByName(row.control, &Frame());
      const bool own = std::string(row.control) == e.control;
      const bool changed = own && e.addr != 182;  // 600 Hz stores the 38 that was there
      EXPECT_EQ(w->GetBackgroundColour(), changed ? TfmeSetupN0::ModifiedColour() : window)
          << e.control << " tints " << row.control;
    }
  }
  // A limited value shows as stored.
  EXPECT_EQ(Ctl<wxTextCtrl>("edRecReject")->GetValue(), "2500");
}

TEST_F(N0SetupWindow, TheSliderDrivesTheToneOnlyWhileItsPageShows) {
  const qbsim::MemImageT image = SettingsImage(16);
  StartRig(image);
  StoreFile(image);
  OpenForm();
  wxNotebook *pages = Frame().Pages();
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  pages->SetSelection(static_cast<size_t>(pages->FindPage(Frame().AcousticPage())));
  // Showing the acoustic page starts the tone thread.
  ASSERT_TRUE(Frame().ToneThread().Active());
  // The marks: sink at -2.00, zero, on at 0.10, off 0.05 above it.
  std::vector<int> marks;
  for (const ToneSliderMarkT &m : Frame().Slider()->Marks()) marks.push_back(m.value);
  EXPECT_EQ(marks, (std::vector<int>{-200, 0, 10, 15}));

  // Six PageUp presses bring the simulated climb to 600, shown as 6.00 m/s in red. End later gives
  // -6.00 m/s in blue.
  for (int i = 0; i < 6; ++i) Frame().Slider()->PressKey(WXK_PAGEUP);
  EXPECT_EQ(Frame().ToneThread().Vario(), 600);
  auto *value = Ctl<wxStaticText>("lbVarioSimValue");
  EXPECT_EQ(value->GetLabel(), "6.00 m/s");
  EXPECT_EQ(value->GetForegroundColour(), *wxRED);

  // One beep: its start colours the output panel, its end clears it.
  // Each look lets one sleep of the tone thread pass, up to the beep's end.
  ASSERT_TRUE(WaitFor([&] {
    // Two posted calls are the start and the end of one beep. Until both are there, each look lets
    // one sleep of the tone thread pass.
    if (dispatcher_.Pending() >= 2) return true;
    clock_.Pass();
    return false;
  }));
  // The first call colours the panel, and the second sets it back to the button face colour. One
  // tone is counted.
  dispatcher_.RunOne();
  EXPECT_EQ(Frame().ToneColourPanel()->GetBackgroundColour(), wxColour(127 + 64, 128 - 64, 128 - 64));
  dispatcher_.RunOne();
  EXPECT_EQ(Frame().ToneColourPanel()->GetBackgroundColour(), face);
  EXPECT_EQ(Frame().TonesShown(), 1);

  Frame().Slider()->PressKey(WXK_END);
  EXPECT_EQ(value->GetLabel(), "-6.00 m/s");
  EXPECT_EQ(value->GetForegroundColour(), *wxBLUE);

  // Leaving the page stops the tone thread. The gate is then opened so no sleep is left waiting.
  pages->SetSelection(0);
  EXPECT_FALSE(Frame().ToneThread().Active());
  clock_.Open();
}

TEST_F(N0SetupWindow, SendWritesTheListThenClearsFlightsAndSetsTheClock) {
  const qbsim::MemImageT image = SettingsImage(16);
  StartRig(image);
  StoreFile(image);
  OpenForm();
  Type("edPilot", "Ann");
  Ctl<wxCheckBox>("cbxRecClear")->SetValue(true);
  Ctl<wxCheckBox>("cbxTimeSynch")->SetValue(true);
  // The log is cleared after opening, so only the send's writes and actions are compared.
  rig_->sim.ClearLog();
  Click(Button("btnSendData"));
  // The send writes exactly the addresses of the send list, in that order.
  EXPECT_EQ(rig_->sim.Writes(), InstN0SysDataCT::SendAddresses(0));
  EXPECT_TRUE(rig_->Errors().empty());
  // The actions after the write may arrive later, so the test waits for the last clock action
  // before reading them.
  ASSERT_TRUE(rig_->sim.WaitAction(0x26));
  std::vector<std::pair<uint8_t, uint8_t>> after;
  // Only the clear action 0x8A and the clock actions 0x20 to 0x26 are kept. Other actions in the
  // log are ignored.
  for (const auto &a : rig_->sim.ActionsWithParam())
    if (a.first == 0x8A || (a.first >= 0x20 && a.first <= 0x26)) after.push_back(a);
  EXPECT_EQ(after, (std::vector<std::pair<uint8_t, uint8_t>>{
                       {0x8A, 0}, {0x20, 0x07}, {0x21, 0x05}, {0x22, 0x09}, {0x23, 0x03}, {0x24, 0x12},
                       {0x25, 0x26}, {0x26, 0x20}}));
  // Byte 208 is the first byte of the pilot field, so an 'A' there shows the typed name reached
  // the instrument.
  EXPECT_EQ(rig_->sim.Byte(208), 'A');
}

TEST_F(N0SetupWindow, AnotherModelIsAskedAndNoWritesNothing) {
  // The instrument is type 17 while the stored file holds type 16, so Send asks about the model
  // first.
  StartRig(SettingsImage(17));
  StoreFile(SettingsImage(16));
  OpenForm();
  Ctl<wxCheckBox>("cbxRecClear")->SetValue(true);
  rig_->sim.ClearLog();
  // Answering No stops the send: no bytes are written, and the ticked flight clear is not carried
  // out either.
  rig_->dialogs->answers = {MsgResultET::mrNoEC};
  Click(Button("btnSendData"));
  EXPECT_TRUE(rig_->sim.Writes().empty());
  const auto actions = rig_->sim.Actions();
  EXPECT_EQ(std::count(actions.begin(), actions.end(), 0x8A), 0);
  ASSERT_EQ(rig_->dialogs->boxes.size(), 1u);
}

TEST_F(N0SetupWindow, SaveThenLoadGivesTheSameBytes) {
  const qbsim::MemImageT image = SettingsImage(16);
  StartRig(image);
  const std::string first = StoreFile(image);
  OpenForm();
  Choose("cbVarioSinkTone", 2);
  const std::string saved = (dir_ / "saved.qb6").string();
  // The next file dialog answers with this path.
  rig_->dialogs->fileAnswers = {FileDialogResultT{{saved}}};
  Click(Button("btnSaveFile"));
  EXPECT_EQ(form_->FileName(), saved);
  const std::string bytes = ReadFile(saved);
  // A saved file is the bare image, kN0ImageSize bytes long.
  ASSERT_EQ(bytes.size(), kN0ImageSize);
  Choose("cbVarioSinkTone", 0);
  // The load first asks about the unsaved change. No discards it before the file is read.
  rig_->dialogs->answers = {MsgResultET::mrNoEC};  // do not save the change
  rig_->dialogs->fileAnswers = {FileDialogResultT{{saved}}};
  Click(Button("btnLoadFile"));
  EXPECT_EQ(Ctl<wxChoice>("cbVarioSinkTone")->GetSelection(), 2);
  const std::string again = (dir_ / "again.qb6").string();
  rig_->dialogs->fileAnswers = {FileDialogResultT{{again}}};
  Click(Button("btnSaveFile"));
  // Saving the loaded settings again gives the same bytes. The first file differs because of the
  // changed choice.
  EXPECT_EQ(ReadFile(again), bytes);
  EXPECT_NE(ReadFile(first), bytes);

  // A save that fails keeps the name and says why.
  rig_->dialogs->boxes.clear();
  // The missing folders make the write fail.
  rig_->dialogs->fileAnswers = {FileDialogResultT{{(dir_ / "no" / "such" / "dir.qb6").string()}}};
  Click(Button("btnSaveFile"));
  EXPECT_EQ(form_->FileName(), again);
  EXPECT_EQ(rig_->dialogs->boxes.size(), 1u);
}

TEST_F(N0SetupWindow, WithoutAPortReceiveAndSendAreDisabled) {
  const qbsim::MemImageT image = SettingsImage(16);
  StartRig(image);
  StoreFile(image);
  // An empty port list and port 0 leave no port. The lister is reset at the end so later tests see
  // the usual ports.
  SetComPortLister([] { return std::vector<comPortEntryT>{}; });
  SetVarioPort(0);
  OpenForm();
  EXPECT_FALSE(Button("btnReceiveData")->IsEnabled());
  EXPECT_FALSE(Button("btnSendData")->IsEnabled());
  EXPECT_TRUE(Button("btnLoadFile")->IsEnabled());
  SetComPortLister(nullptr);
}

TEST_F(N0SetupWindow, ClosingAsksToSave) {
  const qbsim::MemImageT image = SettingsImage(16);
  StartRig(image);
  const std::string path = StoreFile(image);
  OpenForm();
  Choose("cbVarioVolume", 1);
  // Yes, then the save dialog is cancelled: the window stays.
  rig_->dialogs->answers = {MsgResultET::mrYesEC};
  Click(Button("btnOk"));
  EXPECT_TRUE(form_->IsShown());
  // No: the name is stored and the window closes.
  qbIniFileT ini(qbreg::kKeyQuillbar);
  // The remembered name is cleared here, so the check below shows that closing writes it again.
  ini.WriteString(qbreg::kSecVario, TVarioN0SetupForm::kCfgValue, "");
  rig_->dialogs->answers = {MsgResultET::mrNoEC};
  Click(Button("btnOk"));
  EXPECT_FALSE(form_->IsShown());
  EXPECT_EQ(form_->GetReturnCode(), wxID_OK);
  EXPECT_EQ(ini.ReadString(qbreg::kSecVario, TVarioN0SetupForm::kCfgValue, ""), path);
}

TEST_F(N0SetupWindow, OlderFirmwareHidesTheNewerSettings) {
  const qbsim::MemImageT image = SettingsImage(16, 40061);  // 2006.40.1
  StartRig(image);
  StoreFile(image);
  OpenForm();
  // These controls are hidden or disabled for the older version, and the time unit falls back to
  // its first entry.
  EXPECT_FALSE(Ctl<wxWindow>("grpAlti3")->IsShown());
  EXPECT_FALSE(Ctl<wxWindow>("grpAltiDef")->IsShown());
  EXPECT_FALSE(Ctl<wxWindow>("cbVarioRaiseTone")->IsShown());
  EXPECT_FALSE(Ctl<wxWindow>("cbVarioHystAuto")->IsShown());
  EXPECT_FALSE(Ctl<wxWindow>("cbTimeUnit")->IsEnabled());
  EXPECT_EQ(Ctl<wxChoice>("cbTimeUnit")->GetSelection(), 0);
}

TEST_F(N0SetupWindow, SpecialEditsKeepLeadingHexDigits) {
  const qbsim::MemImageT image = SettingsImage(16);
  StartRig(image);
  StoreFile(image);
  OpenForm();
  auto *addr = Ctl<wxTextCtrl>("edSpecAddr");
  // Text from the first non-hex character on is dropped: "1G5" keeps "1".
  addr->SetValue("1G5");
  EXPECT_EQ(addr->GetValue(), "1");
  auto *value = Ctl<wxTextCtrl>("edSpecValue");
  value->SetValue("3C");
  EXPECT_TRUE(Ctl<wxButton>("bnSpecSend")->IsEnabled());
  rig_->sim.ClearLog();
  Click(Ctl<wxButton>("bnSpecSend"));
  // The N000 answers no write: the simulator may read it after the send
  // has returned.
  ASSERT_TRUE(qbtest::PumpUntil([this] { return !rig_->sim.Writes().empty(); }, 20));
  // Only address 1 is written. After the send, the address edit shows it with four digits.
  EXPECT_EQ(rig_->sim.Writes(), (std::vector<uint16_t>{1}));
  EXPECT_EQ(rig_->sim.Byte(1), 0x3C);
  EXPECT_EQ(addr->GetValue(), "0001");
  // ChangeValue clears the edit without an event, so the value seen after Receive comes from the
  // instrument.
  value->ChangeValue("");
  Click(Ctl<wxButton>("bnSpecReceive"));
  EXPECT_EQ(value->GetValue(), "3C");
  // A new function clears both edits.
  Choose("cbSpecFunc", kN0SpecAction);
  EXPECT_TRUE(addr->GetValue().empty());
  EXPECT_FALSE(Ctl<wxButton>("bnSpecReceive")->IsEnabled());
}

TEST_F(N0SetupWindow, TickingClearFlightsWarns) {
  const qbsim::MemImageT image = SettingsImage(16);
  StartRig(image);
  StoreFile(image);
  OpenForm();
  // SetValue emits no checkbox event, so the helper sends one with the new state.
  auto tick = [&](const char *name, bool value) {
    auto *box = Ctl<wxCheckBox>(name);
    box->SetValue(value);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(value);
    box->GetEventHandler()->ProcessEvent(e);
  };
  rig_->dialogs->boxes.clear();
  // Ticking time sync alone shows no box.
  tick("cbxTimeSynch", true);
  EXPECT_TRUE(rig_->dialogs->boxes.empty());
  tick("cbxRecClear", true);
  ASSERT_EQ(rig_->dialogs->boxes.size(), 1u);
  EXPECT_EQ(rig_->dialogs->boxes[0].caption, GetLangStr(1663));
  EXPECT_EQ(rig_->dialogs->boxes[0].text, GetLangStr(1664));
  // Either box warns while flights are to be cleared.
  tick("cbxTimeSynch", false);
  EXPECT_EQ(rig_->dialogs->boxes.size(), 2u);
  tick("cbxRecClear", false);
  EXPECT_EQ(rig_->dialogs->boxes.size(), 2u);
  // The boxes are no settings: the image stays as it was.
  EXPECT_FALSE(Frame().Data().IsModified());
}

}  // namespace
