// The platform's file dialog (GTK's file chooser, shown by the toolkit for
// the program's open and save dialogs) answered as a user answers it: a
// filter picked from its list, the file's path typed into its location
// field, and the dialog answered Open or Save, as its button answers it (a
// save dialog's question whether to replace the file answered Replace).
//
//   qbtest::FileChoiceT choice{log, 1};  // the dialog's second filter shown
//   ASSERT_TRUE(qbtest::OpenThroughPlatformDialog([&] { main->ExecuteAction(ActionET::acOpenFile); }, choice));
//
// Header only, for the GUI test programs (they link GTK through the
// toolkit).
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "support/GtkWidgetTree.h"
#include "support/GuiDriver.h"

namespace qbtest {

// What the user chooses in the file dialog.
struct FileChoiceT {
  std::filesystem::path path;  // typed into the location field
  int filterIndex = 0;         // the filter shown, counted from 0 in the dialog's list
};

// The file dialog shown now, or null.
inline GtkWidget *ShownFileChooser() {
  GtkWidget *found = nullptr;
  GList *all = gtk_window_list_toplevels();
  for (GList *w = all; w; w = w->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
  g_list_free(all);
  return found;
}

// The dialog's filter number `index`; null when it has fewer.
inline GtkFileFilter *FileChooserFilter(GtkWidget *dialog, int index) {
  GSList *filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
  auto *filter = static_cast<GtkFileFilter *>(g_slist_nth_data(filters, static_cast<guint>(index)));
  g_slist_free(filters);
  return filter;
}

// Picks the filter and types the path as the user does: "/" in the file
// list opens the location field, which then takes the path, whichever
// filter shows.
inline void ChooseInFileChooser(GtkWidget *dialog, const FileChoiceT &choice) {
  if (GtkFileFilter *filter = FileChooserFilter(dialog, choice.filterIndex))
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog), filter);
  if (GtkWidget *chooser = FindGtkWidget(dialog, GTK_TYPE_FILE_CHOOSER_WIDGET))
    g_signal_emit_by_name(chooser, "location-popup", choice.path.c_str());
}

// True when the dialog shows the filter and would open the path, and its
// Open button can be pressed.
inline bool FileChosen(GtkWidget *dialog, const FileChoiceT &choice) {
  GtkFileFilter *filter = FileChooserFilter(dialog, choice.filterIndex);
  if (!filter || gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog)) != filter) return false;
  gchar *name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  const bool same = name && choice.path.string() == name;
  g_free(name);
  GtkWidget *open = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  return same && open && gtk_widget_get_mapped(open) && gtk_widget_is_sensitive(open);
}

// The question a save dialog asks before it replaces a file that is there
// ("A file named … already exists. Do you want to replace it?"), shown now
// over `dialog`, or null.
inline GtkWidget *ShownReplaceQuestion(GtkWidget *dialog) {
  GtkWidget *found = nullptr;
  GList *all = gtk_window_list_toplevels();
  for (GList *w = all; w; w = w->next)
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)) &&
        gtk_window_get_transient_for(GTK_WINDOW(w->data)) == GTK_WINDOW(dialog))
      found = GTK_WIDGET(w->data);
  g_list_free(all);
  return found;
}

// Runs `command`, which shows the platform's file dialog and works with the
// chosen file once the dialog has closed, and answers the dialog with
// `choice`: the filter and the path are put in until the dialog shows them
// (the dialog may still be loading its first folder, which empties the
// location field again), then it is answered Open or Save, as its button
// does (and Replace, where a save dialog asks whether to replace the file).
// False when the dialog never came, did not take the choice or did not
// close within `capSeconds` (it is then cancelled, so the test never
// hangs); the command has returned either way.
inline bool OpenThroughPlatformDialog(const std::function<void()> &command, const FileChoiceT &choice,
                                      int capSeconds = 60) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(capSeconds);
  auto late = [&] { return std::chrono::steady_clock::now() > cap; };
  GuiScript script;
  GtkWidget *dialog = nullptr;
  bool answered = false;
  script
      .Then([&] {
        dialog = ShownFileChooser();
        return dialog != nullptr || late();
      })
      .Then([&] {
        if (!dialog || ShownFileChooser() != dialog) return true;  // never came, or closed
        if (late()) {
          if (GtkWidget *question = ShownReplaceQuestion(dialog))
            gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
          gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
          answered = false;
          return true;
        }
        // A save dialog looks at the chosen file after Save, and asks then
        // (from its own loop, in which these steps go on) whether to
        // replace it.
        if (GtkWidget *question = ShownReplaceQuestion(dialog)) {
          gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT);
          return false;
        }
        if (answered) return false;  // the dialog closes, or asks first
        // Checked and answered within one step: nothing of the dialog runs
        // in between.
        if (FileChosen(dialog, choice)) {
          answered = true;
          gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        } else {
          ChooseInFileChooser(dialog, choice);
        }
        return false;
      });
  script.Start();
  command();
  const bool finished = PumpUntil([&] { return script.Finished(); }, 5);
  script.Stop();
  return finished && answered && dialog != nullptr;
}

// The same for a save dialog: `command` writes the chosen file.
inline bool SaveThroughPlatformDialog(const std::function<void()> &command, const FileChoiceT &choice,
                                      int capSeconds = 60) {
  return OpenThroughPlatformDialog(command, choice, capSeconds);
}

}  // namespace qbtest
