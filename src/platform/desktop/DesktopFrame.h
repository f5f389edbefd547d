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
//     the answer to the newest Ask (or to any kept by Ask(true)). Waiting()
//     is true while an Ask is on its way: false once answered, after the
//     time limit (about a second), and once another window manager runs
//     than when it was asked. A late answer to the newest Ask still counts.
//   - PlaceChangeQueued(x, own, outer) looks (takes nothing) at the events
//     Xlib has read that the toolkit has not handled yet.
//   - settleFollowerT puts these together for one top-level window: it
//     sees the server's events (a GDK filter), asks the round trips and
//     calls the program back once the window manager has done with each
//     change: "settled at frame F in state S". The program keeps only its
//     policy (what the user's rect is, what to ask for, what to store).
//   - OffsetAdded: what a window manager added to a place asked for (the
//     one rule of taking it off again).
//   - WorkAreaAt, WindowManagerSupports and WindowManagerCheck ask the
//     desktop itself, never a cache.
// Errors of a window that went meanwhile are trapped inside every call.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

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

  // Sends a new round trip; an earlier one on its way no longer counts,
  // unless `keepEarlier`: then the answer to any of them counts (the
  // window manager answers in order: an earlier answer is as good).
  void Ask(bool keepEarlier = false);
  // True while the newest round trip is on its way: not yet answered,
  // asked less than the time limit ago, and the same window manager runs
  // as when it was asked (one that was stopped or replaced never answers).
  bool Waiting();
  // The running window manager's check window when the newest round trip
  // was asked (WindowManagerCheck).
  Window AskedOf() const { return manager_; }
  // True when `e` is an event of the probe window (none of the toolkit's).
  bool Of(const XEvent &e) const { return probe_ != None && e.xany.window == probe_; }
  // True when `e` answers a round trip that counts (also after its time
  // limit); none is on its way then.
  bool Answered(const XEvent &e);

 private:
  Display *x_;
  std::chrono::milliseconds limit_;
  Window probe_ = None;
  int width_ = 1;            // the probe's width as the server last told it
  std::vector<int> asked_;   // the widths asked for that count; empty: none on its way
  bool waiting_ = false;
  std::chrono::steady_clock::time_point since_{};
  Window manager_ = None;
};

// Asks one round trip through the window manager now and calls `done` once
// it is answered (the window manager has handled everything asked of it
// before), or once `limit` has passed without an answer (none runs that
// answers, or it was stopped). `done` runs once, from GDK's event handling;
// it must not outlive what it refers to on its own.
void WhenAnswered(Display *x, std::function<void()> done,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

// The offset a window manager added to a place the program asked for: the
// frame stands at `got` where it was asked to stand at `asked` (the same
// size). Window managers put another corner at the place asked for than
// the frame's (twm the frame window inside its border, i3 the window's
// inside), so what they add is never more than the frame's own borders,
// `bordersWidth` and `bordersHeight` (what the frame adds to the inside,
// a border of any width counted). Empty when nothing was added, the size
// differs, or the difference is more than the borders (a place of the
// window manager's own choice, or a user's move). All in one kind of
// pixels.
struct offsetT {
  int x = 0;
  int y = 0;
  friend bool operator==(const offsetT &, const offsetT &) = default;
};
std::optional<offsetT> OffsetAdded(const rectT &asked, const rectT &got, int bordersWidth, int bordersHeight);

// Follows the place of one top-level window of the program's until the
// window manager has done with each change of it, and calls the program
// back with where it then stands:
//
//   event of the window or its frame  -> counted as a change; the frame a
//     window (configured, mapped,        ConfigureNotify tells is kept
//     reparented, state or borders       (ToldSince) and handed to `told`
//     set)                               as it comes; a round trip is
//                                        asked unless one is on its way
//   MapNotify, ReparentNotify         -> the frame window followed; at the
//                                        first map `settled` at once,
//                                        marked cameOnScreen
//   round trip answered               -> changed on its way, or a change
//                                        queued after the read: asked
//                                        again; else `settled`
//   no answer within the time limit,  -> asked again at once, by itself
//   or another window manager runs       (a timer; no event need come),
//                                        and at the next event
//
// A round trip given up at its time limit still counts when its answer
// comes late (a window manager that was starved or stopped answers in
// order, the earlier first): a slow one is never asked faster than it
// answers. The new one is what another window manager (or the server,
// where none runs any more) answers.
//
// The events of the probe and of the frame window are none of the
// toolkit's: the filter removes them. Everything is in the server's
// pixels; `scale` is the toolkit's scale of the window (ScaleOf).
class settleFollowerT {
 public:
  struct placeT {
    frameT now;
    int scale = 1;
    // The place the window came on the screen at, before anyone can have
    // moved it (the window manager may not have framed it yet).
    bool cameOnScreen = false;
    // The frames the server told the window stood at since the place
    // given before, in the order of its events: where it stood between,
    // which a later change (the user's) may have left behind by now.
    std::vector<rectT> toldSince;
    // Maximised (either way) or full screen, and the place given before,
    // in no state, covered this frame: that place was a step of the window
    // manager's into this state (at its size, the borders perhaps still
    // the normal ones), not the user's. (A window manager that sizes a
    // window before it says it is maximised, xfwm4, answers a round trip
    // that comes in between, as on a starved desktop, between the two.)
    bool undoesLast = false;
  };
  using settledT = std::function<void(const placeT &)>;
  // A frame a ConfigureNotify of the window or its frame window tells, as
  // the event comes in (before the toolkit has it).
  using toldT = std::function<void(const XConfigureEvent &, const rectT &)>;

  // Follows the window `own()` names (None while it has none yet) on the
  // toolkit's display `x`, from now on until the object goes.
  settleFollowerT(Display *x, std::function<Window()> own, settledT settled, toldT told = {},
                  std::chrono::milliseconds limit = std::chrono::milliseconds(1000));
  ~settleFollowerT();
  settleFollowerT(const settleFollowerT &) = delete;
  settleFollowerT &operator=(const settleFollowerT &) = delete;

  // Asks a round trip now (after a request of the program's own that the
  // window manager may refuse without a word): `settled` comes once the
  // window manager has done with that request too.
  void Ask();
  // True while a round trip is on its way.
  bool Waiting() const { return asking_; }
  // The frames told since the place given last.
  const std::vector<rectT> &ToldSince() const { return told_; }
  // The window manager's frame window followed.
  const frameFollowerT &Frame() const { return frame_; }
  // The server told of the window's map and no unmap since; and of a
  // ConfigureNotify of the window after that map.
  bool MapTold() const { return mapTold_; }
  bool ConfiguredSinceMap() const { return configuredSinceMap_; }

 private:
  struct hookT;
  void Send(bool keepEarlier);
  void AskAgain();
  void OnEvent(const XEvent &e, bool &remove);
  void Answered();
  void LimitPassed();

  Display *x_;
  std::function<Window()> own_;
  settledT settled_;
  toldT toldHook_;
  std::chrono::milliseconds limit_;
  frameFollowerT frame_;
  roundTripT trip_;
  std::unique_ptr<hookT> hook_;
  bool asking_ = false;
  bool cameOnScreen_ = false;
  bool mapTold_ = false;
  bool configuredSinceMap_ = false;
  unsigned long changes_ = 0;       // the changes of the window seen
  unsigned long changesAsked_ = 0;  // ... when the round trip was asked
  std::vector<rectT> told_;
  // The frame of the last place given in none of the states.
  std::optional<rectT> lastInNoState_;
};

}  // namespace desktop
