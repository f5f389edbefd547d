#include "util/gui/UNativeWin.h"

#include "util/gui/UDeferredCall.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/mdi.h>
#include <wx/menuitem.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>

#include "platform/desktop/DesktopFrame.h"
#endif

namespace {

// Marks of our tab widgets: the box that replaces the plain title label,
// its close button, and the page a button closes.
constexpr const char *kTabBox = "qb-tab-box";
constexpr const char *kTabButton = "qb-tab-button";
constexpr const char *kTabPage = "qb-tab-page";
constexpr const char *kTabHook = "qb-tab-hook";
constexpr const char *kSwitchHook = "qb-switch-hook";

struct tabHookT {
  wxMDIParentFrame *frame = nullptr;
  std::function<void(wxMDIChildFrame &)> close;
};

GtkNotebook *NotebookOf(const wxMDIParentFrame &frame) {
  wxMDIClientWindowBase *client = frame.GetClientWindow();
  GtkWidget *w = client ? client->GetHandle() : nullptr;
  return w && GTK_IS_NOTEBOOK(w) ? GTK_NOTEBOOK(w) : nullptr;
}

GtkNotebook *NotebookOfChild(const wxMDIChildFrame &child) {
  GtkWidget *page = child.GetHandle();
  GtkWidget *parent = page ? gtk_widget_get_parent(page) : nullptr;
  return parent && GTK_IS_NOTEBOOK(parent) ? GTK_NOTEBOOK(parent) : nullptr;
}

wxMDIChildFrame *ChildOfPage(wxMDIParentFrame &frame, GtkWidget *page) {
  wxMDIClientWindowBase *client = frame.GetClientWindow();
  if (!client) return nullptr;
  for (wxWindow *w : client->GetChildren())
    if (auto *c = dynamic_cast<wxMDIChildFrame *>(w); c && c->GetHandle() == page && !c->IsBeingDeleted()) return c;
  return nullptr;
}

void OnCloseClicked(GtkButton *button, gpointer data) {
  auto *hook = static_cast<tabHookT *>(data);
  auto *page = static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(button), kTabPage));
  wxMDIParentFrame *frame = hook->frame;
  // Run after the click's own signal: the close may destroy the tab.
  CallAfterOn(*frame, [frame, page] {
    GtkNotebook *nb = NotebookOf(*frame);
    auto *hook = nb ? static_cast<tabHookT *>(g_object_get_data(G_OBJECT(nb), kTabHook)) : nullptr;
    if (wxMDIChildFrame *child = ChildOfPage(*frame, page); child && hook && hook->close) hook->close(*child);
  });
}

// The page's tab as a box of its title and a close button; nothing when it
// is one already or the page has left the notebook.
void BuildTab(GtkNotebook *nb, GtkWidget *page, tabHookT *hook) {
  if (gtk_notebook_page_num(nb, page) < 0) return;
  GtkWidget *old = gtk_notebook_get_tab_label(nb, page);
  if (old && g_object_get_data(G_OBJECT(old), kTabBox)) return;
  const gchar *text = gtk_notebook_get_tab_label_text(nb, page);
  const std::string title = text ? text : "";
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  GtkWidget *label = gtk_label_new(title.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  GtkWidget *button = nullptr;
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), "window-close-symbolic")) {
    button = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_MENU);
  } else {
    button = gtk_button_new_with_label("\u00d7");
  }
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_focus_on_click(button, FALSE);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
  g_object_set_data(G_OBJECT(box), kTabBox, GINT_TO_POINTER(1));
  g_object_set_data(G_OBJECT(box), kTabButton, button);
  g_object_set_data(G_OBJECT(button), kTabPage, page);
  g_signal_connect(button, "clicked", G_CALLBACK(OnCloseClicked), hook);
  gtk_widget_show_all(box);
  gtk_notebook_set_tab_label(nb, page, box);
}

// wx sets a new title as a plain label in place of ours: the box again.
void OnTabLabelChanged(GtkWidget *page, GParamSpec *, gpointer data) {
  GtkWidget *parent = gtk_widget_get_parent(page);
  if (parent && GTK_IS_NOTEBOOK(parent)) BuildTab(GTK_NOTEBOOK(parent), page, static_cast<tabHookT *>(data));
}

void WatchPage(GtkNotebook *nb, GtkWidget *page, tabHookT *hook) {
  BuildTab(nb, page, hook);
  g_signal_connect(page, "child-notify::tab-label", G_CALLBACK(OnTabLabelChanged), hook);
}

void OnPageAdded(GtkNotebook *nb, GtkWidget *page, guint, gpointer data) {
  WatchPage(nb, page, static_cast<tabHookT *>(data));
}

void OnPageRemoved(GtkNotebook *, GtkWidget *page, guint, gpointer data) {
  g_signal_handlers_disconnect_by_func(page, reinterpret_cast<gpointer>(OnTabLabelChanged), data);
}

void DeleteHook(gpointer data) { delete static_cast<tabHookT *>(data); }

using switchHookT = std::function<void()>;

// Connected after the notebook's own handler, which makes the page current.
void OnPageSwitched(GtkNotebook *, GtkWidget *, guint, gpointer data) {
  if (const auto &changed = *static_cast<switchHookT *>(data)) changed();
}

void DeleteSwitchHook(gpointer data) { delete static_cast<switchHookT *>(data); }

}  // namespace

void InstallTabCloseButtons(wxMDIParentFrame &frame, std::function<void(wxMDIChildFrame &)> close) {
  GtkNotebook *nb = NotebookOf(frame);
  if (!nb) return;
  if (auto *hook = static_cast<tabHookT *>(g_object_get_data(G_OBJECT(nb), kTabHook))) {
    hook->close = std::move(close);
    return;
  }
  auto *hook = new tabHookT{&frame, std::move(close)};
  // Freed with the notebook.
  g_object_set_data_full(G_OBJECT(nb), kTabHook, hook, DeleteHook);
  g_signal_connect(nb, "page-added", G_CALLBACK(OnPageAdded), hook);
  g_signal_connect(nb, "page-removed", G_CALLBACK(OnPageRemoved), hook);
  for (int i = 0, n = gtk_notebook_get_n_pages(nb); i < n; ++i) WatchPage(nb, gtk_notebook_get_nth_page(nb, i), hook);
}

void WhenActiveChildChanged(wxMDIParentFrame &frame, std::function<void()> changed) {
  GtkNotebook *nb = NotebookOf(frame);
  if (!nb) return;
  if (auto *hook = static_cast<switchHookT *>(g_object_get_data(G_OBJECT(nb), kSwitchHook))) {
    *hook = std::move(changed);
    return;
  }
  auto *hook = new switchHookT(std::move(changed));
  // Freed with the notebook.
  g_object_set_data_full(G_OBJECT(nb), kSwitchHook, hook, DeleteSwitchHook);
  g_signal_connect_after(nb, "switch-page", G_CALLBACK(OnPageSwitched), hook);
}

wxRect TabCloseButtonRect(const wxMDIChildFrame &child) {
  GtkNotebook *nb = NotebookOfChild(child);
  if (!nb) return {};
  GtkWidget *tab = gtk_notebook_get_tab_label(nb, child.GetHandle());
  auto *button = tab ? static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(tab), kTabButton)) : nullptr;
  if (!button || !gtk_widget_get_mapped(button)) return {};
  GtkWidget *top = gtk_widget_get_toplevel(button);
  GdkWindow *topWindow = top ? gtk_widget_get_window(top) : nullptr;
  int x = 0, y = 0, ox = 0, oy = 0;
  if (!topWindow || !gtk_widget_translate_coordinates(button, top, 0, 0, &x, &y)) return {};
  gdk_window_get_origin(topWindow, &ox, &oy);
  GtkAllocation a;
  gtk_widget_get_allocation(button, &a);
  return wxRect(ox + x, oy + y, a.width, a.height);
}

wxString TabTitle(const wxMDIChildFrame &child) {
  GtkNotebook *nb = NotebookOfChild(child);
  if (!nb) return {};
  GtkWidget *tab = gtk_notebook_get_tab_label(nb, child.GetHandle());
  if (!tab) return {};
  if (GTK_IS_LABEL(tab)) return wxString::FromUTF8(gtk_label_get_text(GTK_LABEL(tab)));
  wxString title;
  if (GTK_IS_CONTAINER(tab)) {
    GList *kids = gtk_container_get_children(GTK_CONTAINER(tab));
    for (GList *k = kids; k; k = k->next)
      if (GTK_IS_LABEL(k->data)) {
        title = wxString::FromUTF8(gtk_label_get_text(GTK_LABEL(k->data)));
        break;
      }
    g_list_free(kids);
  }
  return title;
}

bool WindowOnScreen(const wxWindow &window) {
  GtkWidget *w = window.GetHandle();
  return w && gtk_widget_get_mapped(w) && gtk_widget_get_window(w) && window.IsShownOnScreen();
}

void ShowMenuItem(wxMenuItem &item, bool show) {
  if (GtkWidget *w = item.GetMenuItem()) gtk_widget_set_visible(w, show);
}

bool MenuItemShown(const wxMenuItem &item) {
  GtkWidget *w = item.GetMenuItem();
  return !w || gtk_widget_get_visible(w);
}

namespace {

constexpr const char *kSettleHook = "qb-settle-hook";

// The frame and the inside of a window on the screen, in the toolkit's
// pixels, and the window manager's states of it.
struct screenPlaceT {
  wxRect frame;
  // What the frame adds to the inside, counted as the frame's size is
  // (the frame's size is the inside's and this).
  wxSize borders;
  bool maximized = false;
  // In a state of the window manager's (windowPlaceT::held).
  bool held = false;
};

wxRect WxRect(const desktop::rectT &r) { return wxRect(r.x, r.y, r.width, r.height); }

#ifdef GDK_WINDOWING_X11
// A place read of the X server (frame, inside and states together) in the
// toolkit's pixels (`scale` is the window's). Lengths of the inside are
// whole multiples of the scale (the toolkit asks them so), so a frame read
// back is the inside asked for and the borders counted the same way.
screenPlaceT ToolkitPlace(const desktop::frameT &device, int scale) {
  const desktop::rectT &f = device.frame;
  return screenPlaceT{WxRect(desktop::ToLogical(f, scale)),
                      wxSize(desktop::ToLogical(device.BordersWidth(), scale),
                             desktop::ToLogical(device.BordersHeight(), scale)),
                      device.state.Maximized(), device.state.Any()};
}

Window XidOf(GtkWidget *widget) {
  GdkWindow *own = widget && gtk_widget_get_realized(widget) ? gtk_widget_get_window(widget) : nullptr;
  return own && GDK_IS_X11_WINDOW(own) ? GDK_WINDOW_XID(own) : None;
}
#endif

int ScaleOf(GtkWidget *widget) {
  GdkWindow *own = widget ? gtk_widget_get_window(widget) : nullptr;
  return own ? std::max(1, gdk_window_get_scale_factor(own)) : 1;
}

// Where the window system has the window of `widget` now: asked of the X
// server itself, not taken from the last event the toolkit has read, so
// that a frame, its inside and its state always belong together.
std::optional<screenPlaceT> PlaceOfWidget(GtkWidget *widget) {
  GdkWindow *own = widget && gtk_widget_get_realized(widget) ? gtk_widget_get_window(widget) : nullptr;
  if (!own) return std::nullopt;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(own)) {
    const std::optional<desktop::frameT> device =
        desktop::ReadFrame(GDK_DISPLAY_XDISPLAY(gdk_window_get_display(own)), GDK_WINDOW_XID(own));
    if (!device) return std::nullopt;
    return ToolkitPlace(*device, ScaleOf(widget));
  }
#endif
  // Mapped for the toolkit, but not yet by the window manager: no place.
  if (!gtk_widget_get_mapped(widget) || (gdk_window_get_state(own) & GDK_WINDOW_STATE_WITHDRAWN)) return std::nullopt;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(own, &frame);
  const wxSize inside(gdk_window_get_width(own), gdk_window_get_height(own));
  const GdkWindowState state = gdk_window_get_state(own);
  constexpr int kHeld = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED |
                        GDK_WINDOW_STATE_TOP_TILED | GDK_WINDOW_STATE_BOTTOM_TILED | GDK_WINDOW_STATE_LEFT_TILED |
                        GDK_WINDOW_STATE_RIGHT_TILED;
  return screenPlaceT{wxRect(frame.x, frame.y, frame.width, frame.height),
                      wxSize(frame.width - inside.x, frame.height - inside.y),
                      (state & GDK_WINDOW_STATE_MAXIMIZED) != 0, (state & kHeld) != 0};
}

std::optional<screenPlaceT> PlaceOnScreen(const wxTopLevelWindow &window) { return PlaceOfWidget(window.GetHandle()); }

// What follows the place of a top-level window for WhenPlacementSettles:
// on X the unit's settle follower (desktop::settleFollowerT), which tells
// the place once the window manager has done with each change; elsewhere
// the toolkit's own events.
struct settleHookT {
  GtkWidget *widget = nullptr;
  std::function<void(const windowPlaceT &)> settled;
  bool shown = false;
#ifdef GDK_WINDOWING_X11
  std::unique_ptr<desktop::settleFollowerT> follower;
#endif
};

// Without an X server to ask (another backend of GDK's): as the toolkit
// tells it.
void GiveSettled(settleHookT &hook) {
  if (!hook.settled) return;
  if (std::optional<screenPlaceT> place = PlaceOfWidget(hook.widget)) {
    // Kept: the callback may replace itself.
    const std::function<void(const windowPlaceT &)> settled = hook.settled;
    const bool first = !hook.shown;
    hook.shown = true;
    settled(windowPlaceT{place->frame, place->borders, place->maximized, place->held, first, {}});
  }
}

#ifdef GDK_WINDOWING_X11
// The follower's word in the toolkit's pixels.
void GiveFollowed(settleHookT &hook, const desktop::settleFollowerT::placeT &followed) {
  if (!hook.settled) return;
  const screenPlaceT place = ToolkitPlace(followed.now, followed.scale);
  windowPlaceT given{place.frame, place.borders, place.maximized, place.held, followed.cameOnScreen, {}};
  for (const desktop::rectT &told : followed.toldSince)
    given.toldSince.push_back(WxRect(desktop::ToLogical(told, followed.scale)));
  given.undoesLast = followed.undoesLast;
  // Kept: the callback may replace itself.
  const std::function<void(const windowPlaceT &)> settled = hook.settled;
  settled(given);
}
#endif

void DeleteSettleHook(gpointer data) { delete static_cast<settleHookT *>(data); }

// A new size the window manager gave the window becomes the one the
// toolkit keeps asking for: it asks again for the size it was last told to
// ask for when its size hints change, which may come after a resize of the
// user's. A size the window has already is none of the window manager's
// news: a request of the toolkit's own may be on its way.
gboolean KeepGivenSize(GtkWidget *widget, GdkEvent *event, gpointer) {
  const GdkEventConfigure &given = event->configure;
  GtkAllocation has{};
  gtk_widget_get_allocation(widget, &has);
  if (gtk_widget_get_window(widget) == given.window && given.width > 0 && given.height > 0 &&
      (given.width != has.width || given.height != has.height))
    gtk_window_resize(GTK_WINDOW(widget), given.width, given.height);
  return FALSE;
}

gboolean OnSettleEvent(GtkWidget *, GdkEvent *, gpointer data) {
  GiveSettled(*static_cast<settleHookT *>(data));
  return FALSE;
}

}  // namespace

std::optional<wxRect> FrameOnScreen(const wxTopLevelWindow &window) {
  if (auto place = PlaceOnScreen(window)) return place->frame;
  return std::nullopt;
}

std::optional<windowPlaceT> WindowPlace(const wxTopLevelWindow &window) {
  auto place = PlaceOnScreen(window);
  if (!place) return std::nullopt;
  windowPlaceT now{place->frame, place->borders, place->maximized, place->held, false, {}};
#ifdef GDK_WINDOWING_X11
  // What the window system told since the place given last, kept for the
  // next one.
  if (GtkWidget *widget = window.GetHandle())
    if (const auto *hook = static_cast<const settleHookT *>(g_object_get_data(G_OBJECT(widget), kSettleHook));
        hook && hook->follower)
      for (const desktop::rectT &told : hook->follower->ToldSince())
        now.toldSince.push_back(WxRect(desktop::ToLogical(told, ScaleOf(widget))));
#endif
  return now;
}

std::optional<wxPoint> OffsetAdded(const wxRect &asked, const windowPlaceT &place) {
#ifdef GDK_WINDOWING_X11
  const wxRect &got = place.frame;
  if (const auto off = desktop::OffsetAdded({asked.x, asked.y, asked.width, asked.height},
                                            {got.x, got.y, got.width, got.height}, place.borders.x, place.borders.y))
    return wxPoint(off->x, off->y);
#else
  (void)asked;
  (void)place;
#endif
  return std::nullopt;
}

wxRect WorkAreaAt(const wxPoint &point) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay *display = gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display))
    if (const auto area = desktop::WorkAreaAt(GDK_DISPLAY_XDISPLAY(display), point.x, point.y)) return WxRect(*area);
#endif
  const int found = wxDisplay::GetFromPoint(point);
  return wxDisplay(found == wxNOT_FOUND ? 0u : static_cast<unsigned>(found)).GetClientArea();
}

bool WindowManagerMaximizes(const wxWindow &window) {
#ifdef GDK_WINDOWING_X11
  GtkWidget *widget = window.GetHandle();
  GdkDisplay *display = widget ? gtk_widget_get_display(widget) : gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display))
    return desktop::WindowManagerSupports(GDK_DISPLAY_XDISPLAY(display),
                                          {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
#endif
  return true;
}

void AskFrameRect(wxTopLevelWindow &window, const wxRect &frame) {
  const std::optional<screenPlaceT> now = PlaceOnScreen(window);
  GtkWidget *widget = window.GetHandle();
  if (!now || !widget || !GTK_IS_WINDOW(widget)) {
    window.SetSize(frame);
    return;
  }
  // The window is asked for its inside; the window manager puts the frame's
  // corner where the window asks to stand (the north-west gravity). Only
  // what differs is asked: twm and i3 put a window asked for a place
  // elsewhere than they put it when it came on the screen at that place
  // (the corner of the frame inside its border, the inside's corner).
  const bool move = frame.GetPosition() != now->frame.GetPosition();
  const bool resize = frame.GetSize() != now->frame.GetSize();
  const int width = std::max(1, frame.width - now->borders.x), height = std::max(1, frame.height - now->borders.y);
  // Asked of the window system directly, not through the toolkit, which
  // would send its request later (at its next layout), after a change of
  // the user's that may have come meanwhile; the size the window manager
  // grants becomes the toolkit's own (KeepGivenSize). Place and size in one
  // request: a window manager that keeps windows on the screen (icewm)
  // refuses to move one that is still as large as the screen.
  GdkWindow *own = gtk_widget_get_window(widget);
  if (move && resize)
    gdk_window_move_resize(own, frame.x, frame.y, width, height);
  else if (resize)
    gdk_window_resize(own, width, height);
  else if (move)
    gtk_window_move(GTK_WINDOW(widget), frame.x, frame.y);
}

void WhenWindowManagerAnswered(wxTopLevelWindow &window, std::function<void()> answered) {
#ifdef GDK_WINDOWING_X11
  GtkWidget *widget = window.GetHandle();
  GdkDisplay *display = widget ? gtk_widget_get_display(widget) : nullptr;
  if (display && GDK_IS_X11_DISPLAY(display)) {
    // `answered` runs after the event at hand, on the window while it lives.
    desktop::WhenAnswered(GDK_DISPLAY_XDISPLAY(display),
                          [window = wxWeakRef<wxTopLevelWindow>(&window), answered = std::move(answered)]() mutable {
                            if (wxTopLevelWindow *w = window.get(); w && !w->IsBeingDeleted())
                              CallAfterOn(*w, std::move(answered));
                          });
    return;
  }
#endif
  CallAfterOn(window, std::move(answered));
}

void WhenPlacementSettles(wxTopLevelWindow &window, std::function<void(const windowPlaceT &)> settled) {
  GtkWidget *widget = window.GetHandle();
  if (!widget) return;
  if (auto *hook = static_cast<settleHookT *>(g_object_get_data(G_OBJECT(widget), kSettleHook))) {
    hook->settled = std::move(settled);
    return;
  }
  auto *hook = new settleHookT;
  hook->widget = widget;
  hook->settled = std::move(settled);
  // Freed with the window.
  g_object_set_data_full(G_OBJECT(widget), kSettleHook, hook, DeleteSettleHook);
#ifdef GDK_WINDOWING_X11
  GdkDisplay *display = gtk_widget_get_display(widget);
  if (display && GDK_IS_X11_DISPLAY(display)) {
    hook->follower = std::make_unique<desktop::settleFollowerT>(
        GDK_DISPLAY_XDISPLAY(display), [widget] { return XidOf(widget); },
        [hook](const desktop::settleFollowerT::placeT &place) { GiveFollowed(*hook, place); });
    g_signal_connect(widget, "configure-event", G_CALLBACK(KeepGivenSize), nullptr);
    return;
  }
#endif
  for (const char *signal : {"configure-event", "window-state-event", "map-event"})
    g_signal_connect(widget, signal, G_CALLBACK(OnSettleEvent), hook);
}

namespace {

GtkWidget *TopWidget(wxWindow &window) {
  GtkWidget *w = window.GetHandle();
  return w && GTK_IS_WINDOW(w) ? w : nullptr;
}

// The modal windows that hold the input now, the oldest first.
std::vector<wxWeakRef<wxWindow>> InputHolds() {
  std::vector<wxWeakRef<wxWindow>> holds;
  for (wxWindow *top : wxTopLevelWindows)
    if (GtkWidget *w = TopWidget(*top); w && gtk_widget_has_grab(w)) holds.emplace_back(top);
  return holds;
}

void SetInputOnWindowSystem(wxWindow &window, bool on) {
  if (GtkWidget *w = TopWidget(window)) gtk_widget_set_sensitive(w, on);
}

void ReleaseInputHold(wxWindow &window) {
  if (GtkWidget *w = TopWidget(window); w && gtk_widget_has_grab(w)) gtk_grab_remove(w);
}

// The control that has the keyboard inside `window`, also while another
// window is the active one; held, so that it outlives its window. Null
// when none has it.
std::shared_ptr<void> KeyboardControl(wxWindow &window) {
  GtkWidget *w = TopWidget(window);
  GtkWidget *focus = w ? gtk_window_get_focus(GTK_WINDOW(w)) : nullptr;
  if (!focus) return {};
  return std::shared_ptr<void>(g_object_ref(focus), [](void *p) { g_object_unref(p); });
}

// Gives `window` its keyboard control back: a window that loses the input
// on the window system forgets it, and then no key reaches its controls
// (Escape no longer presses its Cancel) until one is clicked.
void RestoreKeyboardControl(wxWindow &window, const std::shared_ptr<void> &control) {
  GtkWidget *w = TopWidget(window);
  auto *focus = static_cast<GtkWidget *>(control.get());
  if (!w || !focus || gtk_window_get_focus(GTK_WINDOW(w))) return;
  // Still a control of this window that can take the keyboard.
  if (gtk_widget_get_toplevel(focus) == w && gtk_widget_is_sensitive(focus) && gtk_widget_is_visible(focus) &&
      gtk_widget_get_can_focus(focus))
    gtk_window_set_focus(GTK_WINDOW(w), focus);
}

// Gives `window` its hold on the input again when it still is a modal
// window that shows and takes input.
void RestoreInputHold(wxWindow &window) {
  GtkWidget *w = TopWidget(window);
  if (w && !gtk_widget_has_grab(w) && gtk_window_get_modal(GTK_WINDOW(w)) && gtk_widget_get_visible(w) &&
      gtk_widget_is_sensitive(w))
    gtk_grab_add(w);
}

// Asks the window manager to raise the shown window `w` and make it the
// active one (on X a _NET_ACTIVE_WINDOW request). The request carries a
// time of the window system's own: window managers refuse the keyboard to
// a request older than the user's last click, and GTK's own default is
// the time of the last input it saw, which may be older.
void PresentNow(GtkWidget *w) {
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  if (GdkWindow *gw = gtk_widget_get_window(w); gw && GDK_IS_X11_WINDOW(gw)) time = gdk_x11_get_server_time(gw);
#endif
  gtk_window_present_with_time(GTK_WINDOW(w), time);
}

// A window that the window system has just made the active one (the
// window manager does so on a click, also passing the keyboard on to the
// newest modal window above it, and on Alt+Tab): the window that takes
// the input comes back over it with the keyboard.
void OnHeldWindowActive(GObject *held, GParamSpec *, gpointer taker) {
  auto *w = static_cast<GtkWidget *>(taker);
  if (!gtk_window_is_active(GTK_WINDOW(held)) || !gtk_widget_get_visible(w)) return;
  PresentNow(w);
}

// True when the window system has made `window` the active one.
bool HasKeyboard(wxWindow &window) {
  GtkWidget *w = TopWidget(window);
  return w && gtk_window_is_active(GTK_WINDOW(w));
}

// Makes the shown `window` the window manager's active one, unless it is.
void MakeActive(wxWindow &window) {
  GtkWidget *w = TopWidget(window);
  if (w && gtk_widget_get_visible(w) && !gtk_window_is_active(GTK_WINDOW(w))) PresentNow(w);
}

#ifdef GDK_WINDOWING_X11
// Whose window an X window is: one of the program's (its own or inside
// it), a window that the window manager manages for another program (in
// `clients`, its _NET_CLIENT_LIST, or inside one), or neither (none, the
// root window, a window of the window manager's own).
enum class OwnerET { owNoneEC, owProgramEC, owOtherProgramEC };

OwnerET OwnerOf(GdkDisplay *display, Window id, const std::vector<Window> &clients) {
  Display *x = GDK_DISPLAY_XDISPLAY(display);
  const Window root = DefaultRootWindow(x);
  // The toolkit also keeps windows of other programs that it met (under
  // the pointer, in a drag) as foreign ones.
  for (int depth = 0; id != None && id != PointerRoot && id != root && depth < 16; ++depth) {
    if (GdkWindow *known = gdk_x11_window_lookup_for_display(display, id))
      if (gdk_window_get_window_type(known) != GDK_WINDOW_FOREIGN) return OwnerET::owProgramEC;
    if (std::find(clients.begin(), clients.end(), id) != clients.end()) return OwnerET::owOtherProgramEC;
    Window parentOf = None, rootOf = None, *children = nullptr;
    unsigned count = 0;
    gdk_x11_display_error_trap_push(display);
    const Status known = XQueryTree(x, id, &rootOf, &parentOf, &children, &count);
    gdk_x11_display_error_trap_pop_ignored(display);
    if (children) XFree(children);
    if (!known) break;  // gone meanwhile
    id = parentOf;
  }
  return OwnerET::owNoneEC;
}

// The windows of a property of the root window (_NET_ACTIVE_WINDOW,
// _NET_CLIENT_LIST); empty when the window manager sets none.
std::vector<Window> RootWindows(GdkDisplay *display, const char *name) {
  Display *x = GDK_DISPLAY_XDISPLAY(display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char *data = nullptr;
  std::vector<Window> windows;
  gdk_x11_display_error_trap_push(display);
  const int rc = XGetWindowProperty(x, DefaultRootWindow(x), gdk_x11_get_xatom_by_name_for_display(display, name), 0,
                                    4096, False, AnyPropertyType, &type, &format, &count, &rest, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  // Items of 32 bits come as longs, as Xlib hands them over.
  if (rc == Success && data && format == 32) {
    const auto *items = reinterpret_cast<const unsigned long *>(data);
    windows.assign(items, items + count);
  }
  if (data) XFree(data);
  return windows;
}
#endif

// Where the keyboard is, asked of the window system itself: the toolkit
// learns of a change only with the focus events, which may still wait in
// the queue. Both the window manager's active window (on X the root
// window's _NET_ACTIVE_WINDOW) and the window that has the input focus
// count: the window manager moves the focus first and names the new active
// window only once the focus has arrived, so for a moment after the user
// went to another program the one still names a window of the program.
struct keyboardAtT {
  bool otherProgram = false;  // a window of another program has it
  bool window = false;        // the window asked about has it
};

keyboardAtT KeyboardAt(wxWindow &window) {
  keyboardAtT at;
  GtkWidget *w = TopWidget(window);
  at.window = w && gtk_window_is_active(GTK_WINDOW(w));
#ifdef GDK_WINDOWING_X11
  GdkDisplay *display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return at;
  Display *x = GDK_DISPLAY_XDISPLAY(display);
  GdkWindow *own = w ? gtk_widget_get_window(w) : nullptr;
  const Window self = own && GDK_IS_X11_WINDOW(own) ? gdk_x11_window_get_xid(own) : None;
  const std::vector<Window> clients = RootWindows(display, "_NET_CLIENT_LIST");
  const std::vector<Window> active = RootWindows(display, "_NET_ACTIVE_WINDOW");
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  for (Window id : {active.empty() ? None : active[0], focus}) {
    if (id == None) continue;
    if (self != None && id == self) at.window = true;
    // A window of the window manager's own (where it parks the focus when
    // no window is active) is nobody's.
    if (OwnerOf(display, id, clients) == OwnerET::owOtherProgramEC) at.otherProgram = true;
  }
#endif
  return at;
}

// Keeps `taker` over `held` whenever `held` becomes the active window, until
// the result goes.
std::shared_ptr<void> KeepAboveWhenActive(wxWindow &held, wxWindow &taker) {
  GtkWidget *h = TopWidget(held), *t = TopWidget(taker);
  if (!h || !t) return {};
  struct watchT {
    GtkWidget *held, *taker;
    gulong id;
  };
  g_object_ref(h);
  g_object_ref(t);
  auto *watch = new watchT{h, t, g_signal_connect(h, "notify::is-active", G_CALLBACK(OnHeldWindowActive), t)};
  return std::shared_ptr<void>(watch, [](void *p) {
    auto *watch = static_cast<watchT *>(p);
    // A destroyed window has lost its handlers already.
    if (g_signal_handler_is_connected(watch->held, watch->id)) g_signal_handler_disconnect(watch->held, watch->id);
    g_object_unref(watch->held);
    g_object_unref(watch->taker);
    delete watch;
  });
}

}  // namespace

#else  // no native window system to ask

namespace {

std::vector<wxWeakRef<wxWindow>> InputHolds() { return {}; }
// wx keeps the keyboard control of a window that it disables.
std::shared_ptr<void> KeyboardControl(wxWindow &) { return {}; }
void RestoreKeyboardControl(wxWindow &, const std::shared_ptr<void> &) {}
// Without a window system to ask, the window is disabled as wx does it.
void SetInputOnWindowSystem(wxWindow &window, bool on) { window.Enable(on); }
void ReleaseInputHold(wxWindow &) {}
void RestoreInputHold(wxWindow &) {}
std::shared_ptr<void> KeepAboveWhenActive(wxWindow &, wxWindow &) { return {}; }
bool HasKeyboard(wxWindow &window) {
  auto *top = dynamic_cast<wxTopLevelWindow *>(&window);
  return top && top->IsActive();
}
struct keyboardAtT {
  bool otherProgram = false;
  bool window = false;
};
keyboardAtT KeyboardAt(wxWindow &window) { return {false, HasKeyboard(window)}; }
void MakeActive(wxWindow &window) {
  window.Raise();
  window.SetFocus();
}

}  // namespace

void InstallTabCloseButtons(wxMDIParentFrame &, std::function<void(wxMDIChildFrame &)>) {}
void WhenActiveChildChanged(wxMDIParentFrame &, std::function<void()>) {}
wxRect TabCloseButtonRect(const wxMDIChildFrame &) { return {}; }
wxString TabTitle(const wxMDIChildFrame &) { return {}; }
bool WindowOnScreen(const wxWindow &window) { return window.IsShownOnScreen(); }
std::optional<wxRect> FrameOnScreen(const wxTopLevelWindow &window) {
  if (!window.IsShownOnScreen()) return std::nullopt;
  return window.GetRect();
}
std::optional<windowPlaceT> WindowPlace(const wxTopLevelWindow &window) {
  if (!window.IsShownOnScreen()) return std::nullopt;
  return windowPlaceT{window.GetRect(), wxSize(), window.IsMaximized(), window.IsMaximized() || window.IsFullScreen() ||
                                                                  window.IsIconized()};
}
bool WindowManagerMaximizes(const wxWindow &) { return true; }
std::optional<wxPoint> OffsetAdded(const wxRect &, const windowPlaceT &) { return std::nullopt; }
wxRect WorkAreaAt(const wxPoint &point) {
  const int found = wxDisplay::GetFromPoint(point);
  return wxDisplay(found == wxNOT_FOUND ? 0u : static_cast<unsigned>(found)).GetClientArea();
}
void AskFrameRect(wxTopLevelWindow &window, const wxRect &frame) { window.SetSize(frame); }
void WhenWindowManagerAnswered(wxTopLevelWindow &window, std::function<void()> answered) {
  CallAfterOn(window, std::move(answered));
}
void WhenPlacementSettles(wxTopLevelWindow &window, std::function<void(const windowPlaceT &)> settled) {
  auto hook = std::make_shared<std::function<void(const windowPlaceT &)>>(std::move(settled));
  wxTopLevelWindow *w = &window;
  auto run = [hook, w](wxEvent &event) {
    event.Skip();
    if (*hook)
      if (std::optional<windowPlaceT> place = WindowPlace(*w)) (*hook)(*place);
  };
  window.Bind(wxEVT_SIZE, run);
  window.Bind(wxEVT_MOVE, run);
  window.Bind(wxEVT_MAXIMIZE, run);
}
void ShowMenuItem(wxMenuItem &, bool) {}
bool MenuItemShown(const wxMenuItem &) { return true; }

#endif

namespace {

// The takers that live now: while one does, the input is its window's.
int liveTakers = 0;

// The program's top-level window that the window system made the active
// one; null when none of them is (the user works in another program).
wxWindow *ActiveTopLevel() {
  for (wxWindow *top : wxTopLevelWindows)
    if (top->IsShown() && !top->IsBeingDeleted() && HasKeyboard(*top)) return top;
  return nullptr;
}

// True when `window` belongs to `owner` (one of its owners is `owner`).
bool OwnedBy(wxWindow *window, wxWindow *owner) {
  for (wxWindow *w = window ? window->GetParent() : nullptr; w; w = w->GetParent())
    if (w == owner) return true;
  return false;
}

// Gives the keyboard back after a taking window has gone, to `before` (the
// window that had it before) or, when that has gone too, to the nearest of
// its owners that still shows; a modal window above that one takes it in
// its place, as the window manager would pass it on.
void GiveKeyboardBack(wxWindow *before) {
  if (liveTakers > 0) return;  // a newer transfer holds the input
  wxWindow *target = before;
  while (target && (!target->IsShown() || target->IsBeingDeleted()))
    target = target->GetParent() ? wxGetTopLevelParent(target->GetParent()) : nullptr;
  if (wxDialog *modal = NewestModalDialog(); modal && target != modal && !OwnedBy(target, modal)) target = modal;
  if (!target && wxTheApp) target = wxTheApp->GetTopWindow();
  if (target && target->IsShown() && !target->IsBeingDeleted()) MakeActive(*target);
}

}  // namespace

void RaiseOverOwnWindows(wxWindow &window) {
  // A window that has the keyboard already is left alone: a request to
  // make it the active one again could reach the window manager after the
  // user went to another program, and take the keyboard from there.
  const keyboardAtT at = KeyboardAt(window);
  if (!at.otherProgram && !at.window) window.Raise();
}

wxDialog *NewestModalDialog() {
  for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious()) {
    auto *dialog = dynamic_cast<wxDialog *>(node->GetData());
    if (dialog && dialog->IsModal() && dialog->IsShown() && !dialog->IsBeingDeleted()) return dialog;
  }
  return nullptr;
}

InputTakerCT::InputTakerCT(wxWindow &window, wxWindow *closable) : holds_(InputHolds()), focus_(wxWindow::FindFocus()) {
  ++liveTakers;
  window_ = &window;
  // The window that has the keyboard now; else the window that the taking
  // one belongs to (a settings window the window manager has not made the
  // active one yet), else the newest modal one.
  before_ = ActiveTopLevel();
  if (before_ == &window || !before_) before_ = window.GetParent() ? wxGetTopLevelParent(window.GetParent()) : nullptr;
  if (!before_) before_ = NewestModalDialog();
  // A hold left to a modal window below would take the input from
  // `window` (the window system gives it to the newest hold).
  for (const auto &hold : holds_) ReleaseInputHold(*hold);
  for (wxWindow *top : wxTopLevelWindows) {
    if (top == &window || !top->IsShown() || !top->IsEnabled() || top->IsBeingDeleted()) continue;
    heldT held{top, top != closable, KeyboardControl(*top), KeepAboveWhenActive(*top, window)};
    if (held.disabled)
      top->Disable();
    else
      SetInputOnWindowSystem(*top, false);
    held_.push_back(held);
  }
}

InputTakerCT::~InputTakerCT() {
  --liveTakers;
  // The window that takes the input (or another of the program's) has the
  // keyboard: the user works in the program, not in another one.
  const bool hadKeyboard = ActiveTopLevel() != nullptr || (window_ && HasKeyboard(*window_));
  // Giving back the keyboard below activates those windows.
  for (heldT &held : held_) held.keepBelow.reset();
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    if (!it->window) continue;
    if (it->disabled)
      it->window->Enable();
    else
      SetInputOnWindowSystem(*it->window, true);
    RestoreKeyboardControl(*it->window, it->keyboard);
  }
  for (const auto &hold : holds_)
    if (hold) RestoreInputHold(*hold);
  wxWindow *focus = focus_.get();
  if (!focus || !focus->IsShownOnScreen() || !focus->IsEnabled()) {
    focus = nullptr;
    for (auto it = held_.rbegin(); it != held_.rend() && !focus; ++it)
      if (it->window && it->window->IsShown()) focus = it->window.get();
  }
  if (focus) focus->SetFocus();
  // The toolkit's focus alone makes no window the active one: the window
  // manager picks one when the taking window leaves the screen, and when
  // the window below leaves it right after (a settings window that closes
  // because its first read was cancelled), it finds none it may pick (the
  // windows below still have a modal window above them) and no window has
  // the keyboard. Asked once that window is gone, after the event that
  // closes it, the window manager makes the right one active.
  if (hadKeyboard && wxTheApp) wxTheApp->CallAfter([before = before_] { GiveKeyboardBack(before.get()); });
}
