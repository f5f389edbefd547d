/*
 * Tests the setup dialog's logic without the dialog. It covers scanning a folder into language
 * entries of the form "NAME  (MODULE.DLL)", mapping an entry back to its module or list index, and
 * cleaning the contest code. The SetupSession fixture covers setupSessionT: Begin records the
 * starting values, TypeChanged, PortChanged and OlcModeChanged write the globals at once, and
 * Apply takes the choices. Close(false) then returns to the last Apply or to Begin, while
 * Close(true) also takes what only OK takes.
 */
#include "app/QBSetupModel.h"

#include <gtest/gtest.h>

#include "app/QBCnvLib.h"
#include "app/QBIdentity.h"
#include "app/QBSetup.h"
#include "platform/langmod/RuntimeFiles.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A module is a .lng file in any case with a two-letter code; a text file, a three-letter code and
// a folder are skipped. Entries are upper-cased and sorted by module name, so EN comes before GE
// before JP. A file without a name header gives an empty name.
TEST(LanguageList, ModulesOfAFolderInNameOrderUnderTheirStoredNames) {
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / "QBWResGE.lng", "@LanguageName=Deutsch\n@LanguageId=1031\n1=Ok\n");
  qbtest::WriteFileBytes(dir / "qbwresen.LNG", "@LanguageName=English\n1=Ok\n");
  qbtest::WriteFileBytes(dir / "QBWResJP.lng", "1=no header\n");
  // Not language modules: other extension, three-letter code, a folder.
  qbtest::WriteFileBytes(dir / "QBWResFR.txt", "@LanguageName=Francais\n");
  qbtest::WriteFileBytes(dir / "QBWResFRA.lng", "@LanguageName=Francais\n");
  fs::create_directory(dir / "QBWResIT.lng");

  EXPECT_EQ(ScanLanguageModules(dir.path()),
            (std::vector<std::string>{"ENGLISH  (QBWRESEN.DLL)", "DEUTSCH  (QBWRESGE.DLL)", "  (QBWRESJP.DLL)"}));
}

TEST(LanguageList, EmptyForAMissingFolder) {
  qbtest::TempDir dir;
  // A missing folder and an empty one both give an empty list.
  EXPECT_TRUE(ScanLanguageModules(dir / "missing").empty());
  EXPECT_TRUE(ScanLanguageModules(dir.path()).empty());
}

TEST(LanguageList, TheShippedModules) {
  SetProgramDir(qbtest::ProgramDir());
  // Clears the cached list so this call scans the program folder again.
  ReleaseLanguageModuleList();
  const auto &list = LanguageModuleList();
  EXPECT_EQ(list, (std::vector<std::string>{"ENGLISH  (QBWRESEN.DLL)", "DEUTSCH  (QBWRESGE.DLL)"}));
  // Scanned once per run: a later change of the folder is not seen.
  SetProgramDir({});
  EXPECT_EQ(&LanguageModuleList(), &list);
  EXPECT_EQ(LanguageModuleList().size(), 2u);
  ReleaseLanguageModuleList();
}

TEST(LanguageList, ModuleNameOfAnEntry) {
  const std::pair<const char *, const char *> cases[] = {
      {"ENGLISH  (QBWRESEN.DLL)", "QBWRESEN.DLL"},
      {"PORTUGUES (BRASIL)  (QBWRESPT.DLL)", "QBWRESPT.DLL"},
      {"  (QBWRESJP.DLL)", "QBWRESJP.DLL"},
      {"ENGLISH  (QBWRESEN.DLLXXXXXXXXXXXXXXXXX)", "QBWRESEN.DLLXXXXXXXX"},
      {"NO PARENTHESES", ""},
      {"OPEN ONLY (QBWRESEN.DLL", ""},
      {"", ""},
  };
  // The module is the text in the last parentheses, cut to 20 characters: "QBWRESEN.DLL" is 12
  // characters plus 8 X. Without a closing parenthesis the result is empty.
  for (const auto &[entry, module] : cases) EXPECT_EQ(LanguageModuleOfEntry(entry), module) << entry;
}

TEST(LanguageList, EntryToSelectForTheModuleInUse) {
  const std::vector<std::string> list{"ENGLISH  (QBWRESEN.DLL)", "DEUTSCH  (QBWRESGE.DLL)"};
  EXPECT_EQ(LanguageEntryIndex(list, "QBWRESGE.DLL"), 1);
  EXPECT_EQ(LanguageEntryIndex(list, "qbwresge.dll"), 1);
  // A module that is not listed, or an empty one, selects the first entry; an empty list gives -1.
  EXPECT_EQ(LanguageEntryIndex(list, "QBWRESFR.DLL"), 0);
  EXPECT_EQ(LanguageEntryIndex(list, ""), 0);
  EXPECT_EQ(LanguageEntryIndex({}, "QBWRESGE.DLL"), -1);
}

TEST(InstrumentSetup, ContestCodeKeepsLettersAndDigits) {
  const std::pair<const char *, const char *> cases[] = {
      {"AB12", "AB12"}, {"ab 1", "ab1"}, {" x-y/z ", "xyz"}, {"ABCDEFG", "ABCDE"}, {"", ""}, {"\xC3\xA4" "b", "b"},
  };
  // Keeps ASCII letters and digits only, at most five; spaces, punctuation and non-ASCII bytes are
  // dropped.
  for (const auto &[typed, stored] : cases) EXPECT_EQ(CleanOlcCode(typed), stored) << typed;
}

// One opening of the dialog over the settings in memory.
class SetupSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseGlobals();
    // An empty port list, so the session never probes real ports.
    SetComPortLister([] { return std::vector<comPortEntryT>{}; });
    Globals().VarioType = 3;
    Globals().OlcMode = 0;
    Globals().OlcCode = "OLD";
    Globals().GoogleEarthTrack = 1;
    SetVarioPort(2);
    // Begin takes these values as the point that Cancel returns to.
    session.Begin();
    choices = CurrentSetupChoices();
    choices.LanguageEntry = "DEUTSCH  (QBWRESGE.DLL)";
  }
  void TearDown() override {
    ReleaseGlobals();
    // Restores the default lister so later tests get real port detection.
    SetComPortLister({});
  }
  setupSessionT session;
  setupChoicesT choices;
};

TEST_F(SetupSession, CancelPutsBackTypePortAndModePickedSinceTheStart) {
  session.TypeChanged(8);
  session.PortChanged(5);
  session.OlcModeChanged(1);
  // Each change reaches the globals before the dialog closes.
  EXPECT_EQ(Globals().VarioType, 8);  // at once, for an instrument form started meanwhile
  EXPECT_EQ(GetVarioPort(), 5);
  EXPECT_EQ(Globals().OlcMode, 1);
  // Cancel puts back all three values that Begin recorded.
  session.Close(false, choices);
  EXPECT_EQ(Globals().VarioType, 3);
  EXPECT_EQ(GetVarioPort(), 2);
  EXPECT_EQ(Globals().OlcMode, 0);
}

TEST_F(SetupSession, WhatApplyTookStaysAfterCancel) {
  choices.VarioType = 8;
  choices.Port = 4;
  choices.OlcMode = 1;
  choices.OlcCode = "NEW1";
  choices.GoogleEarthTrack = 3;
  choices.SpeedBar = 2;
  choices.AltiUnit = 1;
  choices.DateFormat = 1;
  choices.ScaleRatio = 4;
  // Returns false because the language entry is unchanged. Apply also moves the undo point, so
  // Cancel now returns to 8 rather than 3.
  EXPECT_FALSE(session.Apply(choices));
  EXPECT_EQ(session.UndoType(), 8);
  session.TypeChanged(13);
  session.Close(false, choices);
  EXPECT_EQ(Globals().VarioType, 8);
  EXPECT_EQ(GetVarioPort(), 4);
  EXPECT_EQ(Globals().OlcMode, 1);
  EXPECT_EQ(Globals().SpeedBar, 2);
  EXPECT_EQ(Units().AltiUnit, 1);
  EXPECT_EQ(GetDateFormat().ShortDateFormat, "mm/dd/yy");
  EXPECT_EQ(Globals().Scales.Ratio, 4);
  // Contest code and Google Earth track are taken on OK only.
  EXPECT_EQ(Globals().OlcCode, "OLD");
  EXPECT_EQ(Globals().GoogleEarthTrack, 1);
}

TEST_F(SetupSession, OkTakesCodeIconSizeAndTrack) {
  choices.OlcCode = "a b!9";
  choices.GoogleEarthTrack = 2;
  choices.IconSize = 2;
  session.Apply(choices);
  session.Close(true, choices);
  // "a b!9" is stored cleaned as "ab9".
  EXPECT_EQ(Globals().OlcCode, "ab9");
  EXPECT_EQ(Globals().GoogleEarthTrack, 2);
  EXPECT_EQ(Globals().IconSize, 2);
}

TEST_F(SetupSession, LanguageChangeIsReportedOnce) {
  choices.LanguageEntry = "ENGLISH  (QBWRESEN.DLL)";
  // Apply reports true only when the language module actually changes, so a second Apply with the
  // same entry gives false.
  EXPECT_TRUE(session.Apply(choices));
  EXPECT_EQ(Globals().LanguageDll, "QBWRESEN.DLL");
  EXPECT_FALSE(session.Apply(choices));
  // No module beside the program: nothing selected, the language stays.
  choices.LanguageEntry.clear();
  EXPECT_FALSE(session.Apply(choices));
  EXPECT_EQ(Globals().LanguageDll, "QBWRESEN.DLL");
}

TEST_F(SetupSession, NothingSelectedKeepsTheSetting) {
  Globals().Scales.Speed = 3;
  Units().SpeedUnit = 2;
  setupChoicesT none;
  none.Port = 0;
  // A default-constructed choice leaves most settings as they are; Port 0 is the explicit no-port
  // choice.
  session.Apply(none);
  EXPECT_EQ(Globals().VarioType, 3);
  EXPECT_EQ(Globals().Scales.Speed, 3);
  EXPECT_EQ(Units().SpeedUnit, 2);
  EXPECT_EQ(Globals().SpeedBar, 1);
  // "(no port)" chosen: the port is cleared and detected again.
  EXPECT_EQ(GetVarioPort(), 0);
}

}  // namespace
