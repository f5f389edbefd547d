// The built program restarted under a window manager, run as the log book
// runs it (an IGC file and the folder of its claim) and answered as a user
// answers it: its boxes closed, the main window closed with its close box.
// Its windows come back where and as large as they were closed, their
// frames (title bar and borders) included, and a place stored off the
// screen comes inside it. What the windows' frames are is read from the
// window system and the window manager, not from the program.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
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

class ProgramWindows : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    wm_ = std::make_unique<qbtest::ScopedWindowManager>();
    if (!wm_->Running()) GTEST_SKIP() << wm_->Why();
    program_ = qbtest::ProgramDir() / "hollowmap";
    ASSERT_TRUE(fs::exists(program_)) << program_;
    igc_ = hmgui::WriteFile(work_.path(), "flight.igc",
                            hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"}));
  }
  void TearDown() override { wm_.reset(); }

  // Runs the program on the flight as the log book does; closes its boxes
  // as they come (the log has no signature: a box says so), waits until
  // its main window's frame stands at `main` and the flight data window's
  // at `details` (when given), and closes the main window with its close
  // box. Every wait has a generous cap; what the frames were then is in
  // the result.
  RunT Run(const wxRect &main, std::optional<wxRect> details) {
    RunT run;
    const pid_t pid =
        qbtest::StartProgram({program_.string(), "-C", "-f", igc_.string(), "-o", work_.path().string()}, -1, false);
    if (pid == 0) {
      ADD_FAILURE() << "cannot start " << program_;
      return run;
    }
    int status = 0;
    bool ended = false;
    auto exited = [&] { return ended || (ended = waitpid(pid, &status, WNOHANG) == pid); };
    // The program's windows by their titles: the main window shows the
    // file's name, the flight data window "Flugdaten".
    auto frameOf = [pid](const std::string &title) -> std::optional<wxRect> {
      for (unsigned long id : qbtest::WindowsOfProcess(pid))
        if (qbtest::WindowTitle(id) == title) return qbtest::FrameRectOfWindow(id);
      return std::nullopt;
    };
    const std::string mainTitle = igc_.string();
    std::set<unsigned long> answered;
    qbtest::PumpUntil(
        [&] {
          if (exited()) return true;
          for (unsigned long id : qbtest::WindowsOfProcess(pid))
            if (qbtest::WindowIsModal(id) && answered.insert(id).second) qbtest::CloseThroughWindowManager(id);
          run.main = frameOf(mainTitle);
          run.details = frameOf("Flugdaten");
          return run.main == main && (!details || run.details == details);
        },
        40);
    for (unsigned long id : qbtest::WindowsOfProcess(pid))
      if (qbtest::WindowTitle(id) == mainTitle) qbtest::CloseThroughWindowManager(id);
    if (!qbtest::PumpUntil(exited, 40)) {
      ADD_FAILURE() << "the program did not end when its main window was closed";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.storedMain = hm::ToolConfig().Read("position");
    run.storedDetails = hm::ToolConfig().Read("tskposition");
    return run;
  }

  qbtest::TempHome home_;
  qbtest::TempDir work_;
  std::unique_ptr<qbtest::ScopedWindowManager> wm_;
  fs::path program_, igc_;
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

}  // namespace
