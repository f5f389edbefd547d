/*
 * Checks that forms built with placeholder captions of the form "{id,default}" come out in the
 * loaded module's language. SettingsDlgBase creates its controls with placeholders and SettingsDlg
 * wraps it in llFormT; the tests expect the texts to be translated as soon as a SettingsDlg is
 * constructed. Menus, tool bars and popups are translated explicitly with TranslateComponent.
 * SetUp points the program directory at the source tree's data, each test loads a module with
 * InitLanguage, and TearDown releases it. The last tests cover placing a form over the main
 * window, both on screen and through the pure CentreOverMainWindow calculation.
 */
#include "util/gui/ULangForms.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "platform/langmod/RuntimeFiles.h"
#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "platform/langmod/ULangLib.h"
#include "util/gui/UWxDialogs.h"

namespace {

// Stands for a class that wxrc generates from a form's XRC: it builds its
// controls, captions written as placeholders, in its constructor.
class SettingsDlgBase : public wxDialog {
 public:
  // Builds every kind of captioned control the tests read back, each with a placeholder caption.
  // Nothing here translates; translation is expected to come from the llFormT wrapper in
  // SettingsDlg.
  explicit SettingsDlgBase(wxWindow *parent)
      : wxDialog(parent, wxID_ANY, "{504,System settings}", wxDefaultPosition, wxSize(360, 300)) {
    book = new wxNotebook(this, wxID_ANY);
    auto *page = new wxPanel(book);
    book->AddPage(page, "{1110,General}");
    book->AddPage(new wxPanel(book), "{2020,&Flights}");
    label = new wxStaticText(page, wxID_ANY, "{1111,&Language}");
    group = new wxStaticBox(page, wxID_ANY, "{1120,&Flightinstrument}");
    const wxString bars[] = {"{1113,none}", "{1114,top}", "{1115,left}"};
    speedbar = new wxRadioBox(page, wxID_ANY, "{1112,&Speedbar}", wxDefaultPosition, wxDefaultSize, 3, bars);
    // The two colon forms of id 1157 are expected to become two different texts, while "fixed" has
    // no braces and must stay as it is.
    const wxString tracks[] = {"{1157:0}", "{1157:3}", "fixed"};
    track = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, tracks);
    track->SetToolTip("{1156,flight track}");
    // A text control's value is user content, so the test expects it to stay untranslated even
    // though it begins with a placeholder.
    code = new wxTextCtrl(page, wxID_ANY, "{1154} stays: edits are not translated");
    code->SetToolTip("{1154,Personal 4-digit code for IGC filenames}");
    missing = new wxCheckBox(page, wxID_ANY, "{9999,Not in any module}");
    ok = new wxButton(this, wxID_OK, "{1,Ok}");
    ok->SetToolTip("{11:0}");
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(book, 1, wxEXPAND);
    sizer->Add(ok);
    SetSizer(sizer);
  }
  wxNotebook *book;
  wxStaticText *label;
  wxStaticBox *group;
  wxRadioBox *speedbar;
  wxChoice *track;
  wxTextCtrl *code;
  wxCheckBox *missing;
  wxButton *ok;
};

class SettingsDlg : public llFormT<SettingsDlgBase> {
 public:
  using llFormT::llFormT;
};

// Converts to UTF-8 so that labels can be compared with literals such as "Flüge".
std::string U8(const wxString &s) { return s.utf8_string(); }

class ULangForms : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    // Makes InitLanguage find the module files under the source tree; a skipped test returns
    // before this.
    SetProgramDir(qbtest::SourceDir() / "data");
  }
  void TearDown() override {
    // Unloads the module so that the next test starts with no language loaded.
    ReleaseLanguage();
    SetProgramDir({});
  }
};

struct Expected {
  const char *module;
  const char *title, *page0, *page1, *label, *group, *speedbarLabel, *top, *track0, *track3, *trackTip, *okLabel,
      *okTip;
};

TEST_F(ULangForms, DialogTranslatesWithBothModules) {
  const Expected cases[] = {
      {"QBWRESEN.DLL", "System settings", "General", "Flights", "&Language", "&Flight instrument", "&Speedbar", "top",
       "mono", "colored with ground track", "Flight track", "Ok", "&Apply"},
      {"QBWRESGE.DLL", "Systemeinstellungen", "Allgemein", "Flüge", "&Sprache", "&Fluggerät", "S&ymbolleiste",
       "oben", "einfarbig", "farbig mit Bodenspur", "Flugspur", "Ok", "Ü&bernehmen"},
  };
  // Each module gets its own box recorder, so any message box raised while loading or translating
  // fails the check at the end of that same iteration.
  for (const auto &c : cases) {
    qbtest::ScopedRecordingDialogs boxes;
    ASSERT_TRUE(InitLanguage(c.module, ""));
    SettingsDlg dlg(nullptr);
    EXPECT_EQ(U8(dlg.GetTitle()), c.title) << c.module;
    EXPECT_EQ(U8(dlg.book->GetPageText(0)), c.page0);
    EXPECT_EQ(U8(dlg.book->GetPageText(1)), c.page1);
    EXPECT_EQ(U8(dlg.label->GetLabel()), c.label);
    EXPECT_EQ(U8(dlg.group->GetLabel()), c.group);
    EXPECT_EQ(U8(dlg.speedbar->GetLabel()), c.speedbarLabel);
    EXPECT_EQ(U8(dlg.speedbar->GetString(1)), c.top);
    EXPECT_EQ(U8(dlg.track->GetString(0)), c.track0);
    EXPECT_EQ(U8(dlg.track->GetString(1)), c.track3);
    EXPECT_EQ(U8(dlg.track->GetString(2)), "fixed");
    EXPECT_EQ(U8(dlg.track->GetToolTipText()), c.trackTip);
    EXPECT_EQ(U8(dlg.ok->GetLabel()), c.okLabel);
    EXPECT_EQ(U8(dlg.ok->GetToolTipText()), c.okTip);
    EXPECT_EQ(U8(dlg.code->GetValue()), "{1154} stays: edits are not translated");
    EXPECT_EQ(U8(dlg.missing->GetLabel()), "{_??_9999,Not in any module}");
    EXPECT_TRUE(boxes->boxes.empty());
  }
}

TEST_F(ULangForms, MissingModuleGivesOneBoxAndMarkedPlaceholders) {
  qbtest::ScopedRecordingDialogs boxes;
  // The box's caption is expected to be this title; the default is restored at the end of the
  // test.
  SetApplicationTitle("Quillbar for Windows ®");
  EXPECT_FALSE(InitLanguage("QBWRESFR.DLL", ""));
  ASSERT_EQ(boxes->boxes.size(), 1u);
  EXPECT_EQ(boxes->boxes[0].text,
            "Could not load language resource file 'QBWRESFR.DLL'!\r\rError 2: No such file or directory");
  EXPECT_EQ(boxes->boxes[0].caption, "Quillbar for Windows ®");
  // The stored text separates its lines with "\r\r", and MessageBoxText turns each separator into
  // "\n\n".
  EXPECT_EQ(MessageBoxText(boxes->boxes[0].text),
            "Could not load language resource file 'QBWRESFR.DLL'!\n\nError 2: No such file or directory");

  SettingsDlg dlg(nullptr);
  EXPECT_EQ(U8(dlg.GetTitle()), "{_??_504,System settings}");
  EXPECT_EQ(U8(dlg.label->GetLabel()), "{_??_1111,&Language}");
  EXPECT_EQ(U8(dlg.speedbar->GetString(2)), "{_??_1115,left}");
  EXPECT_EQ(U8(dlg.track->GetString(0)), "{_??_1157:0}");
  EXPECT_EQ(U8(dlg.ok->GetToolTipText()), "{_??_11:0}");
  EXPECT_EQ(GetLangStr(504), "{504,not found!}");
  // Building the dialog with no module loaded adds no further boxes.
  EXPECT_EQ(boxes->boxes.size(), 1u);
  SetApplicationTitle("Quillbar");
}

TEST_F(ULangForms, MenusKeepTheirAcceleratorsAndToolsTheirHelp) {
  ASSERT_TRUE(InitLanguage("QBWRESGE.DLL"));
  auto *frame = new wxFrame(nullptr, wxID_ANY, "{1170,Scales}");
  auto *menu = new wxMenu;
  // The accelerator after the tab must survive translation and still parse as Ctrl+L (checked at
  // 706–707).
  wxMenuItem *item = menu->Append(wxID_HIGHEST + 1, "{1111,&Language}\tCtrl+L", "{1159:2}");
  auto *sub = new wxMenu;
  wxMenuItem *subItem = sub->Append(wxID_HIGHEST + 2, "{1132}", "{1133}");
  menu->AppendSubMenu(sub, "{1130}");
  auto *bar = new wxMenuBar;
  bar->Append(menu, "{1110,&General}");
  frame->SetMenuBar(bar);
  wxToolBar *tools = frame->CreateToolBar(wxTB_TEXT);
  wxBitmap bmp(16, 16);
  wxToolBarToolBase *tool = tools->AddTool(wxID_HIGHEST + 3, "{1125}", bmp, "{1156}");
  tool->SetLongHelp("{1157:2}");
  tools->Realize();

  // A popup is attached to no frame, so it needs its own TranslateComponent call.
  wxMenu popup;
  popup.Append(wxID_HIGHEST + 4, "{1128}");

  TranslateComponent(frame);
  TranslateComponent(&popup);

  EXPECT_EQ(U8(frame->GetTitle()), "Skalen");
  EXPECT_EQ(U8(bar->GetMenuLabel(0)), "Allgemein");
  EXPECT_EQ(U8(item->GetItemLabel()), "&Sprache\tCtrl+L");
  // GetAccel returns a newly allocated entry, and unique_ptr takes ownership of it.
  std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
  ASSERT_TRUE(accel);
  EXPECT_EQ(accel->GetKeyCode(), 'L');
  EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
  EXPECT_EQ(U8(item->GetHelp()), "groß (32 Pixel)");
  EXPECT_EQ(U8(menu->FindItemByPosition(1)->GetItemLabel()), "Einheiten");
  EXPECT_EQ(U8(subItem->GetItemLabel()), "Meter [m]");
  EXPECT_EQ(U8(subItem->GetHelp()), "Fuß [ft]");
  EXPECT_EQ(U8(tool->GetLabel()), "Einstellungen");
  EXPECT_EQ(U8(tool->GetShortHelp()), "Flugspur");
  EXPECT_EQ(U8(tool->GetLongHelp()), "farbig");
  EXPECT_EQ(U8(popup.FindItemByPosition(0)->GetItemLabel()), "manuell");
  frame->Destroy();
}

TEST_F(ULangForms, FormsCentreOverTheMainWindow) {
  ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
  auto *main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(100, 80), wxSize(600, 400));
  wxWindow *oldTop = wxTheApp->GetTopWindow();
  // CentreOverMainWindow centres on the application's top window; the previous top window is
  // restored afterwards.
  wxTheApp->SetTopWindow(main);
  {
    SettingsDlg dlg(main);
    wxSize size = dlg.GetSize();
    // The dialog's real size is read back because sizing can change it from the requested 360 x
    // 300. At that size the expected position would be (100 + 120, 80 + 50) = (220, 130).
    EXPECT_EQ(dlg.GetPosition(), wxPoint(100 + (600 - size.x) / 2, 80 + (400 - size.y) / 2));
  }
  wxTheApp->SetTopWindow(oldTop);
  main->Destroy();
}

// The first show places a form at the size it shows with: its own code may
// have made it larger after it was created, or moved it; either way it
// opens inside the work area, a form larger than the area at the area's size.
TEST_F(ULangForms, TheFirstShowPlacesTheFormAtItsFinalSizeInsideTheWorkArea) {
  ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
  const wxRect area = wxDisplay(0u).GetClientArea();
  // Places the main window with its bottom near the bottom of the work area, so that a tall form
  // centred on it runs past that edge.
  auto *main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(100, area.GetBottom() - 400), wxSize(600, 400));
  main->Show();
  wxWindow *oldTop = wxTheApp->GetTopWindow();
  wxTheApp->SetTopWindow(main);
  struct Case {
    const char *name;
    wxSize size;      // given after the form was made
    wxPoint movedTo;  // where its own code put it; wxDefaultPosition: left where it was
    wxRect shown;     // wxRect(): centred over the main window at `size`
  };
  // Worked case: at 300 x 700 the centred top is mainY − 150, which would leave the bottom 550
  // below mainY, past the area. The form is therefore lifted to area.GetBottom() + 1 − 700, while
  // x stays at 100 + 150.
  const Case cases[] = {
      {"enlarged", {300, 320}, wxDefaultPosition, {}},
      {"enlarged past the bottom", {300, 700}, wxDefaultPosition,
       {100 + (600 - 300) / 2, area.GetBottom() + 1 - 700, 300, 700}},
      {"larger than the work area", area.GetSize() + wxSize(50, 50), wxDefaultPosition, area},
      {"moved by its own code past the right edge", {300, 320}, {area.GetRight() - 100, area.y + 10},
       {area.GetRight() + 1 - 300, area.y + 10, 300, 320}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDlg dlg(main);
    dlg.SetSize(c.size);
    if (c.movedTo != wxDefaultPosition) dlg.Move(c.movedTo);
    dlg.Show();
    // Only y is read back from the main window; x uses the requested 100.
    const wxRect centred(100 + (600 - c.size.x) / 2, main->GetPosition().y + (400 - c.size.y) / 2, c.size.x,
                         c.size.y);
    // An empty expected rectangle stands for the plain centred result.
    EXPECT_EQ(dlg.GetRect(), c.shown.IsEmpty() ? centred : c.shown);
    EXPECT_TRUE(area.Contains(dlg.GetRect()));
  }
  wxTheApp->SetTopWindow(oldTop);
  main->Destroy();
}

TEST(CentreOverMainWindow, KeepsTheFormInsideTheWorkArea) {
  // A screen of 1024 x 768 with a panel of 32 pixels at its top.
  const wxRect area(0, 32, 1024, 736);
  struct Case {
    wxRect form, main;
    wxRect at;
  };
  // First case: (600 − 200) / 2 gives x = 300 and (400 − 100) / 2 gives y = 230. In the second
  // case, 950 is clamped to 1024 − 200 = 824 and 750 to 32 + 736 − 100 = 668. In the last case,
  // 399 / 2 gives 199 and 299 / 2 gives 149.
  const Case cases[] = {
      {{0, 0, 200, 100}, {100, 80, 600, 400}, {300, 230, 200, 100}},
      {{0, 0, 200, 100}, {900, 700, 300, 200}, {824, 668, 200, 100}},  // past the right and bottom edge
      {{0, 0, 200, 100}, {-300, -200, 100, 100}, {0, 32, 200, 100}},   // left of the screen, over the panel
      {{0, 0, 2000, 1000}, {100, 80, 600, 400}, {0, 32, 1024, 736}},   // larger than the area: its size
      {{0, 0, 400, 900}, {0, 32, 1024, 736}, {312, 32, 400, 736}},     // taller: cut, beside stays centred
      {{0, 0, 201, 101}, {0, 0, 600, 400}, {199, 149, 201, 101}},      // odd differences round toward zero
  };
  for (const auto &c : cases) EXPECT_EQ(CentreOverMainWindow(c.form, c.main, area), c.at);
  // On an area starting at x = 1024, the form is centred to 1100 + 200 = 1300 and stays on that
  // screen instead of being pulled back to the first one.
  EXPECT_EQ(CentreOverMainWindow({0, 0, 200, 100}, {1100, 80, 600, 400}, wxRect(1024, 0, 1280, 1024)),
            wxRect(1300, 230, 200, 100));  // a second screen to the right
}

}  // namespace
