#include "windowplaces.h"

#include <wx/toplevel.h>

#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
#include <gtk/gtk.h>
#endif

#include "startup.h"
#include "toolconfig.h"

namespace hm {

namespace {

#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
struct askedPlaceT {
  int x;
  int y;
};

void ForgetPlace(gpointer data, GClosure *) { delete static_cast<askedPlaceT *>(data); }

// The window is on the screen where the window manager put it: once, it
// goes where it was asked to stand.
gboolean OnFirstMapped(GtkWidget *widget, GdkEvent *, gpointer data) {
  const askedPlaceT place = *static_cast<askedPlaceT *>(data);
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnFirstMapped), data);
  gint x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  if (x != place.x || y != place.y) gtk_window_move(GTK_WINDOW(widget), place.x, place.y);
  return FALSE;
}
#endif

}  // namespace

void MoveToStoredPlace(wxTopLevelWindow &window, const char *key) {
  auto place = StoredDialogPlace(ToolConfig().Read(key));
  window.Move(place[0], place[1]);
  KeepPlaceWhenShown(window, wxPoint(place[0], place[1]));
}

void StorePlace(const wxWindow &window, const char *key) {
  const wxPoint at = window.GetPosition();
  ToolConfig().Write(key, PlaceText(at.x, at.y));
}

void KeepPlaceWhenShown(wxTopLevelWindow &window, wxPoint place) {
#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
  // A place asked for before the window is shown is only a wish the window
  // manager may pass over; a move of a window on the screen it follows.
  g_signal_connect_data(window.GetHandle(), "map-event", G_CALLBACK(OnFirstMapped), new askedPlaceT{place.x, place.y},
                        ForgetPlace, GConnectFlags(0));
#else
  (void)window;
  (void)place;
#endif
}

}  // namespace hm
