#include "windowplaces.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <array>
#include <string>

#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
#include <gtk/gtk.h>
#endif

#include "startup.h"
#include "toolconfig.h"

namespace hm {

namespace {

// The free area of the screen that the rect's middle is on, else of the
// first screen.
std::array<int, 4> ScreenAreaFor(const std::array<int, 4> &rect) {
  const wxPoint middle(rect[0] + rect[2] / 2, rect[1] + rect[3] / 2);
  const int found = wxDisplay::GetFromPoint(middle);
  const wxRect area = wxDisplay(found == wxNOT_FOUND ? 0u : static_cast<unsigned>(found)).GetClientArea();
  return {area.x, area.y, area.width, area.height};
}

// The place of a window of `size` asked to stand at `place`, moved the
// least so that it lies inside the free area of the screen.
wxPoint PlaceInside(wxPoint place, wxSize size) {
  const std::array<int, 4> rect{place.x, place.y, size.GetWidth(), size.GetHeight()};
  const std::array<int, 4> inside = RectInside(rect, ScreenAreaFor(rect));
  return {inside[0], inside[1]};
}

#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
// Where a window was asked to stand; a width of 0 asks for the place only.
struct askedRectT {
  int x;
  int y;
  int width;
  int height;
};

void ForgetRect(gpointer data, GClosure *) { delete static_cast<askedRectT *>(data); }

// The window is on the screen where the window manager put it, framed as
// it frames it: once, its frame goes where it was asked to stand, at the
// size asked for, as far inside the screen as the frame's size needs (a
// dialog's stored place from a larger screen).
gboolean OnFirstMapped(GtkWidget *widget, GdkEvent *, gpointer data) {
  const askedRectT asked = *static_cast<askedRectT *>(data);
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnFirstMapped), data);
  GtkWindow *window = GTK_WINDOW(widget);
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(widget), &frame);
  wxSize size(frame.width, frame.height);
  if (asked.width > 0 && asked.height > 0) {
    // The window's own size is the frame's without the title bar and the
    // borders.
    gint width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    const int wider = asked.width - frame.width, higher = asked.height - frame.height;
    if (wider != 0 || higher != 0) gtk_window_resize(window, std::max(1, width + wider), std::max(1, height + higher));
    size = wxSize(asked.width, asked.height);
  }
  const wxPoint place = PlaceInside(wxPoint(asked.x, asked.y), size);
  gint x = 0, y = 0;
  gtk_window_get_position(window, &x, &y);
  if (x != place.x || y != place.y) gtk_window_move(window, place.x, place.y);
  return FALSE;
}

void WhenFirstMapped(wxTopLevelWindow &window, const askedRectT &asked) {
  // A place asked for before the window is shown is only a wish the window
  // manager may pass over; a move of a window on the screen it follows.
  g_signal_connect_data(window.GetHandle(), "map-event", G_CALLBACK(OnFirstMapped), new askedRectT(asked), ForgetRect,
                        GConnectFlags(0));
}
#endif

// The window's frame on the screen as the window system has it; empty
// while the window is not on the screen.
std::optional<wxRect> FrameOnScreen(const wxTopLevelWindow &window) {
#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
  GtkWidget *widget = window.GetHandle();
  GdkWindow *own = widget && gtk_widget_get_mapped(widget) ? gtk_widget_get_window(widget) : nullptr;
  if (!own) return std::nullopt;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(own, &frame);
  return wxRect(frame.x, frame.y, frame.width, frame.height);
#else
  if (!window.IsShownOnScreen()) return std::nullopt;
  return window.GetRect();
#endif
}

}  // namespace

void MoveToStoredPlace(wxTopLevelWindow &window, const char *key) {
  const auto stored = StoredDialogPlace(ToolConfig().Read(key));
  // The window's size is the one it has now; once it shows, its frame's.
  window.Move(PlaceInside(wxPoint(stored[0], stored[1]), window.GetSize()));
  KeepPlaceWhenShown(window, wxPoint(stored[0], stored[1]));
}

void StorePlace(const wxWindow &window, const char *key) {
  const wxPoint at = window.GetPosition();
  ToolConfig().Write(key, PlaceText(at.x, at.y));
}

bool MoveToStoredRect(wxTopLevelWindow &window, const char *key, const char *fallback) {
  auto stored = StoredWindowRect(ToolConfig().Read(key));
  if (!stored && fallback) stored = StoredWindowRect(std::string(fallback));
  if (!stored) return false;
  const wxSize least = window.GetMinSize();
  std::array<int, 4> rect = *stored;
  rect[2] = std::max(rect[2], least.GetWidth());
  rect[3] = std::max(rect[3], least.GetHeight());
  rect = RectInside(rect, ScreenAreaFor(rect));
  window.SetSize(rect[0], rect[1], rect[2], rect[3]);
#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
  WhenFirstMapped(window, askedRectT{rect[0], rect[1], rect[2], rect[3]});
#endif
  return true;
}

void KeepPlaceWhenShown(wxTopLevelWindow &window, wxPoint place) {
#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
  WhenFirstMapped(window, askedRectT{place.x, place.y, 0, 0});
#else
  (void)window;
  (void)place;
#endif
}

void WindowRectKeeper::Leaving(const wxTopLevelWindow &window) {
  if (auto frame = FrameOnScreen(window)) left_ = frame;
}

wxRect WindowRectKeeper::Rect(const wxTopLevelWindow &window) const {
  if (auto frame = FrameOnScreen(window)) return *frame;
  return left_ ? *left_ : window.GetRect();
}

void WindowRectKeeper::Store(const wxTopLevelWindow &window, const char *key) const {
  const wxRect r = Rect(window);
  ToolConfig().Write(key, RectText(r.x, r.y, r.width, r.height));
}

}  // namespace hm
