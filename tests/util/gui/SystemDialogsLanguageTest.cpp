// The platform's own dialogs (open, save, page set-up) speak the program's
// language, not the desktop's: with the system's words set from the
// language module as the program's start sets them (systemLanguageCT), the
// toolkit's buttons and titles are read off its widgets while the dialog is
// up, on a desktop whose language is the other one.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/langmod/LangModule.h"
#include "platform/langmod/SystemLanguage.h"
#include "platform/langmod/ULangLib.h"
#include "support/GtkButtonTexts.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"
#include "util/gui/UWxDialogs.h"

namespace {

// The toolkit's dialog of class `type` shown now, or null.
GtkWidget *ShownGtkDialog(GType type) {
  GtkWidget *found = nullptr;
  GList *all = gtk_window_list_toplevels();
  for (GList *w = all; w; w = w->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(w->data, type) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
      found = GTK_WIDGET(w->data);
  g_list_free(all);
  return found;
}

struct SeenT {
  std::string title;
  std::vector<std::string> buttons;
};

// Runs `show`, which brings up the toolkit's dialog of class `type`, and
// notes its title and buttons once it is up; then cancels it.
SeenT SeenIn(GType type, const std::function<void()> &show) {
  SeenT seen;
  qbtest::GuiScript script;
  script.Then([&] {
    GtkWidget *dialog = ShownGtkDialog(type);
    if (!dialog) return false;
    if (const char *title = gtk_window_get_title(GTK_WINDOW(dialog))) seen.title = title;
    seen.buttons = qbtest::GtkButtonTexts(gtk_dialog_get_action_area(GTK_DIALOG(dialog)));
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return true;
  });
  script.Start();
  show();
  EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }, 30));
  script.Stop();
  return seen;
}

struct DialogsCaseT {
  const char *name;
  const char *module, *languageId, *desktop;
  SeenT open, save, pageSetup;
};

const DialogsCaseT kCases[] = {
    {"GermanOnAnEnglishDesktop", "QBWResGE.lng", "1031", "C.UTF-8",
     {"Öffnen", {"Abbrechen", "Öffnen"}},
     {"Speichern unter", {"Abbrechen", "Speichern"}},
     {"Seiten-Einstellungen", {"Abbrechen", "Anwenden"}}},
    {"EnglishOnAGermanDesktop", "QBWResEN.lng", "1033", "de_DE.UTF-8",
     {"Open", {"Cancel", "Open"}},
     {"Save as", {"Cancel", "Save"}},
     {"Page Setup", {"Apply", "Cancel"}}},
};

class SystemDialogsLanguage : public GuiTest, public ::testing::WithParamInterface<DialogsCaseT> {};

TEST_P(SystemDialogsLanguage, OpenSaveAndPageSetupSpeakTheProgramsLanguage) {
  const DialogsCaseT &c = GetParam();
  qbtest::DesktopLanguageT desktop(c.desktop);
  if (!desktop.ok()) GTEST_SKIP() << "locale " << c.desktop << " is not installed";
  LangLoadErrorT err;
  SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / c.module, &err));
  ASSERT_NE(PrimaryLangModule(), nullptr) << err.text;
  EXPECT_EQ(std::to_string(PrimaryLangModule()->LanguageId()), c.languageId);
  systemLanguageCT system(PrimaryLangModule()->LanguageId());
  if (std::string(c.languageId) == "1031" && system.MessageLocale() == "C")
    GTEST_SKIP() << "the system has no German locale";
  WxUserDialogsCT dialogs;

  FileDialogRequestT open;
  const SeenT o = SeenIn(GTK_TYPE_FILE_CHOOSER_DIALOG, [&] { dialogs.FileDialog(open); });
  EXPECT_EQ(o.title, c.open.title);
  EXPECT_EQ(o.buttons, c.open.buttons);

  FileDialogRequestT save;
  save.save = true;
  const SeenT s = SeenIn(GTK_TYPE_FILE_CHOOSER_DIALOG, [&] { dialogs.FileDialog(save); });
  EXPECT_EQ(s.title, c.save.title);
  EXPECT_EQ(s.buttons, c.save.buttons);

  PrinterSetupRequestT setup;
  const SeenT p = SeenIn(GTK_TYPE_PAGE_SETUP_UNIX_DIALOG, [&] { dialogs.PrinterSetupDialog(setup); });
  EXPECT_EQ(p.title, c.pageSetup.title);
  EXPECT_EQ(p.buttons, c.pageSetup.buttons);
  SetPrimaryLangModule(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, SystemDialogsLanguage, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
