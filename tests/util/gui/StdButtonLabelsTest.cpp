// The standard buttons of the program's boxes (OK, Cancel, Yes, No) read in
// the program's language whatever the desktop's language: the labels are
// read off the toolkit's own widgets while the box is up, with the
// desktop's message language set to something else than the program's, and
// the box is answered by a click through the window system so that the
// relabelled buttons still give their answers.
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"
#include "support/GtkButtonTexts.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"
#include "util/gui/ULangForms.h"
#include "util/gui/UNativeWin.h"
#include "util/gui/UWxDialogs.h"

namespace {

std::vector<std::string> ShownButtonTexts(wxWindow &dialog) {
  return qbtest::GtkButtonTexts(static_cast<GtkWidget *>(dialog.GetHandle()));
}

std::string Join(const std::vector<std::string> &texts) {
  std::string out;
  for (const std::string &t : texts) out += (out.empty() ? "" : " / ") + t;
  return out;
}

// Shows the program's language module `module` of the source tree.
void LoadModule(const char *module) {
  LangLoadErrorT err;
  SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / module, &err));
  ASSERT_NE(PrimaryLangModule(), nullptr) << err.text;
}

// Runs `show`, which brings up a modal box of class Box, and answers the
// box with a click on its button `click` through the window system once it
// is on the screen. What the box's buttons showed; empty when it never came.
template <class Box>
std::vector<std::string> AnswerBox(int click, const std::function<void()> &show) {
  std::vector<std::string> shown;
  qbtest::GuiScript script;
  script
      .Then([] {
        auto *box = qbtest::FindShown<Box>();
        return box && box->IsModal() && WindowOnScreen(*box);
      })
      .Then([&] {
        auto *box = qbtest::FindShown<Box>();
        shown = ShownButtonTexts(*box);
        if (wxWindow *button = box->FindWindow(click)) qbtest::ClickThroughWindowSystem(button);
        return true;
      });
  script.Start();
  show();
  EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
  return shown;
}

struct boxCaseT {
  const char *name;
  const char *module;   // the program's language
  const char *desktop;  // the desktop's message locale
  MsgButtonsET buttons;
  std::vector<std::string> shown;  // sorted
  int click;                       // the button clicked
  MsgResultET answer;
};

void PrintTo(const boxCaseT &c, std::ostream *os) { *os << c.name; }

const boxCaseT kBoxCases[] = {
    {"GermanOnEnglishDesktopOk", "QBWResGE.lng", "C", MsgButtonsET::mbOkEC, {"Ok"}, wxID_OK, MsgResultET::mrOkEC},
    {"GermanOnEnglishDesktopOkCancel",
     "QBWResGE.lng",
     "C",
     MsgButtonsET::mbOkCancelEC,
     {"Abbrechen", "Ok"},
     wxID_CANCEL,
     MsgResultET::mrCancelEC},
    {"GermanOnEnglishDesktopYesNo",
     "QBWResGE.lng",
     "C",
     MsgButtonsET::mbYesNoEC,
     {"Ja", "Nein"},
     wxID_YES,
     MsgResultET::mrYesEC},
    {"GermanOnEnglishDesktopYesNoCancel",
     "QBWResGE.lng",
     "C",
     MsgButtonsET::mbYesNoCancelEC,
     {"Abbrechen", "Ja", "Nein"},
     wxID_NO,
     MsgResultET::mrNoEC},
    {"EnglishOnGermanDesktopOk",
     "QBWResEN.lng",
     "de_DE.UTF-8",
     MsgButtonsET::mbOkEC,
     {"Ok"},
     wxID_OK,
     MsgResultET::mrOkEC},
    {"EnglishOnGermanDesktopOkCancel",
     "QBWResEN.lng",
     "de_DE.UTF-8",
     MsgButtonsET::mbOkCancelEC,
     {"Cancel", "Ok"},
     wxID_OK,
     MsgResultET::mrOkEC},
    {"EnglishOnGermanDesktopYesNo",
     "QBWResEN.lng",
     "de_DE.UTF-8",
     MsgButtonsET::mbYesNoEC,
     {"No", "Yes"},
     wxID_NO,
     MsgResultET::mrNoEC},
    {"EnglishOnGermanDesktopYesNoCancel",
     "QBWResEN.lng",
     "de_DE.UTF-8",
     MsgButtonsET::mbYesNoCancelEC,
     {"Cancel", "No", "Yes"},
     wxID_CANCEL,
     MsgResultET::mrCancelEC},
};

class StdButtonLabels : public GuiTest, public ::testing::WithParamInterface<boxCaseT> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    LoadModule(GetParam().module);
  }
  void TearDown() override { SetPrimaryLangModule(nullptr); }
};

TEST_P(StdButtonLabels, MessageBoxShowsTheProgramsTextsAndAnswers) {
  const boxCaseT &c = GetParam();
  qbtest::DesktopLanguageT desktop(c.desktop);
  if (!desktop.ok()) GTEST_SKIP() << "locale " << c.desktop << " is not installed";
  WxUserDialogsCT dialogs;
  MsgResultET answer = MsgResultET::mrOkEC;
  const std::vector<std::string> shown = AnswerBox<wxGenericMessageDialog>(c.click, [&] {
    answer = dialogs.MessageBox("Änderungen speichern?", "Flug", MsgIconET::miQuestionEC, c.buttons);
  });
  EXPECT_EQ(Join(shown), Join(c.shown));
  EXPECT_EQ(answer, c.answer);
}

INSTANTIATE_TEST_SUITE_P(Boxes, StdButtonLabels, ::testing::ValuesIn(kBoxCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The one-line question's OK and Cancel, and the OK and Cancel of a form
// whose buttons carry the toolkit's standard ids.
class StdButtonLabelsOfForms : public GuiTest {
 protected:
  void TearDown() override { SetPrimaryLangModule(nullptr); }
};

TEST_F(StdButtonLabelsOfForms, InputBoxInTheProgramsLanguage) {
  const struct {
    const char *module, *desktop;
    std::vector<std::string> shown;
  } rows[] = {
      {"QBWResGE.lng", "C", {"Abbrechen", "Ok"}},
      {"QBWResEN.lng", "de_DE.UTF-8", {"Cancel", "Ok"}},
  };
  for (const auto &row : rows) {
    LoadModule(row.module);
    qbtest::DesktopLanguageT desktop(row.desktop);
    if (!desktop.ok()) GTEST_SKIP() << "locale " << row.desktop << " is not installed";
    WxUserDialogsCT dialogs;
    std::optional<std::string> answer;
    const std::vector<std::string> shown =
        AnswerBox<wxTextEntryDialog>(wxID_OK, [&] { answer = dialogs.InputBox("Name", "Neuer Name:", "Dreieck"); });
    EXPECT_EQ(Join(shown), Join(row.shown)) << row.module;
    EXPECT_EQ(answer, std::optional<std::string>("Dreieck")) << row.module;
  }
}

TEST_F(StdButtonLabelsOfForms, FormButtonsWithStandardIdsKeepTheModulesTexts) {
  LoadModule("QBWResEN.lng");
  qbtest::DesktopLanguageT desktop("de_DE.UTF-8");
  if (!desktop.ok()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  // As a form's XRC makes them: standard ids, captions as placeholders.
  wxDialog form(nullptr, wxID_ANY, "{5151,Datafilter}");
  auto *ok = new wxButton(&form, wxID_OK, "{1,Ok}");
  auto *cancel = new wxButton(&form, wxID_CANCEL, "{2,Cancel}");
  auto *sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(ok);
  sizer->Add(cancel);
  form.SetSizer(sizer);
  TranslateComponent(&form);
  EXPECT_EQ(Join(ShownButtonTexts(form)), "Cancel / Ok");
}

}  // namespace
