// The settings dialog driven through its controls' events: what the show
// step fills in, the choices that act at once and their undo by Cancel,
// what Apply and OK take, the language box, the remembered page, the rules
// that follow the model, and the dispatch to the instrument settings forms.
#include "app/gui/QBSetupDlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <string>
#include <vector>

#include "app/QBCnvLib.h"
#include "app/QBIdentity.h"
#include "app/QBSetup.h"
#include "instruments/gui/FInstSetupForms.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/serial/UComPortTable.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "platform/langmod/ULangLib.h"

namespace {

// Which settings form ran, and the instrument type it saw.
struct formRunT {
  std::string form;
  int type;
};

class SetupDialog : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    ReleaseGlobals();
    SetProgramDir(qbtest::ProgramDir());
    ReleaseLanguageModuleList();
    InitLanguage("QBWRESEN.DLL");
    Globals().LanguageDll = "QBWRESEN.DLL";
    // The machine's own serial ports stay out: one port, COM3, by override.
    auto &table = ComPortTableT::Instance();
    savedClass_ = table.ClassFolder();
    savedDevices_ = table.DeviceFolder();
    table.SetSystemFolders((ports_ / "class").string(), (ports_ / "dev").string());
    table.SetOverride(3, "/dev/qbtest-port3");
    SetComPortLister([] { return std::vector<comPortEntryT>{}; });
    SetSettingsChangedHandler([this] { ++settingsChanged; });
  }

  void TearDown() override {
    if (!QbGuiAvailable()) return;  // skipped: nothing was set up
    if (dlg) dlg->Destroy();
    SetSettingsChangedHandler({});
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    for (auto form : {InstSetupEntryET::iseVarioM0EC, InstSetupEntryET::iseVarioN0EC, InstSetupEntryET::iseVarioL0EC,
                      InstSetupEntryET::iseInstSetupN079EC})
      RegisterInstSetupForm(form, {});
    auto &table = ComPortTableT::Instance();
    table.ClearOverrides();
    table.SetSystemFolders(savedClass_, savedDevices_);
    SetComPortLister({});
    ReleaseLanguageModuleList();
    ReleaseLanguage();
    ReleaseGlobals();
    SetProgramDir({});
  }

  // Opens the dialog as the program does (the show step runs on show).
  void Open() {
    dlg = new TSetupForm(nullptr);
    dlg->Show();
  }

  template <class T>
  T *Ctrl(const char *name) {
    T *c = dynamic_cast<T *>(dlg->FindWindow(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  wxChoice *Choice(const char *name) { return Ctrl<wxChoice>(name); }

  void Pick(const char *name, int index) {
    wxChoice *c = Choice(name);
    c->SetSelection(index);
    wxCommandEvent e(wxEVT_CHOICE, c->GetId());
    e.SetEventObject(c);
    e.SetInt(index);
    c->ProcessWindowEvent(e);
  }
  // Picks the model that carries `type`.
  void PickModel(int type) {
    const auto &types = dlg->ModelTypes();
    auto it = std::find(types.begin(), types.end(), type);
    ASSERT_NE(it, types.end()) << type;
    Pick("cbVarioType", static_cast<int>(it - types.begin()));
  }
  void Press(const char *name) {
    wxButton *b = Ctrl<wxButton>(name);
    wxCommandEvent e(wxEVT_BUTTON, b->GetId());
    e.SetEventObject(b);
    b->ProcessWindowEvent(e);
  }

  // Registers a recorder for every instrument settings form.
  void RegisterRecorders() {
    auto recorder = [this](const char *form) {
      return [this, form](wxWindow *) {
        runs.push_back({form, Globals().VarioType});
        return wxID_OK;
      };
    };
    RegisterInstSetupForm(InstSetupEntryET::iseVarioM0EC, recorder("M0"));
    RegisterInstSetupForm(InstSetupEntryET::iseVarioN0EC, recorder("N0"));
    RegisterInstSetupForm(InstSetupEntryET::iseVarioL0EC, recorder("L0"));
    RegisterInstSetupForm(InstSetupEntryET::iseInstSetupN079EC, recorder("N079 frame"));
  }

  TSetupForm *dlg = nullptr;
  int settingsChanged = 0;
  std::vector<formRunT> runs;

 private:
  qbtest::TempDir ports_;
  std::string savedClass_, savedDevices_;
};

TEST_F(SetupDialog, ShowFillsEveryListFromTheSettings) {
  Globals().LanguageDll = "QBWRESGE.DLL";
  Globals().VarioType = 8;
  Globals().SpeedBar = 2;
  Globals().IconSize = 0;
  Globals().StatusLine = 0;
  Globals().OlcMode = 1;
  Globals().OlcCode = "AB12";
  Globals().GoogleEarthTrack = 3;
  Globals().Scales = {2, 1, 3, 0, 2, 1, 2, 4};
  Units() = {1, 1, 1, 2, 1, 4, 1};
  SetVarioPort(7);  // no longer among the system's ports
  Open();

  EXPECT_EQ(dlg->GetTitle(), "System settings");
  wxChoice *language = Choice("cbLanguage");
  ASSERT_EQ(language->GetCount(), 2u);
  EXPECT_EQ(language->GetString(0), "ENGLISH  (QBWRESEN.DLL)");
  EXPECT_EQ(language->GetStringSelection(), "DEUTSCH  (QBWRESGE.DLL)");

  wxChoice *model = Choice("cbVarioType");
  EXPECT_EQ(model->GetString(0), "(no instrument)");
  EXPECT_EQ(dlg->ModelTypes().front(), 0);
  ASSERT_GE(model->GetSelection(), 0);
  EXPECT_EQ(dlg->ModelTypes()[model->GetSelection()], 8);

  wxChoice *port = Choice("cbVarioPort");
  ASSERT_EQ(port->GetCount(), 3u);
  EXPECT_EQ(port->GetString(0), "(no port)");
  EXPECT_EQ(port->GetString(1), "COM3=Serial port (/dev/qbtest-port3)");
  EXPECT_EQ(port->GetString(2), "COM7");
  EXPECT_EQ(dlg->PortNumbers(), (std::vector<int>{0, 3, 7}));
  EXPECT_EQ(port->GetSelection(), 2);

  wxChoice *icons = Choice("cbIconSize");
  ASSERT_EQ(icons->GetCount(), 3u);
  EXPECT_EQ(icons->GetString(2), "large (32 pixels)");
  EXPECT_EQ(Choice("cbGoogleEarth")->GetString(3), "colored with ground track");
  EXPECT_EQ(Ctrl<wxTextCtrl>("edIgcCode")->GetValue(), "AB12");

  const std::pair<const char *, int> selections[] = {
      {"cbSpeedbar", 2},      {"cbIconSize", 0},      {"cbStatusline", 0},    {"cbOlcOpt", 1},
      {"cbGoogleEarth", 3},   {"cbAltiUnit", 1},      {"cbVarioUnit", 1},     {"cbDistUnit", 1},
      {"cbSpeedUnit", 2},     {"cbTempUnit", 1},      {"cbCoordUnit", 4},     {"cbDateUnit", 1},
      {"cbAltiScale", 2},     {"cbVarioScale", 1},    {"cbSpeedScale", 3},    {"cbTempScale", 0},
      {"cbTimeScale", 2},     {"cbPolVarioScale", 1}, {"cbPolSpeedScale", 2}, {"cbPolRatioScale", 4},
  };
  for (const auto &[name, index] : selections) EXPECT_EQ(Choice(name)->GetSelection(), index) << name;
  EXPECT_FALSE(Choice("cbTempScale")->IsEnabled());
  EXPECT_FALSE(Ctrl<wxStaticText>("lbTempScale")->IsEnabled());
  // No help book: no help.
  EXPECT_FALSE(Ctrl<wxButton>("btnHelp")->IsEnabled());
}

TEST_F(SetupDialog, CancelPutsBackTheModelAlsoForTheInstrumentCommand) {
  RegisterRecorders();
  Globals().VarioType = 3;
  Open();
  PickModel(8);
  EXPECT_EQ(Globals().VarioType, 8);
  // A settings form started from the dialog sees the new model.
  Press("btnVarioSetup");
  Press("btnCancel");
  EXPECT_FALSE(dlg->IsShown());
  EXPECT_EQ(dlg->GetReturnCode(), wxID_CANCEL);
  EXPECT_EQ(Globals().VarioType, 3);
  EXPECT_EQ(ExecuteInstrumentSetup(nullptr), wxID_OK);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].form, "M0");
  EXPECT_EQ(runs[0].type, 8);
  EXPECT_EQ(runs[1].form, "L0");
  EXPECT_EQ(runs[1].type, 3);
}

TEST_F(SetupDialog, WhatWasAppliedStaysAfterCancel) {
  Globals().VarioType = 3;
  SetVarioPort(3);
  Open();
  PickModel(13);
  Pick("cbVarioPort", 0);
  Pick("cbOlcOpt", 1);
  Pick("cbSpeedUnit", 2);
  Press("btnApply");
  PickModel(16);
  Pick("cbAltiUnit", 1);  // not applied
  Press("btnCancel");
  EXPECT_EQ(Globals().VarioType, 13);
  EXPECT_EQ(GetVarioPort(), 0);
  EXPECT_EQ(Globals().OlcMode, 1);
  EXPECT_EQ(Units().SpeedUnit, 2);
  EXPECT_EQ(Units().AltiUnit, 0);
  // The main window took its handler out before the notice came: nothing.
  SetSettingsChangedHandler({});
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(settingsChanged, 0);
}

TEST_F(SetupDialog, ContestCodeAndTrackAreTakenOnOkOnly) {
  Globals().OlcCode = "OLD";
  Globals().GoogleEarthTrack = 0;
  Open();
  Ctrl<wxTextCtrl>("edIgcCode")->ChangeValue("X9Z");
  Pick("cbGoogleEarth", 2);
  Press("btnApply");
  Press("btnCancel");
  EXPECT_EQ(Globals().OlcCode, "OLD");
  EXPECT_EQ(Globals().GoogleEarthTrack, 0);

  dlg->Destroy();
  Open();
  EXPECT_EQ(Ctrl<wxTextCtrl>("edIgcCode")->GetValue(), "OLD");
  Ctrl<wxTextCtrl>("edIgcCode")->ChangeValue("X9Z");
  Pick("cbGoogleEarth", 2);
  Pick("cbIconSize", 2);
  Press("btnOk");
  EXPECT_EQ(dlg->GetReturnCode(), wxID_OK);
  EXPECT_EQ(Globals().OlcCode, "X9Z");
  EXPECT_EQ(Globals().GoogleEarthTrack, 2);
  EXPECT_EQ(Globals().IconSize, 2);
}

TEST_F(SetupDialog, NewLanguageGivesOneInfoBoxPerChange) {
  qbtest::ScopedRecordingDialogs boxes;
  Open();
  Pick("cbLanguage", 1);
  Press("btnApply");
  ASSERT_EQ(boxes->boxes.size(), 1u);
  EXPECT_EQ(boxes->boxes[0].text, "The new language is used from the next start of the program on.");
  EXPECT_EQ(boxes->boxes[0].buttons, MsgButtonsET::mbOkEC);
  EXPECT_EQ(Globals().LanguageDll, "QBWRESGE.DLL");
  // The forms keep their language until the next start.
  EXPECT_EQ(Ctrl<wxButton>("btnCancel")->GetLabel(), "Cancel");
  Press("btnOk");
  EXPECT_EQ(boxes->boxes.size(), 1u);
  // Each Apply and the OK told the main window.
  EXPECT_EQ(settingsChanged, 0);
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(settingsChanged, 2);
}

TEST_F(SetupDialog, ModelRulesForTheSetupButtonAndTheContestGroup) {
  Globals().VarioType = 12;  // a plain IGC file: not offered as a model
  Open();
  EXPECT_EQ(Choice("cbVarioType")->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Globals().VarioType, 12);
  EXPECT_TRUE(Ctrl<wxPanel>("grpOlc")->IsShown());
  EXPECT_FALSE(Ctrl<wxButton>("btnVarioSetup")->IsEnabled());

  PickModel(3);
  EXPECT_FALSE(Ctrl<wxPanel>("grpOlc")->IsShown());
  EXPECT_FALSE(Ctrl<wxButton>("btnVarioSetup")->IsEnabled());  // no L000 form in the program yet
  RegisterRecorders();
  PickModel(3);
  EXPECT_TRUE(Ctrl<wxButton>("btnVarioSetup")->IsEnabled());
  PickModel(8);
  EXPECT_TRUE(Ctrl<wxPanel>("grpOlc")->IsShown());
  EXPECT_TRUE(Ctrl<wxButton>("btnVarioSetup")->IsEnabled());
  PickModel(26);
  EXPECT_TRUE(Ctrl<wxPanel>("grpOlc")->IsShown());
  EXPECT_FALSE(Ctrl<wxButton>("btnVarioSetup")->IsEnabled());
}

// The groups of the first page as they lie on it after a change of model:
// none overlaps the next, none leaves a hole where a hidden one was, each
// lies inside the page, and each holds its controls.
TEST_F(SetupDialog, GroupsStayLaidOutAfterEveryModelChange) {
  Globals().VarioType = 0;  // no instrument: the contest group starts hidden
  Open();
  qbtest::PumpPending();
  wxWindow *page = Ctrl<wxPanel>("tsGeneral");
  const std::vector<wxWindow *> groups = {Ctrl<wxPanel>("grpVario"), Ctrl<wxPanel>("grpOlc"),
                                          Ctrl<wxPanel>("grpGoogleEarth")};
  const std::vector<std::pair<const char *, const char *>> contents = {
      {"grpVario", "cbVarioType"}, {"grpVario", "btnVarioSetup"}, {"grpOlc", "cbOlcOpt"},
      {"grpOlc", "edIgcCode"},     {"grpGoogleEarth", "cbGoogleEarth"}};
  // Every model, then back to the first: each group hidden and shown again.
  std::vector<int> order(dlg->ModelTypes().size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  order.push_back(0);
  int olcShown = 0, olcHidden = 0;
  for (int index : order) {
    const int type = dlg->ModelTypes()[static_cast<size_t>(index)];
    Pick("cbVarioType", index);
    qbtest::PumpPending();
    SCOPED_TRACE("model type " + std::to_string(type));
    (groups[1]->IsShown() ? olcShown : olcHidden)++;
    const wxRect inside(page->GetClientSize());
    std::vector<wxWindow *> shown;
    for (wxWindow *g : groups)
      if (g->IsShown()) shown.push_back(g);
    std::sort(shown.begin(), shown.end(),
              [](wxWindow *a, wxWindow *b) { return a->GetPosition().y < b->GetPosition().y; });
    wxRect previous;
    for (wxWindow *g : shown) {
      const wxRect r = g->GetRect();
      EXPECT_TRUE(inside.Contains(r)) << g->GetName() << " " << r.x << "," << r.y << " " << r.width << "x" << r.height
                                      << " outside the page " << inside.width << "x" << inside.height;
      if (!previous.IsEmpty()) {
        const int gap = r.GetTop() - previous.GetBottom() - 1;
        EXPECT_GE(gap, 0) << g->GetName() << " overlaps the group above it";
        EXPECT_LE(gap, 16) << g->GetName() << " leaves a hole above it";
      }
      previous = r;
    }
    for (const auto &[group, control] : contents) {
      wxWindow *g = Ctrl<wxPanel>(group);
      if (!g->IsShown()) continue;
      wxWindow *c = dlg->FindWindow(control);
      ASSERT_NE(c, nullptr);
      const wxRect inGroup(g->ScreenToClient(c->GetScreenPosition()), c->GetSize());
      EXPECT_TRUE(wxRect(g->GetClientSize()).Contains(inGroup)) << control << " spills out of " << group  << " at " << inGroup.y;
    }
  }
  EXPECT_GT(olcShown, 0);
  EXPECT_GT(olcHidden, 0);
}

TEST_F(SetupDialog, EscapeThroughTheWindowSystemClosesItAsCancel) {
  const std::uint8_t type = Globals().VarioType;
  bool escaped = false;
  qbtest::GuiScript script;
  script.Then([] { return qbtest::FindShown<TSetupForm>() != nullptr; })
      .Then([&] {
        TSetupForm *form = qbtest::FindShown<TSetupForm>();
        form->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent &e) {
          escaped = escaped || e.GetKeyCode() == WXK_ESCAPE;
          e.Skip();
        });
        // A choice made before: Cancel puts it back.
        auto *model = dynamic_cast<wxChoice *>(form->FindWindow("cbVarioType"));
        model->SetSelection(model->GetCount() - 1);
        wxCommandEvent e(wxEVT_CHOICE, model->GetId());
        e.SetEventObject(model);
        model->ProcessWindowEvent(e);
        qbtest::KeyThroughWindowSystem(WXK_ESCAPE, wxMOD_NONE, form);
        return true;
      })
      .Then([&] { return escaped; })
      .Then([] {
        // The key came and went: a dialog still up ignored it.
        if (TSetupForm *form = qbtest::FindShown<TSetupForm>()) form->EndModal(wxID_ABORT);
        return true;
      });
  script.Start();
  EXPECT_EQ(ExecuteSetupDialog(), wxID_CANCEL);
  EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
  EXPECT_TRUE(escaped);
  EXPECT_EQ(Globals().VarioType, type);
}

TEST_F(SetupDialog, OpensOnThePageShownWhenItLastClosed) {
  std::vector<int> shownPages;
  auto closeOnPage = [&](int nextPage) {
    wxTheApp->CallAfter([&, nextPage] {
      for (wxWindow *w : wxTopLevelWindows)
        if (auto *form = dynamic_cast<TSetupForm *>(w); form && form->IsModal()) {
          auto *pages = dynamic_cast<wxNotebook *>(form->FindWindow("pctlPages"));
          shownPages.push_back(pages->GetSelection());
          pages->SetSelection(nextPage);
          wxButton *cancel = dynamic_cast<wxButton *>(form->FindWindow("btnCancel"));
          wxCommandEvent e(wxEVT_BUTTON, cancel->GetId());
          cancel->ProcessWindowEvent(e);
        }
    });
  };
  closeOnPage(2);
  EXPECT_EQ(ExecuteSetupDialog(), wxID_CANCEL);
  closeOnPage(1);
  EXPECT_EQ(ExecuteSetupDialog(), wxID_CANCEL);
  EXPECT_EQ(shownPages, (std::vector<int>{0, 2}));
  EXPECT_EQ(LastSetupPage(), 1);
}

TEST_F(SetupDialog, InstrumentCommandOpensTheFamilysForm) {
  Globals().VarioType = 8;
  EXPECT_EQ(ExecuteInstrumentSetup(nullptr), wxID_CANCEL);  // no form in the program
  EXPECT_FALSE(InstrumentSetupAvailable(8));
  RegisterRecorders();
  const std::pair<int, const char *> cases[] = {
      {8, "M0"}, {25, "M0"}, {23, "N079 frame"}, {24, "N079 frame"}, {16, "N0"}, {17, "N0"}, {2, "L0"}, {0, "L0"},
  };
  for (const auto &[type, form] : cases) {
    Globals().VarioType = static_cast<std::uint8_t>(type);
    runs.clear();
    EXPECT_EQ(ExecuteInstrumentSetup(nullptr), wxID_OK);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].form, form) << type;
  }
  EXPECT_TRUE(InstrumentSetupAvailable(8));
  EXPECT_FALSE(InstrumentSetupAvailable(0));
  EXPECT_FALSE(InstrumentSetupAvailable(12));
}

}  // namespace
