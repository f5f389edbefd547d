// The built program restarted under a window manager, run as the log book
// runs it (an IGC file and the folder of its claim) and answered as a user
// answers it: its boxes closed, the main window closed with its close box.
// Its windows come back where and as large as they were closed, their
// frames (title bar and borders) included, and a place stored off the
// screen comes inside it; a window maximised at its close keeps the
// user's rect and comes back maximised, under each window manager and on
// a scaled screen; one closed in another of the window manager's states
// (shaded, minimised, maximised one way, full screen) keeps it too; on a
// scaled screen whose frames add odd pixels nothing creeps over starts;
// the flight data window stands above the main window, at every start and
// shown again with F12 (i3 floating too); a window manager
// replaced while the program waits for its answer is followed. What the
// windows' frames are is read from the window system and the window
// manager, not from the program.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HollowmapGuiSupport.h"
#include "startup.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"
#include "toolconfig.h"

namespace {

namespace fs = std::filesystem;

// What one run showed and stored.
struct RunT {
  // The frames of the main window and of the flight data window on the
  // screen, once each stood where it was asked to (or when the wait for
  // that ended).
  std::optional<wxRect> main, details;
  std::optional<std::string> storedMain, storedDetails;
  int exitCode = -1;
};

// "x y width height", as the settings store a rect; "(none)" for no rect.
std::string Text(const std::optional<wxRect> &r) { return r ? hm::RectText(r->x, r->y, r->width, r->height) : "(none)"; }

// The value stored under `key`, "(none)" when there is none.
std::string Stored(const char *key) { return hm::ToolConfig().Read(key, "(none)"); }

Display *Server() { return qbtest::ToolkitXDisplay(); }

// The windows of the process `pid` that a window manager gave a frame, or
// that stand on the root themselves: found in the window tree, for window
// managers that keep no list of their clients (twm, none at all). The
// oldest first, as the tree holds them.
std::vector<unsigned long> ClientWindowsOfProcess(pid_t pid) {
  std::vector<unsigned long> found;
  const auto walk = [&](auto &&self, Window window, int depth) -> void {
    const auto owner = qbtest::WindowProperty32(window, "_NET_WM_PID");
    if (!owner.empty() && owner[0] == static_cast<unsigned long>(pid)) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(Server(), window, &attributes) && attributes.map_state == IsViewable)
        found.push_back(window);
      return;
    }
    if (depth == 0) return;
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(Server(), window, &root, &parent, &children, &count)) return;
    const std::vector<Window> below(children, children + count);
    if (children) XFree(children);
    for (Window child : below) self(self, child, depth - 1);
  };
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  walk(walk, DefaultRootWindow(Server()), 4);
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  return found;
}

// Asks the window `id` itself to close, as every window manager's close
// box does (WM_DELETE_WINDOW); also where none runs.
void AskToClose(unsigned long id) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(Server(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(Server(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  XSendEvent(Server(), id, False, NoEventMask, &event);
  XFlush(Server());
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
}

// The free area of the screen in the server's pixels: the window
// manager's _NET_WORKAREA, else the whole screen.
wxRect WorkArea() {
  const auto area = qbtest::WindowProperty32(DefaultRootWindow(Server()), "_NET_WORKAREA");
  if (area.size() >= 4)
    return wxRect(static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                  static_cast<int>(area[3]));
  return wxRect(0, 0, DisplayWidth(Server(), DefaultScreen(Server())), DisplayHeight(Server(), DefaultScreen(Server())));
}

// A rect of the server's pixels in the toolkit's pixels of a program that
// runs scaled by `scale`: each number divided by the scale, to the nearest,
// a half up, as the program takes them.
wxRect Unscaled(const wxRect &r, int scale) {
  const auto in = [scale](int v) { return static_cast<int>(std::floor(static_cast<double>(v) / scale + 0.5)); };
  return wxRect(in(r.x), in(r.y), in(r.width), in(r.height));
}

// The program on the flight, started as the log book starts it ("-C -f
// file -o folder"), scaled by `scale` (GDK_SCALE in its environment
// alone), under the window manager of the test's display.
class ProgramRun {
 public:
  ProgramRun(const fs::path &program, const fs::path &igc, const fs::path &output, int scale) : scale_(scale) {
    std::vector<std::string> args{program.string(), "-C", "-f", igc.string(), "-o", output.string()};
    if (scale != 1) args.insert(args.begin(), {"env", "GDK_SCALE=" + std::to_string(scale)});
    pid_ = qbtest::StartProgram(args, -1, false);
  }
  ~ProgramRun() {
    if (pid_ > 0 && !Exited()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
  }
  ProgramRun(const ProgramRun &) = delete;
  ProgramRun &operator=(const ProgramRun &) = delete;

  bool Started() const { return pid_ > 0; }

  // Holds the program still, as a busy machine does, or lets it go on:
  // what the window system tells it meanwhile waits for it.
  void Hold(bool still) { kill(pid_, still ? SIGSTOP : SIGCONT); }

  // The program's shown window titled `title`; 0 while there is none.
  unsigned long Window(const std::string &title) {
    for (unsigned long id : ClientWindowsOfProcess(pid_))
      if (qbtest::WindowTitle(id) == title) return id;
    return 0;
  }
  // The frame of the window titled `title` on the screen, in the
  // program's pixels; empty while there is none.
  std::optional<wxRect> Frame(const std::string &title) {
    const unsigned long id = Window(title);
    if (id == 0) return std::nullopt;
    const auto frame = qbtest::FrameRectOfWindow(id);
    if (!frame) return std::nullopt;
    return Unscaled(*frame, scale_);
  }

  // The frame of the window titled `title` on the screen in the server's
  // pixels; empty while there is none.
  std::optional<wxRect> ServerFrame(const std::string &title) {
    const unsigned long id = Window(title);
    return id ? qbtest::FrameRectOfWindow(id) : std::nullopt;
  }

  // The user's change of the window titled `title` (the X window `id`),
  // made while the program is held still: once it stands (the frame has
  // left `from`, the inside has the size `inside` of the server's pixels),
  // the program goes on, and what it may undo shows within 2 s. The frame
  // then, which must still show the change.
  std::optional<wxRect> AfterTheUsersChange(const std::string &title, unsigned long id, const wxPoint &from,
                                            const wxSize &inside) {
    std::optional<wxRect> frame;
    const bool changed = Until([&] {
      frame = Frame(title);
      return frame && frame->GetPosition() != from && qbtest::ScreenRectOfWindow(id).GetSize() == inside;
    });
    Hold(false);
    EXPECT_TRUE(changed) << "not moved and sized: the frame stands at " << Text(frame);
    Until([] { return false; }, 2);
    frame = Frame(title);
    if (!frame) return frame;
    EXPECT_NE(frame->GetPosition(), from) << "the move was undone";
    EXPECT_EQ(qbtest::ScreenRectOfWindow(id).GetSize(), inside) << "the resize was undone";
    return frame;
  }

  // Lets the events run until `done` (or the program ended, or the cap);
  // the program's boxes are answered with their close box as they come,
  // the one titled `heldTitle` once `mayClose` says so of its frame (in
  // the program's pixels), whose frame is then kept in `held`. False when
  // the cap ended the wait.
  bool Until(const std::function<bool()> &done, int capSeconds = 90) {
    return qbtest::PumpUntil(
        [&] {
          if (Exited()) return true;
          for (unsigned long id : ClientWindowsOfProcess(pid_)) {
            if (answered_.count(id) || !qbtest::WindowIsModal(id)) continue;
            const auto frame = qbtest::FrameRectOfWindow(id);
            if (!frame) continue;
            const wxRect shown = Unscaled(*frame, scale_);
            if (!heldTitle.empty() && qbtest::WindowTitle(id) == heldTitle) {
              lastHeld = shown;
              if (!mayClose(shown)) continue;
              held = shown;
            }
            answered_.insert(id);
            AskToClose(id);
          }
          return done();
        },
        capSeconds);
  }

  // Closes the window titled `title` with its close box and waits for the
  // program's end; its exit code (128 + the signal when it was killed).
  int CloseAndEnd(const std::string &title) { return CloseAndEnd(Window(title), title); }
  // The same for the window `id`, also when it is not on the screen
  // (minimised, or shaded where that takes the window off).
  int CloseAndEnd(unsigned long id, const std::string &title) {
    if (id) AskToClose(id);
    if (!qbtest::PumpUntil([&] { return Exited(); }, 90)) {
      ADD_FAILURE() << "the program did not end when its window \"" << title << "\" was closed";
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      ended_ = true;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

  std::string heldTitle;
  std::function<bool(const wxRect &)> mayClose;
  std::optional<wxRect> held, lastHeld;

 private:
  bool Exited() { return ended_ || (ended_ = waitpid(pid_, &status_, WNOHANG) == pid_); }

  int scale_;
  pid_t pid_ = 0;
  int status_ = 0;
  bool ended_ = false;
  std::set<unsigned long> answered_;
};

// The tests of the program's windows under a window manager (`wm`), the
// program scaled by `scale`: the settings in a home of the test's own,
// the flight in a folder of its own.
class ProgramWindowsBase : public GuiTest {
 protected:
  void StartUnder(qbtest::WindowManagerET wm, int scale) {
    scale_ = scale;
    wm_ = std::make_unique<qbtest::ScopedWindowManager>(wm);
    if (!wm_->Running()) GTEST_SKIP() << wm_->Why();
    program_ = qbtest::ProgramDir() / "hollowmap";
    ASSERT_TRUE(fs::exists(program_)) << program_;
    UseFlight({"Hans Meier", "Fiesch"});
  }
  void TearDown() override { wm_.reset(); }

  void UseFlight(const hmgui::IgcHeader &header) {
    igc_ = hmgui::WriteFile(work_.path(), "flight.igc", hmgui::IgcText(hmgui::TriangleCourse(), 40, header));
  }
  std::unique_ptr<ProgramRun> Start() {
    auto run = std::make_unique<ProgramRun>(program_, igc_, work_.path(), scale_);
    EXPECT_TRUE(run->Started()) << "cannot start " << program_;
    return run;
  }
  // The main window's title: the flight's file.
  std::string MainTitle() const { return igc_.string(); }

  qbtest::TempHome home_;
  qbtest::TempDir work_;
  std::unique_ptr<qbtest::ScopedWindowManager> wm_;
  fs::path program_, igc_;
  int scale_ = 1;
};

class ProgramWindows : public ProgramWindowsBase {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    StartUnder(qbtest::WindowManagerET::kOpenbox, 1);
  }

  // Runs the program on the flight as the log book does; closes its boxes
  // as they come (the log has no signature: a box says so), waits until
  // its main window's frame stands at `main` and the flight data window's
  // at `details` (when given), and closes the main window with its close
  // box. Every wait has a generous cap; what the frames were then is in
  // the result.
  RunT Run(const wxRect &main, std::optional<wxRect> details) {
    RunT run;
    auto program = Start();
    if (!program->Started()) return run;
    program->Until([&] {
      run.main = program->Frame(MainTitle());
      run.details = program->Frame("Flugdaten");
      return run.main == main && (!details || run.details == details);
    });
    run.exitCode = program->CloseAndEnd(MainTitle());
    run.storedMain = hm::ToolConfig().Read("position");
    run.storedDetails = hm::ToolConfig().Read("tskposition");
    return run;
  }
};

// Three starts in a row: each time the main window's frame stands at the
// stored place and size, and the same is stored again; the flight data
// window keeps the place and size of its first start.
TEST_F(ProgramWindows, RestartedThreeTimesTheWindowsKeepTheirPlaceAndSize) {
  const wxRect main(400, 300, 298, 275);
  hm::ToolConfig().Write("position", Text(main));
  hm::ToolConfig().Write("tskposition", "760 120 520 480");
  std::optional<wxRect> details;
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const RunT run = Run(main, details);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Text(run.main), Text(main)) << "the main window's frame on the screen";
    EXPECT_EQ(run.storedMain, Text(main));
    ASSERT_TRUE(run.details) << "no flight data window showed";
    if (details) {
      EXPECT_EQ(Text(run.details), Text(details)) << "the flight data window's frame on the screen";
    }
    details = run.details;
    EXPECT_EQ(run.storedDetails, Text(run.details));
  }
}

// Stored for a larger screen: the main window comes inside this one,
// moved the least, at its stored size where that fits and cut to the
// screen's where not, and the place it had is stored.
TEST_F(ProgramWindows, AWindowStoredOffTheScreenComesInsideItOnAScreen1280x1024) {
  const struct {
    const char *stored;
    wxRect inside;
  } cases[] = {
      {"3000 3000 600 450", {680, 574, 600, 450}},
      {"-100 -100 2000 1500", {0, 0, 1280, 1024}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    hm::ToolConfig().Write("position", c.stored);
    const RunT run = Run(c.inside, std::nullopt);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Text(run.main), Text(c.inside)) << "the main window's frame on the screen";
    EXPECT_EQ(run.storedMain, Text(c.inside));
  }
}

// A window manager on the test's display and the scale of the program's
// screen; `name` names the case ("Screen<W>x<H>" in it gives the display
// that size).
struct DesktopT {
  qbtest::WindowManagerET wm;
  int scale;
  const char *name;
};

std::string DesktopName(const ::testing::TestParamInfo<DesktopT> &info) { return info.param.name; }
void PrintTo(const DesktopT &desktop, std::ostream *out) { *out << desktop.name; }

// Window managers that maximise a window when asked to (xfwm4 and
// fluxbox size the window before they say that it is maximised, icewm
// gives the size back after it says it is restored), and a screen scaled
// by 2 (each pixel of the program's two of the server's).
const DesktopT kMaximizing[] = {
    {qbtest::WindowManagerET::kOpenbox, 1, "Openbox"},
    {qbtest::WindowManagerET::kXfwm4, 1, "Xfwm4"},
    {qbtest::WindowManagerET::kIcewm, 1, "Icewm"},
    {qbtest::WindowManagerET::kFluxbox, 1, "Fluxbox"},
    {qbtest::WindowManagerET::kOpenbox, 2, "OpenboxScaled2OnAScreen2560x1600"},
};

// Every window manager, a scaled screen, and no window manager at all on
// a screen smaller than the stored places.
const DesktopT kPlacing[] = {
    {qbtest::WindowManagerET::kNone, 1, "NoWindowManagerOnAScreen1024x768"},
    {qbtest::WindowManagerET::kOpenbox, 2, "OpenboxScaled2OnAScreen2560x1600"},
    {qbtest::WindowManagerET::kXfwm4, 1, "Xfwm4"},
    {qbtest::WindowManagerET::kIcewm, 1, "Icewm"},
    {qbtest::WindowManagerET::kFluxbox, 1, "Fluxbox"},
    {qbtest::WindowManagerET::kTwm, 1, "Twm"},
    {qbtest::WindowManagerET::kI3, 1, "I3"},
};

// Every window manager, those that never maximise a window among them,
// and a scaled screen.
const DesktopT kMoving[] = {
    {qbtest::WindowManagerET::kOpenbox, 1, "Openbox"},
    {qbtest::WindowManagerET::kXfwm4, 1, "Xfwm4"},
    {qbtest::WindowManagerET::kIcewm, 1, "Icewm"},
    {qbtest::WindowManagerET::kFluxbox, 1, "Fluxbox"},
    {qbtest::WindowManagerET::kTwm, 1, "Twm"},
    {qbtest::WindowManagerET::kI3, 1, "I3"},
    {qbtest::WindowManagerET::kNone, 1, "NoWindowManager"},
    {qbtest::WindowManagerET::kOpenbox, 2, "OpenboxScaled2OnAScreen2560x1600"},
};

class ProgramWindowsUnder : public ProgramWindowsBase, public ::testing::WithParamInterface<DesktopT> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    StartUnder(GetParam().wm, GetParam().scale);
  }
};

class MaximizedProgramWindows : public ProgramWindowsUnder {};
class PlacedProgramWindows : public ProgramWindowsUnder {};
class MovedProgramWindows : public ProgramWindowsUnder {};

// The user's main window at 600 x 450, maximised through the window
// manager, closed: the user's rect is stored, with the note that it was
// maximised; the next start shows it maximised, and a restore brings the
// user's rect back; a move and a resize of the user's as soon as it stands
// there, read late by the program, stay and are stored. The flight data
// window, stored smaller than it can be, stands at its least size, and
// what is stored of it is its frame, at both starts.
TEST_P(MaximizedProgramWindows, MaximisedAtCloseTheUsersRectIsKeptAndComesBackOnRestore) {
  const wxRect user(200, 150, 600, 450);
  hm::ToolConfig().Write("position", Text(user));
  hm::ToolConfig().Write("tskposition", "600 150 100 100");

  std::optional<wxRect> details;
  {
    SCOPED_TRACE("the start that maximises");
    auto run = Start();
    std::optional<wxRect> main;
    run->Until([&] {
      main = run->Frame(MainTitle());
      details = run->Frame("Flugdaten");
      return main == user && details;
    });
    ASSERT_EQ(Text(main), Text(user)) << "the main window's frame on the screen";
    ASSERT_TRUE(details) << "no flight data window showed";
    const unsigned long id = run->Window(MainTitle());
    qbtest::MaximizeThroughWindowManager(id, true);
    EXPECT_TRUE(run->Until([&] {
      main = run->Frame(MainTitle());
      return qbtest::WindowIsMaximized(id) && main && main->width > user.width && main->height > user.height;
    })) << "not maximised; the frame is " << Text(main);
    // The flight data window as it stands at the close: it may have been
    // on its way to its least size when it first showed.
    details = run->Frame("Flugdaten");
    EXPECT_EQ(run->CloseAndEnd(MainTitle()), 0);
    EXPECT_EQ(Stored("position"), Text(user)) << "maximised at " << Text(main);
    EXPECT_EQ(Stored("maximized"), "1");
    EXPECT_EQ(Stored("tskposition"), Text(details)) << "the flight data window's frame";
  }
  {
    SCOPED_TRACE("the start after it");
    auto run = Start();
    unsigned long id = 0;
    std::optional<wxRect> main, detailsNow;
    EXPECT_TRUE(run->Until([&] {
      id = run->Window(MainTitle());
      detailsNow = run->Frame("Flugdaten");
      return id && qbtest::WindowIsMaximized(id) && detailsNow == details;
    })) << "maximised: " << (id && qbtest::WindowIsMaximized(id)) << ", the flight data window at "
        << Text(detailsNow) << ", not " << Text(details);
    ASSERT_NE(id, 0u);
    qbtest::RestoreThroughWindowManager(id);
    // Moved and resized by the user as soon as it stands there, while the
    // program is held still and reads of the restore only afterwards.
    run->Until([&] {
      main = run->Frame(MainTitle());
      const bool there = !qbtest::WindowIsMaximized(id) && main == user;
      if (there) run->Hold(true);
      return there;
    });
    ASSERT_EQ(Text(main), Text(user)) << "the main window's frame after the restore";
    const int s = GetParam().scale;
    const wxPoint to = (user.GetPosition() + wxPoint(30, 20)) * s;
    const wxSize inside = qbtest::ScreenRectOfWindow(id).GetSize() - wxSize(40, 30) * s;
    qbtest::ConfigureWindowDirectly(id, to.x, to.y, inside.x, inside.y);
    main = run->AfterTheUsersChange(MainTitle(), id, user.GetPosition(), inside);
    ASSERT_TRUE(main);
    EXPECT_EQ(run->CloseAndEnd(MainTitle()), 0);
    EXPECT_EQ(Stored("position"), Text(main));
    EXPECT_EQ(Stored("maximized"), "0");
    EXPECT_EQ(Stored("tskposition"), Text(details)) << "the flight data window's frame";
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, MaximizedProgramWindows, ::testing::ValuesIn(kMaximizing), DesktopName);

// Every window placed at a stored place beyond the screen's lower right
// corner (the start place question, which a flight without a site asks;
// the main window; the flight data window, stored smaller than it can be)
// stands with its whole frame in that corner of the free area of the
// screen, and what is stored of the two windows is their frames.
TEST_P(PlacedProgramWindows, StoredBeyondTheScreenEveryWindowStandsWithItsWholeFrameInside) {
  UseFlight({"Hans Meier", ""});
  hm::ToolConfig().Write("position", "3000 3000 600 450");
  hm::ToolConfig().Write("tskposition", "3000 3000 100 100");
  hm::ToolConfig().Write("paramdlg", "1400 1000");
  // The free area as the window manager tells it now: a task bar may come
  // after the window manager's own windows.
  wxRect area;
  // The whole frame inside the area, at its corner, or up to `slack`
  // pixels short of it.
  const auto inCorner = [&](const std::optional<wxRect> &frame, int slack) {
    area = Unscaled(WorkArea(), GetParam().scale);
    return frame && area.Contains(*frame) && frame->GetRight() >= area.GetRight() - slack &&
           frame->GetBottom() >= area.GetBottom() - slack;
  };
  const auto mainInCorner = [&] { return wxRect(area.GetRight() + 1 - 600, area.GetBottom() + 1 - 450, 600, 450); };

  auto run = Start();
  run->heldTitle = "Startplatz und UTC Details";
  // The question is placed by its place alone, before its size is known:
  // its frame may end a border's width short of the corner.
  run->mayClose = [&](const wxRect &frame) { return inCorner(frame, 4); };
  std::optional<wxRect> main, details;
  // The flight data window may first land a border's width off the place
  // asked for, where the window manager puts a window by its inside: it
  // is done once it stands in the corner, and what shows then is stored.
  run->Until([&] {
    main = run->Frame(MainTitle());
    details = run->Frame("Flugdaten");
    return run->held && inCorner(details, 0) && main == mainInCorner();
  });
  ASSERT_TRUE(run->held) << "the start place question did not come to the corner of " << Text(area)
                         << "; it stood at " << Text(run->lastHeld);
  EXPECT_EQ(Text(main), Text(mainInCorner())) << "the main window's frame in " << Text(area);
  EXPECT_TRUE(inCorner(details, 0)) << "the flight data window's frame " << Text(details) << " in " << Text(area);
  EXPECT_EQ(run->CloseAndEnd(MainTitle()), 0);
  EXPECT_EQ(Stored("position"), Text(main));
  EXPECT_EQ(Stored("tskposition"), Text(details));
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlacedProgramWindows, ::testing::ValuesIn(kPlacing), DesktopName);

// The main window moved and resized through the window manager (as a task
// bar or `wmctrl -e` asks it), closed: its frame as it shows is stored and
// the next start shows it there; moved and resized directly (as `xdotool
// windowmove` and `windowsize` do), the same. Where nothing maximises a
// window, a rect stored as maximised shows as it is, and what the user
// does to it is stored, not maximised.
TEST_P(MovedProgramWindows, AMoveAndAResizeAreStoredAndShownAgain) {
  const int s = GetParam().scale;
  const bool maximizes = qbtest::WindowManagerSays("_NET_WM_STATE_MAXIMIZED_VERT");
  wxRect shown(200, 150, 600, 450);
  hm::ToolConfig().Write("position", Text(shown));
  hm::ToolConfig().Write("maximized", maximizes ? "0" : "1");
  // Where the window manager takes the request (twm and no window manager
  // do not).
  const bool throughWindowManager = qbtest::WindowManagerSays("_NET_MOVERESIZE_WINDOW");
  for (const bool direct : {false, true}) {
    if (!direct && !throughWindowManager) continue;
    SCOPED_TRACE(direct ? "directly" : "through the window manager");
    {
      auto run = Start();
      std::optional<wxRect> main;
      // The user comes as soon as the main window stands at its rect, and
      // the program may not yet have read that it does.
      run->Until([&] { return (main = run->Frame(MainTitle())) == shown; });
      ASSERT_EQ(Text(main), Text(shown)) << "the main window's frame at the start";
      const unsigned long id = run->Window(MainTitle());
      const wxRect inside = qbtest::ScreenRectOfWindow(id);
      const wxPoint to = (shown.GetPosition() + (direct ? wxPoint(-20, -30) : wxPoint(40, 30))) * s;
      const wxSize size = inside.GetSize() + (direct ? wxSize(30, 20) : wxSize(-60, -40)) * s;
      // The program is held still from before the change until the
      // window stands there: it reads what the window manager told of its
      // own request and of the user's change late, one after the other.
      run->Hold(true);
      if (direct) {
        qbtest::ConfigureWindowDirectly(id, to.x, to.y, -1, -1);
        qbtest::ConfigureWindowDirectly(id, -1, -1, size.x, size.y);
      } else {
        qbtest::MoveResizeThroughWindowManager(id, to.x, to.y, size.x, size.y);
      }
      main = run->AfterTheUsersChange(MainTitle(), id, shown.GetPosition(), size);
      ASSERT_TRUE(main);
      shown = *main;
      EXPECT_EQ(run->CloseAndEnd(MainTitle()), 0);
    }
    EXPECT_EQ(Stored("position"), Text(shown));
    EXPECT_EQ(Stored("maximized"), "0");
    auto again = Start();
    std::optional<wxRect> main;
    again->Until([&] { return (main = again->Frame(MainTitle())) == shown; });
    EXPECT_EQ(Text(main), Text(shown)) << "the main window's frame at the next start";
    EXPECT_EQ(again->CloseAndEnd(MainTitle()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, MovedProgramWindows, ::testing::ValuesIn(kMoving), DesktopName);

// What the window manager shows of a window: its states and its place in
// the stacking order, and requests to it as a task bar or wmctrl sends
// them.
Atom AtomOf(const char *name) { return XInternAtom(Server(), name, False); }

// WM_STATE's and WM_CHANGE_STATE's value of a minimised window.
constexpr long kIconicState = 3;

// True when the window manager shows the window `id` in the state `state`
// ("_NET_WM_STATE_SHADED"); for "WM_STATE_ICONIC", when it is minimised.
bool InState(unsigned long id, const char *state) {
  if (std::string(state) == "WM_STATE_ICONIC") {
    const auto wmState = qbtest::WindowProperty32(id, "WM_STATE");
    return !wmState.empty() && wmState[0] == static_cast<unsigned long>(kIconicState);
  }
  const auto has = qbtest::WindowProperty32(id, "_NET_WM_STATE");
  return std::find(has.begin(), has.end(), AtomOf(state)) != has.end();
}

// Puts the window `id` into the state `state` as `wmctrl -b add,...` does
// ("WM_STATE_ICONIC": minimises it, as the title bar's button does).
void AddState(unsigned long id, const char *state) {
  if (std::string(state) == "WM_STATE_ICONIC")
    return qbtest::SendWindowManagerRequest(id, "WM_CHANGE_STATE", kIconicState, 0);
  qbtest::SendWindowManagerRequest(id, "_NET_WM_STATE", 1, static_cast<long>(AtomOf(state)), 0, 2);
}

// Where the window `id` stands in the server's stacking order, the lowest
// 0: the place of its outermost window (the window manager's frame) among
// the root window's children; -1 when it is not there. (fluxbox keeps
// _NET_CLIENT_LIST_STACKING in the order in which it took the windows, not
// as it stacks them.)
int StackingIndex(unsigned long id) {
  Display *x = Server();
  const Window root = DefaultRootWindow(x);
  int at = -1;
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  Window outer = id, top = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  while (XQueryTree(x, outer, &top, &parent, &children, &count)) {
    if (children) XFree(children);
    children = nullptr;
    if (parent == root || parent == None) break;
    outer = parent;
  }
  if (XQueryTree(x, root, &top, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i)
      if (children[i] == outer) at = static_cast<int>(i);
    if (children) XFree(children);
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  return at;
}

// The frame `shown` (the server's pixels) stands at `stored` (the
// program's pixels on a screen scaled by `scale`), each edge at most one
// pixel of the server's off: what a window manager whose frame adds an
// odd number of them grants.
bool AtTheStoredRect(const std::optional<wxRect> &shown, const wxRect &stored, int scale) {
  if (!shown) return false;
  const wxRect want(stored.x * scale, stored.y * scale, stored.width * scale, stored.height * scale);
  const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
  return near(shown->x, want.x) && near(shown->y, want.y) && near(shown->GetRight(), want.GetRight()) &&
         near(shown->GetBottom(), want.GetBottom());
}

// "x y width height" of four numbers.
wxRect RectOf(const std::string &text) {
  const auto r = hm::StoredWindowRect(text);
  return r ? wxRect((*r)[0], (*r)[1], (*r)[2], (*r)[3]) : wxRect();
}

// On a screen scaled by 2, under window managers whose frames add an odd
// number of the server's pixels (xfwm4 5, 5, 29, 5; icewm 5, 5, 24, 5),
// started three times, the start place question closed with Escape, the
// main window closed: both windows stand at their stored rects each time
// (to a pixel of the server's) and the stored rects stay as they were, the
// flight data window also where it ends at the screen's right edge. Under
// xfwm4 the rects stay even where the server's pixels are turned into the
// program's by cutting off instead of to the nearest (the frames stand where
// both agree); under icewm and openbox they do not.
class ScaledProgramWindows : public ProgramWindowsUnder {};

TEST_P(ScaledProgramWindows, ThreeStartsKeepBothStoredRectsExactly) {
  UseFlight({"Hans Meier", ""});
  const int s = GetParam().scale;
  const struct {
    const char *main, *details;
  } cases[] = {
      {"200 150 700 500", "600 400 470 380"},
      {"200 150 700 500", "810 400 470 380"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("position ") + c.main + ", tskposition " + c.details);
    hm::ToolConfig().Write("position", c.main);
    hm::ToolConfig().Write("tskposition", c.details);
    for (int start = 1; start <= 3; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      auto run = Start();
      std::optional<wxRect> main, details;
      EXPECT_TRUE(run->Until(
          [&] {
            main = run->ServerFrame(MainTitle());
            details = run->ServerFrame("Flugdaten");
            return AtTheStoredRect(main, RectOf(c.main), s) && AtTheStoredRect(details, RectOf(c.details), s);
          }))
          << "the frames in the server's pixels: main " << Text(main) << ", flight data " << Text(details);
      EXPECT_EQ(run->CloseAndEnd(MainTitle()), 0);
      EXPECT_EQ(Stored("position"), c.main);
      EXPECT_EQ(Stored("tskposition"), c.details);
    }
  }
}

const DesktopT kScaledOddFrames[] = {
    {qbtest::WindowManagerET::kXfwm4, 2, "Xfwm4Scaled2OnAScreen2560x1600"},
    {qbtest::WindowManagerET::kIcewm, 2, "IcewmScaled2OnAScreen2560x1600"},
    {qbtest::WindowManagerET::kOpenbox, 2, "OpenboxScaled2OnAScreen2560x1600"},
};

INSTANTIATE_TEST_SUITE_P(Desktops, ScaledProgramWindows, ::testing::ValuesIn(kScaledOddFrames), DesktopName);

// The program's main window and flight data window as they stand in the
// server's stacking order; a window that is not shown is 0.
struct OwnedStackingT {
  unsigned long main = 0, details = 0;
  int mainAt = -1, detailsAt = -1;
  // Both shown, the flight data window above the main window.
  bool DetailsAboveMain() const { return main && details && mainAt >= 0 && detailsAt > mainAt; }
  std::string Text() const {
    return "stacked main " + std::to_string(mainAt) + ", flight data " + std::to_string(detailsAt);
  }
};

OwnedStackingT OwnedStacking(ProgramRun &run, const std::string &mainTitle) {
  OwnedStackingT now;
  now.main = run.Window(mainTitle);
  now.details = run.Window("Flugdaten");
  if (now.main) now.mainAt = StackingIndex(now.main);
  if (now.details) now.detailsAt = StackingIndex(now.details);
  return now;
}

// Under twm placing new windows itself with a border 40 or 90 pixels wide
// (asked for a place, it puts the frame inside its border there), started
// three times and closed untouched: the main window stands at its stored
// rect each time and that rect stays stored; it never walks by the border
// at a start.
class WideBorderProgramWindows : public ProgramWindowsUnder {};

TEST_P(WideBorderProgramWindows, ThreeStartsKeepTheMainWindowsStoredRectExactly) {
  UseFlight({"Hans Meier", ""});
  const char *main = "200 150 900 700";
  hm::ToolConfig().Write("position", main);
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    auto run = Start();
    std::optional<wxRect> shown;
    EXPECT_TRUE(run->Until([&] {
      shown = run->ServerFrame(MainTitle());
      return AtTheStoredRect(shown, RectOf(main), 1);
    })) << "the main window's frame "
        << Text(shown);
    EXPECT_EQ(run->CloseAndEnd(MainTitle()), 0);
    EXPECT_EQ(Stored("position"), main);
  }
}

const DesktopT kPlacingWithWideBorders[] = {
    {qbtest::WindowManagerET::kTwmPlacingBorder40, 1, "TwmPlacingBorder40OnAScreen1600x1200"},
    {qbtest::WindowManagerET::kTwmPlacingBorder90, 1, "TwmPlacingBorder90OnAScreen1600x1200"},
};

INSTANTIATE_TEST_SUITE_P(PlacingItself, WideBorderProgramWindows, ::testing::ValuesIn(kPlacingWithWideBorders),
                         DesktopName);

// The flight data window belongs to the main window as a dialog does:
// where the two overlap, it comes up above the main window, and stays
// above it when the user makes the main window the active one.
class OwnedProgramWindows : public ProgramWindowsUnder {};

TEST_P(OwnedProgramWindows, TheFlightDataWindowStandsAboveTheMainWindow) {
  hm::ToolConfig().Write("position", "100 80 700 500");
  hm::ToolConfig().Write("tskposition", "650 120 300 380");
  auto run = Start();
  OwnedStackingT now;
  const auto above = [&] {
    now = OwnedStacking(*run, MainTitle());
    return now.DetailsAboveMain();
  };
  EXPECT_TRUE(run->Until(above)) << "as the windows came up: " << now.Text();
  ASSERT_TRUE(now.main && now.details) << "the windows did not show";
  const unsigned long main = now.main;
  // The window manager raises the window it activates before it tells
  // that it is the active one.
  qbtest::ActivateThroughWindowManager(main);
  EXPECT_TRUE(run->Until([&] { return qbtest::ActiveWindowId() == main; }, 30))
      << "the main window was not made the active one";
  EXPECT_TRUE(above()) << "with the main window active: " << now.Text();
  EXPECT_EQ(run->CloseAndEnd(MainTitle()), 0);
}

const DesktopT kStacking[] = {
    {qbtest::WindowManagerET::kOpenbox, 1, "Openbox"},
    {qbtest::WindowManagerET::kFluxbox, 1, "Fluxbox"},
};

INSTANTIATE_TEST_SUITE_P(Desktops, OwnedProgramWindows, ::testing::ValuesIn(kStacking), DesktopName);

// Started three times, the flight data window over the main window's right
// half: each time it comes up above the main window, and so again after its
// close box has hid it and F12 in the main window shows it again; it is
// still so once the program has read the window manager's answers to all
// it asked. i3 with floating windows stacks them in the order it made them
// the active one and passes over a request to raise one.
class OwnedProgramWindowsShownAgain : public ProgramWindowsUnder {};

TEST_P(OwnedProgramWindowsShownAgain, AtEveryStartAndAfterF12TheFlightDataWindowStandsAboveTheMainWindow) {
  hm::ToolConfig().Write("position", "100 80 700 500");
  hm::ToolConfig().Write("tskposition", "520 120 470 380");
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    auto run = Start();
    OwnedStackingT now;
    const auto above = [&] {
      now = OwnedStacking(*run, MainTitle());
      return now.DetailsAboveMain();
    };
    const auto heard = [&](unsigned long id) {
      return qbtest::ProgramHeardTheWindowManager(id, 2, [&](const std::function<bool()> &done) {
        return run->Until(done, 60);
      });
    };
    ASSERT_TRUE(run->Until(above, 60)) << "as the windows came up: " << now.Text();
    const unsigned long main = now.main, details = now.details;
    ASSERT_TRUE(heard(main));
    ASSERT_TRUE(above()) << "once the program heard the window manager: " << now.Text();

    // The close box hides it; F12 in the main window, the active one, shows it.
    AskToClose(details);
    ASSERT_TRUE(run->Until([&] { return run->Window("Flugdaten") == 0; }, 60)) << "the close box left it shown";
    qbtest::ActivateThroughWindowManager(main);
    ASSERT_TRUE(run->Until([&] { return qbtest::ActiveWindowId() == main; }, 30))
        << "the main window was not made the active one";
    wxUIActionSimulator().Char(WXK_F12);
    ASSERT_TRUE(run->Until(above, 60)) << "shown again with F12: " << now.Text();
    ASSERT_TRUE(heard(now.details));
    EXPECT_TRUE(above()) << "shown again, once the program heard the window manager: " << now.Text();
    EXPECT_EQ(run->CloseAndEnd(MainTitle()), 0);
  }
}

const DesktopT kStackingShownAgain[] = {
    {qbtest::WindowManagerET::kOpenbox, 1, "Openbox"},
    {qbtest::WindowManagerET::kFluxbox, 1, "Fluxbox"},
    {qbtest::WindowManagerET::kXfwm4, 1, "Xfwm4"},
    {qbtest::WindowManagerET::kIcewm, 1, "Icewm"},
    {qbtest::WindowManagerET::kI3, 1, "I3"},
};

INSTANTIATE_TEST_SUITE_P(Desktops, OwnedProgramWindowsShownAgain, ::testing::ValuesIn(kStackingShownAgain),
                         DesktopName);

// The main window put by the window manager into one of its states (shaded,
// whose frame fluxbox makes a few pixels lower at the bottom than the
// window's; maximised in height only; full screen; minimised), where the
// window manager has it, and closed so, three times: the user's rect stays
// as it was stored, and the window comes back at it, not in the state.
class ProgramWindowsInStates : public ProgramWindowsUnder {};

TEST_P(ProgramWindowsInStates, ClosedInAStateOfTheWindowManagersTheUsersRectStays) {
  const wxRect user(200, 150, 600, 450);
  for (const char *state :
       {"_NET_WM_STATE_SHADED", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_FULLSCREEN", "WM_STATE_ICONIC"}) {
    if (std::string(state) != "WM_STATE_ICONIC" && !qbtest::WindowManagerSays(state)) continue;
    SCOPED_TRACE(state);
    hm::ToolConfig().Write("position", Text(user));
    hm::ToolConfig().Write("maximized", "0");
    for (int start = 1; start <= 3; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      auto run = Start();
      std::optional<wxRect> main;
      run->Until([&] { return (main = run->Frame(MainTitle())) == user; });
      ASSERT_EQ(Text(main), Text(user)) << "the main window's frame at the start";
      const unsigned long id = run->Window(MainTitle());
      AddState(id, state);
      // Where the window manager changes the frame for the state (all but
      // a shade that leaves the frame extents as they were, and a
      // minimise), it is done once the frame has changed.
      const bool sameFrame = std::string(state) == "WM_STATE_ICONIC" ||
                             (std::string(state) == "_NET_WM_STATE_SHADED" &&
                              GetParam().wm != qbtest::WindowManagerET::kFluxbox);
      // A window manager may pass over a request that comes while it is
      // busy with the window (xfwm4 a minimise, now and then, on a loaded
      // machine): it is sent again once the window manager has answered a
      // request made after it.
      auto answered = std::make_unique<qbtest::WindowManagerRoundTrip>();
      EXPECT_TRUE(run->Until([&] {
        main = qbtest::FrameRectOfWindow(id);
        if (InState(id, state)) return sameFrame || main != user;
        if (answered->Done()) {
          AddState(id, state);
          answered = std::make_unique<qbtest::WindowManagerRoundTrip>();
        }
        return false;
      })) << "not in the state; the frame stands at " << Text(main);
      EXPECT_EQ(run->CloseAndEnd(id, MainTitle()), 0);
      EXPECT_EQ(Stored("position"), Text(user)) << "closed at " << Text(main);
      EXPECT_EQ(Stored("maximized"), "0");
    }
  }
}

const DesktopT kWithStates[] = {
    {qbtest::WindowManagerET::kFluxbox, 1, "Fluxbox"},
    {qbtest::WindowManagerET::kOpenbox, 1, "Openbox"},
    {qbtest::WindowManagerET::kXfwm4, 1, "Xfwm4"},
    {qbtest::WindowManagerET::kIcewm, 1, "Icewm"},
};

INSTANTIATE_TEST_SUITE_P(Desktops, ProgramWindowsInStates, ::testing::ValuesIn(kWithStates), DesktopName);

// True while the X window `id` is there.
bool WindowExists(unsigned long id) {
  XWindowAttributes attributes{};
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  const bool there = XGetWindowAttributes(Server(), id, &attributes) != 0;
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  return there;
}

// Tells the window `id` that it stands where it stands, as a window manager
// does (a configure event of its sending): the program looks again, through
// the window manager.
void TellWhereItStands(unsigned long id) {
  const wxRect inside = qbtest::ScreenRectOfWindow(id);
  XEvent told{};
  told.xconfigure.type = ConfigureNotify;
  told.xconfigure.event = id;
  told.xconfigure.window = id;
  told.xconfigure.x = inside.x;
  told.xconfigure.y = inside.y;
  told.xconfigure.width = inside.width;
  told.xconfigure.height = inside.height;
  XSendEvent(Server(), id, False, StructureNotifyMask, &told);
  XFlush(Server());
}

// The window manager stopped once the main window stands, an event that
// makes the program look again through the window manager, which never
// answers, the window manager killed and another started: the program
// follows the window under the new one: a move of the user's, then a
// maximise, and at the close the moved rect is stored as the user's.
TEST_F(ProgramWindows, AWindowManagerReplacedWhileTheProgramWaitsForItsAnswerIsFollowed) {
  const wxRect stored(100, 80, 700, 500);
  hm::ToolConfig().Write("position", Text(stored));
  std::unique_ptr<qbtest::ScopedWindowManager> replacement;
  auto run = Start();
  std::optional<wxRect> main;
  run->Until([&] { return (main = run->Frame(MainTitle())) == stored; });
  ASSERT_EQ(Text(main), Text(stored)) << "the main window's frame at the start";
  const unsigned long id = run->Window(MainTitle());
  const pid_t openbox = wm_->Pid();
  ASSERT_NE(openbox, 0) << "openbox does not run";
  const auto check = qbtest::WindowProperty32(DefaultRootWindow(Server()), "_NET_SUPPORTING_WM_CHECK");
  ASSERT_EQ(check.size(), 1u);

  kill(openbox, SIGSTOP);
  TellWhereItStands(id);
  // The program has read the event and asked the window manager.
  EXPECT_TRUE(qbtest::ProgramHandledEventsBefore(id)) << "the program did not answer";
  kill(openbox, SIGKILL);
  EXPECT_TRUE(run->Until([&] { return !WindowExists(check[0]); }, 30)) << "openbox did not end";
  replacement = std::make_unique<qbtest::ScopedWindowManager>(qbtest::WindowManagerET::kOpenbox);
  ASSERT_TRUE(replacement->Running()) << replacement->Why();
  const auto managed = [&] {
    const auto list = qbtest::WindowProperty32(DefaultRootWindow(Server()), "_NET_CLIENT_LIST");
    return std::find(list.begin(), list.end(), id) != list.end() &&
           !qbtest::WindowProperty32(id, "_NET_FRAME_EXTENTS").empty();
  };
  ASSERT_TRUE(run->Until(managed, 30)) << "the new openbox did not take the window";

  const wxSize inside(600, 450);
  qbtest::MoveResizeThroughWindowManager(id, 200, 150, inside.x, inside.y);
  EXPECT_TRUE(run->Until([&] {
    main = run->Frame(MainTitle());
    return main && main->GetPosition() == wxPoint(200, 150) && qbtest::ScreenRectOfWindow(id).GetSize() == inside;
  })) << "not moved: the frame stands at " << Text(main);
  const std::optional<wxRect> moved = main;
  // The maximise comes as a user's does, once the program has read of the
  // move and of the window manager's answers to its round trips after it
  // (each answer may ask once more, while what it was told changes).
  EXPECT_TRUE(qbtest::ProgramHeardTheWindowManager(id, 3, [&](const std::function<bool()> &done) {
    return run->Until(done, 30);
  })) << "the program or the new window manager did not answer";
  qbtest::MaximizeThroughWindowManager(id, true);
  EXPECT_TRUE(run->Until([&] {
    main = run->Frame(MainTitle());
    return qbtest::WindowIsMaximized(id) && main && main->width > moved->width;
  })) << "not maximised: the frame stands at " << Text(main);
  EXPECT_EQ(run->CloseAndEnd(MainTitle()), 0);
  EXPECT_EQ(Stored("position"), Text(moved));
  EXPECT_EQ(Stored("maximized"), "1");
}

}  // namespace
