#include "platform/desktop/DesktopFrame.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace desktop {

namespace {

// While it lives, the errors of X requests (a window that went meanwhile)
// are trapped instead of ending the program; through GDK where it has the
// display open, so that its own trap handling stays in order.
class errorTrapT {
 public:
  explicit errorTrapT(Display *x) : display_(gdk_x11_lookup_xdisplay(x)) {
    if (display_) gdk_x11_display_error_trap_push(GDK_DISPLAY(display_));
  }
  ~errorTrapT() {
    if (display_) gdk_x11_display_error_trap_pop_ignored(GDK_DISPLAY(display_));
  }
  errorTrapT(const errorTrapT &) = delete;
  errorTrapT &operator=(const errorTrapT &) = delete;

 private:
  GdkX11Display *display_;
};

Atom AtomOf(Display *x, const char *name) { return XInternAtom(x, name, False); }

// The 32-bit items of property `name` of `window` (atoms, windows,
// numbers); empty when it has none.
std::vector<unsigned long> Items32(Display *x, Window window, const char *name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char *data = nullptr;
  std::vector<unsigned long> items;
  // Items of 32 bits come as longs, as Xlib hands them over.
  if (XGetWindowProperty(x, window, AtomOf(x, name), 0, 1024, False, AnyPropertyType, &type, &format, &count, &rest,
                         &data) == Success &&
      data && format == 32) {
    const auto *longs = reinterpret_cast<const unsigned long *>(data);
    items.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return items;
}

Window CheckWindow(Display *x) {
  const std::vector<unsigned long> check = Items32(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK");
  if (check.size() != 1 || Items32(x, check[0], "_NET_SUPPORTING_WM_CHECK") != check) return None;
  return static_cast<Window>(check[0]);
}

Window Outermost(Display *x, Window id) {
  for (Window outer = id;;) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, outer, &root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    if (parent == root || parent == None) return outer;
    outer = parent;
  }
}

// The window manager's states of `own`, each where the running window
// manager supports it.
wmStateT StateOf(Display *x, Window own) {
  wmStateT state;
  const std::vector<unsigned long> has = Items32(x, own, "_NET_WM_STATE");
  if (has.empty() || CheckWindow(x) == None) return state;
  const std::vector<unsigned long> supported = Items32(x, DefaultRootWindow(x), "_NET_SUPPORTED");
  const auto in = [&](const char *name) {
    const Atom atom = AtomOf(x, name);
    return std::find(has.begin(), has.end(), atom) != has.end() &&
           std::find(supported.begin(), supported.end(), atom) != supported.end();
  };
  state.maximizedVert = in("_NET_WM_STATE_MAXIMIZED_VERT");
  state.maximizedHorz = in("_NET_WM_STATE_MAXIMIZED_HORZ");
  state.fullScreen = in("_NET_WM_STATE_FULLSCREEN");
  state.shaded = in("_NET_WM_STATE_SHADED");
  state.hidden = in("_NET_WM_STATE_HIDDEN");
  return state;
}

}  // namespace

std::optional<frameT> ReadFrame(Display *x, Window own) {
  errorTrapT trap(x);
  XWindowAttributes attributes{};
  int left = 0, top = 0;
  Window child = None;
  if (!XGetWindowAttributes(x, own, &attributes) || attributes.map_state == IsUnmapped ||
      !XTranslateCoordinates(x, own, attributes.root, 0, 0, &left, &top, &child))
    return std::nullopt;
  const Window outer = Outermost(x, own);
  Window root = None;
  int ox = 0, oy = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (outer == None || !XGetGeometry(x, outer, &root, &ox, &oy, &width, &height, &border, &depth))
    return std::nullopt;
  frameT now;
  now.inside = rectT{left, top, attributes.width, attributes.height};
  now.outer = outer;
  now.outerRect = rectT{ox, oy, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border)};
  // The window manager's borders: left, right, top, bottom; none told
  // (twm, or no window manager): the frame is the outermost window.
  const std::vector<unsigned long> extents = Items32(x, own, "_NET_FRAME_EXTENTS");
  if (extents.size() == 4) {
    const int l = static_cast<int>(extents[0]), r = static_cast<int>(extents[1]);
    const int t = static_cast<int>(extents[2]), b = static_cast<int>(extents[3]);
    now.frame = rectT{left - l, top - t, attributes.width + l + r, attributes.height + t + b};
  } else {
    now.frame = now.outerRect;
  }
  now.state = StateOf(x, own);
  return now;
}

Window OuterWindow(Display *x, Window own) {
  errorTrapT trap(x);
  return Outermost(x, own);
}

Window WindowManagerCheck(Display *x) {
  errorTrapT trap(x);
  return CheckWindow(x);
}

bool WindowManagerSupports(Display *x, std::initializer_list<const char *> names) {
  errorTrapT trap(x);
  if (CheckWindow(x) == None) return false;
  const std::vector<unsigned long> supported = Items32(x, DefaultRootWindow(x), "_NET_SUPPORTED");
  return std::all_of(names.begin(), names.end(), [&](const char *name) {
    return std::find(supported.begin(), supported.end(), AtomOf(x, name)) != supported.end();
  });
}

int ToLogical(long device, int scale) {
  if (scale <= 1) return static_cast<int>(device);
  return static_cast<int>(std::floor(static_cast<double>(device) / scale + 0.5));
}

rectT ToLogical(const rectT &device, int scale) {
  return {ToLogical(device.x, scale), ToLogical(device.y, scale), ToLogical(device.width, scale),
          ToLogical(device.height, scale)};
}

int ScaleOf(Display *x, Window own) {
  GdkDisplay *display = GDK_DISPLAY(gdk_x11_lookup_xdisplay(x));
  GdkWindow *window = display ? gdk_x11_window_lookup_for_display(display, own) : nullptr;
  return window ? std::max(1, gdk_window_get_scale_factor(window)) : 1;
}

std::optional<rectT> WorkAreaAt(Display *x, int logicalX, int logicalY) {
  GdkX11Display *found = gdk_x11_lookup_xdisplay(x);
  GdkDisplay *display = found ? GDK_DISPLAY(found) : gdk_display_get_default();
  GdkMonitor *monitor = display ? gdk_display_get_monitor_at_point(display, logicalX, logicalY) : nullptr;
  if (!monitor) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return rectT{area.x, area.y, area.width, area.height};
}

bool TellsPlaceChange(const XEvent &e, Window own, Window outer) {
  if (outer != None && e.xany.window == outer) return e.type == ConfigureNotify && e.xconfigure.window == outer;
  if (e.xany.window != own) return false;
  switch (e.type) {
    case ConfigureNotify: return e.xconfigure.window == own;  // not a child's
    case MapNotify: return e.xmap.window == own;
    case UnmapNotify: return e.xunmap.window == own;
    case ReparentNotify: return e.xreparent.window == own;
    case PropertyNotify: {
      // Atoms are interned once a display; the look at the queue may call
      // no function of Xlib's.
      Display *x = e.xany.display;
      static Display *known = nullptr;
      static Atom state = None, extents = None;
      if (known != x) {
        state = AtomOf(x, "_NET_WM_STATE");
        extents = AtomOf(x, "_NET_FRAME_EXTENTS");
        known = x;
      }
      return e.xproperty.atom == state || e.xproperty.atom == extents;
    }
    default: return false;
  }
}

bool PlaceChangeQueued(Display *x, Window own, Window outer) {
  // Interned before the look, which may call no function of Xlib's.
  XEvent probe{};
  probe.type = PropertyNotify;
  probe.xany.display = x;
  probe.xany.window = own;
  (void)TellsPlaceChange(probe, own, None);
  struct lookT {
    Window own, outer;
    bool found = false;
  } look{own, outer};
  XEvent none;
  XCheckIfEvent(
      x, &none,
      [](Display *, XEvent *e, XPointer arg) -> Bool {
        auto *l = reinterpret_cast<lookT *>(arg);
        l->found = l->found || TellsPlaceChange(*e, l->own, l->outer);
        return False;
      },
      reinterpret_cast<XPointer>(&look));
  return look.found;
}

std::optional<rectT> FrameToldBy(const frameT &now, Window own, const XConfigureEvent &told,
                                 const std::optional<rectT> &overOuter) {
  const rectT &f = now.frame;
  const int border = 2 * told.border_width;
  if (told.window == now.outer && told.window != own) {
    const rectT add = overOuter.value_or(now.OverOuter());
    return rectT{told.x + add.x, told.y + add.y, told.width + border + add.width, told.height + border + add.height};
  }
  if (told.window == own && (told.send_event || now.outer == own)) {
    const int l = now.inside.x - f.x, t = now.inside.y - f.y;
    return rectT{told.x - l, told.y - t, told.width + border + now.BordersWidth(),
                 told.height + border + now.BordersHeight()};
  }
  return std::nullopt;
}

void frameFollowerT::Follow(Window own) {
  const Window manager = WindowManagerCheck(x_);
  if (manager != manager_) overOuter_ = {};
  manager_ = manager;
  if (const std::optional<frameT> now = ReadFrame(x_, own)) Settled(*now);
  errorTrapT trap(x_);
  Window outer = Outermost(x_, own);
  if (outer == own) outer = None;
  if (outer == outer_) return;
  Forget();
  if (outer != None) XSelectInput(x_, outer, StructureNotifyMask);
  outer_ = outer;
}

void frameFollowerT::Forget() {
  if (outer_ == None) return;
  errorTrapT trap(x_);
  XSelectInput(x_, outer_, NoEventMask);
  outer_ = None;
}

bool frameFollowerT::Of(const XEvent &e) {
  if (outer_ == None || e.xany.window != outer_) return false;
  if (e.type == DestroyNotify && e.xdestroywindow.window == outer_) outer_ = None;
  return true;
}

void frameFollowerT::Settled(const frameT &now) { overOuter_[now.state.Any()] = now.OverOuter(); }

std::optional<rectT> frameFollowerT::FrameToldBy(Window own, const XConfigureEvent &told) const {
  const std::optional<frameT> now = ReadFrame(x_, own);
  if (!now) return std::nullopt;
  return desktop::FrameToldBy(*now, own, told, overOuter_[now->state.Any()]);
}

roundTripT::~roundTripT() {
  if (probe_ == None) return;
  errorTrapT trap(x_);
  XDestroyWindow(x_, probe_);
}

void roundTripT::Ask(bool keepEarlier) {
  errorTrapT trap(x_);
  if (probe_ == None) {
    probe_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(x_, probe_, StructureNotifyMask);
    width_ = 1;
  }
  // A width the probe has not and was not asked for by the round trips on
  // their way, so that the request is a change and its answer tells itself
  // from a late answer to one that no longer counts (a window manager that
  // was only slow).
  int width = 1;
  while (width == width_ || std::find(asked_.begin(), asked_.end(), width) != asked_.end()) ++width;
  if (!keepEarlier) asked_.clear();
  asked_.push_back(width);
  XWindowChanges changes{};
  changes.width = width;
  XConfigureWindow(x_, probe_, CWWidth, &changes);
  XFlush(x_);
  waiting_ = true;
  since_ = std::chrono::steady_clock::now();
  manager_ = CheckWindow(x_);
}

bool roundTripT::Waiting() {
  if (!waiting_) return false;
  if (std::chrono::steady_clock::now() - since_ >= limit_ || WindowManagerCheck(x_) != manager_) waiting_ = false;
  return waiting_;
}

bool roundTripT::Answered(const XEvent &e) {
  if (!Of(e) || e.type != ConfigureNotify || e.xconfigure.window != probe_) return false;
  width_ = e.xconfigure.width;
  if (std::find(asked_.begin(), asked_.end(), width_) == asked_.end()) return false;
  asked_.clear();
  waiting_ = false;
  return true;
}

std::optional<offsetT> OffsetAdded(const rectT &asked, const rectT &got, int bordersWidth, int bordersHeight) {
  const offsetT off{got.x - asked.x, got.y - asked.y};
  if (asked.width != got.width || asked.height != got.height || off == offsetT{}) return std::nullopt;
  if (std::abs(off.x) > std::max(0, bordersWidth) || std::abs(off.y) > std::max(0, bordersHeight)) return std::nullopt;
  return off;
}

// The follower's hook on the toolkit's display: a filter that sees every
// event of the server as GDK reads it, in its order, and the time limit.
struct settleFollowerT::hookT {
  settleFollowerT *follower;
  guint limit = 0;

  static GdkFilterReturn OnEvent(GdkXEvent *raw, GdkEvent *, gpointer data) {
    auto *hook = static_cast<hookT *>(data);
    bool remove = false;
    hook->follower->OnEvent(*static_cast<const XEvent *>(raw), remove);
    return remove ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
  }
  static gboolean OnLimit(gpointer data) {
    auto *hook = static_cast<hookT *>(data);
    hook->limit = 0;
    hook->follower->LimitPassed();
    return G_SOURCE_REMOVE;
  }
  void Arm(std::chrono::milliseconds after) {
    if (limit != 0) g_source_remove(limit);
    limit = g_timeout_add(static_cast<guint>(after.count()), OnLimit, this);
  }
  void Disarm() {
    if (limit != 0) g_source_remove(limit);
    limit = 0;
  }
};

settleFollowerT::settleFollowerT(Display *x, std::function<Window()> own, settledT settled, toldT told,
                                 std::chrono::milliseconds limit)
    : x_(x),
      own_(std::move(own)),
      settled_(std::move(settled)),
      toldHook_(std::move(told)),
      limit_(limit),
      frame_(x),
      trip_(x, limit),
      hook_(std::make_unique<hookT>(hookT{this})) {
  gdk_window_add_filter(nullptr, hookT::OnEvent, hook_.get());
}

settleFollowerT::~settleFollowerT() {
  hook_->Disarm();
  gdk_window_remove_filter(nullptr, hookT::OnEvent, hook_.get());
}

void settleFollowerT::Ask() { Send(false); }

void settleFollowerT::Send(bool keepEarlier) {
  trip_.Ask(keepEarlier);
  asking_ = true;
  changesAsked_ = changes_;
  hook_->Arm(limit_);
}

void settleFollowerT::AskAgain() {
  // A window manager that is only slow (starved, stopped) still counts
  // with its answer to the earlier one, which comes first; one that was
  // replaced (or none: the server answers) answers the new one.
  Send(WindowManagerCheck(x_) == trip_.AskedOf());
}

void settleFollowerT::LimitPassed() {
  // Given up: asked again at once, whatever comes.
  if (asking_) AskAgain();
}

void settleFollowerT::Answered() {
  asking_ = false;
  hook_->Disarm();
  // Changed again on the way: once the window manager has done that too.
  if (changes_ != changesAsked_) return Ask();
  const Window own = own_ ? own_() : None;
  if (own == None) return;
  const std::optional<frameT> now = ReadFrame(x_, own);
  // What was read may hold part of a newer change (its events came while
  // it was read): once the window manager has done all of it.
  if (PlaceChangeQueued(x_, own, frame_.Outer())) return Ask();
  if (!now) return;
  // The window manager has done with the window.
  frame_.Settled(*now);
  placeT place{*now, ScaleOf(x_, own), false, {}};
  place.toldSince.swap(told_);
  if (now->state.Any()) {
    // A maximise or full screen grows the frame: a place before it that
    // already covered the state's frame (at the state's size, the borders
    // perhaps still the normal ones) was its first step.
    const wmStateT &state = now->state;
    const rectT &f = now->frame;
    place.undoesLast = (state.maximizedVert || state.maximizedHorz || state.fullScreen) && lastInNoState_ &&
                       lastInNoState_->x <= f.x && lastInNoState_->y <= f.y &&
                       lastInNoState_->x + lastInNoState_->width >= f.x + f.width &&
                       lastInNoState_->y + lastInNoState_->height >= f.y + f.height;
    lastInNoState_.reset();
  } else {
    lastInNoState_ = now->frame;
  }
  // Kept: the callback may end the follower's owner's interest.
  const settledT settled = settled_;
  if (settled) settled(place);
}

void settleFollowerT::OnEvent(const XEvent &e, bool &remove) {
  if (trip_.Of(e)) {
    // No window of the toolkit's.
    remove = true;
    if (trip_.Answered(e)) Answered();
    return;
  }
  // The frame around the window is none of the toolkit's.
  remove = frame_.Of(e);
  const Window own = own_ ? own_() : None;
  if (own == None || !TellsPlaceChange(e, own, frame_.Outer())) return;
  ++changes_;
  if (e.type == ConfigureNotify)
    if (const std::optional<rectT> frame = frame_.FrameToldBy(own, e.xconfigure)) {
      told_.push_back(*frame);
      if (toldHook_) toldHook_(e.xconfigure, *frame);
    }
  // As it shows (or another window manager takes it), the window manager
  // has done with the window; the program's request for its place is
  // still to come.
  if ((e.type == MapNotify && e.xmap.window == own) || (e.type == ReparentNotify && e.xreparent.window == own))
    frame_.Follow(own);
  if (e.type == MapNotify && e.xmap.window == own && !cameOnScreen_) {
    cameOnScreen_ = true;
    told_.clear();
    if (const std::optional<frameT> now = ReadFrame(x_, own)) {
      const settledT settled = settled_;
      if (settled) settled(placeT{*now, ScaleOf(x_, own), true, {}});
    }
  }
  if (e.type == MapNotify && e.xmap.window == own) {
    mapTold_ = true;
    configuredSinceMap_ = false;
  }
  if (e.type == UnmapNotify && e.xunmap.window == own) mapTold_ = false;
  if (e.type == ConfigureNotify && e.xconfigure.window == own) configuredSinceMap_ = true;
  // Else its answer looks again; one given up (its time limit passed, or
  // another window manager runs) is asked again now.
  if (!asking_)
    Ask();
  else if (!trip_.Waiting())
    AskAgain();
}

// One round trip of WhenAnswered; deletes itself at the answer or at the
// time limit.
namespace {

struct oneAnswerT {
  oneAnswerT(Display *x, std::function<void()> done) : trip(x), done(std::move(done)) {}
  roundTripT trip;
  std::function<void()> done;
  guint limit = 0;
};

void EndOneAnswer(oneAnswerT *wait);

GdkFilterReturn OnOneAnswerEvent(GdkXEvent *raw, GdkEvent *, gpointer data) {
  auto *wait = static_cast<oneAnswerT *>(data);
  const XEvent &e = *static_cast<const XEvent *>(raw);
  if (!wait->trip.Of(e)) return GDK_FILTER_CONTINUE;
  if (wait->trip.Answered(e)) EndOneAnswer(wait);
  return GDK_FILTER_REMOVE;
}

gboolean OnOneAnswerLimit(gpointer data) {
  auto *wait = static_cast<oneAnswerT *>(data);
  wait->limit = 0;
  EndOneAnswer(wait);
  return G_SOURCE_REMOVE;
}

void EndOneAnswer(oneAnswerT *wait) {
  gdk_window_remove_filter(nullptr, OnOneAnswerEvent, wait);
  if (wait->limit != 0) g_source_remove(wait->limit);
  std::function<void()> done = std::move(wait->done);
  delete wait;
  if (done) done();
}

}  // namespace

void WhenAnswered(Display *x, std::function<void()> done, std::chrono::milliseconds limit) {
  auto *wait = new oneAnswerT(x, std::move(done));
  gdk_window_add_filter(nullptr, OnOneAnswerEvent, wait);
  wait->limit = g_timeout_add(static_cast<guint>(limit.count()), OnOneAnswerLimit, wait);
  wait->trip.Ask();
}

}  // namespace desktop
