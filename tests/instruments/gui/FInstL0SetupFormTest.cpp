// The L000 settings window over the memory simulator: the first start with
// the shipped default file, every page filled, the tint of one edit, the
// tone simulation on the sound page, send, load and save, the questions on
// closing, and the start that receives after a load error.
#include "app/QBCnvLib.h"
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/FInstTypes.h"
#include "instruments/L000/FInstL0Setup.h"
#include "instruments/L000/gui/FInstL0SetupForm.h"
#include "instruments/L000/gui/FInstL0SetupFrame.h"
#include "instruments/gui/FInstSetupForms.h"
#include "instruments/gui/FInstToneSlider.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"
#include "sim/MemSim/MemRig.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

using F = L0FieldET;

std::vector<uint8_t> ReadBytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shipped default file of a type as the simulator's memory.
qbsim::MemImageT DefaultImage(int type) {
  qbsim::MemImageT m;
  m.image = ReadBytes(qbtest::ProgramDir() / "Default" / GetInstDefaultFileName(type));
  m.ring.assign(MemoryCodeToSize(m.image.at(kL0MemoryCodeAddr - kL0ImageFirst)), 0);
  return m;
}

// A silent tone output that holds each beep until the test lets it end, so
// the test sees the window while the beep sounds, however the threads run.
class GatedPlayer : public TonePlayerIntf {
 public:
  bool PlayTone(uint32_t freq, int, uint8_t) override {
    if (freq == 0) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    ++beeps_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_ >= beeps_; });
    return true;
  }
  // Waits until a beep sounds (false after the cap).
  bool WaitBeep(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return beeps_ >= count; });
  }
  void ReleaseAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = 1 << 30;
    changed_.notify_all();
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = beeps_;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int beeps_ = 0, released_ = 0;
};

// Processes window events until `done` holds; false after the cap.
template <class Pred>
bool PumpUntil(Pred done) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > cap) return false;
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void Pump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

void Choose(wxChoice *box, int index) {
  box->SetSelection(index);
  wxCommandEvent e(wxEVT_CHOICE, box->GetId());
  e.SetEventObject(box);
  e.SetInt(index);
  box->GetEventHandler()->ProcessEvent(e);
}

// Every window below `w`, depth first.
void Walk(wxWindow *w, const std::function<void(wxWindow *)> &fn) {
  fn(w);
  for (wxWindow *c : w->GetChildren()) Walk(c, fn);
}

class L0SetupWindow : public GuiTest {
 protected:
  void StartRig(int simType, bool withPort = true) {
    rig_ = std::make_unique<qbsim::MemRig>(qbsim::MemSimSeriesET::L0, DefaultImage(simType));
    // The real texts (the rig's own replace them until now).
    const fs::path lng = qbtest::SourceDir() / "data" / (german_ ? "QBWResGE.lng" : "QBWResEN.lng");
    const auto bytes = ReadBytes(lng);
    SetPrimaryLangModule(LangModuleCT::Parse(std::string(bytes.begin(), bytes.end()), lng.string()));
    if (!withPort) {
      SetVarioPort(0);
      SetComPortLister([] { return std::vector<comPortEntryT>{}; });
    }
  }

  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    dir_ = fs::temp_directory_path() / ("l0setup_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Config");
    savedPaths_ = qbPaths;
    qbPaths.DefaultDir = (qbtest::ProgramDir() / "Default").string();
    qbPaths.DataDir = dir_.string() + "/";
    qbPaths.ConfigDir = (dir_ / "Config").string() + "/";
    savedType_ = Globals().VarioType;
    TfmeSetup::SetTonePlayer(&player_);
    owner_ = new wxFrame(nullptr, wxID_ANY, "Owner", wxDefaultPosition, wxSize(400, 300));
    owner_->Show();
    CnvLocaleT loc = GetCnvLocale();
    savedLoc_ = loc;
    loc.DecimalSeparator = '.';
    SetCnvLocale(loc);
  }

  void TearDown() override {
    if (IsSkipped()) return;
    player_.ReleaseAll();
    form_.reset();
    TfmeSetup::SetTonePlayer(nullptr);
    if (owner_) owner_->Destroy();
    Pump();
    SetComPortLister({});
    rig_.reset();
    SetPrimaryLangModule(nullptr);
    qbPaths = savedPaths_;
    Globals().VarioType = savedType_;
    SetCnvLocale(savedLoc_);
    qbIniFileT ini(qbreg::kKeyQuillbar);
    for (int t : {2, 3, 4, 5, 7}) ini.DeleteValue(qbreg::kSecVario, L0CfgValueName(t));
    fs::remove_all(dir_);
  }

  // Opens the window for `type` as a first start does.
  TVarioL0SetupForm &Open(int type) {
    Globals().VarioType = static_cast<uint8_t>(type);
    form_ = std::make_unique<TVarioL0SetupForm>(owner_);
    form_->Show();
    form_->InitDialog();
    Pump();
    return *form_;
  }

  TfmeSetup &Frame() { return form_->Frame(); }
  template <class T>
  T *Ctrl(F f) {
    return static_cast<T *>(Frame().FieldControl(f));
  }
  std::string StoredName(int type) {
    qbIniFileT ini(qbreg::kKeyQuillbar);
    return ini.ReadString(qbreg::kSecVario, L0CfgValueName(type), "");
  }

  // With QB_SCREENSHOT_DIR set: a picture of the window (for the report).
  void Shot(const std::string &name) {
    const char *dir = std::getenv("QB_SCREENSHOT_DIR");
    if (!dir) return;
    form_->Raise();
    form_->Refresh();
    form_->Update();
    // Pictures only: a real event loop for a moment, so the display draws.
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) { loop.Exit(); });
    timer.StartOnce(400);
    loop.Run();
    // The X server's picture of the window's area, taken by an outside
    // grabber when there is one (a screen DC here may give an old picture).
    const wxRect r = form_->GetScreenRect();
    const std::string file = std::string(dir) + "/l000_" + name + ".png";
    const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                            "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " '" + file + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }

  bool german_ = false;
  fs::path dir_;
  pathSettingsT savedPaths_;
  uint8_t savedType_ = 0;
  CnvLocaleT savedLoc_;
  GatedPlayer player_;
  std::unique_ptr<qbsim::MemRig> rig_;
  wxFrame *owner_ = nullptr;
  std::unique_ptr<TVarioL0SetupForm> form_;
};

// ---- First start and the pages ------------------------------------------------------

class L0SetupFirstStart : public L0SetupWindow, public ::testing::WithParamInterface<int> {};

TEST_P(L0SetupFirstStart, OpensTheDefaultFileAndFillsEveryPage) {
  const int type = GetParam();
  StartRig(type);
  TVarioL0SetupForm &form = Open(type);
  const std::string expected = (qbtest::ProgramDir() / "Default" / GetInstDefaultFileName(type)).string();
  EXPECT_EQ(form.FileName(), expected);
  EXPECT_EQ(Frame().Data().GetInstType(), type);
  EXPECT_FALSE(Frame().Data().IsModified());
  EXPECT_EQ(Frame().PageIndexOf(Frame().ErrorPage()), -1);
  EXPECT_EQ(Frame().PageIndexOf(Frame().GpsPage()) >= 0, type == 4 || type == 7);
  EXPECT_TRUE(form.ReceiveButton()->IsEnabled());
  EXPECT_TRUE(form.SendButton()->IsEnabled());
  EXPECT_TRUE(Frame().SpecialPanel()->IsShown());

  // Every field control of a shown page holds a value; no text is missing.
  for (const L0FieldDefT &d : L0FieldTable()) {
    if (!L0HasGpsPage(type) && d.group == L0GroupET::lgGpsEC) continue;
    wxWindow *w = Frame().FieldControl(d.field);
    if (auto *box = dynamic_cast<wxChoice *>(w)) {
      EXPECT_NE(box->GetSelection(), wxNOT_FOUND) << d.control;
    }
    if (auto *edit = dynamic_cast<wxTextCtrl *>(w); edit && d.field != F::edPilot) {
      EXPECT_FALSE(edit->GetValue().empty()) << d.control;
    }
  }
  std::vector<std::string> texts;
  Walk(&form, [&](wxWindow *w) {
    texts.push_back(w->GetLabel().utf8_string());
    if (auto *box = dynamic_cast<wxChoice *>(w))
      for (unsigned i = 0; i < box->GetCount(); ++i) texts.push_back(box->GetString(i).utf8_string());
    if (auto *book = dynamic_cast<wxNotebook *>(w))
      for (size_t i = 0; i < book->GetPageCount(); ++i) texts.push_back(book->GetPageText(i).utf8_string());
    if (w->GetToolTip()) texts.push_back(w->GetToolTipText().utf8_string());
  });
  texts.push_back(form.GetTitle().utf8_string());
  for (int r = 0; r < Frame().InfoGrid()->GetNumberRows(); ++r)
    for (int c = 0; c < 2; ++c) {
      EXPECT_FALSE(Frame().InfoGrid()->GetCellValue(r, c).empty()) << r << "," << c;
      texts.push_back(Frame().InfoGrid()->GetCellValue(r, c).utf8_string());
    }
  for (const std::string &t : texts) {
    EXPECT_EQ(t.find("not found"), std::string::npos) << t;
    EXPECT_EQ(t.find('{'), std::string::npos) << t;
  }
  // The file name, shortened to 30 characters.
  EXPECT_NE(form.GetTitle().utf8_string().find(".qbv"), std::string::npos);
  EXPECT_LE(form.GetTitle().length(), GetLangStr(1201).size() + 30);
  EXPECT_EQ(form.GetTitle().Find('&'), wxNOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(Models, L0SetupFirstStart, ::testing::Values(2, 3, 4, 5, 7));

TEST_F(L0SetupWindow, Type5ListsTheLongIntervals) {
  StartRig(5);
  Open(5);
  auto *box = Ctrl<wxChoice>(F::cbRecInterv);
  ASSERT_EQ(box->GetCount(), 3u);
  EXPECT_EQ(box->GetString(1), "120s");
  EXPECT_EQ(box->GetString(2), "240s");
  // 32 KB, 120 s, altitude: 546 hours.
  Choose(box, 1);
  Choose(Ctrl<wxChoice>(F::cbRecMode), 0);
  EXPECT_NE(Frame().RecTimeLabel()->GetLabel().Find("546"), wxNOT_FOUND) << Frame().RecTimeLabel()->GetLabel();
}

// ---- Edits ------------------------------------------------------------------------------

TEST_F(L0SetupWindow, AnEditTintsOnlyItsOwnControl) {
  StartRig(4);
  Open(4);
  const wxColour tint = TfmeSetup::ModifiedColour();
  for (const L0FieldDefT &d : L0FieldTable())
    EXPECT_NE(Frame().FieldControl(d.field)->GetBackgroundColour(), tint) << d.control;
  Choose(Ctrl<wxChoice>(F::cbVarioVolume), 2);
  EXPECT_EQ(Frame().Data().GetByte(0xFFC9) & 0x30, 0x20);
  for (const L0FieldDefT &d : L0FieldTable()) {
    const bool own = d.field == F::cbVarioVolume;
    EXPECT_EQ(Frame().FieldControl(d.field)->GetBackgroundColour() == tint, own) << d.control;
  }
  // Back to the received value: no tint left.
  Choose(Ctrl<wxChoice>(F::cbVarioVolume), 1);
  EXPECT_NE(Ctrl<wxChoice>(F::cbVarioVolume)->GetBackgroundColour(), tint);
  EXPECT_FALSE(Frame().Data().IsModified());
}

TEST_F(L0SetupWindow, TypedTextIsReadByItsLeadingNumber) {
  StartRig(4);
  Open(4);
  auto *edit = Ctrl<wxTextCtrl>(F::edSpeedComp);
  edit->SetValue("1G5");
  EXPECT_EQ(edit->GetValue(), "1");
  EXPECT_EQ(Frame().Data().GetByte(0xFFCD), 50);
  edit->SetValue("120");
  EXPECT_EQ(Frame().Data().GetByte(0xFFCD), 120);
  EXPECT_EQ(edit->GetBackgroundColour(), TfmeSetup::ModifiedColour());
}

TEST_F(L0SetupWindow, SpinButtonsAndUnitsOfTheSoundPage) {
  StartRig(7);
  Open(7);
  auto *tone = Ctrl<wxTextCtrl>(F::edVarioTone);
  EXPECT_EQ(tone->GetValue(), "0.10");
  wxSpinEvent up(wxEVT_SPIN_UP, Frame().Spin(F::edVarioTone)->GetId());
  up.SetEventObject(Frame().Spin(F::edVarioTone));
  Frame().Spin(F::edVarioTone)->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(Frame().Data().GetByte(0xFFC8), 12);
  EXPECT_EQ(tone->GetValue(), "0.12");
  // ft/min: the edits, the pitch items and the unit labels follow.
  Choose(Ctrl<wxChoice>(F::cbVarioUnit), 1);
  EXPECT_EQ(Frame().Data().GetByte(0xFFC9) & 0x40, 0x40);
  EXPECT_EQ(tone->GetValue(), "24");
  EXPECT_NE(Ctrl<wxChoice>(F::cbVarioGain)->GetString(0).Find("2362"), wxNOT_FOUND);
  auto *alarm = Ctrl<wxTextCtrl>(F::edVarioAlarm);
  EXPECT_EQ(alarm->GetValue(), "-591");
  // Speed in mph: a wind of 50 mph stores 80 km/h.
  Choose(Ctrl<wxChoice>(F::cbSpeedUnit), 1);
  Ctrl<wxTextCtrl>(F::edFinalWind)->SetValue("50");
  EXPECT_EQ(static_cast<int8_t>(Frame().Data().GetByte(0xFFE3)), 80);
  // The stall alarm (off in the default file) switched on, set in mph, and
  // off again: a ticked box stores 0.
  auto *off = Ctrl<wxCheckBox>(F::cbxStallAlarm);
  EXPECT_TRUE(off->GetValue());
  auto tick = [&](bool on) {
    off->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, off->GetId());
    e.SetEventObject(off);
    e.SetInt(on ? 1 : 0);
    off->GetEventHandler()->ProcessEvent(e);
  };
  tick(false);
  EXPECT_EQ(Frame().Data().GetByte(0xFFCE), 10);
  Ctrl<wxTextCtrl>(F::edStallAlarm)->SetValue("20");
  EXPECT_EQ(Frame().Data().GetByte(0xFFCE), 32);
  tick(true);
  EXPECT_EQ(Frame().Data().GetByte(0xFFCE), 0);
}

TEST_F(L0SetupWindow, SliderDrivesTheToneWhileTheSoundPageShows) {
  StartRig(7);
  Open(7);
  AudioL0ThreadCT &thread = Frame().ToneThread();
  EXPECT_FALSE(thread.Active());
  // The marks: ticks every 100 from -100, zero, the tone start at 0.10 m/s
  // and the switch-off at 0.20 m/s.
  InstToneSliderCT *slider = Frame().SimSlider();
  EXPECT_EQ(slider->Scale().Ticks().size(), 14u);
  ASSERT_EQ(slider->Marks().size(), 3u);
  EXPECT_EQ(slider->Marks()[0].value, 0);
  EXPECT_EQ(slider->Marks()[1].value, 10);
  EXPECT_EQ(slider->Marks()[2].value, 20);
  EXPECT_EQ(Frame().SimOutput()->GetSelection(), 2);

  Frame().SelectPage(Frame().AcousticPage());
  Pump();
  EXPECT_TRUE(thread.Active());
  slider->SetValue(500);
  wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
  moved.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(moved);
  EXPECT_EQ(thread.Vario(), 500);
  EXPECT_EQ(Frame().SimValueLabel()->GetLabel(), "5.00 m/s");
  EXPECT_EQ(Frame().SimValueLabel()->GetForegroundColour(), *wxRED);

  // During a beep the output panel takes the colour of the climb.
  ASSERT_TRUE(player_.WaitBeep(1));
  const wxColour beep(127 + 53, 128 - 53, 128 - 53);
  EXPECT_TRUE(PumpUntil([&] { return Frame().SimOutPanel()->GetBackgroundColour() == beep; }));

  // Page Up raises the value, End goes to the lowest.
  EXPECT_TRUE(slider->PressKey(WXK_PAGEUP));
  EXPECT_EQ(thread.Vario(), 600);
  EXPECT_TRUE(slider->PressKey(WXK_END));
  EXPECT_EQ(thread.Vario(), -100);
  EXPECT_EQ(Frame().SimValueLabel()->GetForegroundColour(), *wxBLUE);

  // The beep ends, and at -1 m/s no other follows: the panel loses the
  // colour. (At a climb the next beep's colour may come before the window
  // shows the end of the last: the tone's pause is the thread's to time.)
  player_.Release();
  EXPECT_TRUE(PumpUntil([&] { return Frame().SimOutPanel()->GetBackgroundColour() != beep; }));

  // Leaving the page stops the tone.
  Frame().SelectPage(Frame().AltiPage());
  Pump();
  EXPECT_FALSE(thread.Active());
  player_.ReleaseAll();
}

TEST_F(L0SetupWindow, FirmwareBelowTheGateDisablesTheToneExtras) {
  StartRig(2);
  Open(2);
  // An image of 1998 (below "2000.49.0") loaded from a file.
  std::vector<uint8_t> image(Frame().Data().GetImage().begin(), Frame().Data().GetImage().end());
  image[kL0SoftVersionAddr - kL0ImageFirst] = 12980 & 0xFF;
  image[kL0SoftVersionAddr + 1 - kL0ImageFirst] = 12980 >> 8;
  const fs::path old = dir_ / "old.qbv";
  std::ofstream(old, std::ios::binary).write(reinterpret_cast<const char *>(image.data()), 512);
  form_->LoadFile(old.string());
  EXPECT_FALSE(Ctrl<wxTextCtrl>(F::edVarioHyst)->IsEnabled());
  EXPECT_FALSE(Ctrl<wxChoice>(F::cbVarioScale)->IsEnabled());
  EXPECT_FALSE(Ctrl<wxChoice>(F::cbVarioGain)->IsEnabled());
  EXPECT_EQ(Ctrl<wxTextCtrl>(F::edVarioHyst)->GetValue(), "0.00");
  EXPECT_EQ(Frame().SimSlider()->Marks().size(), 2u) << "no switch-off mark";
}

// ---- Transfers ------------------------------------------------------------------------

TEST_F(L0SetupWindow, SendWritesTheAddressListAndReadsItBack) {
  StartRig(4);
  Open(4);
  Choose(Ctrl<wxChoice>(F::cbVarioVolume), 2);
  form_->DoOnBtnSendDataClick();
  ASSERT_TRUE(rig_->sim.WaitAction(0x91));
  EXPECT_EQ(rig_->sim.Writes(), Frame().Data().SendAddresses());
  EXPECT_TRUE(rig_->Errors().empty());
  EXPECT_EQ(rig_->sim.Byte(0xFFC9), Frame().Data().GetByte(0xFFC9));
}

TEST_F(L0SetupWindow, AnotherModelIsAskedAboutAndNoWritesNothing) {
  StartRig(3);  // an L040 on the line, the window holds an L060's settings
  Open(4);
  rig_->dialogs->answers.push_back(MsgResultET::mrNoEC);
  form_->DoOnBtnSendDataClick();
  ASSERT_FALSE(rig_->dialogs->boxes.empty());
  EXPECT_NE(rig_->dialogs->boxes.back().text.find("L040"), std::string::npos);
  EXPECT_TRUE(rig_->sim.Writes().empty());
}

TEST_F(L0SetupWindow, WithoutAPortReceiveAndSendAreDisabled) {
  StartRig(4, false);
  Open(4);
  EXPECT_FALSE(form_->ReceiveButton()->IsEnabled());
  EXPECT_FALSE(form_->SendButton()->IsEnabled());
  Frame().SpecAddr()->SetValue("FFC9");
  EXPECT_FALSE(Frame().SpecReceive()->IsEnabled());
}

TEST_F(L0SetupWindow, SpecialPanelReadsAndWritesOneByte) {
  StartRig(4);
  Open(4);
  Frame().SpecAddr()->SetValue("1234");
  EXPECT_FALSE(Frame().SpecValue()->IsEnabled());
  EXPECT_FALSE(Frame().SpecReceive()->IsEnabled());
  Frame().SpecAddr()->SetValue("ffcd");
  EXPECT_TRUE(Frame().SpecValue()->IsEnabled());
  EXPECT_TRUE(Frame().SpecReceive()->IsEnabled());
  EXPECT_FALSE(Frame().SpecSend()->IsEnabled());
  wxCommandEvent click(wxEVT_BUTTON, Frame().SpecReceive()->GetId());
  Frame().SpecReceive()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(Frame().SpecAddr()->GetValue(), "FFCD");
  EXPECT_EQ(Frame().SpecValue()->GetValue(), "64");  // 100
  Frame().SpecValue()->SetValue("G1");
  EXPECT_FALSE(Frame().SpecSend()->IsEnabled());
  Frame().SpecValue()->SetValue("6E");
  ASSERT_TRUE(Frame().SpecSend()->IsEnabled());
  rig_->sim.ClearLog();
  wxCommandEvent send(wxEVT_BUTTON, Frame().SpecSend()->GetId());
  Frame().SpecSend()->GetEventHandler()->ProcessEvent(send);
  ASSERT_TRUE(rig_->sim.WaitAction(0x91));
  EXPECT_EQ(rig_->sim.Actions(), (std::vector<uint8_t>{0x90, 0x82, 0x81, 0x83, 0x91}));
  EXPECT_EQ(rig_->sim.Writes(), std::vector<uint16_t>{0xFFCD});
  EXPECT_EQ(rig_->sim.Byte(0xFFCD), 0x6E);
  // Selecting a cell of the information grid clears the panel.
  wxGridEvent select(Frame().InfoGrid()->GetId(), wxEVT_GRID_SELECT_CELL, Frame().InfoGrid(), 1, 1);
  Frame().InfoGrid()->GetEventHandler()->ProcessEvent(select);
  EXPECT_TRUE(Frame().SpecAddr()->GetValue().empty());
  EXPECT_TRUE(Frame().SpecValue()->GetValue().empty());
}

TEST_F(L0SetupWindow, ALoadErrorShowsWhyAndReceives) {
  StartRig(4);
  {
    qbIniFileT ini(qbreg::kKeyQuillbar);
    ini.WriteString(qbreg::kSecVario, L0CfgValueName(4), (dir_ / "missing.qbv").string());
  }
  rig_->sim.SetByte(0xFFCD, 123);
  Globals().VarioType = 4;
  form_ = std::make_unique<TVarioL0SetupForm>(owner_);
  form_->Show();
  form_->InitDialog();
  // The error is shown first; the receive follows through the event queue.
  EXPECT_NE(Frame().ErrorLabel()->GetLabel().Find("missing.qbv"), wxNOT_FOUND);
  // No window is titled with a file that is not there: neither the missing
  // one nor the one the received settings are not saved to yet.
  EXPECT_EQ(form_->GetTitle().Find("missing.qbv"), wxNOT_FOUND) << form_->GetTitle();
  ASSERT_TRUE(PumpUntil([&] { return !rig_->seen.empty(); }));
  EXPECT_EQ(Frame().Data().GetByte(0xFFCD), 123);
  EXPECT_EQ(Frame().PageIndexOf(Frame().ErrorPage()), -1);
  EXPECT_EQ(form_->FileName(), qbPaths.ConfigDir + "Default L060.qbv");
  EXPECT_EQ(form_->GetTitle().Find("Default L060.qbv"), wxNOT_FOUND) << form_->GetTitle();
  EXPECT_TRUE(form_->IsShown());
}

TEST_F(L0SetupWindow, AFailedReceiveAfterALoadErrorCloses) {
  StartRig(4);
  {
    qbIniFileT ini(qbreg::kKeyQuillbar);
    ini.WriteString(qbreg::kSecVario, L0CfgValueName(4), (dir_ / "missing.qbv").string());
  }
  // The image comes cut short: the receive fails.
  qbsim::MemFaultT cut;
  cut.what = qbsim::MemFaultET::Cut;
  cut.on = qbsim::MemAnswerET::Image;
  cut.pos = 100;
  rig_->sim.Fault(cut);
  Globals().VarioType = 4;
  form_ = std::make_unique<TVarioL0SetupForm>(owner_);
  // Not shown: the window's own show would run the queued receive before
  // it returns. The failed receive ends the window with Cancel.
  form_->InitDialog();
  EXPECT_EQ(form_->GetReturnCode(), 0);
  ASSERT_TRUE(PumpUntil([&] { return form_->GetReturnCode() == wxID_CANCEL; }));
  EXPECT_FALSE(rig_->Errors().empty());
  EXPECT_FALSE(form_->IsShown());
}

// ---- Files and closing ----------------------------------------------------------------

TEST_F(L0SetupWindow, SaveThenLoadGivesAByteIdenticalFile) {
  StartRig(7);
  Open(7);
  Ctrl<wxTextCtrl>(F::edPilot)->SetValue(wxString::FromUTF8("Zoë Ångström"));
  EXPECT_EQ(Frame().Data().GetByte(0xFFEB + 2), 0xEB);
  const fs::path a = dir_ / "a&b.qbv", b = dir_ / "b.qbv";
  rig_->dialogs->fileAnswers.push_back({{a.string()}, 0});
  form_->DoOnBtnSaveFileClick();
  EXPECT_FALSE(Frame().Data().IsModified());
  EXPECT_EQ(form_->FileName(), a.string());
  EXPECT_EQ(form_->GetTitle().Find('&'), wxNOT_FOUND);
  rig_->dialogs->fileAnswers.push_back({{a.string()}, 0});
  form_->DoOnBtnLoadFileClick();
  rig_->dialogs->fileAnswers.push_back({{b.string()}, 0});
  form_->DoOnBtnSaveFileClick();
  EXPECT_EQ(ReadBytes(a), ReadBytes(b));
  EXPECT_EQ(ReadBytes(a).size(), 512u);
  EXPECT_EQ(Ctrl<wxTextCtrl>(F::edPilot)->GetValue().utf8_string(), "Zoë Ångström");
  // A file of the wrong size: a warning, the document as it was.
  const fs::path bad = dir_ / "bad.qbv";
  std::ofstream(bad) << "short";
  rig_->dialogs->fileAnswers.push_back({{bad.string()}, 0});
  form_->DoOnBtnLoadFileClick();
  EXPECT_EQ(rig_->dialogs->boxes.back().caption, GetLangStr(1524));
  EXPECT_EQ(form_->FileName(), b.string());
}

TEST_F(L0SetupWindow, ClosingAnsweredNoStoresTheNameAndCloses) {
  StartRig(5);
  Open(5);
  Choose(Ctrl<wxChoice>(F::cbAlti1), 1);
  rig_->dialogs->answers.push_back(MsgResultET::mrNoEC);
  form_->TryClose(wxID_OK);
  EXPECT_FALSE(form_->IsShown());
  EXPECT_EQ(form_->GetReturnCode(), wxID_OK);
  EXPECT_EQ(rig_->dialogs->boxes.back().caption, GetLangStr(1214));
  EXPECT_EQ(StoredName(5), form_->FileName());
}

TEST_F(L0SetupWindow, CancellingTheSaveDialogKeepsTheWindow) {
  StartRig(5);
  Open(5);
  Choose(Ctrl<wxChoice>(F::cbAlti1), 1);
  rig_->dialogs->answers.push_back(MsgResultET::mrYesEC);
  form_->TryClose(wxID_CANCEL);
  EXPECT_TRUE(form_->IsShown());
  EXPECT_EQ(StoredName(5), "");
  // A save that fails keeps the old name and the window.
  const std::string before = form_->FileName();
  rig_->dialogs->answers.push_back(MsgResultET::mrYesEC);
  rig_->dialogs->fileAnswers.push_back({{(dir_ / "no such folder" / "x.qbv").string()}, 0});
  form_->TryClose(wxID_CANCEL);
  EXPECT_TRUE(form_->IsShown());
  EXPECT_EQ(form_->FileName(), before);
  EXPECT_EQ(StoredName(5), "");
}

TEST_F(L0SetupWindow, RegisteredForTheL000Types) {
  RegisterL0SetupForm({});
  for (int type : {2, 3, 4, 5, 7}) EXPECT_TRUE(InstSetupFormAvailable(type)) << type;
  EXPECT_FALSE(InstSetupFormAvailable(6));
}

// ---- Pictures of every page, in both languages ---------------------------------------

class L0SetupShots : public L0SetupWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(L0SetupShots, EveryPage) {
  if (!std::getenv("QB_SCREENSHOT_DIR")) GTEST_SKIP() << "no picture folder";
  german_ = GetParam();
  StartRig(7);
  // One window per page, the page chosen before the window shows (the
  // display draws a window's first picture at once).
  for (size_t i = 0;; ++i) {
    form_.reset();
    Globals().VarioType = 7;
    form_ = std::make_unique<TVarioL0SetupForm>(owner_);
    form_->InitDialog();
    wxNotebook *pages = Frame().Pages();
    if (i >= pages->GetPageCount()) break;
    Choose(Ctrl<wxChoice>(F::cbVarioVolume), 2);
    pages->SetSelection(i);
    form_->SetSize(wxSize(900, 600));
    form_->Show();
    Shot(std::string(german_ ? "ge_" : "en_") + std::to_string(i) + "_" + pages->GetPage(i)->GetName().utf8_string());
    EXPECT_EQ(pages->GetSelection(), static_cast<int>(i));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, L0SetupShots, ::testing::Values(false, true));

}  // namespace
