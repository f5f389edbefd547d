// The tool's settings file when what stands under its name is no settings
// file (a FIFO, a folder, a file far too large): refused without being
// opened or read, with the reason, and never written over. A value the
// file marks unchangeable ("!position=...") and a file that cannot be
// written are told to the reporter rather than dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ContestTestSupport.h"
#include "toolconfig.h"

namespace fs = std::filesystem;

namespace {

// Records what the settings report while it lives.
class RecordedReports {
 public:
  RecordedReports() {
    hm::ToolConfig::SetWriteFailureReport([this](const std::string &text) { texts.push_back(text); });
  }
  ~RecordedReports() { hm::ToolConfig::SetWriteFailureReport(nullptr); }
  std::vector<std::string> texts;
};

TEST(ToolConfigFile, WhatIsNoSettingsFileIsRefusedAndLeftAlone) {
  qbtest::TempHome home;
  const fs::path file = hm::ToolConfig::UserFile();
  fs::create_directories(file.parent_path());
  const std::string settings = "position=1 2 3 4\n";
  using K = qbtest::StandInFile::KindET;
  const struct {
    K kind;
    const char *why;  // in the reason
  } rows[] = {{K::kFifo, "FIFO"}, {K::kFolder, "Ordner"}, {K::kOversized, "größer als 1048576"}};
  RecordedReports reports;
  for (const auto &r : rows) {
    SCOPED_TRACE(r.why);
    const qbtest::StandInFile standIn(file, r.kind, settings, hm::ToolConfig::kMaxFileBytes);
    hm::ToolConfig config;
    EXPECT_EQ(config.Read("position"), std::nullopt);
    EXPECT_NE(config.UserFileProblem().find(r.why), std::string::npos) << config.UserFileProblem();
    EXPECT_FALSE(config.Write("position", "5 6 7 8"));
    // The start told the user already that this run stores nothing.
    EXPECT_TRUE(reports.texts.empty());
    EXPECT_TRUE(standIn.Unchanged());
  }
  // A file of the bound is read.
  qbtest::WriteFileBytes(file, settings);
  fs::resize_file(file, hm::ToolConfig::kMaxFileBytes);
  EXPECT_EQ(hm::ToolConfig().Read("position"), "1 2 3 4");
}

TEST(ToolConfigFile, AValueThatCannotBeStoredIsReported) {
  qbtest::TempHome home;
  const fs::path file = hm::ToolConfig::UserFile();
  fs::create_directories(file.parent_path());
  qbtest::WriteFileBytes(file, "!position=1 2 3 4\nutc=+01:00\n");
  RecordedReports reports;
  hm::ToolConfig config;
  EXPECT_EQ(config.Read("position"), "1 2 3 4");
  EXPECT_TRUE(config.UserFileProblem().empty());

  EXPECT_FALSE(config.Write("position", "5 6 7 8"));
  ASSERT_EQ(reports.texts.size(), 1u);
  for (const char *part : {"position", "\"!\"", file.c_str()})
    EXPECT_NE(reports.texts[0].find(part), std::string::npos) << reports.texts[0];
  EXPECT_TRUE(config.Write("utc", "+02:00"));
  EXPECT_TRUE(config.Write("position", "1 2 3 4"));  // the value it holds
  EXPECT_EQ(reports.texts.size(), 1u);
  EXPECT_EQ(qbtest::ReadFileBytes(file).find("!position=1 2 3 4\n"), 0u);
  EXPECT_EQ(hm::ToolConfig().Read("utc"), "+02:00");

  // A settings folder that cannot be made: a file stands in its place.
  fs::remove_all(file.parent_path());
  qbtest::WriteFileBytes(file.parent_path(), "not a folder");
  EXPECT_FALSE(hm::ToolConfig().Write("utc", "+03:00"));
  ASSERT_EQ(reports.texts.size(), 2u);
  EXPECT_NE(reports.texts[1].find("utc"), std::string::npos) << reports.texts[1];
  EXPECT_NE(reports.texts[1].find("kann nicht geschrieben werden"), std::string::npos) << reports.texts[1];
}

// A file of the bound is read, and a value that would make it larger is
// not stored: the next start would not read the file. It stays as it was.
TEST(ToolConfigFile, NoWriteMakesTheFileLargerThanTheToolReads) {
  qbtest::TempHome home;
  const fs::path file = hm::ToolConfig::UserFile();
  fs::create_directories(file.parent_path());
  std::string full = "position=1 2 3 4\n";
  while (full.size() + 1001 < hm::ToolConfig::kMaxFileBytes) full += "note=" + std::string(995, 'x') + "\n";
  full += "last=" + std::string(hm::ToolConfig::kMaxFileBytes - full.size() - 6, 'y') + "\n";
  ASSERT_EQ(full.size(), hm::ToolConfig::kMaxFileBytes);
  qbtest::WriteFileBytes(file, full);
  RecordedReports reports;
  hm::ToolConfig config;
  EXPECT_EQ(config.Read("position"), "1 2 3 4");
  EXPECT_FALSE(config.Write("position", "10 20 30 40"));
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_NE(reports.texts[0].find(file.string()), std::string::npos) << reports.texts[0];
  EXPECT_TRUE(qbtest::ReadFileBytes(file) == full) << "the file changed";
  EXPECT_TRUE(config.Write("position", "5 6 7 8"));  // as long as before
  EXPECT_EQ(hm::ToolConfig().Read("position"), "5 6 7 8");
}

}  // namespace
