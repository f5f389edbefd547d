// The tool's settings file, the profile reading and the start-place answer.
#include <gtest/gtest.h>

#include <filesystem>

#include "ContestTestSupport.h"
#include "contestapp.h"
#include "regions.h"
#include "toolconfig.h"

namespace {

void Store(const std::string &key, const std::string &value) { ASSERT_TRUE(hm::ToolConfig().Write(key, value)); }

TEST(ToolConfig, LivesInTheUsersConfigFolderAndKeepsValuesAcrossObjects) {
  qbtest::TempHome home;
  EXPECT_EQ(hm::ToolConfig::UserFile(), home.ConfigDir() / "Pennwick" / "Hollowmap.conf");
  EXPECT_FALSE(hm::ToolConfig().Read("position").has_value());
  Store("position", "10 20 300 400");
  Store("Standard_outputdir", "C:\\Fl\xC3\xBCge\\");
  EXPECT_TRUE(std::filesystem::exists(hm::ToolConfig::UserFile()));
  hm::ToolConfig again;
  EXPECT_EQ(again.Read("position"), "10 20 300 400");
  EXPECT_EQ(again.Read("Standard_outputdir"), "C:\\Fl\xC3\xBCge\\");
  EXPECT_EQ(again.Read("missing", "fallback"), "fallback");
}

TEST(ToolConfig, SeesWhatAnotherWriterStoredMeanwhile) {
  qbtest::TempHome home;
  hm::ToolConfig mine;
  Store("tskposition", "1 2 3 4");  // another process writes through its own object
  Store("utc", "+02:00");
  EXPECT_TRUE(mine.Write("region", "81"));
  hm::ToolConfig fresh;
  EXPECT_EQ(fresh.Read("tskposition"), "1 2 3 4");
  EXPECT_EQ(fresh.Read("region"), "81");
}

TEST(ToolConfig, FallsBackToTheMachineWideFile) {
  qbtest::TempHome home;
  std::filesystem::path machine = home.path() / "machine.conf";
  qbtest::WriteFileBytes(machine, "Standard_glider=Sigma 8\nStandard_name=Machine\n");
  hm::ToolConfig::SetMachineFile(machine);
  Store("Standard_name", "User");
  hm::ToolConfig config;
  EXPECT_EQ(config.Read("Standard_glider"), "Sigma 8");
  EXPECT_EQ(config.Read("Standard_name"), "User");
  hm::ToolConfig::SetMachineFile({});
  EXPECT_FALSE(hm::ToolConfig().Read("Standard_glider").has_value());
}

TEST(ToolConfig, ADamagedFileDoesNotStopTheTool) {
  qbtest::TempHome home;
  std::filesystem::create_directories(hm::ToolConfig::UserFile().parent_path());
  qbtest::WriteFileBytes(hm::ToolConfig::UserFile(), "[broken\n=\nposition=1 2 3 4\nname=M\xFCller\n");
  hm::ToolConfig config;
  EXPECT_EQ(config.Read("position"), "1 2 3 4");
  EXPECT_EQ(config.Read("name"), "M\xC3\xBCller");  // a Latin-1 file
  EXPECT_TRUE(config.Write("utc", " 00:00"));
  EXPECT_EQ(hm::ToolConfig().Read("position"), "1 2 3 4");
}

TEST(LoadProfile, AFreshKeyGivesTheHomeFolderAndClassThree) {
  qbtest::TempHome home;
  hm::ContestApp app;
  hm::ResultRecord record;
  record.firstName = "From the file";
  app.LoadProfile(record);
  EXPECT_EQ(app.outputFolder, home.path().string() + "/");
  EXPECT_EQ(record.classText, "3");
  EXPECT_EQ(record.firstName, "");
  EXPECT_EQ(record.name, "");
  EXPECT_EQ(record.birthday, "");
  EXPECT_EQ(record.callsign, "");
  EXPECT_EQ(record.glider, "");
}

TEST(LoadProfile, KeepsAFolderGivenOnTheCommandLineUnlessTheProfileStoresOne) {
  qbtest::TempHome home;
  hm::ContestApp app;
  hm::ResultRecord record;
  app.outputFolder = "/flights/2024/";
  app.LoadProfile(record);
  EXPECT_EQ(app.outputFolder, "/flights/2024/");
  Store("Standard_outputdir", "/claims");
  app.LoadProfile(record);
  EXPECT_EQ(app.outputFolder, "/claims/");
  Store("Standard_outputdir", "D:\\Claims\\");
  app.LoadProfile(record);
  EXPECT_EQ(app.outputFolder, "D:/Claims/");
}

TEST(LoadProfile, ReadsThePilotAndTheClass) {
  qbtest::TempHome home;
  Store("Standard_firstname", "Anna");
  Store("Standard_name", "Muster");
  Store("Standard_birthday", "01.02.70");
  Store("Standard_callsign", "HB-123");
  Store("Standard_glider", "Sigma 8");
  Store("Standard_competition", "4 0");
  Store("Other_name", "Someone else");
  hm::ContestApp app;
  hm::ResultRecord record;
  app.LoadProfile(record);
  EXPECT_EQ(record.firstName, "Anna");
  EXPECT_EQ(record.name, "Muster");
  EXPECT_EQ(record.birthday, "01.02.70");
  EXPECT_EQ(record.callsign, "HB-123");
  EXPECT_EQ(record.glider, "Sigma 8");
  EXPECT_EQ(record.classText, "1");
  app.profileName = "Other";
  app.LoadProfile(record);
  EXPECT_EQ(record.name, "Someone else");
  EXPECT_EQ(record.firstName, "");
}

TEST(LoadProfile, AClassValueWithoutTwoNumbersCountsAsAbsent) {
  qbtest::TempHome home;
  for (const char *stored : {"junk", "4", "", "4,1"}) {
    Store("Standard_competition", stored);
    hm::ContestApp app;
    hm::ResultRecord record;
    app.LoadProfile(record);
    EXPECT_EQ(record.classText, "3") << stored;
  }
}

TEST(StartPlace, IsAskedForWhenEmptyOrAPlaceholder) {
  for (const char *place : {"", "unbestimmt", "non-d\xC3\xA9" "fini", "undetermined", "None"})
    EXPECT_TRUE(hm::NeedsStartPlace(place)) << place;
  for (const char *place : {"Fiesch", "none", "Undetermined", " "}) EXPECT_FALSE(hm::NeedsStartPlace(place)) << place;
}

TEST(StartPlace, TheAnswerIsTakenAndStored) {
  qbtest::TempHome home;
  hm::ContestApp app;
  hm::ResultRecord record;
  app.TakeStartPlaceAnswer(record, "Fiesch", "+02:00", 208);
  EXPECT_EQ(record.startPlace, "Fiesch");
  EXPECT_EQ(app.startPlaceText, "Fiesch");
  EXPECT_EQ(app.utcText, "+02:00");
  EXPECT_EQ(app.region, 208);
  hm::ToolConfig config;
  EXPECT_EQ(config.Read("utc"), "+02:00");
  EXPECT_EQ(config.Read("region"), "208");
  // No region chosen: the region stays as it was.
  app.TakeStartPlaceAnswer(record, "", "", -1);
  EXPECT_EQ(app.region, 208);
  EXPECT_EQ(hm::ToolConfig().Read("region"), "208");
  EXPECT_EQ(hm::ToolConfig().Read("utc"), "");
}

TEST(RegionCode, FollowsTheRegionList) {
  EXPECT_EQ(hm::RegionCount(), 244);
  EXPECT_EQ(hm::RegionCode(0), "AF");
  EXPECT_EQ(hm::RegionCode(12), "AC");
  EXPECT_EQ(hm::RegionCode(81), "DE");
  EXPECT_EQ(hm::RegionCode(208), "CH");
  EXPECT_EQ(hm::RegionCode(226), "UK");
  EXPECT_EQ(hm::RegionCode(240), "YU");
  EXPECT_EQ(hm::RegionCode(243), "ZW");
  EXPECT_EQ(hm::RegionCode(244), "");
  EXPECT_EQ(hm::RegionCode(-1), "");
}

TEST(Folders, GetOneSeparatorAtTheEnd) {
  EXPECT_EQ(hm::WithFolderSeparator("/out"), "/out/");
  EXPECT_EQ(hm::WithFolderSeparator("/out/"), "/out/");
  EXPECT_EQ(hm::WithFolderSeparator("C:\\out\\"), "C:\\out\\");
  EXPECT_EQ(hm::WithFolderSeparator(""), "/");
  EXPECT_EQ(hm::FileNamePart("/a/b\\c.igc"), "c.igc");
  EXPECT_EQ(hm::FileNamePart("c.igc"), "c.igc");
}

}  // namespace
