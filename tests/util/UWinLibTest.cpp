#include "util/UWinLib.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(RunProgram, MissingProgramGivesErrorTwo) {
  std::vector<std::string> argv = {"/no/such/folder/" + std::string(90, 'x'), "-f"};
  ExecuteOutcomeT out = RunProgram(argv, true);
  EXPECT_FALSE(out.started);
  EXPECT_EQ(out.error, 2);
}

TEST(RunProgram, WaitsForExitCodeAndPumpsWhileWaiting) {
  int pumps = 0;
  ExecuteOutcomeT out = RunProgram({"sh", "-c", "sleep 0.35; exit 3"}, true, [&] { ++pumps; });
  ASSERT_TRUE(out.started);
  EXPECT_EQ(out.exitCode, 3);
  EXPECT_GE(pumps, 2);
}

TEST(RunProgram, ArgumentsAreNotInterpretedByAShell) {
  qbtest::TempDir dir;
  std::string marker = (dir / "made").string();
  // With a shell the ";" would run touch; as one argument it is only echoed.
  ExecuteOutcomeT out = RunProgram({"echo", "x; touch " + marker}, true);
  ASSERT_TRUE(out.started);
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_FALSE(CanOpenFile(marker));
}

TEST(RunProgram, NotWaitingReturnsAtOnceWithZero) {
  ExecuteOutcomeT out = RunProgram({"sh", "-c", "exit 5"}, false);
  EXPECT_TRUE(out.started);
  EXPECT_EQ(out.exitCode, 0);
}

TEST(CanOpenFile, OnlyReadableRegularFiles) {
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / "a.txt", "x");
  EXPECT_TRUE(CanOpenFile((dir / "a.txt").string()));
  EXPECT_TRUE(CanOpenFile((dir / "a.txt").string(), true));
  EXPECT_FALSE(CanOpenFile(dir.path().string()));
  EXPECT_FALSE(CanOpenFile((dir / "missing").string()));
  EXPECT_FALSE(CanOpenFile(""));
}

TEST(PrintSizes, ConversionsTable) {
  struct Case { int in, points2mm, mm2points; } cases[] = {
      {0, 0, 0}, {72, 254, 20}, {-72, 254, 20}, {10, 35, 3}, {254, 896, 72}};
  for (const auto &c : cases) {
    EXPECT_EQ(PointsToTenthMm(c.in), c.points2mm) << c.in;
    EXPECT_EQ(TenthMmToPoints(c.in), c.mm2points) << c.in;
  }
  EXPECT_EQ(DevicePixelsToTenthMm(96, 96, 96), 254);
  EXPECT_EQ(DevicePixelsToTenthMm(300, 600, 600), 254);
  EXPECT_EQ(DevicePixelsToTenthMm(600, 600, 1), 1);  // never below 1
  EXPECT_EQ(DevicePixelsToTenthMm(0, 0, 10), 2540);  // no resolution: no division by zero
}

TEST(GridClipboardText, TabsAfterEveryCellAndCarriageReturnsAfterRows) {
  EXPECT_EQ(GridClipboardText({{"a", "b"}, {"c", "d"}}), "a\tb\t\rc\td\t\r");
  EXPECT_EQ(GridClipboardText({}), "");
  std::string longCell(2000, 'z');
  EXPECT_EQ(GridClipboardText({{longCell}}), std::string(1023, 'z') + "\t\r");
}

TEST(GetVersionString, LanguageModuleHeaderAndOwnProgram) {
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / "QBWResXX.lng",
                         "\xEF\xBB\xBF@LanguageName=Deutsch\r\n@LanguageId=1031\r\n1=Ja\r\n@Late=no\r\n");
  std::string v;
  EXPECT_TRUE(GetVersionString((dir / "QBWResXX.lng").string(), "LanguageName", v));
  EXPECT_EQ(v, "Deutsch");
  EXPECT_TRUE(GetVersionString((dir / "QBWResXX.lng").string(), "LanguageName", v, 3));
  EXPECT_EQ(v, "Deu");
  EXPECT_FALSE(GetVersionString((dir / "QBWResXX.lng").string(), "Late", v));
  EXPECT_EQ(v, "");
  EXPECT_FALSE(GetVersionString((dir / "missing.lng").string(), "LanguageName", v));

  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  EXPECT_TRUE(GetVersionString(self, "FileVersion", v));
  EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 3) << v;
  EXPECT_FALSE(GetVersionString(self, "NoSuchKey", v));
  EXPECT_FALSE(GetVersionString("/bin/sh", "FileVersion", v));  // not one of ours
}

}  // namespace
