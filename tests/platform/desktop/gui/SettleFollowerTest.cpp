// The window-system unit's settle follower against a window manager the
// test plays on a connection of its own: it holds the root window's
// redirect and answers each request only when the test says so (or never),
// so that what the follower does while an answer is missing is seen, not
// guessed from timing.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/DesktopFrame.h"

namespace {

using desktop::rectT;
using desktop::settleFollowerT;

std::string Text(const rectT &r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// A window manager of the test's: every map and configure request of a
// top-level window comes to it, and is done only when the test grants it.
class PlayedWindowManager {
 public:
  PlayedWindowManager() : x_(XOpenDisplay(nullptr)) {
    if (!x_) return;
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureRedirectMask);
    XSync(x_, False);
  }
  ~PlayedWindowManager() { Leave(); }
  PlayedWindowManager(const PlayedWindowManager &) = delete;
  PlayedWindowManager &operator=(const PlayedWindowManager &) = delete;

  bool Running() const { return x_ != nullptr; }
  // Ends, as a window manager that is killed: its redirect goes, and what
  // it held unanswered with it.
  void Leave() {
    if (x_) XCloseDisplay(x_);
    x_ = nullptr;
  }
  // Takes in what came; maps every window asked to be mapped at once.
  void Pump() {
    while (x_ && XPending(x_)) {
      XEvent e;
      XNextEvent(x_, &e);
      if (e.type == MapRequest) {
        XMapWindow(x_, e.xmaprequest.window);
        XFlush(x_);
      } else if (e.type == ConfigureRequest) {
        held_.push_back(e.xconfigurerequest);
      }
    }
  }
  // The configure requests of `window` held unanswered, the oldest first.
  std::vector<XConfigureRequestEvent> HeldOf(Window window) const {
    std::vector<XConfigureRequestEvent> of;
    for (const auto &r : held_)
      if (r.window == window) of.push_back(r);
    return of;
  }
  std::vector<XConfigureRequestEvent> Held() const { return held_; }
  // Grants the request as it was asked.
  void Grant(const XConfigureRequestEvent &r) {
    XWindowChanges changes{};
    changes.x = r.x;
    changes.y = r.y;
    changes.width = r.width;
    changes.height = r.height;
    changes.border_width = r.border_width;
    XConfigureWindow(x_, r.window, static_cast<unsigned>(r.value_mask) & (CWX | CWY | CWWidth | CWHeight),
                     &changes);
    XFlush(x_);
  }
  // Moves the window `window` (a window of the program's, which it does
  // not frame) as it likes.
  void Move(Window window, int x, int y) {
    XMoveWindow(x_, window, x, y);
    XFlush(x_);
  }

 private:
  Display *x_;
  std::vector<XConfigureRequestEvent> held_;
};

class SettleFollower : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { haveDisplay_ = gdk_init_check(nullptr, nullptr); }
  void SetUp() override {
    if (!haveDisplay_ || !gdk_display_get_default() || !GDK_IS_X11_DISPLAY(gdk_display_get_default()))
      GTEST_SKIP() << "no X display";
    x_ = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    ASSERT_TRUE(wm_.Running());
    // A top-level window of the program's, its changes told to it.
    own_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 100, 80, 300, 200, 0, 0, 0);
    XSelectInput(x_, own_, StructureNotifyMask | PropertyChangeMask);
    XFlush(x_);
  }
  void TearDown() override {
    follower_.reset();
    if (own_ != None) XDestroyWindow(x_, own_);
    if (x_) XSync(x_, False);
  }

  // Follows the window with a time limit of `limit`.
  void Follow(std::chrono::milliseconds limit) {
    follower_ = std::make_unique<settleFollowerT>(
        x_, [this] { return own_; }, [this](const settleFollowerT::placeT &place) { settled_.push_back(place); },
        settleFollowerT::toldT{}, limit);
  }

  // Runs the program's and the window manager's events until `done`, with
  // a generous cap.
  bool WaitFor(const std::function<bool()> &done) {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > cap) return false;
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      wm_.Pump();
      // Neither connection is ours to block on: look again shortly.
      usleep(2 * 1000);
    }
    return true;
  }

  // The probe of the follower's round trips: the window other than the
  // program's whose requests the window manager holds.
  std::vector<XConfigureRequestEvent> ProbeRequests() const {
    std::vector<XConfigureRequestEvent> probe;
    for (const auto &r : wm_.Held())
      if (r.window != own_) probe.push_back(r);
    return probe;
  }

  // Shows the window; the follower tells where it came on the screen and
  // asks its first round trip, which the window manager holds.
  void Show() {
    XMapWindow(x_, own_);
    XFlush(x_);
    ASSERT_TRUE(WaitFor([&] { return !settled_.empty() && !ProbeRequests().empty(); }))
        << "the window did not show, or no round trip was asked";
    ASSERT_TRUE(settled_.front().cameOnScreen);
    settled_.clear();
  }

  static inline bool haveDisplay_ = false;
  Display *x_ = nullptr;
  PlayedWindowManager wm_;
  Window own_ = None;
  std::unique_ptr<settleFollowerT> follower_;
  std::vector<settleFollowerT::placeT> settled_;
};

// The window manager holds the round trip past its time limit: the
// follower asks again by itself (no event of the window comes meanwhile),
// and the late answer to the first one still counts (a window manager
// that was only stopped answers in order): the place is given once.
TEST_F(SettleFollower, AGivenUpRoundTripIsAskedAgainByItselfAndItsLateAnswerCounts) {
  Follow(std::chrono::milliseconds(200));
  Show();
  ASSERT_TRUE(WaitFor([&] { return ProbeRequests().size() >= 2; })) << "not asked again after the time limit";
  EXPECT_TRUE(settled_.empty()) << "settled without an answer";
  EXPECT_TRUE(follower_->Waiting());
  wm_.Grant(ProbeRequests().front());
  ASSERT_TRUE(WaitFor([&] { return !settled_.empty(); })) << "the late answer did not count";
  EXPECT_EQ(Text(settled_.back().now.frame), Text(rectT{100, 80, 300, 200}));
  EXPECT_FALSE(follower_->Waiting());
}

// The window manager moves the window after the round trip was asked and
// then answers it: the follower asks once more (the move may be a step of
// the window manager's on its way) and settles where the window stands at
// that answer, telling that it stood there since. (A time limit far off:
// no round trip is asked again by the limit meanwhile.)
TEST_F(SettleFollower, MovedBeforeTheAnswerItAsksOnceMoreAndSettlesWhereTheWindowManagerPutIt) {
  Follow(std::chrono::milliseconds(600 * 1000));
  Show();
  wm_.Move(own_, 250, 170);
  wm_.Grant(ProbeRequests().back());
  ASSERT_TRUE(WaitFor([&] { return ProbeRequests().size() >= 2; })) << "not asked once more after the move";
  EXPECT_TRUE(settled_.empty()) << "settled at the answer to a round trip asked before the move";
  wm_.Grant(ProbeRequests().back());
  ASSERT_TRUE(WaitFor([&] { return !settled_.empty(); })) << "the answer did not count";
  const settleFollowerT::placeT &place = settled_.back();
  EXPECT_EQ(Text(place.now.frame), Text(rectT{250, 170, 300, 200}));
  ASSERT_FALSE(place.toldSince.empty());
  EXPECT_EQ(Text(place.toldSince.back()), Text(rectT{250, 170, 300, 200}));
}

// The window manager ends while it holds the round trip: the follower asks
// again at the time limit, the server answers at once (nobody redirects
// any more), and the place is given without any change of the window.
TEST_F(SettleFollower, AWindowManagerThatEndsWhileItHoldsTheRoundTripIsNotWaitedFor) {
  Follow(std::chrono::milliseconds(200));
  Show();
  wm_.Leave();
  ASSERT_TRUE(WaitFor([&] { return !settled_.empty(); })) << "still waiting for the window manager that ended";
  EXPECT_EQ(Text(settled_.back().now.frame), Text(rectT{100, 80, 300, 200}));
}

}  // namespace
