// The instrument settings dialog with the N079 frame, against the N079
// simulator: the first show loads the remembered file or receives, a file
// of the other type is refused, edits mark the caption, save, reload and
// send, and closing asks about every changed document and stays open when
// that save wrote nothing (a read-only format). The pages are
// walked for untranslated texts; with QB_SHOT_DIR set, each page is also
// written there as a picture.
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "app/gui/QBSetupDlg.h"
#include "instruments/FInstTypes.h"
#include "instruments/gui/FInstSetupDlg.h"
#include "instruments/gui/QBN079.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "sim/N079Sim/N079Rig.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "SettingsWindowProgram.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"
#include "util/gui/UWxDialogs.h"

#include <sys/stat.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/uiaction.h>
#include <wx/generic/msgdlgg.h>
#include <wx/utils.h>
#include <wx/timer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace qbreg;
using qbsim::N079Rig;

namespace {

// The instrument's settings: units metric, climb tone 10 cm/s, a few
// others; FA 15 is left out (a control without its parameter).
void FillInstrument(qbsim::N079Sim &sim) {
  sim.SetIdentity(4711, 0, 1121);
  sim.fa[0] = {16, "Anna" + std::string(12, ' ')};
  sim.fa[3] = {2, std::string("\x10\x80", 2)};  // bit 4 and bit 15: not ours
  sim.fa[4] = {2, std::string("\x00\x01", 2)};  // climb tone on
  sim.fa[8] = {2, std::string("\x58\x02", 2)};  // 600 Hz
  sim.fa[10] = {2, std::string("\x0A\x00", 2)};
  sim.fa[17] = {1, "\x0A"};                     // 10 s
  sim.fa[19] = {1, "\xFE"};                     // UTC - 2
  sim.fa[26] = {2, std::string("\xE8\x03", 2)};  // 1000 cm/s
  sim.fa[28] = {1, "\xFF"};
}

// Every parameter the pages show.
void FillEveryParameter(qbsim::N079Sim &sim) {
  FillInstrument(sim);
  sim.fa[1] = {16, "Sky 3" + std::string(11, ' ')};
  sim.fa[2] = {16, "D-4711" + std::string(10, ' ')};
  const std::pair<int, int> numbers[] = {{5, 1},   {7, 5},    {9, 400}, {11, -100}, {12, -300}, {13, 2}, {14, 3},
                                         {15, 60}, {16, 5},   {18, 2},  {21, 50},   {22, 30}};
  for (auto [nr, value] : numbers) {
    const int width = N079KindWidth(TInstN079ParamDefs::Instance().Find(nr)->kind);
    sim.fa[nr] = {width, qbsim::SimLE(static_cast<uint32_t>(value), width)};
  }
}

// A settings file of the given model byte (0: type 23, 1: type 24).
void WriteSettingsFile(const fs::path &file, uint8_t model) {
  InstN079ConfigCT doc;
  auto add = [&](TInstN079ParamList &list, int nr, std::string bytes, bool pa) {
    auto p = std::make_unique<TInstN079Param>(nr, static_cast<int>(bytes.size()), pa);
    p->Data.assign(bytes.begin(), bytes.end());
    list.push_back(std::move(p));
  };
  add(doc.Params.PA, 0, std::string("\x67\x12\0\0", 4), true);
  add(doc.Params.PA, 1, std::string(1, static_cast<char>(model)), true);
  add(doc.Params.PA, 2, std::string("\x61\x04", 2), true);
  add(doc.Params.FA, 3, std::string("\x00\x00", 2), false);
  add(doc.Params.FA, 4, std::string("\x00\x00", 2), false);
  add(doc.Params.FA, 10, std::string("\x0A\x00", 2), false);
  add(doc.Params.FA, 17, "\x01", false);
  doc.SaveToFile(file.string());
}

class InstSetupDialog : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeSettingsWindowProgram(root_.path());
    before_ = SetUserDialogs(dialogs_);
  }
  void TearDown() override {
    if (!IsSkipped()) SetUserDialogs(before_);
  }

  // The rig installs texts of its own; the dialog shows the real module.
  std::unique_ptr<N079Rig> StartRig() {
    auto rig = std::make_unique<N079Rig>();
    FillInstrument(rig->sim);
    rig->sim.Start();
    SetPrimaryLangModule(LangModuleCT::LoadFile(ProgramDir() / "QBWResEN.lng"));
    return rig;
  }

  std::unique_ptr<TInstSetupDlg> OpenDialog() {
    auto dlg = std::make_unique<TInstSetupDlg>(nullptr, [](wxWindow *p) { return new TInstSetupN079Frame(p); });
    dlg->Show();
    dlg->InitDialog();
    // The receive queued by the first show runs now.
    for (int i = 0; i < 5; ++i) wxTheApp->ProcessPendingEvents();
    return dlg;
  }

  static TInstSetupN079Frame &N079(TInstSetupDlg &dlg) { return static_cast<TInstSetupN079Frame &>(*dlg.Frame()); }

  static void Pick(TInstSetupDlg &dlg, const char *name, int index) {
    auto *choice = dynamic_cast<wxChoice *>(N079(dlg).Control(name));
    ASSERT_NE(choice, nullptr) << name;
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(event);
  }

  static void Type(TInstSetupDlg &dlg, const char *name, const char *text) {
    auto *edit = dynamic_cast<wxTextCtrl *>(N079(dlg).Control(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->SetValue(text);
    wxFocusEvent event(wxEVT_KILL_FOCUS, edit->GetId());
    event.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(event);
  }

  static std::string Text(TInstSetupDlg &dlg, const char *name) {
    wxWindow *w = N079(dlg).Control(name);
    if (auto *edit = dynamic_cast<wxTextCtrl *>(w)) return edit->GetValue().utf8_string();
    if (auto *label = dynamic_cast<wxStaticText *>(w)) return label->GetLabel().utf8_string();
    return "<none>";
  }

  static void Click(TInstSetupDlg &dlg, wxButton *button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
  }

  // Answers the newest message box by a click on its button `id` and
  // notes its text; false while no box is shown.
  static bool AnswerBox(std::vector<std::string> &seen, int id) {
    auto *box = qbtest::FindShown<wxGenericMessageDialog>();
    if (!box || !box->IsModal()) return false;
    wxWindow *button = box->FindWindow(id);
    if (!button) return false;
    seen.push_back(box->GetMessage().utf8_string());
    qbtest::ClickThroughWindowSystem(button);
    return true;
  }

  static wxTreeItemId FindNode(wxTreeCtrl *tree, const wxTreeItemId &from, const std::string &text) {
    if (tree->GetItemText(from).utf8_string() == text) return from;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk(); c = tree->GetNextChild(from, cookie))
      if (wxTreeItemId found = FindNode(tree, c, text); found.IsOk()) return found;
    return {};
  }

  static void SelectPage(TInstSetupDlg &dlg, const std::string &text) {
    const wxTreeItemId node = FindNode(dlg.PageTree(), dlg.PageTree()->GetRootItem(), text);
    ASSERT_TRUE(node.IsOk()) << text;
    dlg.SelectPage(node);
  }

  fs::path DefaultReceivedName() const { return root_.path() / "Config" / GetInstDefaultFileName(23); }

  qbtest::TempDir root_;
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
  std::shared_ptr<UserDialogsIntf> before_;
};

TEST_F(InstSetupDialog, FirstUseWithoutFileReceives) {
  auto rig = StartRig();
  auto dlg = OpenDialog();
  ASSERT_FALSE(dlg->Finished());
  TInstSetupN079Frame &frame = N079(*dlg);
  EXPECT_FALSE(frame.ErrorLabel()->IsShown()) << "cleared after the receive";
  EXPECT_EQ(frame.SettingsDoc->FileName(), DefaultReceivedName().string());
  EXPECT_FALSE(frame.SettingsDoc->IsModified());
  EXPECT_EQ(frame.GetInstType(), 23);
  EXPECT_EQ(frame.ActiveSheet(), frame.tsAlti);
  // Not saved yet: the file the settings would be saved to is not named.
  EXPECT_EQ(dlg->GetTitle().utf8_string(), "Instrument settings ");
  // The path to the selected page is bold, the rest regular.
  wxTreeCtrl *tree = dlg->PageTree();
  EXPECT_TRUE(tree->IsBold(tree->GetRootItem()));
  EXPECT_TRUE(tree->IsBold(FindNode(tree, tree->GetRootItem(), "Setup")));
  EXPECT_TRUE(tree->IsBold(FindNode(tree, tree->GetRootItem(), "Altimeter")));
  EXPECT_FALSE(tree->IsBold(FindNode(tree, tree->GetRootItem(), "Variometer")));
  // What the instrument holds, in the controls.
  EXPECT_EQ(Text(*dlg, "edPilotName"), "Anna");
  EXPECT_EQ(Text(*dlg, "edVarioRaiseOn"), "0.10");
  EXPECT_EQ(Text(*dlg, "lbVarioRaiseOnUnit"), "m/s");
  EXPECT_EQ(Text(*dlg, "edStallSpeed"), "36");
  EXPECT_EQ(Text(*dlg, "edSpeedCompWheel"), "100");
  EXPECT_EQ(Text(*dlg, "edInstNum"), "4711");
  EXPECT_EQ(Text(*dlg, "lbRecTime"), "Recording time about 52 hours (2.2 days)");
  // FA 15 is not in the instrument's list.
  EXPECT_FALSE(frame.Control("edRecDelay")->IsEnabled());
  EXPECT_EQ(Text(*dlg, "edRecDelay"), "");
  EXPECT_TRUE(frame.Control("edRecInt")->IsEnabled());
  EXPECT_FALSE(frame.Control("cbAlti2Unit")->IsEnabled());
  EXPECT_TRUE(dlg->SendButton()->IsEnabled());
  EXPECT_TRUE(dlg->SaveButton()->IsEnabled());
}

// The first start without the default file (none ships for the N079): the
// error page says in the program's language that the file is missing, with
// its name, and the window is titled with no file, neither the missing one
// nor the one the received settings are not yet saved to.
TEST_F(InstSetupDialog, FirstStartWithoutTheDefaultFileSaysSoInTheProgramsLanguage) {
  const std::string missing = (ProgramDir() / "Default" / "Default N079 GPS.qbfg").string();
  struct RowT {
    const char *module;
    std::string label;
  };
  const RowT rows[] = {
      {"QBWResEN.lng", "Error loading the file '" + missing +
                           "'.\nThe file does not exist.\n\nThe settings are now read from the instrument."},
      {"QBWResGE.lng", "Fehler beim Laden der Datei '" + missing +
                           "'.\nDie Datei ist nicht vorhanden.\n\nDie Einstellungen werden jetzt aus dem Gerät gelesen."},
  };
  qbIniFileT(kKeyQuillbar).DeleteValue(kSecVario, GetInstCfgKey(23));
  for (const RowT &r : rows) {
    SCOPED_TRACE(r.module);
    auto rig = StartRig();
    SetPrimaryLangModule(LangModuleCT::LoadFile(ProgramDir() / r.module));
    const std::string titleWithoutFile = GetLangStr(1201).substr(0, GetLangStr(1201).find("%s"));
    auto dlg = std::make_unique<TInstSetupDlg>(nullptr, [](wxWindow *p) { return new TInstSetupN079Frame(p); });
    dlg->Show();
    dlg->InitDialog();
    TInstSetupN079Frame &frame = N079(*dlg);
    // Before the queued receive: what the user reads while it runs.
    EXPECT_EQ(frame.ErrorLabel()->GetLabel().utf8_string(), r.label);
    EXPECT_EQ(dlg->GetTitle().utf8_string(), titleWithoutFile);
    for (int i = 0; i < 5; ++i) wxTheApp->ProcessPendingEvents();
    ASSERT_FALSE(dlg->Finished());
    EXPECT_EQ(frame.GetInstType(), 23);
    EXPECT_EQ(frame.SettingsDoc->FileName(), DefaultReceivedName().string());  // where Save proposes to keep them
    EXPECT_EQ(dlg->GetTitle().utf8_string(), titleWithoutFile);
  }
}

// The remembered file loads: the buttons follow the loaded settings at
// once, and the altimeter page is the page on screen.
TEST_F(InstSetupDialog, LoadedFileEnablesSaveAndSendAtOnce) {
  const fs::path file = root_.path() / "mine.qbfg";
  WriteSettingsFile(file, 0);
  qbIniFileT(kKeyQuillbar).WriteString(kSecVario, GetInstCfgKey(23), file.string());
  auto rig = StartRig();
  auto dlg = OpenDialog();
  ASSERT_FALSE(dlg->Finished());
  TInstSetupN079Frame &frame = N079(*dlg);
  EXPECT_TRUE(rig->sim.Requests().empty()) << "loaded, not received";
  EXPECT_EQ(frame.GetInstType(), 23);
  EXPECT_EQ(frame.SettingsDoc->FileName(), file.string());
  EXPECT_TRUE(dlg->SaveButton()->IsEnabled());
  EXPECT_TRUE(dlg->SendButton()->IsEnabled());
  EXPECT_TRUE(dlg->ReceiveButton()->IsEnabled());
  EXPECT_TRUE(dlg->LoadButton()->IsEnabled());
  EXPECT_EQ(frame.ActiveSheet(), frame.tsAlti);
  EXPECT_TRUE(frame.tsAlti->IsShownOnScreen());
  EXPECT_GT(frame.tsAlti->GetSize().x, 100);
  EXPECT_GT(frame.tsAlti->GetSize().y, 100);
  qbIniFileT(kKeyQuillbar).DeleteValue(kSecVario, GetInstCfgKey(23));
}

// A send that does not reach the instrument (no port chosen) ends in a box
// in the program's language.
TEST_F(InstSetupDialog, ASendThatFailsSaysSoInTheProgramsLanguage) {
  const fs::path file = root_.path() / "mine.qbfg";
  WriteSettingsFile(file, 0);
  qbIniFileT(kKeyQuillbar).WriteString(kSecVario, GetInstCfgKey(23), file.string());
  for (const qbtest::sendFailedBoxT &r : qbtest::kSendFailedBoxes) {
    SCOPED_TRACE(r.module);
    auto rig = StartRig();
    SetPrimaryLangModule(LangModuleCT::LoadFile(ProgramDir() / r.module));
    auto dlg = OpenDialog();
    ASSERT_EQ(N079(*dlg).GetInstType(), 23);
    SetVarioPort(0);
    dialogs_->boxes.clear();
    Click(*dlg, dlg->SendButton());
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].caption, r.caption);
    EXPECT_EQ(dialogs_->boxes[0].text, r.text);
    EXPECT_EQ(dialogs_->boxes[0].icon, MsgIconET::miWarningEC);
  }
  qbIniFileT(kKeyQuillbar).DeleteValue(kSecVario, GetInstCfgKey(23));
}

// The window opened by the main window's command on a screen of 1600 x 1000
// pixels lies inside the screen's work area at the size it opens with (its
// pages make it larger than its form): centred over a main window that fills
// the area, and moved up over one in the lower part of the screen, whose
// middle would put it past the bottom.
TEST_F(InstSetupDialog, OpensInsideTheWorkAreaOfAScreen1600x1000) {
  if (wxDisplay(0u).GetGeometry().GetSize() != wxSize(1600, 1000))
    GTEST_SKIP() << "needs the screen of 1600 x 1000 pixels that own_display.sh gives this test by its name";
  const fs::path file = root_.path() / "mine.qbfg";
  WriteSettingsFile(file, 0);
  qbIniFileT(kKeyQuillbar).WriteString(kSecVario, GetInstCfgKey(23), file.string());
  auto rig = StartRig();
  RegisterInstSetupDlg({});
  auto *main = new TMainForm();
  main->SetActionHandler(ActionET::acVarioSetup, [](TMainForm &m) { ExecuteInstrumentSetup(&m); });
  main->Show();
  const wxRect area = wxDisplay(0u).GetClientArea();
  for (const bool lower : {false, true}) {
    SCOPED_TRACE(lower ? "main window in the lower part" : "main window over the work area");
    const wxRect mainRect = lower ? wxRect(0, 400, 1600, 600) : area;
    main->SetSize(mainRect);
    qbtest::PumpPending();
    wxRect shown;
    qbtest::GuiScript script;
    script.Then([&] {
      auto *dlg = qbtest::FindShown<TInstSetupDlg>();
      if (!dlg || !dlg->IsModal() || !N079(*dlg).tsAlti->IsShownOnScreen()) return false;
      shown = dlg->GetScreenRect();
      qbtest::ClickThroughWindowSystem(dlg->CancelButton());
      return true;
    });
    script.Start();
    main->ExecuteAction(ActionET::acVarioSetup);
    EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
    script.Stop();
    EXPECT_GT(shown.height, 500) << "the window with its pages";
    EXPECT_TRUE(area.Contains(shown)) << "the window at " << shown.x << "," << shown.y << " " << shown.width << "x"
                                      << shown.height << ", the work area " << area.x << "," << area.y << " "
                                      << area.width << "x" << area.height;
    if (!lower) EXPECT_NEAR(shown.y + shown.height / 2, area.y + area.height / 2, 1) << "centred";
  }
  main->Close(true);
  qbtest::PumpPending();
  if (MainForm) MainForm->Destroy();
  qbtest::PumpPending();
  RegisterInstSetupForm(InstSetupEntryET::iseInstSetupN079EC, {});
  qbIniFileT(kKeyQuillbar).DeleteValue(kSecVario, GetInstCfgKey(23));
}

TEST_F(InstSetupDialog, FileOfTheOtherTypeIsRefusedAndReceived) {
  const fs::path file = root_.path() / "plain.qbfg";
  WriteSettingsFile(file, 1);
  qbIniFileT(kKeyQuillbar).WriteString(kSecVario, GetInstCfgKey(23), file.string());
  auto rig = StartRig();
  auto dlg = std::make_unique<TInstSetupDlg>(nullptr, [](wxWindow *p) { return new TInstSetupN079Frame(p); });
  dlg->Show();
  dlg->InitDialog();
  TInstSetupN079Frame &frame = N079(*dlg);
  // Before the queued receive: the reason with the file name, then 1554.
  const std::string label = frame.ErrorLabel()->GetLabel().utf8_string();
  EXPECT_NE(label.find(file.string()), std::string::npos) << label;
  EXPECT_NE(label.find(GetLangStr(1554)), std::string::npos) << label;
  EXPECT_TRUE(frame.ErrorLabel()->IsShown());
  for (int i = 0; i < 5; ++i) wxTheApp->ProcessPendingEvents();
  EXPECT_FALSE(dlg->Finished());
  EXPECT_EQ(frame.GetInstType(), 23);
  EXPECT_EQ(frame.SettingsDoc->FileName(), DefaultReceivedName().string());
}

TEST_F(InstSetupDialog, FailedReceiveClosesWithCancel) {
  auto rig = std::make_unique<N079Rig>();
  FillInstrument(rig->sim);
  rig->sim.pa[2] = {2, qbsim::SimLE(1120, 2)};  // firmware too old
  rig->sim.Start();
  SetPrimaryLangModule(LangModuleCT::LoadFile(ProgramDir() / "QBWResEN.lng"));
  auto dlg = OpenDialog();
  EXPECT_TRUE(dlg->Finished());
  EXPECT_EQ(dlg->GetReturnCode(), wxID_CANCEL);
}

TEST_F(InstSetupDialog, EditsMarkTheCaptionAndChangeOnlyTheirBits) {
  auto rig = StartRig();
  auto dlg = OpenDialog();
  InstN079ConfigCT &config = N079(*dlg).Config();
  Pick(*dlg, "cbAlti1Unit", 1);
  EXPECT_EQ(config.GetParam(3)->AsWord(), 0x8011) << "bit 0 set, bits 4 and 15 kept";
  EXPECT_EQ(dlg->GetTitle().utf8_string().back(), '*');
  EXPECT_EQ(dynamic_cast<wxChoice *>(N079(*dlg).Control("cbAlti2Unit"))->GetSelection(), 1) << "ALT 2 mirrors";

  // Feet per minute: 10 cm/s shows as 20; 40 typed stores 20 cm/s, shown 39.
  Pick(*dlg, "cbVarioUnit", 1);
  EXPECT_EQ(Text(*dlg, "edVarioRaiseOn"), "20");
  EXPECT_EQ(Text(*dlg, "lbVarioRaiseOnUnit"), "fpm");
  Type(*dlg, "edVarioRaiseOn", "40");
  EXPECT_EQ(config.GetParam(10)->AsSmallInt(), 20);
  EXPECT_EQ(Text(*dlg, "edVarioRaiseOn"), "39");
  // A value beyond the range is clamped before it is stored.
  Type(*dlg, "edVarioRaiseOn", "500");
  EXPECT_EQ(config.GetParam(10)->AsSmallInt(), 20);
  // A speed unit of 2 shows the stall speed in mph.
  Pick(*dlg, "cbSpeedUnit", 2);
  EXPECT_EQ(Text(*dlg, "edStallSpeed"), "22");
  EXPECT_EQ(Text(*dlg, "lbStallSpeedUnit"), "mph");
  // The wheel byte 255 shows 100; leaving the edit writes 100.
  EXPECT_EQ(config.GetParam(28)->AsByte(), 255);
  Type(*dlg, "edSpeedCompWheel", "100");
  EXPECT_EQ(config.GetParam(28)->AsByte(), 100);
  EXPECT_TRUE(config.GetParam(28)->Modified);
  // Text that is no number: the field's error, the value stays.
  Type(*dlg, "edStallSpeed", "fast");
  EXPECT_EQ(config.GetParam(26)->AsWord(), 1000);
  ASSERT_FALSE(dialogs_->boxes.empty());
  EXPECT_NE(dialogs_->boxes.back().text.find("edStallSpeed"), std::string::npos);
}

TEST_F(InstSetupDialog, SaveReloadAndSend) {
  auto rig = StartRig();
  const fs::path saved = root_.path() / "mine.qbfg";
  {
    auto dlg = OpenDialog();
    Pick(*dlg, "cbTempUnit", 1);
    Type(*dlg, "edPilotName", "  Bea  ");
    ASSERT_EQ(dlg->GetTitle().utf8_string().back(), '*');
    dialogs_->fileAnswers.push_back({{saved.string()}, 0});
    Click(*dlg, dlg->SaveButton());
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(dlg->GetTitle().utf8_string(), "Instrument settings " + ShortenStr(saved.string(), 60));
    Click(*dlg, dlg->OkButton());
    EXPECT_TRUE(dlg->Finished());
    EXPECT_EQ(dlg->GetReturnCode(), wxID_OK);
    EXPECT_TRUE(dialogs_->boxes.empty()) << "nothing changed any more";
  }
  EXPECT_EQ(IniFile()->ReadString(kSecVario, GetInstCfgKey(23), ""), saved.string());
  // The next opening starts with that file, without the instrument.
  const std::size_t requests = rig->sim.Requests().size();
  auto dlg = OpenDialog();
  EXPECT_EQ(rig->sim.Requests().size(), requests);
  EXPECT_FALSE(N079(*dlg).ErrorLabel()->IsShown());
  EXPECT_EQ(N079(*dlg).SettingsDoc->FileName(), saved.string());
  EXPECT_EQ(dynamic_cast<wxChoice *>(N079(*dlg).Control("cbTempUnit"))->GetSelection(), 1);
  EXPECT_EQ(Text(*dlg, "edPilotName"), "Bea");
  Click(*dlg, dlg->SendButton());
  EXPECT_TRUE(dialogs_->boxes.empty());
  EXPECT_EQ(rig->sim.FA()[3].bytes, std::string("\x18\x80", 2));
  EXPECT_EQ(rig->sim.FA()[0].bytes, "Bea" + std::string(13, ' '));
}

TEST_F(InstSetupDialog, ClosingAsksAboutEveryChangedDocument) {
  auto rig = StartRig();
  auto dlg = OpenDialog();
  TInstSetupN079Frame &frame = N079(*dlg);
  Pick(*dlg, "cbRecMode", 1);
  frame.WaypointsDoc->SetModified(true);
  frame.ServiceDoc->SetXmlText("<Service><A>1</A></Service>");
  // Settings: No; waypoints: No; service: Cancel keeps the dialog open.
  dialogs_->answers = {MsgResultET::mrNoEC, MsgResultET::mrNoEC, MsgResultET::mrCancelEC};
  Click(*dlg, dlg->CancelButton());
  EXPECT_FALSE(dlg->Finished());
  EXPECT_EQ(dialogs_->boxes.size(), 3u);
  // The close box asks again; Yes saves the service data.
  const fs::path service = root_.path() / "service.fsx";
  dialogs_->answers = {MsgResultET::mrNoEC, MsgResultET::mrNoEC, MsgResultET::mrYesEC};
  dialogs_->fileAnswers.push_back({{service.string()}, 0});
  dlg->Close();
  EXPECT_EQ(dialogs_->boxes.size(), 6u);
  EXPECT_TRUE(dlg->Finished());
  EXPECT_TRUE(fs::exists(service));
  for (const auto &box : dialogs_->boxes) EXPECT_EQ(box.caption, GetLangStr(1214));
}

// Closing with changed waypoints through a click on Cancel, the save
// question answered Yes and the read-only CompeGPS format chosen in the file
// dialog (the program's own boxes and file dialog, answered by clicks and
// keys): nothing is written, the user is told, and the window stays open
// with the changes.
TEST_F(InstSetupDialog, SaveInAReadOnlyFormatKeepsTheWindowAndTheChanges) {
  auto rig = StartRig();
  auto dlg = OpenDialog();
  TInstSetupN079Frame &frame = N079(*dlg);
  auto niesen = std::make_shared<InstWaypointCT>();
  niesen->name = "Niesen";
  niesen->lon = 7.651;
  niesen->lat = 46.645;
  frame.WaypointsDoc->Waypoints.push_back(niesen);
  frame.WaypointsDoc->SetModified(true);
  frame.WaypointsDoc->SetFileName((root_.path() / "Config" / "default").string());
  const fs::path target = root_.path() / "list.wpt";

  SetUserDialogs(std::make_shared<WxUserDialogsCT>());
  std::vector<std::string> seen;  // the boxes' texts, in order
  qbtest::RunningModal<wxFileDialog> catcher;
  wxFileDialog *files = nullptr;
  qbtest::GuiScript script;
  script
      .Then([&] { return AnswerBox(seen, wxID_YES); })
      .Then([&] {
        files = catcher.Get();
        if (!files) return false;
        seen.push_back("file dialog");
        files->SetFilterIndex(1);  // CompeGPS
        files->SetPath(wxString::FromUTF8(target.string()));
        return true;
      })
      .Then([&] { return files->GetFilterIndex() == 1 && !files->GetPath().empty(); })
      .Then([&] {
        // Enter in the name box, the pointer over the dialog (without a
        // window manager the keys go to the window under the pointer).
        const wxRect r = files->GetScreenRect();
        wxUIActionSimulator().MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
        qbtest::KeyThroughWindowSystem(WXK_RETURN);
        return true;
      })
      .Then([&] { return AnswerBox(seen, wxID_OK); });
  script.Start();
  qbtest::ClickThroughWindowSystem(dlg->CancelButton());
  ASSERT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
  qbtest::PumpPending();
  EXPECT_EQ(seen, (std::vector<std::string>{GetLangStr(1215), "file dialog",
                                               "Files of this format cannot be written in this version."}));
  EXPECT_FALSE(dlg->Finished());
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_TRUE(frame.WaypointsDoc->IsModified());
  ASSERT_EQ(frame.WaypointsDoc->Waypoints.size(), 1u);
  EXPECT_EQ(frame.WaypointsDoc->FileName(), (root_.path() / "Config" / "default").string());
  EXPECT_FALSE(fs::exists(target));

  // The question answered No: the window closes.
  SetUserDialogs(dialogs_);
  dialogs_->answers = {MsgResultET::mrNoEC};
  Click(*dlg, dlg->CancelButton());
  EXPECT_TRUE(dlg->Finished());
}

// A waypoint list saved from its page (the Save button, the file chosen in
// the file dialog) onto a named pipe or a folder, in German: one box naming
// the file and why in the program's words; what stands there stays, and the
// list keeps its changes.
TEST_F(InstSetupDialog, AWaypointSaveOntoAPipeOrAFolderNamesTheFileAndWhy) {
  auto rig = StartRig();
  SetPrimaryLangModule(LangModuleCT::LoadFile(ProgramDir() / "QBWResGE.lng"));
  auto dlg = OpenDialog();
  TInstSetupN079Frame &frame = N079(*dlg);
  ASSERT_NE(frame.tsWaypoint, nullptr);
  SelectPage(*dlg, GetLangStr(1367));
  ASSERT_EQ(frame.ActiveSheet(), frame.tsWaypoint);
  auto niesen = std::make_shared<InstWaypointCT>();
  niesen->name = "Niesen";
  frame.WaypointsDoc->Waypoints.push_back(niesen);
  frame.WaypointsDoc->SetModified(true);
  const fs::path pipe = root_.path() / "Wegpunkte.vw5";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  const fs::path folder = root_.path() / "Ordner.vw5";
  fs::create_directory(folder);
  const std::pair<fs::path, std::string> rows[] = {
      {pipe, "es ist keine gewöhnliche Datei, sondern ein Gerät, eine benannte Pipe (FIFO) oder ein Socket"},
      {folder, "unter diesem Namen steht ein Ordner, keine Datei"},
  };
  for (const auto &[path, reason] : rows) {
    SCOPED_TRACE(path.string());
    const auto type = fs::symlink_status(path).type();
    dialogs_->boxes.clear();
    dialogs_->fileAnswers.push_back({{path.string()}, 0});
    Click(*dlg, dlg->SaveButton());
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].text,
              "Die Datei '" + path.string() + "' kann nicht geschrieben werden: " + reason + ".");
    EXPECT_EQ(fs::symlink_status(path).type(), type);
    EXPECT_TRUE(frame.WaypointsDoc->IsModified());
  }
}

TEST_F(InstSetupDialog, GpsClockFollowsTheOffset) {
  auto rig = StartRig();
  auto dlg = OpenDialog();
  TInstSetupN079Frame &frame = N079(*dlg);
  frame.Now = [] { return std::time_t{1700010000}; };  // 2023-11-15 01:00:00 UTC
  frame.UpdateClock();
  EXPECT_EQ(Text(*dlg, "edGpsTime"), "") << "only while the GPS page shows";
  SelectPage(*dlg, "GPS");
  ASSERT_EQ(frame.ActiveSheet(), frame.tsGPS);
  frame.UpdateClock();
  EXPECT_EQ(Text(*dlg, "edGpsTimeUTC"), "01:00:00");
  EXPECT_EQ(Text(*dlg, "edGpsTime"), "23:00:00");
  EXPECT_EQ(Text(*dlg, "cbGpsDate"), "2023-11-15");
  Pick(*dlg, "cbTimeUnit", 1);
  frame.UpdateClock();
  EXPECT_EQ(Text(*dlg, "edGpsTime"), "11:00:00 PM");
  // A new offset shows at once.
  Type(*dlg, "edGpsTimeOffset", "3");
  EXPECT_EQ(Text(*dlg, "edGpsTime"), "04:00:00 AM");
}

TEST_F(InstSetupDialog, PageButtonsFollowThePage) {
  auto rig = StartRig();
  auto dlg = OpenDialog();
  SelectPage(*dlg, "Setup");
  EXPECT_FALSE(dlg->LoadButton()->IsShown());
  EXPECT_FALSE(dlg->SendButton()->IsEnabled());
  EXPECT_EQ(dlg->GetTitle().utf8_string(), "Flight instrument");
  // The title names the page's file, which is there.
  qbtest::WriteFileBytes(root_.path() / "Config/FactorySettings.fsx", "<Service/>");
  SelectPage(*dlg, "Service");
  EXPECT_TRUE(dlg->LoadButton()->IsShown());
  // The document buttons carry the program's command images.
  for (wxButton *button : {dlg->LoadButton(), dlg->SendButton()})
    EXPECT_TRUE(button->GetBitmap().IsOk()) << button->GetName().utf8_string();
  EXPECT_EQ(dlg->GetTitle().utf8_string(), "Instrument settings " + ShortenStr((root_.path() / "Config/FactorySettings.fsx").string(), 60));
  EXPECT_EQ(N079(*dlg).ActiveSheet(), N079(*dlg).ServiceSheet());
  // Without service data the page shows its hint; with them, their text.
  wxTextCtrl *memo = N079(*dlg).ServiceMemo();
  EXPECT_EQ(memo->GetValue().utf8_string(), "\n\n\n" + GetLangStr(1685));
  N079(*dlg).ServiceDoc->SetXmlText("<Service><Gain>3</Gain></Service>");
  N079(*dlg).RefreshPages(false);
  EXPECT_NE(memo->GetValue().Find("<Gain>3</Gain>"), wxNOT_FOUND);
  // Typed text goes back into the document when the memo is left; broken
  // XML is refused with a message and the document keeps its text.
  memo->SetValue("<Service><Gain>4</Gain></Service>");
  memo->MarkDirty();  // as typing does
  wxFocusEvent leave(wxEVT_KILL_FOCUS, memo->GetId());
  leave.SetEventObject(memo);
  memo->GetEventHandler()->ProcessEvent(leave);
  EXPECT_NE(N079(*dlg).ServiceDoc->GetXmlText().find("<Gain>4</Gain>"), std::string::npos);
  EXPECT_EQ(dlg->GetTitle().utf8_string().back(), '*');
  memo->SetValue("<Service><Gain>");
  memo->MarkDirty();
  memo->GetEventHandler()->ProcessEvent(leave);
  EXPECT_NE(N079(*dlg).ServiceDoc->GetXmlText().find("<Gain>4</Gain>"), std::string::npos);
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  // The root cannot be collapsed.
  wxTreeCtrl *tree = dlg->PageTree();
  tree->Collapse(tree->GetRootItem());
  EXPECT_TRUE(tree->IsExpanded(tree->GetRootItem()));
}

// An OpenAir file opened on the airspace page as the pilot opens one (the
// page's open button, the file chosen in the file dialog): a coordinate
// with minutes or seconds of 60 or more, or with decimals in a part before
// another (45.9:59), is refused in a box naming the file, the part and the
// line, and the airspaces read before stay as they were.
TEST_F(InstSetupDialog, OpenAirCoordinatesOutOfFormAreRefusedNamingTheLine) {
  auto rig = StartRig();
  auto dlg = OpenDialog();
  TInstSetupN079Frame &frame = N079(*dlg);
  ASSERT_NE(frame.tsAirspace, nullptr);
  SelectPage(*dlg, "Airspaces");
  ASSERT_TRUE(dlg->LoadButton()->IsShown());
  const fs::path good = root_.path() / "good.txt";
  qbtest::WriteFileBytes(good, "AC D\nAN Kept\nDP 45:00:00 N 008:00:00 E\nDP 45:10:00 N 008:00:00 E\n"
                               "DP 45:10:00 N 008:10:00 E\n");
  dialogs_->fileAnswers.push_back({{good.string()}, 0});
  Click(*dlg, dlg->LoadButton());
  ASSERT_TRUE(dialogs_->boxes.empty()) << dialogs_->boxes.front().text;
  ASSERT_EQ(frame.AirspacesDoc->Airspaces.size(), 1u);
  const struct {
    const char *name, *point, *reason;
  } cases[] = {
      {"minutes.txt", "DP 45:75:00 N 008:00:00 E", "the latitude has 75 minutes"},
      {"seconds.txt", "DP 45:00:75 N 008:00:00 E", "the latitude has 75 seconds"},
      {"decimal minutes.txt", "DP 45:00:00 N 008:99.5 E", "the longitude has 99.5 minutes"},
      {"decimal degrees.txt", "DP 45.9:59 N 008:00 E", "the latitude has 45.9 degrees before its minutes"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path bad = root_.path() / c.name;
    qbtest::WriteFileBytes(bad, std::string("AC D\nAN Broken\n") + c.point + "\nDP 45:10:00 N 008:00:00 E\n");
    dialogs_->boxes.clear();
    dialogs_->fileAnswers.push_back({{bad.string()}, 0});
    Click(*dlg, dlg->LoadButton());
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    const std::string &text = dialogs_->boxes[0].text;
    EXPECT_EQ(text.find("The file '" + bad.string() + "' cannot be read.\n"), 0u) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("\nLine 3: ") + c.point), std::string::npos) << text;
    EXPECT_EQ(dialogs_->boxes[0].icon, MsgIconET::miWarningEC);
    ASSERT_EQ(frame.AirspacesDoc->Airspaces.size(), 1u);
    EXPECT_EQ(frame.AirspacesDoc->Airspaces[0]->Name, "Kept: D");
    EXPECT_EQ(frame.AirspacesDoc->Airspaces[0]->Bounds.size(), 3u);
  }
}

TEST_F(InstSetupDialog, WaypointReceiveTakesTheMergeChoice) {
  auto rig = StartRig();
  rig->sim.SetWaypoints({"Base            ;N  46'30.000;O   7'15.000;  1250;   400",
                         "Ridge           ;N  46'35.500;O   7'20.250;  2100;   400"});
  auto dlg = OpenDialog();
  TInstSetupN079Frame &frame = N079(*dlg);
  SelectPage(*dlg, "Waypoints");
  ASSERT_EQ(frame.ActiveSheet(), frame.tsWaypoint);
  EXPECT_TRUE(dlg->ReceiveButton()->IsShown());
  frame.WaypointPage()->MergeChoice()->SetSelection(1);
  Click(*dlg, dlg->ReceiveButton());
  EXPECT_TRUE(frame.WaypointsDoc->Merge);
  EXPECT_EQ(frame.WaypointsDoc->Waypoints.size(), 2u);
  EXPECT_FALSE(frame.WaypointsDoc->IsModified());
  // The tree shows the received points under the first root.
  wxTreeCtrl *tree = frame.WaypointPage()->Tree();
  wxTreeItemIdValue cookie;
  const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
  ASSERT_TRUE(first.IsOk());
  EXPECT_EQ(tree->GetChildrenCount(first, false), 2u);
}

// Every page: no placeholder left and no empty tree; pictures on request.
TEST_F(InstSetupDialog, EveryPageTranslated) {
  auto rig = std::make_unique<N079Rig>();
  FillEveryParameter(rig->sim);
  rig->sim.Start();
  SetPrimaryLangModule(LangModuleCT::LoadFile(ProgramDir() / "QBWResEN.lng"));
  auto dlg = OpenDialog();
  dlg->Raise();
  // Something to show on the shared pages.
  const fs::path openAir = qbtest::SharedData("airspace") / "2026_03_Airspace_Germany_OA1.txt";
  if (fs::exists(openAir)) {
    N079(*dlg).AirspacesDoc->LoadFromFile(openAir.string());
    N079(*dlg).RefreshPages(true);
  }
  const char *shots = std::getenv("QB_SHOT_DIR");
  std::function<void(wxWindow *)> check = [&](wxWindow *w) {
    const std::string label = w->GetLabel().utf8_string();
    EXPECT_EQ(label.find("not found"), std::string::npos) << w->GetName();
    EXPECT_EQ(label.find('{'), std::string::npos) << w->GetName() << ": " << label;
    if (auto *choice = dynamic_cast<wxChoice *>(w)) {
      EXPECT_GT(choice->GetCount(), 0u) << w->GetName();
      for (unsigned i = 0; i < choice->GetCount(); ++i)
        EXPECT_EQ(choice->GetString(i).Find('{'), wxNOT_FOUND) << w->GetName();
    }
    for (wxWindow *child : w->GetChildren()) check(child);
  };
  check(dlg.get());
  wxTreeCtrl *tree = dlg->PageTree();
  std::vector<std::string> texts;
  std::function<void(const wxTreeItemId &)> walk = [&](const wxTreeItemId &item) {
    texts.push_back(tree->GetItemText(item).utf8_string());
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie)) walk(c);
  };
  walk(tree->GetRootItem());
  std::vector<std::string> expected = {"Flight instrument", "Setup", "Altimeter", "Variometer", "Acoustic", "Speed",
                                       "Temperature", "GPS", "Information", "Memory"};
  if (N079(*dlg).tsWaypoint) expected.push_back("Waypoints");
  if (N079(*dlg).tsAirspace) expected.push_back("Airspaces");
  expected.push_back("Service");
  EXPECT_EQ(texts, expected);
  if (!shots) return;
  for (std::size_t i = 2; i < texts.size(); ++i) {
    SelectPage(*dlg, texts[i]);
    dlg->Refresh();
    // The pictures need the drawing done: an event loop of our own runs a
    // moment (the test program runs none). Only the pictures wait for it.
    wxGUIEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&](wxTimerEvent &) { loop.Exit(); });
    stop.StartOnce(400);
    loop.Run();
    // The screen as the X server shows it, cut to the dialog.
    const wxRect r = dlg->GetScreenRect();
    const std::string file = std::string(shots) + "/n079_" + std::to_string(i) + ".png";
    const std::string crop = SafeFormat("%dx%d+%d+%d", {r.GetWidth(), r.GetHeight(), r.GetX(), r.GetY()});
    const char *const argv[] = {"import", "-window", "root", "-crop", crop.c_str(), file.c_str(), nullptr};
    wxExecute(argv, wxEXEC_SYNC | wxEXEC_NODISABLE);
  }
}

}  // namespace
