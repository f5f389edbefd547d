// How a window's rect is kept, on the window-system unit (DesktopFrame):
// the frame, the window manager's states, the pixels and the settle loop
// (settleFollowerT: the server's events, the round trips, the frames told)
// are its; what to store and what to ask for are this file's.
//
//   state     event                                 what is done
//   -------   -----------------------------------   ------------------------------------------
//   asked     MoveToStoredRect, KeepPlaceWhenShown  the rect (or place) the frame is to go to
//   asked     the window maps                       its frame is put there at once (PutFrame),
//                                                   and a round trip asked after that
//   told      a configure event tells the frame     done (settled) where it stands at the rect
//             (seen as it comes in, in its order)   put to
//   any       the window manager has done with a    what shows (the follower's read, never a
//             change (the follower settled)         later one) is taken (TakeWhatShows): in a
//                                                   state of the window manager's, kept apart;
//                                                   asked, put again (6 times at most, the
//                                                   offset it adds taken off once: OffsetAdded);
//                                                   else the user's rect (normal) is the frame
//   settled   the window closes or hides            the user's rect: the frame while in no state,
//                                                   normal while in one
//
// A frame "stands at" a rect where it is that rect in the toolkit's pixels
// (ToLogical, to the nearest, a half up): on a screen scaled by 2, a frame
// whose borders are an odd number of the server's pixels is put one of
// them short of the rect (PutFrame cuts the inside), which is neither
// asked again nor stored as a change of the user's.
#include "windowplaces.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if defined(__WXGTK__) && defined(HM_WITH_GTK3)
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>

#include "platform/desktop/DesktopFrame.h"
#define HM_PLACES_ON_X11 1
#endif
#endif

#include "startup.h"
#include "toolconfig.h"

namespace hm {

namespace {

#ifdef HM_PLACES_ON_X11
// The X server of the toolkit's default display; null where it has none.
Display *Server() {
  GdkDisplay *display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}
#endif

// The free area of the screen that the rect's middle is on, else of the
// first screen.
std::array<int, 4> ScreenAreaFor(const std::array<int, 4> &rect) {
  const wxPoint middle(rect[0] + rect[2] / 2, rect[1] + rect[3] / 2);
#ifdef HM_PLACES_ON_X11
  if (Display *x = Server())
    if (const auto area = desktop::WorkAreaAt(x, middle.x, middle.y))
      return {area->x, area->y, area->width, area->height};
#endif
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

#ifdef HM_PLACES_ON_X11
wxRect Rect(const desktop::rectT &r) { return wxRect(r.x, r.y, r.width, r.height); }

// A rect of the server's pixels in the toolkit's.
wxRect Logical(const desktop::rectT &device, int scale) { return Rect(desktop::ToLogical(device, scale)); }

// True when the frame `device` (the server's pixels) stands at `rect` (the
// toolkit's): each of its numbers is the rect's in the toolkit's pixels.
// On a screen scaled by 2, a window manager whose frame adds an odd number
// of the server's pixels to a window of the toolkit's pixels grants no
// closer than one of them short: that is no change of the user's.
bool StandsAt(const desktop::rectT &device, const wxRect &rect, int scale) {
  return Logical(device, scale) == rect;
}

// What the window system shows of a window on the screen.
struct screenStateT {
  desktop::frameT server;
  int scale = 1;
  // The window manager's frame, in the toolkit's pixels.
  wxRect frame;
};

// The window `own` on the screen as the server shows it; empty while it is
// not mapped.
std::optional<screenStateT> ScreenStateOf(GdkWindow *own) {
  Display *x = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(own));
  const auto server = desktop::ReadFrame(x, GDK_WINDOW_XID(own));
  if (!server) return std::nullopt;
  const int scale = desktop::ScaleOf(x, GDK_WINDOW_XID(own));
  return screenStateT{*server, scale, Logical(server->frame, scale)};
}

// Where a window was asked to stand; a width of 0 asks for the place only.
struct askedRectT {
  int x;
  int y;
  int width;
  int height;
};

// The window of `widget` on the screen; null until the server has shown it
// (the toolkit maps it before), and once it is hidden.
GdkWindow *OnScreen(GtkWidget *widget) {
  GdkWindow *own = widget && gtk_widget_get_mapped(widget) ? gtk_widget_get_window(widget) : nullptr;
  return own && GDK_IS_X11_WINDOW(own) && !(gdk_window_get_state(own) & GDK_WINDOW_STATE_WITHDRAWN) ? own : nullptr;
}

// What is known of a window's place, kept with its widget while it lives.
struct placeWatchT {
  GtkWidget *widget = nullptr;
  // Where its frame goes once it is first on the screen in no state of the
  // window manager's, and how often it was put there.
  std::optional<askedRectT> asked;
  int placeTries = 0;
  // It was asked to show maximised.
  bool askedMaximized = false;
  // The user's rect: the frame it last had on the screen while in none of
  // the window manager's states; and the frame (the server's pixels) it
  // had when it was last seen in one.
  std::optional<wxRect> normal;
  std::optional<desktop::rectT> stateFrame;
  // The user's rect before the last place in no state was taken (taken
  // back when that place was a step of the window manager's into one).
  std::optional<wxRect> normalBefore;
  // It was on the screen once the window manager had done with it, and in
  // a state of the window manager's when last seen there, maximised both
  // ways among them.
  bool seen = false;
  bool inState = false;
  bool wasMaximized = false;
  // Where its frame was last moved to, and what the moves add to the place
  // asked for so that the frame stands there (measured once, at the first
  // move's answer: desktop::OffsetAdded).
  std::optional<wxPoint> movedTo;
  std::optional<wxPoint> moveOffset;
  // The frame the last request asked for (place and size).
  std::optional<wxRect> putTo;
  // Between the window's map event and its unmap event: what the window
  // system tells of it before (its state among it) comes before the window
  // manager has framed and placed it.
  bool mapped = false;
  // The frames (the server's pixels) the window system told the window
  // stood at since it was last seen in a state, in the order of its events.
  std::vector<desktop::rectT> toldSinceState;
  // Follows its place until the window manager has done with each change
  // (the frame window, the round trips, the map told, the frames told).
  std::unique_ptr<desktop::settleFollowerT> follower;
};

constexpr const char *kWatchKey = "hm-window-place";

// The watch's window on the X server; null before it has one.
GdkWindow *OwnWindow(const placeWatchT &watch) {
  GdkWindow *own = gtk_widget_get_window(watch.widget);
  return own && GDK_IS_X11_WINDOW(own) ? own : nullptr;
}

// The least size of the window's frame, in the toolkit's pixels: the
// larger of the least size that the toolkit gives the window manager and
// the least its contents take (the toolkit grows the window to that
// itself), widened by what the frame adds to the window now. None when
// neither is known.
std::optional<wxSize> LeastFrameSize(GtkWidget *widget) {
  GdkWindow *own = OnScreen(widget);
  const auto now = own ? ScreenStateOf(own) : std::nullopt;
  if (!now) return std::nullopt;
  const int scale = now->scale;
  wxSize least(0, 0);
  // WM_NORMAL_HINTS, in the server's pixels: flags, 4 unused, least width
  // and height.
  GdkAtom type = GDK_NONE;
  gint format = 0, length = 0;
  guchar *data = nullptr;
  constexpr long kLeastSize = 1L << 4;
  if (gdk_property_get(own, gdk_atom_intern_static_string("WM_NORMAL_HINTS"),
                       gdk_atom_intern_static_string("WM_SIZE_HINTS"), 0, 4096, FALSE, &type, &format, &length,
                       &data) &&
      data && format == 32 && length >= 7 * static_cast<gint>(sizeof(long))) {
    const auto *hints = reinterpret_cast<const long *>(data);
    if (hints[0] & kLeastSize) least = wxSize(static_cast<int>(hints[5]), static_cast<int>(hints[6]));
  }
  g_free(data);
  GtkRequisition contents{};
  gtk_widget_get_preferred_size(widget, &contents, nullptr);
  least.IncTo(wxSize(contents.width * scale, contents.height * scale));
  if (least.GetWidth() <= 0 || least.GetHeight() <= 0) return std::nullopt;
  return wxSize(desktop::ToLogical(least.GetWidth() + now->server.BordersWidth(), scale),
                desktop::ToLogical(least.GetHeight() + now->server.BordersHeight(), scale));
}

// The window is on the screen where the window manager put it, framed as
// it frames it (`now`): its frame goes where it was asked to stand, at the
// size asked for (at least the window's least size), as far inside the
// screen as the frame's size needs (a dialog's stored place from a larger
// screen). Once it was sized, the size it then has is kept (the toolkit
// may grow a window to what its contents take, a window manager keep it
// at a size of its own) and only its place follows. A frame within a pixel
// of the server's of the rect is there. False when it stands there already.
bool PutFrame(placeWatchT &watch, const screenStateT &now, const askedRectT &asked, bool sizedBefore) {
  GtkWidget *widget = watch.widget;
  const wxRect &frame = now.frame;
  const int scale = now.scale;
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
  // The window's own size is the frame's less the title bar and the
  // borders as the server has them now (the toolkit may not yet have read
  // the window's last size: a user's resize while the program was busy),
  // cut to the toolkit's pixels: where the borders are an odd number of
  // the server's pixels on a screen scaled by 2, the frame ends one of them
  // short of the size, which is that size in the toolkit's pixels, and
  // stays inside the place it was given.
  const int width = std::max(1, (size.GetWidth() * scale - now.server.BordersWidth()) / scale);
  const int height = std::max(1, (size.GetHeight() * scale - now.server.BordersHeight()) / scale);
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
    // border): what the first move's answer shows they add is taken off
    // the moves after it, once.
    if (watch.movedTo && !watch.moveOffset) {
      const desktop::rectT movedTo{watch.movedTo->x, watch.movedTo->y, frame.width, frame.height};
      const auto added = desktop::OffsetAdded(movedTo, {frame.x, frame.y, frame.width, frame.height},
                                              desktop::ToLogical(now.server.BordersWidth(), scale),
                                              desktop::ToLogical(now.server.BordersHeight(), scale));
      if (added) watch.moveOffset = wxPoint(-added->x, -added->y);
    }
    watch.movedTo = place;
    const wxPoint to = place + watch.moveOffset.value_or(wxPoint());
    if (resize)
      gdk_window_move_resize(own, to.x, to.y, width, height);
    else
      gtk_window_move(GTK_WINDOW(widget), to.x, to.y);
  } else if (resize) {
    gdk_window_resize(own, width, height);
  }
  if (resize || move) watch.putTo = wxRect(place, size);
  return resize || move;
}

// Asks the window manager for a round trip: what shows is taken once it
// has done everything it was asked before. False when it cannot be asked.
bool AskRoundTrip(placeWatchT &watch) {
  if (!watch.follower) return false;
  watch.follower->Ask();
  return true;
}

// The request is done: the window stood where it was asked to.
void AskedIsDone(placeWatchT &watch) {
  watch.asked.reset();
  watch.movedTo.reset();
  watch.moveOffset.reset();
  watch.putTo.reset();
}

// The rect the window was last asked to stand at: the frame a request put
// it to, else the rect (or place, its size 0) it was asked for.
std::optional<wxRect> AskedRect(const placeWatchT &watch) {
  if (watch.putTo) return watch.putTo;
  if (!watch.asked) return std::nullopt;
  const askedRectT &a = *watch.asked;
  return wxRect(a.x, a.y, a.width, a.height);
}

// True when the frame `device` (the server's pixels) stands where the
// window was last asked to stand.
bool StandsWhereAsked(const placeWatchT &watch, const desktop::rectT &device, int scale) {
  const auto target = AskedRect(watch);
  if (!target) return false;
  if (!watch.putTo && (target->width <= 0 || target->height <= 0))
    return StandsAt({device.x, device.y, 0, 0}, wxRect(target->GetPosition(), wxSize(0, 0)), scale);
  return StandsAt(device, *target, scale);
}

// The request is done with the frame at `device`: it is the user's rect.
void SettleAt(placeWatchT &watch, const desktop::rectT &device, int scale) {
  watch.normal = Logical(device, scale);
  AskedIsDone(watch);
}

// The configure events of the window `own` and of its frame window `outer`
// that came in and are not yet handed on, every one that the server made
// until now among them (looked at, not taken). The unit's look
// (PlaceChangeQueued) says only whether there is one; the frames told are
// wanted here.
std::vector<XConfigureEvent> QueuedConfigures(Display *x, Window own, Window outer) {
  XSync(x, False);
  struct lookT {
    Window own, outer;
    std::vector<XConfigureEvent> told;
  } look{own, outer, {}};
  XEvent none;
  // The test may call no function of Xlib's; it takes nothing.
  XCheckIfEvent(
      x, &none,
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
bool ChangedAfterItStoodWhereAsked(placeWatchT &watch, const screenStateT &now, bool atMap) {
  GdkWindow *own = OwnWindow(watch);
  if (!watch.asked || !own || !watch.follower) return false;
  const Window id = GDK_WINDOW_XID(own);
  const bool alone = atMap && now.server.outer == id;
  if (alone && watch.follower->ConfiguredSinceMap()) return true;
  Display *x = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(own));
  const desktop::frameFollowerT &frame = watch.follower->Frame();
  const std::vector<XConfigureEvent> queued = QueuedConfigures(x, id, frame.Outer());
  if (alone && !queued.empty()) return true;
  for (const XConfigureEvent &told : queued)
    if (const auto at = frame.FrameToldBy(id, told); at && StandsWhereAsked(watch, *at, now.scale))
      return true;
  return false;
}

// What the window shows (`now`), once the window manager has done what it
// was doing with it (or `atMap`, as it shows): where it stands first in no
// state of the window manager's, its frame goes where it was asked to
// stand; its frame while in no state is the user's rect.
//
// Once settled, `now` is the follower's own read, which it made sure no
// change followed; a read of the frame after it may fall among the window
// manager's next steps (fluxbox going full screen drops the borders, sets
// the frame extents to none, then sizes the frame, and says full screen
// last): its inside read before them and its extents after gives the
// inside as a frame in no state, taken for the user's rect.
void TakeWhatShows(placeWatchT &watch, const std::optional<screenStateT> &now, bool atMap = false,
                   bool undoesLast = false) {
  if (!now || !(watch.mapped && OnScreen(watch.widget))) return;
  watch.seen = true;
  const desktop::rectT &device = now->server.frame;
  if (now->server.state.Any()) {
    if (undoesLast) watch.normal = watch.normalBefore;
    watch.stateFrame = device;
    watch.inState = true;
    watch.wasMaximized = now->server.state.Maximized();
    watch.toldSinceState.clear();
    return;
  }
  watch.normalBefore = watch.normal;
  // Said to be restored, but at the maximised size still: icewm gives the
  // size back after it has said so. The frame is taken at the next change,
  // or after one more round trip when none comes.
  if (watch.stateFrame == device) {
    watch.stateFrame.reset();
    if (AskRoundTrip(watch)) return;
  }
  if (watch.inState) {
    // Back from a state: the window manager may keep another rect for it
    // (icewm the maximised place, any the maximised size for a window that
    // came maximised): it is asked for the user's rect once more; unless
    // the window system told that it stood there since (the window manager
    // restored it there): what shows is the user's change after it, which
    // the program reads late.
    watch.inState = false;
    watch.wasMaximized = false;
    const auto &told = watch.toldSinceState;
    if (watch.normal && std::any_of(told.begin(), told.end(), [&](const desktop::rectT &frame) {
          return StandsAt(frame, *watch.normal, now->scale);
        })) {
      SettleAt(watch, device, now->scale);
      return;
    }
    if (watch.normal) {
      const wxRect &r = *watch.normal;
      watch.asked = askedRectT{r.x, r.y, r.width, r.height};
      watch.placeTries = 0;
      watch.movedTo.reset();
      watch.putTo.reset();
      watch.moveOffset.reset();
    }
  }
  // The window manager may give the frame a size or place of its own
  // choice meanwhile (the one it had before it was maximised, the frame's
  // width while maximised), the toolkit may grow it to its contents: the
  // frame goes there again, a few times at most, once the window manager
  // has done with each.
  constexpr int kPlaceTries = 6;
  if (watch.asked && watch.placeTries < kPlaceTries) {
    // The request the window showed with, or one already made: looked at
    // after the frame was read, which may hold a user's change whose
    // events are still on their way.
    if ((atMap || watch.putTo) && ChangedAfterItStoodWhereAsked(watch, *now, atMap)) {
      SettleAt(watch, device, now->scale);
      return;
    }
    // Sized at most twice: as it comes on the screen (where its borders
    // may not be known yet) and once the window manager has framed it.
    const bool sizedBefore = watch.placeTries >= 2;
    ++watch.placeTries;
    if (PutFrame(watch, *now, *watch.asked, sizedBefore)) return;
  }
  SettleAt(watch, device, now->scale);
}

// The window system tells where the window stands (`frame`, the server's
// pixels, as `told` tells it): where it stands where it was last put, the
// request is done, seen in the order of the events, so that a change of
// the user's that comes after it is the user's even when the program reads
// it late.
void NoteReportedPlace(placeWatchT &watch, const XConfigureEvent &told, const desktop::rectT &frame) {
  // Before any request, only the window manager's word: its own events,
  // which it sends for a window it manages (also as it places it, before
  // it shows it), and those of its frame once the window shows.
  const Window outer = watch.follower->Frame().Outer();
  const bool request =
      watch.asked && (watch.putTo || told.send_event || (watch.follower->MapTold() && told.window == outer));
  if (!watch.inState && !request) return;
  if (watch.inState) watch.toldSinceState.push_back(frame);
  GdkWindow *own = OwnWindow(watch);
  const int scale = own ? desktop::ScaleOf(told.display, GDK_WINDOW_XID(own)) : 1;
  if (!request || !StandsWhereAsked(watch, frame, scale)) return;
  SettleAt(watch, frame, scale);
}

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
  if (!watch.mapped || event->type != GDK_MAP) return FALSE;
  // A window shown in no state goes where it was asked to stand at once,
  // before the toolkit fits the window's size to the frame it has learnt;
  // what shows is taken once the window manager has done with that too.
  // Every other change the settle follower sees itself.
  if (watch.asked) {
    GdkWindow *own = OnScreen(widget);
    TakeWhatShows(watch, own ? ScreenStateOf(own) : std::nullopt, true);
    AskRoundTrip(watch);
  }
  return FALSE;
}

void ForgetWatch(gpointer data) { delete static_cast<placeWatchT *>(data); }

// The watch of the window's place; made, and the window followed, at the
// first call.
placeWatchT &Watch(wxTopLevelWindow &window) {
  GtkWidget *widget = window.GetHandle();
  if (auto *watch = static_cast<placeWatchT *>(g_object_get_data(G_OBJECT(widget), kWatchKey))) return *watch;
  auto *watch = new placeWatchT;
  watch->widget = widget;
  g_object_set_data_full(G_OBJECT(widget), kWatchKey, watch, ForgetWatch);
  if (Display *x = Server())
    watch->follower = std::make_unique<desktop::settleFollowerT>(
        x, [watch] { return OwnWindow(*watch) ? GDK_WINDOW_XID(OwnWindow(*watch)) : None; },
        [watch](const desktop::settleFollowerT::placeT &place) {
          // As it comes on the screen, the map event puts it (OnScreenChange).
          if (!place.cameOnScreen)
            TakeWhatShows(*watch, screenStateT{place.now, place.scale, Logical(place.now.frame, place.scale)}, false,
                          place.undoesLast);
        },
        [watch](const XConfigureEvent &told, const desktop::rectT &frame) { NoteReportedPlace(*watch, told, frame); });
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

// Where the window `own` stands among the root window's children (the
// window manager's frame around it), the lowest 0; -1 when it is not there.
int StackingIndex(Display *x, Window own) {
  const Window outer = desktop::OuterWindow(x, own);
  Window root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  int at = -1;
  if (outer != None && XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
    for (unsigned int i = 0; i < count; ++i)
      if (children[i] == outer) at = static_cast<int>(i);
  if (children) XFree(children);
  return at;
}

// Once both are on the screen, the window of `owned` is told to the window
// manager as its owner's again and raised above it; nothing while either
// is not.
//
// The window manager looks up the owner a window names as it takes the
// window; one that shows before its owner (the flight data window during
// the start computation) names a window it does not manage yet, and
// openbox keeps nothing above that owner until it is told again. Either
// window's map handler may run first while the other is already on the
// screen (the toolkit marks a window shown as it reads the server's event;
// a slow program runs the other's handler much later), so whichever runs
// first tells it: a raise above an owner that the window manager does not
// know as such lasts only until the owner is made the active one.
void StandAbove(GtkWidget *owned, GtkWidget *owner) {
  GdkWindow *ownedWindow = OnScreen(owned), *ownerWindow = OnScreen(owner);
  if (!ownedWindow || !ownerWindow) return;
  // Told before the raise, on the same connection: the window manager has
  // read it by the time the window stands above its owner.
  gdk_window_set_transient_for(ownedWindow, ownerWindow);
  gdk_window_raise(ownedWindow);
  // i3 with floating windows passes over a request to raise one: it stacks
  // them in the order it last made them the active one, and puts a new one
  // that it does not make active below the others (the toolkit shows a
  // window again after hiding it with a user time of 0: not to be made
  // active). So where the window still stands below its owner once the
  // window manager has answered the raise (or a second has passed), the
  // window manager is asked to make it the active one, which raises it.
  g_object_ref(owned);
  g_object_ref(owner);
  desktop::WhenAnswered(GDK_WINDOW_XDISPLAY(ownedWindow), [owned, owner] {
    GdkWindow *ownedNow = OnScreen(owned), *ownerNow = OnScreen(owner);
    if (ownedNow && ownerNow) {
      Display *x = GDK_WINDOW_XDISPLAY(ownedNow);
      const int at = StackingIndex(x, GDK_WINDOW_XID(ownedNow));
      if (at >= 0 && at < StackingIndex(x, GDK_WINDOW_XID(ownerNow)))
        gdk_window_focus(ownedNow, gdk_x11_display_get_user_time(gdk_window_get_display(ownedNow)));
    }
    g_object_unref(owned);
    g_object_unref(owner);
  });
}

// The owner of a window that belongs to it has come on the screen (the
// window manager has framed it), or the window that belongs to it has
// (also when F12 shows it again).
gboolean OnOwnerShown(GtkWidget *owner, GdkEvent *, gpointer data) {
  StandAbove(static_cast<GtkWidget *>(data), owner);
  return FALSE;
}

gboolean OnOwnedShown(GtkWidget *owned, GdkEvent *, gpointer data) {
  StandAbove(owned, static_cast<GtkWidget *>(data));
  return FALSE;
}
#endif

}  // namespace

bool WindowManagerMaximizes() {
#ifdef HM_PLACES_ON_X11
  if (Display *x = Server())
    return desktop::WindowManagerSupports(x, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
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
#ifdef HM_PLACES_ON_X11
  placeWatchT &watch = Watch(window);
  watch.asked = askedRectT{rect[0], rect[1], rect[2], rect[3]};
  watch.askedMaximized = maximized;
  // Until the window stands on the screen in no state, its user's rect is
  // the one it was asked for.
  watch.normal = wxRect(rect[0], rect[1], rect[2], rect[3]);
#endif
  return true;
}

void KeepPlaceWhenShown(wxTopLevelWindow &window, wxPoint place) {
#ifdef HM_PLACES_ON_X11
  Watch(window).asked = askedRectT{place.x, place.y, 0, 0};
#else
  (void)window;
  (void)place;
#endif
}

void StandAboveOwner(wxTopLevelWindow &owned, wxTopLevelWindow &owner) {
#ifdef HM_PLACES_ON_X11
  GtkWidget *ownedWidget = owned.GetHandle(), *ownerWidget = owner.GetHandle();
  if (!ownedWidget || !ownerWidget || !GTK_IS_WINDOW(ownedWidget) || !GTK_IS_WINDOW(ownerWidget)) return;
  gtk_window_set_transient_for(GTK_WINDOW(ownedWidget), GTK_WINDOW(ownerWidget));
  // Each ends with the window that is not the one whose event it hears.
  g_signal_connect_object(ownerWidget, "map-event", G_CALLBACK(OnOwnerShown), ownedWidget, G_CONNECT_AFTER);
  g_signal_connect_object(ownedWidget, "map-event", G_CALLBACK(OnOwnedShown), ownerWidget, G_CONNECT_AFTER);
#else
  (void)owned;
  (void)owner;
#endif
}

void WindowRectKeeper::Follow(wxTopLevelWindow &window) {
#ifdef HM_PLACES_ON_X11
  Watch(window);
#else
  (void)window;
#endif
}

WindowRectKeeper::keptT WindowRectKeeper::Kept(const wxTopLevelWindow &window, const std::optional<keptT> &left) {
#ifdef HM_PLACES_ON_X11
  const placeWatchT *watch = WatchOf(window);
  if (GdkWindow *own = Framed(window))
    if (const auto now = ScreenStateOf(own)) {
      const desktop::wmStateT &state = now->server.state;
      if (!state.Any()) return {now->frame, false};
      return {watch && watch->normal ? *watch->normal : now->frame, state.Maximized()};
    }
  if (left) return *left;
  // Gone from the screen without a word (a child window taken down with
  // its owner, a minimised one): as it last stood there.
  if (watch && watch->seen && watch->normal) return {*watch->normal, watch->wasMaximized};
  return {window.GetRect(), watch && watch->askedMaximized};
#else
  if (window.IsShownOnScreen()) return {window.GetRect(), window.IsMaximized()};
  if (left) return *left;
  return {window.GetRect(), window.IsMaximized()};
#endif
}

void WindowRectKeeper::Leaving(const wxTopLevelWindow &window) {
#ifdef HM_PLACES_ON_X11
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
