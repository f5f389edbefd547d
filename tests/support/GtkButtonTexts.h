// What the toolkit's buttons show on the screen, read off the GTK widgets,
// and the desktop's message language that GTK labels its own buttons in.
//
//   qbtest::DesktopLanguageT desktop("de_DE.UTF-8");
//   ... while a box is up:
//   std::vector<std::string> shown = qbtest::GtkButtonTexts(box);  // {"Abbrechen", "OK"}
//
// Header only, for the GUI test programs (they link GTK through the GUI
// library).
#pragma once

#include <gtk/gtk.h>
#include <wx/gdicmn.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qbtest {

// The desktop's message language for the life of the object (LC_MESSAGES
// and LANGUAGE, which GTK's catalogue follows); put back afterwards.
class DesktopLanguageT {
 public:
  explicit DesktopLanguageT(const char *locale) {
    saved_ = std::setlocale(LC_MESSAGES, nullptr);
    if (const char *language = std::getenv("LANGUAGE")) savedLanguage_ = language;
    ok_ = std::setlocale(LC_MESSAGES, locale) != nullptr;
    // LANGUAGE outranks the locale (unless that is "C"): it names the locale's
    // language here, as a desktop would.
    if (std::string(locale).rfind("de", 0) == 0)
      setenv("LANGUAGE", "de", 1);
    else
      unsetenv("LANGUAGE");
  }
  ~DesktopLanguageT() {
    std::setlocale(LC_MESSAGES, saved_.c_str());
    if (savedLanguage_)
      setenv("LANGUAGE", savedLanguage_->c_str(), 1);
    else
      unsetenv("LANGUAGE");
  }
  DesktopLanguageT(const DesktopLanguageT &) = delete;
  DesktopLanguageT &operator=(const DesktopLanguageT &) = delete;
  // False when the locale is not installed.
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  std::optional<std::string> savedLanguage_;
  bool ok_ = false;
};

namespace gtkbuttons {

// The texts that the GTK labels inside `widget` show, depth first.
inline void CollectLabelTexts(GtkWidget *widget, std::string &out) {
  if (GTK_IS_LABEL(widget)) {
    out += gtk_label_get_text(GTK_LABEL(widget));
    return;
  }
  if (!GTK_IS_CONTAINER(widget)) return;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget *child, gpointer data) { CollectLabelTexts(child, *static_cast<std::string *>(data)); }, &out);
}

inline void CollectButtons(GtkWidget *widget, std::vector<std::string> &out) {
  if (GTK_IS_BUTTON(widget)) {
    std::string text;
    CollectLabelTexts(widget, text);
    out.push_back(text);
    return;
  }
  if (!GTK_IS_CONTAINER(widget)) return;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget *child, gpointer data) { CollectButtons(child, *static_cast<std::vector<std::string> *>(data)); },
      &out);
}

}  // namespace gtkbuttons

// What each button inside `window` shows (mnemonics without their
// underline), sorted: the order of the buttons is the toolkit's business.
inline std::vector<std::string> GtkButtonTexts(GtkWidget *window) {
  std::vector<std::string> texts;
  if (window) gtkbuttons::CollectButtons(window, texts);
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The screen point at the centre of a widget that is on the screen.
inline wxPoint GtkWidgetCentre(GtkWidget *widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  gint x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
  return {x + a.x + a.width / 2, y + a.y + a.height / 2};
}

}  // namespace qbtest
