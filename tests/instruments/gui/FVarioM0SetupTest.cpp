// The M000 settings window with an image of each group: the page tree and
// every page walked, the display editor's edit stored, tinted and shown
// again, save and reload, receive and send against the simulator, the
// failed load that receives, and the close questions of the four
// documents.
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/FInstTypes.h"
#include "instruments/M000/gui/FInstM0Pages.h"
#include "instruments/gui/FInstWaypointPage.h"
#include "instruments/M000/gui/FVarioM0Setup.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "sim/M000Sim/M000Rig.h"
#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "SettingsWindowProgram.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

struct GroupCaseT {
  int type;
  const char *firmware;
  char group;
};
const GroupCaseT kGroups[] = {{13, "1.17", 'A'}, {8, "2.23", 'B'}, {18, "3.08", 'C'},
                              {20, "3.30", 'D'}, {22, "1.00", 'E'}, {25, "1.00", 'F'}};

class M0SetupWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    fs::copy(qbtest::SourceDir() / "data" / "icons", root_.path() / "program" / "icons",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    SetProgramDir(root_.path() / "program");
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, "QBWResEN.dll");
    LoadGlobals(kKeyQuillbar);
    fs::create_directories(root_.path() / "Config");
    qbPaths.ConfigDir = (root_.path() / "Config").string() + "/";
    TVarioM0SetupForm::SetClockSource([] { return int64_t(1797199509); });  // 2026-12-13 22:05:09 UTC
    dialogs_->boxes.clear();  // the first start's data folder is no matter here
    owner_ = new wxFrame(nullptr, wxID_ANY, "Owner", wxDefaultPosition, wxSize(300, 200));
    owner_->Show();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    form_.reset();
    owner_->Destroy();
    Pump();
    TVarioM0SetupForm::SetClockSource({});
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
  }
  static void Pump() {
    for (int i = 0; i < 20; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }

  // A settings file of the model as its instrument holds it, registered as
  // the type's last file.
  std::string WriteImageFile(int type, const std::string &firmware, const std::string &name) {
    const auto image = qbsim::M0ProfileImage(qbsim::M0Profile(type, firmware));
    const std::string path = (root_.path() / "Config" / name).string();
    qbtest::WriteFileBytes(path, std::string(image.begin(), image.end()));
    IniFile()->WriteString(kSecVario, GetInstCfgKey(type), path);
    return path;
  }

  TVarioM0SetupForm &Open(int configuredType) {
    form_ = std::make_unique<TVarioM0SetupForm>(owner_, [configuredType] { return configuredType; });
    form_->Show();
    form_->FormShow();
    Pump();
    return *form_;
  }

  // The user picks `item` of a list.
  static void Choose(wxChoice *c, int item) {
    c->SetSelection(item);
    wxCommandEvent ev(wxEVT_CHOICE, c->GetId());
    ev.SetEventObject(c);
    ev.SetInt(item);
    c->GetEventHandler()->ProcessEvent(ev);
    Pump();
  }

  static void Shot(wxWindow &w, const std::string &name) {
    const char *dir = std::getenv("QB_SCREENSHOT_DIR");
    if (!dir) return;
    w.Raise();
    // GTK paints on its frame clock, which needs real time to pass; only
    // the pictures for looking at wait, no check does.
    for (int i = 0; i < 10; ++i) {
      Pump();
      wxMilliSleep(30);
    }
    w.Update();
    // The X server's own picture of the window (the screen device context
    // of GTK 3 keeps showing the first window drawn).
    const wxRect r = w.GetScreenRect();
    const std::string geometry = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                                 std::to_string(r.x) + "+" + std::to_string(r.y);
    const std::string file = std::string(dir) + "/m000_setup_" + name + ".png";
    wxExecute(wxString::FromUTF8("import -window root -crop " + geometry + " " + file), wxEXEC_SYNC);
  }

  qbtest::TempDir root_;
  wxFrame *owner_ = nullptr;
  std::unique_ptr<TVarioM0SetupForm> form_;
  qbtest::ScopedRecordingDialogs dialogs_;
};

std::string Boxes(const qbtest::RecordingDialogs &d) {
  std::string out;
  for (const auto &b : d.boxes) out += "[" + b.caption + ": " + b.text + "] ";
  return out;
}

bool IsTint(const wxColour &c) { return c == wxColour(255, 164, 164); }

TEST_F(M0SetupWindow, EveryGroupWalksEveryPage) {
  qbsim::M0Rig rig;
  for (const GroupCaseT &g : kGroups) {
    SCOPED_TRACE(g.group);
    const std::string file = WriteImageFile(g.type, g.firmware, std::string("walk_") + g.group + ".qb6");
    TVarioM0SetupForm &f = Open(g.type);
    ASSERT_EQ(f.Model().group, g.group);
    EXPECT_EQ(f.ActivePage(), M0WinPageET::pgAltiEC);
    const auto tree = M0PageTree(f.Model());
    const auto nodes = f.TreeNodes();
    ASSERT_EQ(nodes.size(), tree.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(nodes[i].second, tree[i].page);
      EXPECT_EQ(nodes[i].first.find("not found"), std::string::npos) << nodes[i].first;
      EXPECT_EQ(nodes[i].first.find('&'), std::string::npos) << nodes[i].first;
    }
    for (const auto &n : tree) {
      if (n.page == M0WinPageET::pgEmptyEC) continue;
      f.SelectPage(n.page);
      Pump();
      ASSERT_EQ(f.ActivePage(), n.page);
      // The tone runs on the sound page only.
      EXPECT_EQ(f.Tone().Active(), n.page == M0WinPageET::pgSoundEC);
      const std::string title = f.GetTitle().utf8_string();
      EXPECT_EQ(title.find("not found"), std::string::npos) << title;
      if (M0DocumentOf(n.page) == M0DocumentET::dcImageEC) {
        EXPECT_NE(title.find(fs::path(file).filename().string()), std::string::npos) << title;
      }
      EXPECT_TRUE(f.FindWindow("bnSave")->IsShown());
      EXPECT_TRUE(f.FindWindow("bnSend")->IsEnabled());  // a port and a listed model
    }
    f.SelectPage(M0WinPageET::pgDisplayEC);
    Pump();
    EXPECT_GE(f.PictureIndex(), 0);
    if (g.group == 'A' || g.group == 'D') {
      const std::string model = g.group == 'A' ? "m040_" : "n060_";
      Shot(f, model + "display");
      for (M0WinPageET p : {M0WinPageET::pgAltiEC, M0WinPageET::pgVarioEC, M0WinPageET::pgSoundEC,
                            M0WinPageET::pgGpsEC, M0WinPageET::pgMemoryEC}) {
        f.SelectPage(p);
        Pump();
        Shot(f, model + std::to_string(static_cast<int>(p)));
      }
    }
    // Nothing changed: closing asks nothing.
    f.EndWith(wxID_OK);
    EXPECT_TRUE(dialogs_->boxes.empty()) << Boxes(*dialogs_);
    EXPECT_EQ(f.GetReturnCode(), wxID_OK);
    form_.reset();

    // An edit on a settings page is stored, and the image then asks to be
    // saved on closing.
    TVarioM0SetupForm &e = Open(g.type);
    e.SelectPage(M0WinPageET::pgMemoryEC);
    Pump();
    auto *mode = dynamic_cast<wxChoice *>(e.Pages().Control("cbRecMode"));
    ASSERT_NE(mode, nullptr);
    const int before = e.Image().GetByte(89);
    const int item = before == 0 ? 1 : 0;
    Choose(mode, item);
    EXPECT_EQ(e.Image().GetByte(89), item);
    EXPECT_EQ(mode->GetSelection(), item);  // filled again from the image
    EXPECT_TRUE(e.Image().IsModified());
    dialogs_->answers.push_back(MsgResultET::mrNoEC);
    e.EndWith(wxID_OK);
    EXPECT_EQ(dialogs_->boxes.size(), 1u) << Boxes(*dialogs_);
    dialogs_->boxes.clear();
    form_.reset();
  }
}

TEST_F(M0SetupWindow, ComputerPageGivesWayToGpsOnASmallerModel) {
  qbsim::M0Rig rig;
  WriteImageFile(8, "2.23", "m060.qb5");
  const std::string m040 = WriteImageFile(13, "1.17", "m040.qb5");
  TVarioM0SetupForm &f = Open(8);
  f.SelectPage(M0WinPageET::pgCompEC);
  Pump();
  ASSERT_EQ(f.ActivePage(), M0WinPageET::pgCompEC);
  dialogs_->fileAnswers.push_back({{m040}, 0});
  f.DoOnLoadClick();
  Pump();
  EXPECT_EQ(f.Model().group, 'A');
  EXPECT_EQ(f.ActivePage(), M0WinPageET::pgGpsEC);
  for (const auto &n : f.TreeNodes()) EXPECT_NE(n.second, M0WinPageET::pgCompEC);
}

TEST_F(M0SetupWindow, DisplayEditIsStoredTintedShownAgainSavedAndReloaded) {
  qbsim::M0Rig rig;
  // An N060 3.30 image with six fields on its page. Field 1 holds code 3
  // ("Alt 1"); field 2 a code no name stands for.
  const std::string file = WriteImageFile(20, "3.30", "n060.qb6");
  InstM0SysDataCT probe([] { return 20; });
  probe.LoadFromFile(file);
  const M0ModelT model = M0ModelOf(probe);
  const int page = std::clamp(probe.GetPage(0), 0, 2);
  std::string bytes = qbtest::ReadFileBytes(file);
  bytes[probe.FieldsFlagAddr(0, page)] = 1;
  probe.SetByte(probe.FieldsFlagAddr(0, page), 1);
  const uint32_t addr1 = *M0FieldAddrInImage(probe, model, 0, page, 1);
  const uint32_t addr = *M0FieldAddrInImage(probe, model, 0, page, 2);
  bytes[addr1] = 3;
  bytes[addr] = 92;
  qbtest::WriteFileBytes(file, bytes);

  TVarioM0SetupForm &f = Open(20);
  f.SelectPage(M0WinPageET::pgDisplayEC);
  Pump();
  InstM0SysDataCT &img = f.Image();
  auto *box1 = static_cast<wxChoice *>(f.FindWindow("cbDispField1"));
  auto *box = static_cast<wxChoice *>(f.FindWindow("cbDispField2"));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(IsTint(f.FieldTint(2)));
  EXPECT_EQ(box1->GetStringSelection(), "Alt 1");
  // A code outside the list shows no name and is kept.
  EXPECT_EQ(box->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(img.GetByte(addr), 92);
  // Choose "Skywave" (code 37).
  const int item = box->FindString("Skywave");
  ASSERT_NE(item, wxNOT_FOUND);
  Choose(box, item);
  EXPECT_EQ(img.GetByte(addr), 37);
  EXPECT_TRUE(IsTint(f.FieldTint(2)));
  EXPECT_EQ(box->GetStringSelection(), "Skywave");
  EXPECT_TRUE(img.IsModified());

  // Save, then a new window loads the saved file with the field untinted.
  const std::string saved = (root_.path() / "Config" / "saved.qb6").string();
  dialogs_->fileAnswers.push_back({{saved}, 0});
  f.DoOnSaveClick();
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(static_cast<uint8_t>(qbtest::ReadFileBytes(saved).at(addr)), 37);
  f.EndWith(wxID_OK);
  EXPECT_TRUE(dialogs_->boxes.empty()) << Boxes(*dialogs_);
  // The closed window noted its file as the type's last one.
  EXPECT_EQ(IniFile()->ReadString(kSecVario, GetInstCfgKey(20), ""), saved);
  form_.reset();
  TVarioM0SetupForm &g = Open(20);
  g.SelectPage(M0WinPageET::pgDisplayEC);
  Pump();
  EXPECT_EQ(static_cast<wxChoice *>(g.FindWindow("cbDispField2"))->GetStringSelection(), "Skywave");
  EXPECT_FALSE(IsTint(g.FieldTint(2)));
}

TEST_F(M0SetupWindow, PageTabAndLayoutStoreAndPlaceTheBoxes) {
  qbsim::M0Rig rig;
  WriteImageFile(8, "2.23", "m060.qb5");  // B: the layout list shown, four pictures
  TVarioM0SetupForm &f = Open(8);
  f.SelectPage(M0WinPageET::pgDisplayEC);
  Pump();
  InstM0SysDataCT &img = f.Image();
  auto *fields = static_cast<wxChoice *>(f.FindWindow("cbDispFields"));
  auto *style = static_cast<wxChoice *>(f.FindWindow("cbDispVario"));
  ASSERT_TRUE(fields->IsShown());
  ASSERT_TRUE(style->IsShown());
  Choose(style, 1);
  Choose(fields, 1);
  const int page = img.GetPage(0);
  EXPECT_EQ(img.GetByte(187), 1);
  EXPECT_EQ(img.GetFieldsFlag(0, page), 1);
  EXPECT_EQ(f.PictureIndex(), 3);  // circle vario, six fields
  EXPECT_TRUE(f.FindWindow("cbDispField3")->GetParent()->IsShown());
  // Box 3 sits where the table puts it on the scaled picture.
  const wxWindow *panel = f.FindWindow("pnDisplay");
  const m0BoxPosT want = M0ScaleBoxPos({240, 60}, panel->GetClientSize().x);
  EXPECT_EQ(f.FieldPos(3), wxPoint(want.left, want.top));
  Choose(fields, 0);
  EXPECT_EQ(f.PictureIndex(), 2);
  EXPECT_FALSE(f.FindWindow("cbDispField3")->GetParent()->IsShown());
  EXPECT_FALSE(f.FindWindow("cbDispField7")->GetParent()->IsShown());
}

TEST_F(M0SetupWindow, ReceiveAndSendAgainstTheSimulator) {
  // The instrument holds another sink frequency than the file.
  qbsim::M0Rig rig(qbsim::M0Profile(20, "3.30"));
  rig.sim.SetMemory(104, {0x02, 0x58});  // 600 Hz
  WriteImageFile(20, "3.30", "n060.qb6");
  TVarioM0SetupForm &f = Open(20);
  auto sinkHz = [&f] { return f.Image().GetByte(104) * 256 + f.Image().GetByte(105); };
  ASSERT_NE(sinkHz(), 600);
  f.DoOnReceiveClick();
  Pump();
  EXPECT_EQ(sinkHz(), 600);
  EXPECT_FALSE(f.Image().IsModified());
  // An edit, then the send writes it.
  f.Image().SetByte(97, 7);
  f.DoOnSendClick();
  Pump();
  EXPECT_EQ(rig.sim.Memory(97, 1).at(0), 7);
  EXPECT_GE(rig.sim.ConfCount(), 1);
}

TEST_F(M0SetupWindow, CancelledReceiveKeepsTheShownImage) {
  qbsim::M0Rig rig(qbsim::M0Profile(20, "3.30"));
  rig.sim.SetMemory(104, {0x02, 0x58});
  WriteImageFile(20, "3.30", "n060.qb6");
  TVarioM0SetupForm &f = Open(20);
  f.Image().SetByte(97, 9);  // an edit not yet saved: the receive asks first
  dialogs_->answers.push_back(MsgResultET::mrNoEC);
  const auto before = f.Image().GetByte(104) * 256 + f.Image().GetByte(105);
  rig.cancelAtLook = 1;
  f.DoOnReceiveClick();
  Pump();
  EXPECT_EQ(f.Image().GetByte(104) * 256 + f.Image().GetByte(105), before);
  EXPECT_EQ(f.Image().GetByte(97), 9);
  EXPECT_EQ(f.Model().group, 'D');
}

TEST_F(M0SetupWindow, FailedLoadShowsTheErrorPageAndReceives) {
  qbsim::M0Rig rig(qbsim::M0Profile(22, "1.00"));
  IniFile()->WriteString(kSecVario, GetInstCfgKey(22), (root_.path() / "Config" / "missing.qb6").string());
  TVarioM0SetupForm &f = Open(22);
  // The receive ran after the show: the image came, the error page went.
  EXPECT_EQ(f.Model().group, 'E');
  EXPECT_EQ(f.ActivePage(), M0WinPageET::pgAltiEC);
  EXPECT_FALSE(f.FindWindow("lbError")->IsShown());
  EXPECT_TRUE(f.IsShown());
}

TEST_F(M0SetupWindow, FailedLoadAndCancelledReceiveCloseTheWindow) {
  qbsim::M0Rig rig(qbsim::M0Profile(22, "1.00"));
  rig.cancelAtLook = 2;
  IniFile()->WriteString(kSecVario, GetInstCfgKey(22), (root_.path() / "Config" / "missing.qb6").string());
  form_ = std::make_unique<TVarioM0SetupForm>(owner_, [] { return 22; });
  form_->Show();
  form_->FormShow();
  // Before the queued receive: the error page with the load's error.
  const std::string error = static_cast<wxStaticText *>(form_->FindWindow("lbError"))->GetLabel().utf8_string();
  EXPECT_NE(error.find("missing.qb6"), std::string::npos) << error;
  EXPECT_NE(error.find(GetLangStr(1554)), std::string::npos) << error;
  Pump();
  EXPECT_FALSE(form_->IsShown());
  EXPECT_EQ(form_->GetReturnCode(), wxID_CANCEL);
  EXPECT_TRUE(dialogs_->boxes.empty()) << Boxes(*dialogs_);
}

// The first start of the M060 window without a settings file says so in
// the program's language, with the file's name where there is one, and the
// window is titled with no file: neither the one that is missing nor the
// one the received settings would be saved to.
TEST_F(M0SetupWindow, FirstStartWithoutItsFileSaysSoInTheProgramsLanguage) {
  struct RowT {
    const char *module;
    bool remembered;  // a file was remembered and has since been removed
    std::string expected;
  };
  const std::string missing = (root_.path() / "Config" / "mine.qb5").string();
  const RowT rows[] = {
      {"QBWResEN.lng", false,
       "No settings file of this instrument has been opened or saved yet.\n\nThe settings are now read from the "
       "instrument."},
      {"QBWResGE.lng", false,
       "Für dieses Gerät wurde noch keine Einstellungsdatei geöffnet oder gespeichert.\n\nDie Einstellungen werden "
       "jetzt aus dem Gerät gelesen."},
      {"QBWResEN.lng", true,
       "Error loading the file '" + missing + "'.\nThe file does not exist.\n\nThe settings are now read from the "
       "instrument."},
      {"QBWResGE.lng", true,
       "Fehler beim Laden der Datei '" + missing + "'.\nDie Datei ist nicht vorhanden.\n\nDie Einstellungen werden "
       "jetzt aus dem Gerät gelesen."},
  };
  for (const RowT &r : rows) {
    SCOPED_TRACE(std::string(r.module) + (r.remembered ? ", remembered file removed" : ", no file yet"));
    SetPrimaryLangModule(LangModuleCT::LoadFile(ProgramDir() / r.module));
    if (r.remembered)
      IniFile()->WriteString(kSecVario, GetInstCfgKey(8), missing);
    else
      IniFile()->DeleteValue(kSecVario, GetInstCfgKey(8));
    qbsim::M0Rig rig(qbsim::M0Profile(8, "2.23"));
    form_ = std::make_unique<TVarioM0SetupForm>(owner_, [] { return 8; });
    form_->Show();
    form_->FormShow();
    // Before the queued receive: the error page says why.
    EXPECT_EQ(static_cast<wxStaticText *>(form_->FindWindow("lbError"))->GetLabel().utf8_string(), r.expected);
    Pump();
    ASSERT_TRUE(form_->IsShown());
    EXPECT_EQ(form_->Model().group, 'B');
    EXPECT_EQ(form_->ActivePage(), M0WinPageET::pgAltiEC);
    EXPECT_EQ(form_->GetTitle().utf8_string(), GetLangStr(1201).substr(0, GetLangStr(1201).find("%s")));
    EXPECT_TRUE(dialogs_->boxes.empty()) << Boxes(*dialogs_);
    form_.reset();
  }
}

TEST_F(M0SetupWindow, CloseAsksForEachOfTheFourDocuments) {
  qbsim::M0Rig rig;
  WriteImageFile(20, "3.30", "n060.qb6");
  struct RowT {
    const char *name;
    std::vector<MsgResultET> answers;
    bool closes;
    size_t questions;
  };
  using R = MsgResultET;
  const RowT rows[] = {
      {"No to all four closes", {R::mrNoEC, R::mrNoEC, R::mrNoEC, R::mrNoEC}, true, 4},
      {"Cancel on the settings keeps it open", {R::mrCancelEC}, false, 1},
      {"Cancel on the waypoints", {R::mrNoEC, R::mrCancelEC}, false, 2},
      {"Cancel on the airspaces", {R::mrNoEC, R::mrNoEC, R::mrCancelEC}, false, 3},
      {"Cancel on the service data", {R::mrNoEC, R::mrNoEC, R::mrNoEC, R::mrCancelEC}, false, 4},
  };
  for (const RowT &r : rows) {
    SCOPED_TRACE(r.name);
    TVarioM0SetupForm &f = Open(20);
    f.Image().SetByte(97, 9);
    f.Waypoints().SetModified(true);
    f.Airspaces().SetModified(true);
    f.Service().SetModified(true);
    dialogs_->boxes.clear();
    dialogs_->answers.assign(r.answers.begin(), r.answers.end());
    // Cancel closes through the same questions as OK.
    wxCommandEvent click(wxEVT_BUTTON, f.FindWindow("bnCancel")->GetId());
    click.SetEventObject(f.FindWindow("bnCancel"));
    f.FindWindow("bnCancel")->GetEventHandler()->ProcessEvent(click);
    Pump();
    EXPECT_EQ(dialogs_->boxes.size(), r.questions);
    EXPECT_EQ(!f.IsShown(), r.closes);
    // Nothing was saved on No.
    EXPECT_NE(qbtest::ReadFileBytes(f.Image().FileName()).at(97), 9);
    form_.reset();
  }
}

TEST_F(M0SetupWindow, ServiceReceiveOnlySaysItIsNotThere) {
  qbsim::M0Rig rig;
  WriteImageFile(20, "3.30", "n060.qb6");
  TVarioM0SetupForm &f = Open(20);
  f.SelectPage(M0WinPageET::pgServiceEC);
  Pump();
  const int identifies = rig.sim.IdentifyCount();
  f.DoOnReceiveClick();
  ASSERT_EQ(dialogs_->boxes.size(), 1u) << Boxes(*dialogs_);
  EXPECT_EQ(dialogs_->boxes[0].text, "This function is not available in this version.");
  EXPECT_EQ(dialogs_->boxes[0].caption, "Test version");
  EXPECT_EQ(rig.sim.IdentifyCount(), identifies);
}

// Typed service text goes into the document when the memo is left; text
// that is no XML is refused with a box and the document keeps its text.
TEST_F(M0SetupWindow, ServiceMemoTakesValidXmlAndRefusesBrokenText) {
  qbsim::M0Rig rig;
  WriteImageFile(20, "3.30", "n060.qb6");
  TVarioM0SetupForm &f = Open(20);
  f.SelectPage(M0WinPageET::pgServiceEC);
  Pump();
  wxTextCtrl &memo = f.ServiceMemo();
  const auto leave = [&memo] {
    wxFocusEvent event(wxEVT_KILL_FOCUS, memo.GetId());
    event.SetEventObject(&memo);
    memo.GetEventHandler()->ProcessEvent(event);
  };
  memo.SetValue("<Service><Gain>4</Gain></Service>");
  memo.MarkDirty();
  leave();
  EXPECT_NE(f.Service().GetXmlText().find("<Gain>4</Gain>"), std::string::npos);
  EXPECT_TRUE(dialogs_->boxes.empty()) << Boxes(*dialogs_);
  memo.SetValue("<Service><Gain>");
  memo.MarkDirty();
  leave();
  ASSERT_EQ(dialogs_->boxes.size(), 1u) << Boxes(*dialogs_);
  EXPECT_NE(f.Service().GetXmlText().find("<Gain>4</Gain>"), std::string::npos);
}

// The window opens on the altimeter page, and that page is on screen at
// the page area's size, not only the book's index.
TEST_F(M0SetupWindow, FirstPageIsOnScreenWhenTheWindowOpens) {
  WriteImageFile(8, "2.23", "m060.qb5");
  TVarioM0SetupForm &f = Open(8);
  ASSERT_EQ(f.ActivePage(), M0WinPageET::pgAltiEC);
  wxPanel *alti = f.PagePanel(M0WinPageET::pgAltiEC);
  wxWindow *area = alti->GetParent();
  EXPECT_TRUE(alti->IsShownOnScreen());
  EXPECT_EQ(alti->GetSize(), area->GetClientSize());
  EXPECT_GT(alti->GetSize().x, 200);
  EXPECT_GT(alti->GetSize().y, 200);
  // The only page shown.
  for (int p = 0; p < kM0WinPageCount; ++p) {
    const auto page = static_cast<M0WinPageET>(p);
    if (page != M0WinPageET::pgAltiEC) {
      EXPECT_FALSE(f.PagePanel(page)->IsShown()) << p;
    }
  }
}

TEST_F(M0SetupWindow, UnlistedModelCanNeitherBeSavedNorSent) {
  qbsim::M0Rig rig;
  const std::string file = WriteImageFile(20, "3.30", "n060.qb6");
  // An image whose model text names no model of the family.
  std::string bytes = qbtest::ReadFileBytes(file);
  bytes.replace(129, 7, "Unknown");
  qbtest::WriteFileBytes(file, bytes);
  TVarioM0SetupForm &f = Open(20);
  EXPECT_EQ(f.Image().ModelType(), 0);
  EXPECT_FALSE(f.FindWindow("bnSave")->IsEnabled());
  EXPECT_FALSE(f.FindWindow("bnSend")->IsEnabled());
  EXPECT_TRUE(f.FindWindow("bnReceive")->IsEnabled());
}

TEST_F(M0SetupWindow, RegisteredForTheFamilysTypes) {
  RegisterVarioM0Setup();
  for (const GroupCaseT &g : kGroups) EXPECT_TRUE(static_cast<bool>(InstSlots(g.type).settingsForm)) << g.type;
  RegisterInstSetupForm(InstSetupEntryET::iseVarioM0EC, {});
}

// A waypoint send that does not reach the instrument (no port chosen) ends
// in a box in the program's language.
TEST_F(M0SetupWindow, ASendThatFailsSaysSoInTheProgramsLanguage) {
  WriteImageFile(20, "3.30", "n060.qb6");
  for (const qbtest::sendFailedBoxT &r : qbtest::kSendFailedBoxes) {
    SCOPED_TRACE(r.module);
    qbsim::M0Rig rig(qbsim::M0Profile(20, "3.30"));
    SetPrimaryLangModule(LangModuleCT::LoadFile(ProgramDir() / r.module));
    TVarioM0SetupForm &f = Open(20);
    f.SelectPage(M0WinPageET::pgWaypointEC);
    Pump();
    SetVarioPort(0);
    dialogs_->boxes.clear();
    f.DoOnSendClick();
    Pump();
    ASSERT_EQ(dialogs_->boxes.size(), 1u) << Boxes(*dialogs_);
    EXPECT_EQ(dialogs_->boxes[0].caption, r.caption);
    EXPECT_EQ(dialogs_->boxes[0].text, r.text);
    form_.reset();
  }
}

TEST_F(M0SetupWindow, DocumentPagesShowTheirDocumentsAndTakeTheMergeChoice) {
  qbsim::M0Rig rig(qbsim::M0Profile(20, "3.30"));
  WriteImageFile(20, "3.30", "n060.qb6");
  TVarioM0SetupForm &f = Open(20);
  // The service memo waits with the hint until service data are loaded.
  EXPECT_NE(f.ServiceMemo().GetValue().utf8_string().find(GetLangStr(1685)), std::string::npos);
  f.SelectPage(M0WinPageET::pgWaypointEC);
  Pump();
  EXPECT_EQ(f.ActivePage(), M0WinPageET::pgWaypointEC);
  EXPECT_TRUE(f.WaypointPage().IsShownOnScreen());
  // Its document's file ("default" in the settings folder) does not exist.
  EXPECT_EQ(f.GetTitle().utf8_string().find("default"), std::string::npos) << f.GetTitle();
  EXPECT_TRUE(f.WaypointPage().Tree()->GetRootItem().IsOk());
  // "keep list (merge)" before the send.
  f.WaypointPage().MergeChoice()->SetSelection(1);
  f.DoOnSendClick();
  Pump();
  EXPECT_TRUE(f.Waypoints().Merge);
  EXPECT_GE(rig.sim.IdentifyCount(), 1);
  EXPECT_TRUE(dialogs_->boxes.empty()) << Boxes(*dialogs_);
}

}  // namespace
