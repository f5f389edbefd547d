// Finding a widget inside a window of GTK's own (a dialog the toolkit
// shows), for the tests that answer such a window as a user does.
//
// Header only, for the GUI test programs.
#pragma once

#include <gtk/gtk.h>

namespace qbtest {

// The first widget of type `type` in `top`'s tree (internal children too).
inline GtkWidget *FindGtkWidget(GtkWidget *top, GType type) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(top, type)) return top;
  if (!GTK_IS_CONTAINER(top)) return nullptr;
  struct searchT {
    GType type;
    GtkWidget *found = nullptr;
  } search{type};
  gtk_container_forall(
      GTK_CONTAINER(top),
      [](GtkWidget *child, gpointer data) {
        auto *s = static_cast<searchT *>(data);
        if (!s->found) s->found = FindGtkWidget(child, s->type);
      },
      &search);
  return search.found;
}

}  // namespace qbtest
