// Where a top-level window stands on an X desktop, asked of the X server:
// the window manager's frame around it and the states the window manager
// shows it in, the frame a configure event tells, a round trip through the
// window manager, the toolkit's pixels and the work area. The mechanics
// only: what to store and when to ask is each program's own.
//
// How to use it (both programs' window places stand on it):
//   - Everything here is in the server's (device) pixels, except the work
//     area, which is in the toolkit's (logical) pixels; ToLogical turns one
//     into the other, to the nearest, a half up (ScaleOf gives the scale).
//   - ReadFrame(x, own) reads the frame, the inside and the window
//     manager's states of the top-level X window `own` together; empty
//     while the window is not mapped or has gone. frameT::state counts a
//     state only where the running window manager supports it.
//   - frameFollowerT follows the window manager's frame window (the
//     outermost window around `own`, a child of the root): Follow(own) as
//     the window is mapped or reparented; in the program's event filter
//     Of(e) says an event is of the frame window (none of the toolkit's:
//     the filter removes it); FrameToldBy(own, e.xconfigure) is the frame a
//     ConfigureNotify of the window or of its frame window tells; Settled
//     once the window manager has done with the window (after a round trip).
//   - roundTripT: Ask() after a change of the window; in the event filter,
//     Of(e) marks the probe's events (remove them), Answered(e) is true for
//     the answer to the newest Ask. Waiting() is true while an Ask is on its
//     way: false once answered, after the time limit (about a second), and
//     once another window manager runs than when it was asked, so the next
//     change asks again. A late answer to the newest Ask still counts.
//   - PlaceChangeQueued(x, own, outer) looks (takes nothing) at the events
//     Xlib has read that the toolkit has not handled yet.
//   - WorkAreaAt, WindowManagerSupports and WindowManagerCheck ask the
//     desktop itself, never a cache.
// Errors of a window that went meanwhile are trapped inside every call.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <initializer_list>
#include <optional>

namespace desktop {

// A rect of pixels: left, top, width, height.
struct rectT {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const rectT &, const rectT &) = default;
};

// The states the window manager shows a window in (_NET_WM_STATE), each
// counted only where the running window manager supports it: a state a
// program asked for on its own (GDK writes the property of a window not
// yet shown) is none of its doing.
struct wmStateT {
  bool maximizedVert = false;
  bool maximizedHorz = false;
  bool fullScreen = false;
  bool shaded = false;
  bool hidden = false;  // minimised

  // Maximised both ways.
  bool Maximized() const { return maximizedVert && maximizedHorz; }
  // In any of the states: the frame's place or size is the window
  // manager's, not the user's.
  bool Any() const { return maximizedVert || maximizedHorz || fullScreen || shaded || hidden; }
  friend bool operator==(const wmStateT &, const wmStateT &) = default;
};

// Where a top-level window stands, device pixels, read together.
struct frameT {
  // The window manager's frame: the window's inside widened by the
  // _NET_FRAME_EXTENTS it publishes, else the outermost window around it
  // (its border counted); the window itself without a window manager.
  rectT frame;
  // The window's inside on the screen.
  rectT inside;
  // The outermost window around it below the root (the window manager's
  // frame window, or the window itself) and its rect, its border counted.
  Window outer = None;
  rectT outerRect;
  wmStateT state;

  // What the frame adds to the inside (width and height).
  int BordersWidth() const { return frame.width - inside.width; }
  int BordersHeight() const { return frame.height - inside.height; }
  // What the frame adds to the outermost window (place and size); nothing
  // for most window managers.
  rectT OverOuter() const {
    return {frame.x - outerRect.x, frame.y - outerRect.y, frame.width - outerRect.width,
            frame.height - outerRect.height};
  }
};

// The frame of the top-level X window `own` as the server has it now;
// empty while it is not mapped, or gone.
std::optional<frameT> ReadFrame(Display *x, Window own);

// The outermost window around `own` below the root (the window manager's
// frame window), `own` itself without one; None when it has gone.
Window OuterWindow(Display *x, Window own);

// The running window manager's check window (_NET_SUPPORTING_WM_CHECK on
// the root window, naming itself); None when none runs that says so. A
// window manager that ended may have left the root's property behind.
Window WindowManagerCheck(Display *x);

// True when a window manager runs that says it supports every one of
// `names` (the root window's _NET_SUPPORTED).
bool WindowManagerSupports(Display *x, std::initializer_list<const char *> names);

// A length or place of the server's in the toolkit's pixels: divided by the
// scale, to the nearest, a half up.
int ToLogical(long device, int scale);
rectT ToLogical(const rectT &device, int scale);

// The toolkit's scale of the X window `own` (GDK_SCALE); 1 when unknown.
int ScaleOf(Display *x, Window own);

// The work area (the screen less the panels and docks the window manager
// keeps free) of the monitor the point (logical pixels) is on, else of the
// nearest one, in logical pixels; empty when no monitor is known.
std::optional<rectT> WorkAreaAt(Display *x, int logicalX, int logicalY);

// True when `e` tells a change of the place, size or state of the window
// `own` (configured, mapped, unmapped, reparented, its _NET_WM_STATE or
// _NET_FRAME_EXTENTS set), or a ConfigureNotify of its frame window `outer`
// (None: not followed).
bool TellsPlaceChange(const XEvent &e, Window own, Window outer);

// True when the events Xlib has read and nobody has taken yet tell a change
// of the window `own` or of its frame `outer` (looked at, not taken).
bool PlaceChangeQueued(Display *x, Window own, Window outer);

// The frame a ConfigureNotify `told` of the window `own` or of its frame
// window tells, in device pixels, with the borders of `now` (read just
// before): the window manager's events of its own sending tell the inside's
// place on the screen, the server's own do so for a window no window manager
// framed, and for the frame window (which a window manager may move and
// size without telling the window where). `overOuter` is what the frame adds
// to the frame window where known (a window manager changes the frame window
// before the window inside it). Empty for other events.
std::optional<rectT> FrameToldBy(const frameT &now, Window own, const XConfigureEvent &told,
                                 const std::optional<rectT> &overOuter);

// Follows the window manager's frame window around one top-level window:
// the server tells the program of its changes too, in their order among
// the window's.
class frameFollowerT {
 public:
  explicit frameFollowerT(Display *x) : x_(x) {}
  ~frameFollowerT() { Forget(); }
  frameFollowerT(const frameFollowerT &) = delete;
  frameFollowerT &operator=(const frameFollowerT &) = delete;

  // As `own` is mapped or reparented: the window manager has done with it,
  // what the frame adds to the frame window is noted (Settled), and the
  // frame window is listened to (another window manager's: what was noted
  // of the one before is forgotten).
  void Follow(Window own);
  // Stops listening to the frame window.
  void Forget();
  // The frame window followed; None when none.
  Window Outer() const { return outer_; }
  // True when `e` is an event of the frame window followed (none of the
  // toolkit's); its DestroyNotify ends the following.
  bool Of(const XEvent &e);
  // The window manager has done with the window standing at `now`: what
  // the frame adds to the frame window, kept for the state it is in.
  void Settled(const frameT &now);
  // The frame `told` tells of `own` (FrameToldBy), its borders read now;
  // device pixels. Empty for other events and a window gone.
  std::optional<rectT> FrameToldBy(Window own, const XConfigureEvent &told) const;

 private:
  Display *x_;
  Window outer_ = None;
  Window manager_ = None;
  // Not in any state, and in one.
  std::array<std::optional<rectT>, 2> overOuter_;
};

// A round trip through the window manager: a change of size of a window of
// the program's own that is never mapped (1 by 1 at -10,-10), which a
// window manager grants in its turn, after everything it was asked before
// (a maximise among it, whose size some give before they say it is
// maximised), and the server at once where none runs. (The frame extents
// request of the window managers' protocol is answered by some only for
// the windows they manage.)
class roundTripT {
 public:
  explicit roundTripT(Display *x, std::chrono::milliseconds limit = std::chrono::milliseconds(1000))
      : x_(x), limit_(limit) {}
  ~roundTripT();
  roundTripT(const roundTripT &) = delete;
  roundTripT &operator=(const roundTripT &) = delete;

  // Sends a new round trip; an earlier one on its way no longer counts.
  void Ask();
  // True while the newest round trip is on its way: not yet answered,
  // asked less than the time limit ago, and the same window manager runs
  // as when it was asked (one that was stopped or replaced never answers).
  bool Waiting();
  // True when `e` is an event of the probe window (none of the toolkit's).
  bool Of(const XEvent &e) const { return probe_ != None && e.xany.window == probe_; }
  // True when `e` answers the newest round trip (also after its time
  // limit); it is no longer on its way then.
  bool Answered(const XEvent &e);

 private:
  Display *x_;
  std::chrono::milliseconds limit_;
  Window probe_ = None;
  int width_ = 1;  // the probe's width as the server last told it
  int asked_ = 0;  // the width asked for; 0: none on its way
  bool waiting_ = false;
  std::chrono::steady_clock::time_point since_{};
  Window manager_ = None;
};

}  // namespace desktop
