// What the window manager asks of a window, sent the way the window system
// delivers it: the close request of the title bar's close box (and of
// Alt+F4 where the window manager takes that key).
//
// Header only, for the GUI test programs (they get GTK's headers with the
// GUI library).
#pragma once

#include <wx/toplevel.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace qbtest {

// Asks `window` to close as the close box does. The request goes through
// the toolkit's event dispatch as the window manager's does: a window that
// the toolkit does not let close (disabled, or below another modal window)
// ignores it, where wxWindow::Close() would always reach the handler. The
// request is queued; the caller waits for its effect.
inline void CloseThroughWindowManager(wxTopLevelWindow &window) {
#ifdef __WXGTK__
  GtkWidget *widget = window.GetHandle();
  if (widget && GTK_IS_WINDOW(widget)) gtk_window_close(GTK_WINDOW(widget));
#else
  window.Close();
#endif
}

}  // namespace qbtest
