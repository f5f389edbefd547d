// The tool's message boxes and forms label their OK and Cancel buttons in
// the tool's language whatever the desktop's language: the labels are read off GTK's
// widgets while the box is up, on a desktop whose language is not the
// tool's, and the box is answered by a click through the window system, so
// the relabelled buttons must still give their answers.
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/translation.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HollowmapGuiSupport.h"
#include "contestapp.h"
#include "gui/optiondlg.h"
#include "gui/toolseams.h"
#include "gui/translate.h"
#include "support/GtkButtonTexts.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"

namespace {

// GTK's message box shown now, or null.
GtkWidget *ShownMessageBox() {
  GtkWidget *found = nullptr;
  GList *all = gtk_window_list_toplevels();
  for (GList *w = all; w; w = w->next)
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
  g_list_free(all);
  return found;
}

// True once the window system has put the box's window on the screen (GTK
// marks a widget mapped when it asks for that, before the server has done
// it; the window stays withdrawn until the server reports it mapped).
bool OnScreen(GtkWidget *box) {
  GdkWindow *window = gtk_widget_get_window(box);
  return window && !(gdk_window_get_state(window) & GDK_WINDOW_STATE_WITHDRAWN);
}

struct Shown {
  std::vector<std::string> buttons;  // sorted; empty when the box never came
  bool clicked = false;              // false: the click did not end the box, which was then closed
};

// Runs `show`, which brings up a message box, and once the box is on the
// screen clicks its button for `response` through the window system. A box
// that does not come, or that the click does not end, within a minute is
// closed by its window's close response, so the test never hangs.
Shown AnswerBox(GtkResponseType response, const std::function<void()> &show) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto late = [&] { return std::chrono::steady_clock::now() > cap; };
  Shown shown;
  GtkWidget *box = nullptr;
  qbtest::GuiScript script;
  script
      .Then([&] {
        box = ShownMessageBox();
        GtkWidget *button = box ? gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response) : nullptr;
        if (!button || !gtk_widget_get_mapped(button) || !OnScreen(box)) return late();
        shown.buttons = qbtest::GtkButtonTexts(box);
        qbtest::ClickThroughWindowSystem(qbtest::GtkWidgetCentre(button));
        shown.clicked = true;
        return true;
      })
      .Then([&] {
        if (!shown.clicked || ShownMessageBox() != box) return true;
        if (!late()) return false;
        shown.clicked = false;
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
        return true;
      });
  script.Start();
  show();
  EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }, 5));
  script.Stop();
  return shown;
}

std::string Join(const std::vector<std::string> &texts) {
  std::string out;
  for (const std::string &t : texts) out += (out.empty() ? "" : " / ") + t;
  return out;
}

struct BoxCase {
  const char *name;
  const char *language;  // the tool's: "" German, "en" English
  const char *desktop;   // the desktop's message locale
  hm::MessageButtons buttons;
  std::vector<std::string> shown;  // sorted
  GtkResponseType click;
  hm::MessageAnswer answer;
};

void PrintTo(const BoxCase &c, std::ostream *os) { *os << c.name; }

const BoxCase kBoxCases[] = {
    {"GermanOnEnglishDesktopOk", "", "C", hm::MessageButtons::Ok, {"OK"}, GTK_RESPONSE_OK, hm::MessageAnswer::Ok},
    {"GermanOnEnglishDesktopOkCancel",
     "",
     "C",
     hm::MessageButtons::OkCancel,
     {"Abbrechen", "OK"},
     GTK_RESPONSE_CANCEL,
     hm::MessageAnswer::Cancel},
    {"EnglishOnGermanDesktopOk",
     "en",
     "de_DE.UTF-8",
     hm::MessageButtons::Ok,
     {"OK"},
     GTK_RESPONSE_OK,
     hm::MessageAnswer::Ok},
    {"EnglishOnGermanDesktopOkCancel",
     "en",
     "de_DE.UTF-8",
     hm::MessageButtons::OkCancel,
     {"Cancel", "OK"},
     GTK_RESPONSE_OK,
     hm::MessageAnswer::Ok},
};

// The boxes come over a main window, as in the tool.
class MessageBoxButtons : public GuiTest, public ::testing::WithParamInterface<BoxCase> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    main_ = new wxFrame(nullptr, wxID_ANY, "Hollowmap");
    main_->Show();
  }
  void TearDown() override {
    if (!main_) return;
    main_->Destroy();
    hmgui::RunPendingEvents();
  }
  wxFrame *main_ = nullptr;
};

TEST_P(MessageBoxButtons, ShowTheToolsTextsAndAnswer) {
  const BoxCase &c = GetParam();
  qbtest::DesktopLanguageT desktop(c.desktop);
  if (!desktop.ok()) GTEST_SKIP() << "locale " << c.desktop << " is not installed";
  hmgui::ToolLanguage tool(c.language);
  // Without the catalogue an English tool would show German texts.
  if (*c.language) {
    ASSERT_EQ(hm::TrWx("&Abbrechen"), "&Cancel") << "the English catalogue is missing";
  }
  hm::WxToolMessages messages;
  std::optional<hm::MessageAnswer> answer;
  const Shown shown = AnswerBox(c.click, [&] {
    answer = messages.Show({"IGC Datei kann nicht gelesen werden.", "Fehler !", c.buttons, hm::MessageIcon::Error});
  });
  EXPECT_EQ(Join(shown.buttons), Join(c.shown));
  EXPECT_TRUE(shown.clicked) << "the click did not answer the box";
  EXPECT_EQ(answer, c.answer);
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxButtons, ::testing::ValuesIn(kBoxCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A form's OK and Cancel buttons carry the toolkit's standard ids; their
// labels, read off GTK's widgets once the form is on the screen, are the
// tool's texts, not the desktop's.
struct FormCase {
  const char *name;
  const char *language;
  const char *desktop;
  const char *cancel;      // shown
  const char *notShown;    // the desktop's word for it
};

void PrintTo(const FormCase &c, std::ostream *os) { *os << c.name; }

const FormCase kFormCases[] = {
    {"GermanOnEnglishDesktop", "", "C", "Abbrechen", "Cancel"},
    {"EnglishOnGermanDesktop", "en", "de_DE.UTF-8", "Cancel", "Abbrechen"},
};

class FormButtons : public GuiTest, public ::testing::WithParamInterface<FormCase> {
 protected:
  qbtest::TempHome home_;
};

TEST_P(FormButtons, ShowTheToolsTexts) {
  const FormCase &c = GetParam();
  qbtest::DesktopLanguageT desktop(c.desktop);
  if (!desktop.ok()) GTEST_SKIP() << "locale " << c.desktop << " is not installed";
  hmgui::ToolLanguage tool(c.language);
  hm::ContestApp app;
  hm::OptionDlg dlg(nullptr, app);
  dlg.Show();
  GtkWidget *window = dlg.GetHandle();
  ASSERT_TRUE(qbtest::PumpUntil([&] { return OnScreen(window); }, 60)) << "the form did not come up";
  const std::vector<std::string> shown = qbtest::GtkButtonTexts(window);
  dlg.Hide();
  EXPECT_NE(std::find(shown.begin(), shown.end(), c.cancel), shown.end()) << Join(shown);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "OK"), shown.end()) << Join(shown);
  EXPECT_EQ(std::find(shown.begin(), shown.end(), c.notShown), shown.end()) << Join(shown);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormButtons, ::testing::ValuesIn(kFormCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
