// The built contest tool (a window program, so on the test's display) on
// copies of real logs: it ends with 0 and leaves its claim beside the log;
// the claim becomes the flight's task, read on its own and again when the
// log is converted.
#include <filesystem>

#include "flight/QBFlightAnalysis.h"
#include "flight/QBIgcLib.h"
#include "flight/QBOlcClaim.h"
#include "flight/QBOlcTool.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "util/UWinLib.h"

namespace {

namespace fs = std::filesystem;

// Yields the program's exit code when it started, else the outcome's error, so one int reports
// either case.
int RunWaiting(const std::vector<std::string> &argv) {
  const ExecuteOutcomeT r = RunProgram(argv, true);
  return r.started ? r.exitCode : r.error;
}

class OlcToolRun : public GuiTest {
 protected:
  // The program folder points at the source tree's data before the language module is loaded, so
  // the module is looked up there.
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    SetProgramDir(qbtest::SourceDir() / "data");
    ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
    old_ = SetUserDialogs(dialogs_);
  }
  // Dialogs are restored only when SetUp swapped them; a skipped SetUp leaves old_ empty.
  void TearDown() override {
    if (old_) SetUserDialogs(old_);
    ReleaseLanguage();
    SetProgramDir({});
  }
  qbtest::TempHome home_;
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
  std::shared_ptr<UserDialogsIntf> old_;
};

TEST_F(OlcToolRun, BuiltToolClaimBecomesTheTask) {
  QB_REQUIRE_SHARED_DATA("igc");
  if (!FindOlcTool("QBWRESEN.DLL", qbtest::ProgramDir())) GTEST_SKIP() << "contest tool not built";
  qbtest::ScopedEnv unattended("HOLLOWMAP_AUTOCLOSE", "1");
  qbtest::TempDir dir;
  for (const char *name : {"2024-02-09-XFH-000-01.IGC", "2024-06-05-XCT-RSU-01.igc"}) {
    SCOPED_TRACE(name);
    const fs::path log = dir / name;
    fs::copy_file(qbtest::SharedData("igc") / name, log);
    // The tool is expected to leave its claim as the log's name with ".olc".
    ASSERT_TRUE(RunOlcToolWith(log, "QBWRESEN.DLL", qbtest::ProgramDir(), nullptr, RunWaiting));
    fs::path claim = log;
    claim.replace_extension(".olc");
    ASSERT_TRUE(fs::exists(claim));

    flDataT f;
    IgcDataCT::CreateFromFile(log)->FillFlData(f);
    ASSERT_TRUE(ReadClaimFile(f, claim));
    // Seven waypoints: take-off, start, three turnpoints, goal and landing, in that order.
    ASSERT_EQ(f.WPCnt(), 7);
    const int kinds[] = {wkTakeoffEC, wkStartEC, wkTurnpointEC, wkTurnpointEC, wkTurnpointEC, wkGoalEC, wkLandingEC};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(f.WP()[i].wpKind, kinds[i]) << i;
    EXPECT_EQ(f.flTaNr, ttOlcEC);
    // Each of points 1 to 5 must lie within kClaimMatchKm of some fix; fixes at 0,0 carry no
    // position and are skipped.
    for (int i = 1; i <= 5; ++i) {
      double best = 1e9;
      for (const auto &fix : f.Track())
        if (fix.trLon != 0 || fix.trLat != 0)
          best = std::min(best, PointDistance(fix.trLon, fix.trLat, f.WP()[i].wpLon, f.WP()[i].wpLat));
      EXPECT_LE(best, kClaimMatchKm) << "point " << i;
    }

    // The hook makes converting the log read the claim itself; clearing it afterwards keeps later
    // conversions free of it.
    IgcHooksT hooks;
    hooks.ReadClaim = ReadClaimFile;
    SetIgcHooks(hooks);
    flDataT again;
    IgcDataCT::CreateFromFile(log)->FillFlData(again);
    SetIgcHooks({});
    ASSERT_EQ(again.WPCnt(), 7);
    EXPECT_EQ(again.flTaNr, ttOlcEC);
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(again.WP()[i].wpLat, f.WP()[i].wpLat, 1e-9) << i;
  }
  // Neither the runs nor the reads may have raised a box.
  EXPECT_TRUE(dialogs_->boxes.empty());
}

}  // namespace
