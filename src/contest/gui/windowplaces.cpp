#include "windowplaces.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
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

// What the window system shows of a window on the screen.
struct screenStateT {
  // The window manager's frame around it, in the toolkit's pixels.
  wxRect frame;
  // Maximised both ways.
  bool maximized = false;
  // Maximised one way or both, or full screen: its size is the window
  // manager's, not the user's.
  bool sizedByWindowManager = false;
};

#ifdef GDK_WINDOWING_X11
// The items of a window's property as GDK hands them over: atoms for a
// list of atoms, longs for 32-bit numbers; empty when the window has none.
template <typename ItemT>
std::vector<ItemT> PropertyItems(GdkWindow *window, const char *name, const char *type) {
  GdkAtom actualType = GDK_NONE;
  gint format = 0, length = 0;
  guchar *data = nullptr;
  std::vector<ItemT> items;
  if (gdk_property_get(window, gdk_atom_intern_static_string(name), gdk_atom_intern_static_string(type), 0, 4096,
                       FALSE, &actualType, &format, &length, &data) &&
      data && format == 32) {
    const auto *first = reinterpret_cast<const ItemT *>(data);
    items.assign(first, first + length / static_cast<gint>(sizeof(ItemT)));
  }
  g_free(data);
  return items;
}

// A window's frame on the screen and its own inside, in the server's
// pixels, read together.
struct serverFrameT {
  wxRect frame;
  wxSize inside;
  // Where the inside stands on the screen.
  wxPoint insideAt;
  // The outermost window around it below the root (the window manager's
  // frame, or the window itself without one) and its rect, its border
  // counted.
  Window outerId = None;
  wxRect outer;
};

// The frame around the window `own` on the screen in the server's pixels:
// the window widened by the frame extents that the window manager
// publishes (left, right, top, bottom), else the outermost window around
// it below the root as the server shows it. Empty when the server cannot
// tell.
std::optional<serverFrameT> ServerFrameOf(GdkWindow *own) {
  GdkDisplay *display = gdk_window_get_display(own);
  Display *server = GDK_DISPLAY_XDISPLAY(display);
  const Window id = GDK_WINDOW_XID(own);
  const auto extents = PropertyItems<long>(own, "_NET_FRAME_EXTENTS", "CARDINAL");
  Window root = None, parent = None, *children = nullptr;
  int left = 0, top = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0, count = 0;
  gdk_x11_display_error_trap_push(display);
  bool known = XGetGeometry(server, id, &root, &left, &top, &width, &height, &border, &depth);
  const wxSize inside(static_cast<int>(width), static_cast<int>(height));
  Window child = None;
  known = known && XTranslateCoordinates(server, id, root, 0, 0, &left, &top, &child);
  const wxPoint insideAt(left, top);
  Window outer = id;
  while (known) {
    known = XQueryTree(server, outer, &root, &parent, &children, &count);
    if (children) XFree(children);
    children = nullptr;
    if (!known || parent == root || parent == None) break;
    outer = parent;
  }
  known = known && XGetGeometry(server, outer, &root, &left, &top, &width, &height, &border, &depth);
  gdk_x11_display_error_trap_pop_ignored(display);
  if (!known) return std::nullopt;
  const wxRect outerRect(left, top, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border));
  if (extents.size() == 4) {
    const int l = static_cast<int>(extents[0]), r = static_cast<int>(extents[1]);
    const int t = static_cast<int>(extents[2]), b = static_cast<int>(extents[3]);
    return serverFrameT{wxRect(insideAt.x - l, insideAt.y - t, inside.GetWidth() + l + r, inside.GetHeight() + t + b),
                        inside, insideAt, outer, outerRect};
  }
  return serverFrameT{outerRect, inside, insideAt, outer, outerRect};
}

// What the frame adds to the outermost window around the window (place
// and size, the server's pixels); nothing for most window managers.
wxRect FrameOverOuter(const serverFrameT &server) {
  const wxRect &f = server.frame, &o = server.outer;
  return wxRect(f.x - o.x, f.y - o.y, f.width - o.width, f.height - o.height);
}

// True when the window `own` stands right on the root window: no window
// manager took it into a frame of its own.
bool OnRoot(GdkWindow *own) {
  const auto server = ServerFrameOf(own);
  return server && server->outerId == GDK_WINDOW_XID(own);
}
#endif

// The frame around the window `own` on the screen, in the toolkit's
// pixels: the server's divided by the scale.
wxRect FrameOf(GdkWindow *own) {
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(own)) {
    if (const auto server = ServerFrameOf(own)) {
      const wxRect &frame = server->frame;
      const int scale = std::max(1, gdk_window_get_scale_factor(own));
      return wxRect(frame.x / scale, frame.y / scale, frame.width / scale, frame.height / scale);
    }
  }
#endif
  GdkRectangle frame{};
  gdk_window_get_frame_extents(own, &frame);
  return wxRect(frame.x, frame.y, frame.width, frame.height);
}

// Whether the window manager shows the window maximised (or full screen),
// asked of the window system; the frame is left empty.
screenStateT StateOf(GdkWindow *own) {
  screenStateT now;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(own)) {
    // A state the window manager does not support is none of its doing
    // (a wish of the program's that it never granted).
    GdkScreen *screen = gdk_window_get_screen(own);
    const auto state = PropertyItems<GdkAtom>(own, "_NET_WM_STATE", "ATOM");
    const auto has = [&](const char *name) {
      const GdkAtom atom = gdk_atom_intern_static_string(name);
      return gdk_x11_screen_supports_net_wm_hint(screen, atom) &&
             std::find(state.begin(), state.end(), atom) != state.end();
    };
    const bool vertically = has("_NET_WM_STATE_MAXIMIZED_VERT"), horizontally = has("_NET_WM_STATE_MAXIMIZED_HORZ");
    now.maximized = vertically && horizontally;
    now.sizedByWindowManager = vertically || horizontally || has("_NET_WM_STATE_FULLSCREEN");
    return now;
  }
#endif
  const GdkWindowState state = gdk_window_get_state(own);
  now.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  now.sizedByWindowManager = (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
  return now;
}

// The window's frame and whether the window manager shows it maximised,
// asked of the window system together.
screenStateT ScreenStateOf(GdkWindow *own) {
  const wxRect frame = FrameOf(own);
  screenStateT now = StateOf(own);
  now.frame = frame;
  return now;
}

// The window of `widget` on the screen; null until the server has shown it
// (the toolkit maps it before), and once it is hidden.
GdkWindow *OnScreen(GtkWidget *widget) {
  GdkWindow *own = widget && gtk_widget_get_mapped(widget) ? gtk_widget_get_window(widget) : nullptr;
  return own && !(gdk_window_get_state(own) & GDK_WINDOW_STATE_WITHDRAWN) ? own : nullptr;
}

// What is known of a window's place, kept with its widget while it lives.
struct placeWatchT {
  GtkWidget *widget = nullptr;
  // Where its frame goes once it is first on the screen not maximised,
  // and how often it was put there.
  std::optional<askedRectT> asked;
  int placeTries = 0;
  // It was asked to show maximised.
  bool askedMaximized = false;
  // The frame it last had on the screen while not maximised, and the one
  // it had when it was last seen maximised.
  std::optional<wxRect> normal, maximizedFrame;
  // It was on the screen once the window manager had done with it, and
  // maximised (or full screen) when last seen there.
  bool seen = false;
  bool wasMaximized = false;
  // Where its frame was last moved to, and what the moves add to the place
  // asked for so that the frame stands there.
  std::optional<wxPoint> movedTo;
  wxPoint moveOffset;
  // The frame the last request asked for (place and size).
  std::optional<wxRect> putTo;
  // Between the window's map event and its unmap event: what the window
  // system tells of it before (its state among it) comes before the window
  // manager has framed and placed it.
  bool mapped = false;
  // The window system told of its last map, and of a change of its place
  // after it (seen as the events come in, before the toolkit hands them on).
  bool mapTold = false;
  bool changedSinceMap = false;
  // The frames the window system told the window stood at since it was
  // last seen maximised, in the order of its events.
  std::vector<wxRect> toldSinceMaximized;
#ifdef GDK_WINDOWING_X11
  // The window manager's frame around the window since it showed, whose
  // changes the window system tells the program too (None without one).
  Window outer = None;
  GdkDisplay *outerDisplay = nullptr;
  // The window of the round trips through the window manager (None until
  // the first), whether one is under way, and whether the window changed
  // since it was asked for.
  Window probe = None;
  GdkDisplay *probeDisplay = nullptr;
  int probeWidth = 1;
  bool waiting = false;
  bool changedSince = false;
  // What the frame added to the outermost window around the window (place
  // and size, the server's pixels) when the window manager had last done
  // with it, while not maximised and while maximised (or full screen).
  std::array<std::optional<wxRect>, 2> frameOverOuter;
#endif
};

constexpr const char *kWatchKey = "hm-window-place";

// The least size of the window's frame, in the toolkit's pixels: the
// larger of the least size that the toolkit gives the window manager and
// the least its contents take (the toolkit grows the window to that
// itself), widened by what the frame adds to the window now; frame and
// window read from the server together. None when neither is known.
std::optional<wxSize> LeastFrameSize(GtkWidget *widget) {
#ifdef GDK_WINDOWING_X11
  GdkWindow *own = gtk_widget_get_window(widget);
  if (!own || !GDK_IS_X11_WINDOW(own)) return std::nullopt;
  const auto server = ServerFrameOf(own);
  if (!server) return std::nullopt;
  const int scale = std::max(1, gdk_window_get_scale_factor(own));
  wxSize least(0, 0);
  // WM_NORMAL_HINTS, in the server's pixels: flags, 4 unused, least width
  // and height.
  const auto hints = PropertyItems<long>(own, "WM_NORMAL_HINTS", "WM_SIZE_HINTS");
  constexpr long kLeastSize = 1L << 4;
  if (hints.size() >= 7 && (hints[0] & kLeastSize))
    least = wxSize(static_cast<int>(hints[5]), static_cast<int>(hints[6]));
  GtkRequisition contents{};
  gtk_widget_get_preferred_size(widget, &contents, nullptr);
  least.IncTo(wxSize(contents.width * scale, contents.height * scale));
  if (least.GetWidth() <= 0 || least.GetHeight() <= 0) return std::nullopt;
  const wxSize frame = least + server->frame.GetSize() - server->inside;
  // Cut to the toolkit's pixels as the frame on the screen is (FrameOf).
  return wxSize(frame.GetWidth() / scale, frame.GetHeight() / scale);
#else
  (void)widget;
  return std::nullopt;
#endif
}

// The window is on the screen where the window manager put it, framed as
// it frames it: its frame goes where it was asked to stand, at the size
// asked for (at least the window's least size), as far inside the screen
// as the frame's size needs (a dialog's stored place from a larger
// screen). Once it was sized, the size it then has is kept (the toolkit
// may grow a window to what its contents take, a window manager keep it
// at a size of its own) and only its place follows. False when it stands
// there already.
bool PutFrame(placeWatchT &watch, const wxRect &frame, const askedRectT &asked, bool sizedBefore) {
  GtkWidget *widget = watch.widget;
  GtkWindow *window = GTK_WINDOW(widget);
  const bool sized = asked.width > 0 && asked.height > 0 && !sizedBefore;
  wxSize size = sized ? wxSize(asked.width, asked.height) : frame.GetSize();
  // The window manager keeps the window at its least size, which the
  // toolkit may have learnt in other pixels than the stored rect's; a size
  // stored below it keeps the size the window has (the toolkit may have
  // made it larger than the least, to show all of its contents).
  if (sized)
    if (const auto least = LeastFrameSize(widget)) {
      if (size.GetWidth() < least->GetWidth()) size.SetWidth(std::max(frame.width, least->GetWidth()));
      if (size.GetHeight() < least->GetHeight()) size.SetHeight(std::max(frame.height, least->GetHeight()));
    }
  const wxPoint place = PlaceInside(wxPoint(asked.x, asked.y), size);
  const bool resize = sized && size != frame.GetSize(), move = place != frame.GetPosition();
  // The window's own size is the frame's without the title bar and the
  // borders, as the server has them now: the toolkit may not yet have
  // read the window's last size (a user's resize while the program was
  // busy).
  gint width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  wxSize borders(frame.width - width, frame.height - height);
#ifdef GDK_WINDOWING_X11
  if (GdkWindow *shown = gtk_widget_get_window(widget); shown && GDK_IS_X11_WINDOW(shown))
    if (const auto server = ServerFrameOf(shown)) {
      const int scale = std::max(1, gdk_window_get_scale_factor(shown));
      borders = server->frame.GetSize() / scale - server->inside / scale;
    }
#endif
  width = std::max(1, size.GetWidth() - borders.GetWidth());
  height = std::max(1, size.GetHeight() - borders.GetHeight());
  // Asked of the window system directly, not through the toolkit, which
  // would send its request later (at its next layout), after a change of
  // the user's that may have come meanwhile; the size the window manager
  // grants becomes the toolkit's own (OnScreenChange). Place and size in
  // one request: a window manager that keeps windows on the screen (icewm)
  // refuses to move one that is still as large as the screen.
  GdkWindow *own = gtk_widget_get_window(widget);
  if (move) {
    // Some window managers put the frame elsewhere than a window asks to
    // stand (twm and i3 the window's inside there, or the frame inside its
    // border): the difference a move gave is taken off the next.
    if (watch.movedTo) {
      const wxPoint missed = frame.GetPosition() - *watch.movedTo;
      constexpr int kFarthest = 64;
      if (std::abs(missed.x) < kFarthest && std::abs(missed.y) < kFarthest) watch.moveOffset -= missed;
    }
    watch.movedTo = place;
    const wxPoint to = place + watch.moveOffset;
    if (resize)
      gdk_window_move_resize(own, to.x, to.y, width, height);
    else
      gtk_window_move(window, to.x, to.y);
  } else if (resize) {
    gdk_window_resize(own, width, height);
  }
  if (resize || move) watch.putTo = wxRect(place, size);
  return resize || move;
}

#ifdef GDK_WINDOWING_X11
bool StartRoundTrip(placeWatchT &watch);
bool ChangedAfterItStoodWhereAsked(placeWatchT &watch, bool atMap);
void AskedIsDone(placeWatchT &watch);
#endif

// What the window shows now, once the window manager has done what it was
// doing with it (or `atMap`, as it shows): where it stands first not
// maximised, its frame goes where it was asked to stand; its frame while
// not maximised is its normal one.
void TakeWhatShows(placeWatchT &watch, bool atMap = false) {
  GdkWindow *own = watch.mapped ? OnScreen(watch.widget) : nullptr;
  if (!own) return;
  const screenStateT now = ScreenStateOf(own);
  watch.seen = true;
  if (now.sizedByWindowManager) {
    watch.maximizedFrame = now.frame;
    watch.wasMaximized = true;
    watch.toldSinceMaximized.clear();
    return;
  }
  // Said to be restored, but at the maximised size still: icewm gives the
  // size back after it has said so. The frame is taken at the next change,
  // or after one more round trip when none comes.
  if (watch.maximizedFrame == now.frame) {
    watch.maximizedFrame.reset();
#ifdef GDK_WINDOWING_X11
    if (watch.waiting) {
      watch.changedSince = true;
      return;
    }
    if (StartRoundTrip(watch)) return;
#endif
  }
  if (watch.wasMaximized) {
    // Restored from maximised: the window manager may keep another rect
    // for it (icewm the maximised place, any the maximised size for a
    // window that came maximised): it is asked for the user's rect once
    // more; unless the window system told that it stood there since (the
    // window manager restored it there): what shows is the user's change
    // after it, which the program reads late.
    watch.wasMaximized = false;
    const auto &told = watch.toldSinceMaximized;
    if (watch.normal && std::find(told.begin(), told.end(), *watch.normal) != told.end()) {
      AskedIsDone(watch);
      watch.normal = now.frame;
      return;
    }
    if (watch.normal) {
      const wxRect &r = *watch.normal;
      watch.asked = askedRectT{r.x, r.y, r.width, r.height};
      watch.placeTries = 0;
      watch.movedTo.reset();
      watch.putTo.reset();
      watch.moveOffset = wxPoint();
    }
  }
  // The window manager may give the frame a size or place of its own
  // choice meanwhile (the one it had before it was maximised, the frame's
  // width while maximised), the toolkit may grow it to its contents: the
  // frame goes there again, a few times at most, once the window manager
  // has done with each.
  constexpr int kPlaceTries = 6;
  if (watch.asked && watch.placeTries < kPlaceTries) {
#ifdef GDK_WINDOWING_X11
    // The request the window showed with, or one already made: looked at
    // after the frame was read, which may hold a user's change whose
    // events are still on their way.
    if ((atMap || watch.putTo) && ChangedAfterItStoodWhereAsked(watch, atMap)) {
      AskedIsDone(watch);
      return;
    }
#endif
    // Sized at most twice: as it comes on the screen (where its borders
    // may not be known yet) and once the window manager has framed it.
    const bool sizedBefore = watch.placeTries >= 2;
    ++watch.placeTries;
    if (PutFrame(watch, now.frame, *watch.asked, sizedBefore)) return;
  }
  AskedIsDone(watch);
  watch.normal = now.frame;
}

#ifdef GDK_WINDOWING_X11
// Every window's watch while the window lives.
std::vector<placeWatchT *> &Watches() {
  static std::vector<placeWatchT *> watches;
  return watches;
}

void ForgetProbe(placeWatchT &watch) {
  if (watch.probe == None) return;
  gdk_x11_display_error_trap_push(watch.probeDisplay);
  XDestroyWindow(GDK_DISPLAY_XDISPLAY(watch.probeDisplay), watch.probe);
  gdk_x11_display_error_trap_pop_ignored(watch.probeDisplay);
  watch.probe = None;
  watch.waiting = false;
}

// A request that the window manager answers once it has done everything
// it was asked before (a maximise among it, whose size some window
// managers give the window before they say it is maximised, some in two
// steps): a change of size of a window of the program's own that is never
// shown, which every window manager grants in its turn, and the server at
// once where none runs. (The frame extents that the window managers'
// protocol offers to ask for are answered by some only for the windows
// they manage.) False when the window system cannot be asked.
bool StartRoundTrip(placeWatchT &watch) {
  GdkWindow *own = gtk_widget_get_window(watch.widget);
  if (!own || !GDK_IS_X11_WINDOW(own)) return false;
  GdkDisplay *display = gdk_window_get_display(own);
  Display *server = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  if (watch.probe == None) {
    const Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(own)));
    watch.probe = XCreateSimpleWindow(server, root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(server, watch.probe, StructureNotifyMask);
    watch.probeDisplay = display;
  }
  // Another width each time, so that every request is a change.
  watch.probeWidth = 3 - watch.probeWidth;
  XWindowChanges changes{};
  changes.width = watch.probeWidth;
  XConfigureWindow(server, watch.probe, CWWidth, &changes);
  XFlush(server);
  gdk_x11_display_error_trap_pop_ignored(display);
  watch.waiting = true;
  watch.changedSince = false;
  return true;
}

// The frame of the window `own` that a configure event tells, in the
// toolkit's pixels: the window manager's events of its own sending tell the
// window's place in the screen's coordinates, the server's own do so for a
// window that no window manager took into a frame, and for the window
// manager's frame around it. None for others.
std::optional<wxRect> FrameToldBy(const placeWatchT &watch, GdkWindow *own, const XConfigureEvent &told) {
  // The frame's borders as they are now.
  const auto server = ServerFrameOf(own);
  if (!server) return std::nullopt;
  const wxRect &f = server->frame;
  const int border = 2 * told.border_width;
  wxRect frame;
  if (told.window == server->outerId && told.window != GDK_WINDOW_XID(own)) {
    // The outermost window around it, which the frame extents may differ
    // from: by what they did when the window manager had last done with the
    // window in its state, where known. The window manager changes the
    // outermost window before the window inside it, which may not yet have
    // its part of the change now.
    const wxRect add =
        watch.frameOverOuter[StateOf(own).sizedByWindowManager].value_or(FrameOverOuter(*server));
    frame = wxRect(told.x + add.x, told.y + add.y, told.width + border + add.width, told.height + border + add.height);
  } else if (told.window == GDK_WINDOW_XID(own) && (told.send_event || server->outerId == told.window)) {
    const int l = server->insideAt.x - f.x, t = server->insideAt.y - f.y;
    const int r = f.width - server->inside.GetWidth() - l, b = f.height - server->inside.GetHeight() - t;
    frame = wxRect(told.x - l, told.y - t, told.width + border + l + r, told.height + border + t + b);
  } else {
    return std::nullopt;
  }
  const int scale = std::max(1, gdk_window_get_scale_factor(own));
  return wxRect(frame.x / scale, frame.y / scale, frame.width / scale, frame.height / scale);
}

// True when `frame` stands where the window was last asked to stand: the
// frame a request put it to, else the rect (or place) it was asked for.
bool StandsWhereAsked(const placeWatchT &watch, GdkWindow *own, const wxRect &frame) {
  if (!watch.asked) return false;
  // On a scaled screen a size of the server's pixels cut to the toolkit's
  // may be one short.
  const int slack = gdk_window_get_scale_factor(own) > 1 ? 1 : 0;
  const askedRectT &a = *watch.asked;
  const wxRect target = watch.putTo ? *watch.putTo : wxRect(a.x, a.y, a.width, a.height);
  if (frame.GetPosition() != target.GetPosition()) return false;
  if (!watch.putTo && (a.width <= 0 || a.height <= 0)) return true;
  return std::abs(frame.width - target.width) <= slack && std::abs(frame.height - target.height) <= slack;
}

// The request is done: the window stood where it was asked to.
void AskedIsDone(placeWatchT &watch) {
  watch.asked.reset();
  watch.movedTo.reset();
  watch.putTo.reset();
}

// The window system tells where the window stands: where it stands where
// it was last put, the request is done, seen in the order of the events,
// so that a change of the user's that comes after it is the user's even
// when the program reads it late.
void NoteReportedPlace(placeWatchT &watch, GdkWindow *own, const XConfigureEvent &told) {
  // Before any request, only the window manager's word: its own events,
  // which it sends for a window it manages (also as it places it, before
  // it shows it), and those of its frame once the window shows.
  const bool request =
      watch.asked && (watch.putTo || told.send_event || (watch.mapTold && told.window == watch.outer));
  if (!watch.wasMaximized && !request) return;
  const std::optional<wxRect> frame = FrameToldBy(watch, own, told);
  if (!frame) return;
  if (watch.wasMaximized) watch.toldSinceMaximized.push_back(*frame);
  if (!request || !StandsWhereAsked(watch, own, *frame)) return;
  AskedIsDone(watch);
  watch.normal = *frame;
}

// What the frame adds to the outermost window around the window `own` as
// `server` shows them, read when the window manager has done with it.
void NoteFrameOverOuter(placeWatchT &watch, GdkWindow *own, const serverFrameT &server) {
  watch.frameOverOuter[StateOf(own).sizedByWindowManager] = FrameOverOuter(server);
}

// The program no longer listens to the frame around the window.
void ForgetFrame(placeWatchT &watch) {
  if (watch.outer == None) return;
  gdk_x11_display_error_trap_push(watch.outerDisplay);
  XSelectInput(GDK_DISPLAY_XDISPLAY(watch.outerDisplay), watch.outer, NoEventMask);
  gdk_x11_display_error_trap_pop_ignored(watch.outerDisplay);
  watch.outer = None;
}

// The window manager's frame around the window, as the window shows: its
// changes are told to the program too, in their order among the window's
// (a window manager tells the window itself of a move only where it was not
// resized as well).
void FollowFrame(placeWatchT &watch, GdkWindow *own) {
  const auto server = ServerFrameOf(own);
  // As it shows, the window manager has done with the window, and the
  // program's request for its place is still to come.
  if (server) NoteFrameOverOuter(watch, own, *server);
  const Window outer = server && server->outerId != GDK_WINDOW_XID(own) ? server->outerId : None;
  if (outer == watch.outer) return;
  ForgetFrame(watch);
  if (outer == None) return;
  GdkDisplay *display = gdk_window_get_display(own);
  gdk_x11_display_error_trap_push(display);
  XSelectInput(GDK_DISPLAY_XDISPLAY(display), outer, StructureNotifyMask);
  gdk_x11_display_error_trap_pop_ignored(display);
  watch.outer = outer;
  watch.outerDisplay = display;
}

// The watch's window on the X server; null before it has one.
GdkWindow *OwnWindow(const placeWatchT &watch) {
  GdkWindow *own = gtk_widget_get_window(watch.widget);
  return own && GDK_IS_X11_WINDOW(own) ? own : nullptr;
}

// Sees the window system's events as they come in, in their order, before
// the toolkit hands them on: the window manager's answer to a round trip
// (what the window shows is taken, unless it changed again meanwhile: then
// another round trip), and what is told of each window's place.
GdkFilterReturn OnServerEvent(GdkXEvent *native, GdkEvent *, gpointer) {
  const XEvent &event = *static_cast<XEvent *>(native);
  for (placeWatchT *watch : Watches()) {
    if (watch->outer != None && event.xany.window == watch->outer) {
      // The frame around a window: none of the toolkit's.
      if (event.type == DestroyNotify && event.xdestroywindow.window == watch->outer) watch->outer = None;
      if (GdkWindow *window = OwnWindow(*watch);
          window && event.type == ConfigureNotify && event.xconfigure.window == watch->outer)
        NoteReportedPlace(*watch, window, event.xconfigure);
      return GDK_FILTER_REMOVE;
    }
    if (watch->probe != event.xany.window) {
      GdkWindow *window = OwnWindow(*watch);
      const Window own = window ? GDK_WINDOW_XID(window) : None;
      if (own == None || event.xany.window != own) continue;
      if (event.type == MapNotify && event.xmap.window == own) {
        watch->mapTold = true;
        watch->changedSinceMap = false;
        FollowFrame(*watch, window);
      }
      if (event.type == UnmapNotify && event.xunmap.window == own) watch->mapTold = false;
      if (event.type == ConfigureNotify && event.xconfigure.window == own) {
        watch->changedSinceMap = true;
        NoteReportedPlace(*watch, window, event.xconfigure);
      }
      continue;
    }
    // No window of the toolkit's: nothing of it goes on.
    if (event.type != ConfigureNotify || event.xconfigure.window != watch->probe || !watch->waiting)
      return GDK_FILTER_REMOVE;
    watch->waiting = false;
    if (watch->changedSince && StartRoundTrip(*watch)) return GDK_FILTER_REMOVE;
    // The window manager has done with the window: its frame and the
    // outermost window belong together.
    if (GdkWindow *window = watch->mapped ? OnScreen(watch->widget) : nullptr)
      if (const auto server = ServerFrameOf(window)) NoteFrameOverOuter(*watch, window, *server);
    TakeWhatShows(*watch);
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

// The configure events of the window `own` and of its frame `outer` that came
// in and are not yet handed on, every one that the server made until now among
// them (looked at, not taken).
std::vector<XConfigureEvent> QueuedConfigures(GdkWindow *own, Window outer) {
  Display *server = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(own));
  XSync(server, False);
  struct lookT {
    Window own, outer;
    std::vector<XConfigureEvent> told;
  } look{GDK_WINDOW_XID(own), outer, {}};
  XEvent none;
  // The test may call no function of Xlib's; it takes nothing.
  XCheckIfEvent(
      server, &none,
      [](Display *, XEvent *e, XPointer arg) -> Bool {
        auto *l = reinterpret_cast<lookT *>(arg);
        if (e->type != ConfigureNotify || e->xconfigure.event != e->xconfigure.window) return False;
        if (e->xconfigure.window == l->own || (l->outer != None && e->xconfigure.window == l->outer))
          l->told.push_back(e->xconfigure);
        return False;
      },
      reinterpret_cast<XPointer>(&look));
  return look.told;
}

// What shows now may hold a user's change that the program has not yet
// handled, which the place asked for must not undo: true when the events
// not yet handled tell that the window stood where it was asked to, or
// (`atMap`, as it shows) without a window manager, where the window shows
// where the program asked it to stand, that anything changed it since.
bool ChangedAfterItStoodWhereAsked(placeWatchT &watch, bool atMap) {
  GdkWindow *own = OwnWindow(watch);
  if (!watch.asked || !own) return false;
  const bool alone = atMap && OnRoot(own);
  if (alone && watch.changedSinceMap) return true;
  const std::vector<XConfigureEvent> queued = QueuedConfigures(own, watch.outer);
  if (alone && !queued.empty()) return true;
  for (const XConfigureEvent &told : queued)
    if (const auto frame = FrameToldBy(watch, own, told); frame && StandsWhereAsked(watch, own, *frame)) return true;
  return false;
}
#endif

// The window shows, moved, or changed its size or state.
gboolean OnScreenChange(GtkWidget *widget, GdkEvent *event, gpointer data) {
  auto &watch = *static_cast<placeWatchT *>(data);
  // A new size the window manager gave the window becomes the one the
  // toolkit keeps asking for: it asks again for the size it was last told
  // to ask for when its size hints change, which may come after a resize
  // of the user's. A size the window has already is none of the window
  // manager's news: a request of the toolkit's own may be on its way.
  if (event->type == GDK_CONFIGURE && event->configure.window == gtk_widget_get_window(widget)) {
    GtkAllocation has{};
    gtk_widget_get_allocation(widget, &has);
    const GdkEventConfigure &given = event->configure;
    if (given.width > 0 && given.height > 0 && (given.width != has.width || given.height != has.height))
      gtk_window_resize(GTK_WINDOW(widget), given.width, given.height);
  }
  if (event->type == GDK_MAP || event->type == GDK_UNMAP) watch.mapped = event->type == GDK_MAP;
  if (!watch.mapped) return FALSE;
  // A window shown not maximised goes where it was asked to stand at once,
  // before the toolkit fits the window's size to the frame it has learnt.
  if (event->type == GDK_MAP && watch.asked) TakeWhatShows(watch, true);
#ifdef GDK_WINDOWING_X11
  if (watch.waiting) {
    watch.changedSince = true;
    return FALSE;
  }
  if (StartRoundTrip(watch)) return FALSE;
#endif
  TakeWhatShows(watch);
  return FALSE;
}

void ForgetWatch(gpointer data) {
  auto *watch = static_cast<placeWatchT *>(data);
#ifdef GDK_WINDOWING_X11
  ForgetProbe(*watch);
  ForgetFrame(*watch);
  auto &all = Watches();
  all.erase(std::remove(all.begin(), all.end(), watch), all.end());
#endif
  delete watch;
}

// The watch of the window's place; made, and the window followed, at the
// first call.
placeWatchT &Watch(wxTopLevelWindow &window) {
  GtkWidget *widget = window.GetHandle();
  if (auto *watch = static_cast<placeWatchT *>(g_object_get_data(G_OBJECT(widget), kWatchKey))) return *watch;
  auto *watch = new placeWatchT;
  watch->widget = widget;
  g_object_set_data_full(G_OBJECT(widget), kWatchKey, watch, ForgetWatch);
#ifdef GDK_WINDOWING_X11
  static const bool answersHeard = (gdk_window_add_filter(nullptr, OnServerEvent, nullptr), true);
  (void)answersHeard;
  Watches().push_back(watch);
#endif
  // A place asked for before the window is shown is only a wish the window
  // manager may pass over; a move of a window on the screen it follows.
  for (const char *signal : {"map-event", "unmap-event", "configure-event", "window-state-event"})
    g_signal_connect(widget, signal, G_CALLBACK(OnScreenChange), watch);
  return *watch;
}

const placeWatchT *WatchOf(const wxTopLevelWindow &window) {
  GtkWidget *widget = window.GetHandle();
  return widget ? static_cast<const placeWatchT *>(g_object_get_data(G_OBJECT(widget), kWatchKey)) : nullptr;
}

// The window on the screen, where the window manager has framed it; null
// while it is not.
GdkWindow *Framed(const wxTopLevelWindow &window) {
  const placeWatchT *watch = WatchOf(window);
  return !watch || watch->mapped ? OnScreen(window.GetHandle()) : nullptr;
}
#endif

}  // namespace

bool WindowManagerMaximizes() {
#if defined(__WXGTK__) && defined(HM_WITH_GTK3) && defined(GDK_WINDOWING_X11)
  GdkScreen *screen = gdk_screen_get_default();
  if (screen && GDK_IS_X11_SCREEN(screen))
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT")) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_HORZ"));
#endif
  return true;
}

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

bool MoveToStoredRect(wxTopLevelWindow &window, const char *key, const char *maximizedKey, const char *fallback) {
  WindowRectKeeper::Follow(window);
  ToolConfig config;
  auto stored = StoredWindowRect(config.Read(key));
  if (!stored && fallback) stored = StoredWindowRect(std::string(fallback));
  if (!stored) return false;
  const wxSize least = window.GetMinSize();
  std::array<int, 4> rect = *stored;
  rect[2] = std::max(rect[2], least.GetWidth());
  rect[3] = std::max(rect[3], least.GetHeight());
  rect = RectInside(rect, ScreenAreaFor(rect));
  window.SetSize(rect[0], rect[1], rect[2], rect[3]);
  // Where nothing maximises a window (no window manager, twm, a tiling
  // one) it is not asked to: the toolkit would call it maximised although
  // it simply shows at its rect.
  const bool maximized = maximizedKey && config.Read(maximizedKey) == std::optional<std::string>("1") &&
                         WindowManagerMaximizes();
  if (maximized) window.Maximize(true);
#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
  placeWatchT &watch = Watch(window);
  watch.asked = askedRectT{rect[0], rect[1], rect[2], rect[3]};
  watch.askedMaximized = maximized;
  // Until the window stands on the screen not maximised, its normal rect
  // is the one it was asked for.
  watch.normal = wxRect(rect[0], rect[1], rect[2], rect[3]);
#endif
  return true;
}

void KeepPlaceWhenShown(wxTopLevelWindow &window, wxPoint place) {
#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
  Watch(window).asked = askedRectT{place.x, place.y, 0, 0};
#else
  (void)window;
  (void)place;
#endif
}

void WindowRectKeeper::Follow(wxTopLevelWindow &window) {
#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
  Watch(window);
#else
  (void)window;
#endif
}

WindowRectKeeper::keptT WindowRectKeeper::Kept(const wxTopLevelWindow &window, const std::optional<keptT> &left) {
#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
  const placeWatchT *watch = WatchOf(window);
  if (GdkWindow *own = Framed(window)) {
    const screenStateT now = ScreenStateOf(own);
    if (!now.sizedByWindowManager) return {now.frame, false};
    return {watch && watch->normal ? *watch->normal : now.frame, now.maximized};
  }
  if (left) return *left;
  // Gone from the screen without a word (a child window taken down with
  // its owner): as it last stood there.
  if (watch && watch->seen && watch->normal) return {*watch->normal, watch->wasMaximized};
  return {window.GetRect(), watch && watch->askedMaximized};
#else
  if (window.IsShownOnScreen()) return {window.GetRect(), window.IsMaximized()};
  if (left) return *left;
  return {window.GetRect(), window.IsMaximized()};
#endif
}

void WindowRectKeeper::Leaving(const wxTopLevelWindow &window) {
#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
  if (Framed(window)) left_ = Kept(window, std::nullopt);
#else
  if (window.IsShownOnScreen()) left_ = Kept(window, std::nullopt);
#endif
}

wxRect WindowRectKeeper::Rect(const wxTopLevelWindow &window) const { return Kept(window, left_).rect; }

bool WindowRectKeeper::Maximized(const wxTopLevelWindow &window) const { return Kept(window, left_).maximized; }

void WindowRectKeeper::Store(const wxTopLevelWindow &window, const char *key, const char *maximizedKey) const {
  const keptT kept = Kept(window, left_);
  const wxRect &r = kept.rect;
  ToolConfig config;
  config.Write(key, RectText(r.x, r.y, r.width, r.height));
  config.Write(maximizedKey, kept.maximized ? "1" : "0");
}

}  // namespace hm
