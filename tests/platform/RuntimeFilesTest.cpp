#include "platform/langmod/RuntimeFiles.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(RuntimeFiles, StoredNamesMapToOurFileNames) {
  struct Case {
    const char *stored;
    RuntimeFileKindET kind;
    const char *name;
  };
  const Case cases[] = {
      {"QBWRESEN.DLL", RuntimeFileKindET::rfAutoEC, "QBWRESEN.lng"},
      {"qbw432ge.dll", RuntimeFileKindET::rfAutoEC, "qbw432ge.lng"},
      {"QBWResGE.CHM", RuntimeFileKindET::rfAutoEC, "QBWResGE.htb"},
      {"QBWOlcEN.dll", RuntimeFileKindET::rfAutoEC, "QBWOlcEN"},
      {"qbwigc.dll", RuntimeFileKindET::rfAutoEC, "qbwigc"},
      {"ReadMe_E.htm", RuntimeFileKindET::rfAutoEC, "ReadMe_E.htm"},
      {"C:\\Program Files\\Quillbar\\QBWResEN.dll", RuntimeFileKindET::rfAutoEC, "QBWResEN.lng"},
      {"Data\\Quillbar.qbdb", RuntimeFileKindET::rfAutoEC, "Quillbar.qbdb"},
      {"Anything.dll", RuntimeFileKindET::rfLanguageEC, "Anything.lng"},
      {"QBWResEN.dll", RuntimeFileKindET::rfPlainEC, "QBWResEN.dll"},
      {"QBWIcon.dll", RuntimeFileKindET::rfProgramEC, "QBWIcon"},
  };
  for (const auto &c : cases) EXPECT_EQ(RuntimeFileName(c.stored, c.kind), c.name) << c.stored;
}

TEST(RuntimeFiles, ResolvesWithoutRegardToCase) {
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / "QBWResEN.lng", "x");
  qbtest::WriteFileBytes(dir / "QBWResGE.htb", "x");
  qbtest::WriteFileBytes(dir / "QBWOlcEN", "x");
  fs::create_directories(dir / "Sub");
  qbtest::WriteFileBytes(dir / "Sub" / "Quillbar.qbdb", "x");
  fs::create_directories(dir / "qbwresfr.lng");  // a folder is no module

  EXPECT_EQ(ResolveRuntimeFile("QBWRESEN.DLL", RuntimeFileKindET::rfAutoEC, dir.path()), dir / "QBWResEN.lng");
  EXPECT_EQ(ResolveRuntimeFile("qbwresge.chm", RuntimeFileKindET::rfAutoEC, dir.path()), dir / "QBWResGE.htb");
  EXPECT_EQ(ResolveRuntimeFile("QBWOLCEN.DLL", RuntimeFileKindET::rfAutoEC, dir.path()), dir / "QBWOlcEN");
  EXPECT_EQ(ResolveRuntimeFile("sub\\QUILLBAR.QBDB", RuntimeFileKindET::rfAutoEC, dir.path()),
            std::nullopt);  // the folder part is matched as it stands
  EXPECT_EQ(ResolveRuntimeFile("Sub\\QUILLBAR.QBDB", RuntimeFileKindET::rfAutoEC, dir.path()),
            dir / "Sub" / "Quillbar.qbdb");
  EXPECT_EQ(ResolveRuntimeFile((dir / "Sub" / "quillbar.qbdb").string(), RuntimeFileKindET::rfAutoEC),
            dir / "Sub" / "Quillbar.qbdb");
  EXPECT_EQ(ResolveRuntimeFile("QBWResFR.dll", RuntimeFileKindET::rfAutoEC, dir.path()), std::nullopt);
  EXPECT_EQ(ResolveRuntimeFile("", RuntimeFileKindET::rfAutoEC, dir.path()), std::nullopt);
  EXPECT_EQ(ResolveRuntimeFile("Sub\\", RuntimeFileKindET::rfAutoEC, dir.path()), std::nullopt);
}

TEST(RuntimeFiles, ExactCaseWinsOverOtherSpellings) {
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / "qbwresen.lng", "lower");
  qbtest::WriteFileBytes(dir / "QBWResEN.lng", "mixed");
  EXPECT_EQ(ResolveRuntimeFile("QBWResEN.dll", RuntimeFileKindET::rfAutoEC, dir.path()), dir / "QBWResEN.lng");
  EXPECT_EQ(ResolveRuntimeFile("qbwresen.dll", RuntimeFileKindET::rfAutoEC, dir.path()), dir / "qbwresen.lng");
  // Neither spelling exact: the first in name order.
  EXPECT_EQ(ResolveRuntimeFile("QBWRESEN.DLL", RuntimeFileKindET::rfAutoEC, dir.path()), dir / "QBWResEN.lng");
}

TEST(RuntimeFiles, ProgramDirFollowsTheOverride) {
  fs::path own = ProgramDir();
  EXPECT_TRUE(fs::is_directory(own));
  qbtest::TempDir dir;
  SetProgramDir(dir.path());
  EXPECT_EQ(ProgramDir(), dir.path());
  qbtest::WriteFileBytes(dir / "QBWResGE.lng", "x");
  EXPECT_EQ(ResolveRuntimeFile("QBWRESGE.DLL"), dir / "QBWResGE.lng");
  SetProgramDir({});
  EXPECT_EQ(ProgramDir(), own);
}

TEST(RuntimeFiles, BareFileNames) {
  for (const char *ok : {"QBWResGE.dll", "a", "x..y"}) EXPECT_TRUE(IsBareFileName(ok)) << ok;
  for (const char *bad : {"", ".", "..", "../QBWResGE.dll", "a/b", "a\\b", "\\x", "a\nb"})
    EXPECT_FALSE(IsBareFileName(bad)) << bad;
  EXPECT_EQ(StoredPathToNative("C:\\Data\\x.qbdb"), "C:/Data/x.qbdb");
}

}  // namespace
