// The platform's print dialog (GTK's print dialog, shown by the toolkit
// around the program's print job) answered as a user answers it: the file
// printer chosen with an output file, the pages and copies typed in, and
// the Print button clicked through the window system.
//
//   qbtest::PrintToFileT choice{dir / "list.pdf"};
//   ASSERT_TRUE(qbtest::PrintThroughPlatformDialog([&] { main->ExecuteAction(ActionET::acPrint); }, choice));
//   // choice.pdf now holds what the command printed.
//
// Header only, for the GUI test programs (they link GTK through the GUI
// library).
#pragma once

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/GtkWidgetTree.h"
#include "support/GuiDriver.h"

namespace qbtest {

// What the user chooses in the print dialog.
struct PrintToFileT {
  std::filesystem::path pdf;  // "Print to File" as PDF into this file
  int from = 0, to = 0;       // the pages typed in; 0: all pages
  int copies = 1;
  bool cancel = false;  // press Cancel instead of Print
};

// The print dialog shown now, or null.
inline GtkPrintUnixDialog *ShownPrintDialog() {
  GtkPrintUnixDialog *found = nullptr;
  GList *all = gtk_window_list_toplevels();
  for (GList *w = all; w; w = w->next)
    if (GTK_IS_PRINT_UNIX_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
      found = GTK_PRINT_UNIX_DIALOG(w->data);
  g_list_free(all);
  return found;
}

// The file printer's name as the dialog lists it (translated like the
// rest of GTK's texts).
inline std::string FilePrinterName() { return g_dgettext("gtk30", "Print to File"); }

inline std::string FileUri(const std::filesystem::path &pdf) {
  gchar *uri = g_filename_to_uri(std::filesystem::absolute(pdf).c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

// Puts the user's choices into the shown dialog: the printer, the file,
// the pages and the copies. The dialog takes a printer's options (the file)
// from the settings only when that printer becomes the selected one: the
// printer list's selection is cleared first, as when the user picks the
// file printer anew.
inline void ChooseInPrintDialog(GtkPrintUnixDialog *dialog, const PrintToFileT &choice) {
  if (GtkWidget *printers = FindGtkWidget(GTK_WIDGET(dialog), GTK_TYPE_TREE_VIEW))
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(printers)));
  GtkPrintSettings *settings = gtk_print_unix_dialog_get_settings(dialog);
  gtk_print_settings_set_printer(settings, FilePrinterName().c_str());
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, FileUri(choice.pdf).c_str());
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  if (choice.from <= 0) {
    gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_ALL);
  } else {
    gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_RANGES);
    GtkPageRange range{choice.from - 1, choice.to - 1};  // counted from 0
    gtk_print_settings_set_page_ranges(settings, &range, 1);
  }
  gtk_print_settings_set_n_copies(settings, choice.copies);
  gtk_print_unix_dialog_set_settings(dialog, settings);
  g_object_unref(settings);
}

// True when the dialog shows the file printer chosen with the file, and its
// Print button can be pressed.
inline bool FilePrinterChosen(GtkPrintUnixDialog *dialog, const PrintToFileT &choice) {
  GtkPrinter *printer = gtk_print_unix_dialog_get_selected_printer(dialog);
  GtkWidget *print = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (!printer || FilePrinterName() != gtk_printer_get_name(printer) || !print || !gtk_widget_get_mapped(print) ||
      !gtk_widget_is_sensitive(print))
    return false;
  GtkPrintSettings *settings = gtk_print_unix_dialog_get_settings(dialog);
  const char *uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
  const bool file = uri && FileUri(choice.pdf) == uri;
  g_object_unref(settings);
  return file;
}

// A click on the dialog's Print (or Cancel) button through the window
// system.
inline void ClickPrintButton(GtkPrintUnixDialog *dialog, bool cancel = false) {
  GtkWidget *print = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), cancel ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
  GtkAllocation a;
  gtk_widget_get_allocation(print, &a);
  gint x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(print), &x, &y);
  wxUIActionSimulator sim;
  sim.MouseMove(x + a.x + a.width / 2, y + a.y + a.height / 2);
  sim.MouseClick();
}

// Every dialog GTK shows now other than `except`.
inline std::vector<GtkWidget *> ShownGtkDialogs(GtkWidget *except) {
  std::vector<GtkWidget *> out;
  GList *all = gtk_window_list_toplevels();
  for (GList *w = all; w; w = w->next)
    if (GTK_IS_DIALOG(w->data) && w->data != except && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
      out.push_back(GTK_WIDGET(w->data));
  g_list_free(all);
  return out;
}

// Runs `command`, which shows the platform's print dialog and prints while
// the dialog's loop runs, and answers the dialog with `choice`. `onShown`,
// when given, runs once the dialog shows the choice (a screenshot).
// False when the dialog never came, did not take the choice or did not
// close within `capSeconds` (it is then cancelled, with any question it
// asked, so the test never hangs); the command has returned either way.
inline bool PrintThroughPlatformDialog(const std::function<void()> &command, const PrintToFileT &choice,
                                       const std::function<void()> &onShown = {}, int capSeconds = 60) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(capSeconds);
  auto late = [&] { return std::chrono::steady_clock::now() > cap; };
  GuiScript script;
  GtkPrintUnixDialog *dialog = nullptr;
  bool answered = false;
  // Cancels whatever shows: questions first, then the print dialog.
  auto giveUp = [&] {
    for (GtkWidget *d : ShownGtkDialogs(GTK_WIDGET(dialog))) gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
    if (ShownPrintDialog()) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    answered = false;
  };
  script
      .Then([&] {
        dialog = ShownPrintDialog();
        if (dialog) ChooseInPrintDialog(dialog, choice);
        return dialog != nullptr;
      })
      .Then([&] {
        if (FilePrinterChosen(dialog, choice)) {
          if (onShown) onShown();
          ClickPrintButton(dialog, choice.cancel);
          answered = true;
          return true;
        }
        if (late()) giveUp();
        return late();
      })
      .Then([&] {
        if (!answered || !ShownPrintDialog()) return true;
        if (late()) giveUp();
        return late();
      });
  script.Start();
  command();
  const bool finished = PumpUntil([&] { return script.Finished(); }, 5);
  script.Stop();
  return finished && answered;
}

}  // namespace qbtest
