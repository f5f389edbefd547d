// The converter window's state: the command line, the paths taken from
// Quillbar's settings, the log book named back in auto mode, and which
// commands are allowed.
#include "converter/QBConvMain.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "support/TestSupport.h"

namespace {

struct CommandLineCase {
  std::vector<std::string> params;
  bool autoRun, silent;
};

TEST(ConvCommandLine, SwitchesAreReadInAnyCaseWithEitherLeadingSign) {
  const CommandLineCase cases[] = {
      {{}, false, false},
      {{"/auto"}, true, false},
      {{"-AUTO"}, true, false},
      {{"/Silent"}, false, true},
      {{"-silent", "/auto"}, true, true},
      {{"auto", "silent"}, false, false},      // no sign
      {{"/autorun", "--silent"}, false, false},  // other words
      {{"C:\\old", "-Auto", ""}, true, false},  // others ignored
  };
  for (const auto &c : cases) {
    std::string shown;
    for (const auto &p : c.params) shown += "[" + p + "]";
    ConvCommandLineT line = ParseConvCommandLine(c.params);
    EXPECT_EQ(line.autoRun, c.autoRun) << shown;
    EXPECT_EQ(line.silent, c.silent) << shown;
  }
}

class ConvMainModel : public ::testing::Test {
 protected:
  qbIniFileT Ini() { return qbIniFileT(qbreg::kKeyQuillbar); }
  std::optional<std::string> Stored(const char *section, const char *name) {
    return Ini().Read(section, name);
  }
  qbtest::TempHome home;
  ConvMainModelT model{qbreg::kKeyQuillbar};
};

TEST_F(ConvMainModel, TheSourceIsQuillbarsDataFolder) {
  struct Case {
    const char *stored, *source;
  };
  const Case cases[] = {
      {"/home/pilot/Documents/Quillbar/", "/home/pilot/Documents/Quillbar"},
      {"/home/pilot/old", "/home/pilot/old"},
      {"D:\\Flugbuch\\", "D:/Flugbuch"},
      {"/", "/"},
  };
  for (const auto &c : cases) {
    Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, c.stored);
    ConvMainModelT m(qbreg::kKeyQuillbar);
    m.FormCreate({});
    EXPECT_EQ(m.Source(), c.source) << c.stored;
    EXPECT_EQ(m.Destination(), (std::string(c.source) == "/" ? "" : c.source) + std::string("/Quillbar.qbdb"));
  }
}

TEST_F(ConvMainModel, WithoutDataFolderOnlyTheSourceCanBeChosen) {
  model.FormCreate({});
  EXPECT_EQ(model.Source(), "");
  EXPECT_EQ(model.Destination(), "/Quillbar.qbdb");
  EXPECT_TRUE(model.CanConvertFrom());
  EXPECT_FALSE(model.CanConvertTo());
  EXPECT_FALSE(model.CanConvert());
  EXPECT_TRUE(model.CanExit());
  model.SetSource("/data/old");
  EXPECT_EQ(model.Destination(), "/data/old/Quillbar.qbdb");
  EXPECT_TRUE(model.CanConvertTo());
  EXPECT_TRUE(model.CanConvert());
}

TEST_F(ConvMainModel, WhileBusyOrInAutoModeTheCommandsAreOff) {
  model.SetSource("/data/old");
  model.SetBusy(true);
  EXPECT_FALSE(model.CanConvertFrom());
  EXPECT_FALSE(model.CanConvertTo());
  EXPECT_FALSE(model.CanConvert());
  EXPECT_FALSE(model.CanExit());
  model.SetBusy(false);
  EXPECT_TRUE(model.CanExit());

  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, "/data/old/");
  model.FormCreate({"/auto"});
  EXPECT_FALSE(model.CanConvertFrom());
  EXPECT_FALSE(model.CanConvertTo());
  EXPECT_TRUE(model.CanConvert());
  model.EndAutoRun();
  EXPECT_TRUE(model.CanConvertFrom());
  EXPECT_TRUE(model.CanConvertTo());
}

// Quillbar's log book changes only with a run in auto mode that put a new
// log book of every table in place: not at the start, not after a run that
// failed (refused, the log book there left, or one made of the tables that
// could be read where none stood), never in an interactive window. Before,
// a run that made a log book with a table failed (a flight table that
// could not be read: no flights) named it in place of the user's.
TEST_F(ConvMainModel, AutoModeNamesTheNewLogBookOnlyOnceItIsInPlace) {
  qbIniFileT ini = Ini();
  ini.WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, "/home/pilot/Documents/Quillbar/");
  ini.WriteString(qbreg::kSecDesktop, qbreg::kValDatabase, "/home/pilot/old.qbdb");
  ini.WriteString(qbreg::kSecDesktop, qbreg::kValLanguageDll, "QBWRESEN.DLL");
  ini.WriteInteger(qbreg::kSecUnits, qbreg::kValUnitAlti, 1);
  const std::optional<std::string> old("/home/pilot/old.qbdb");
  const std::optional<std::string> made("/home/pilot/Documents/Quillbar/Quillbar.qbdb");

  struct Case {
    const char *name;
    std::vector<std::string> params;
    bool ok, wholeInPlace;
    int exitCode;
    std::optional<std::string> named;
  };
  const Case cases[] = {
      {"interactive, made", {"/silent"}, true, true, 0, old},
      {"auto, refused or the log book there left", {"-auto", "-silent"}, false, false, 1, old},
      {"auto, made with a table failed", {"-auto", "-silent"}, false, false, 1, old},
      {"auto, whole, the report failed", {"-auto", "-silent"}, false, true, 1, made},
      {"auto, made", {"-auto", "-silent"}, true, true, 0, made},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ini.WriteString(qbreg::kSecDesktop, qbreg::kValDatabase, *old);
    ConvMainModelT m(qbreg::kKeyQuillbar);
    m.FormCreate(c.params);
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), old) << "named before the run";
    EXPECT_EQ(m.RunEnded(c.ok, c.wholeInPlace), "");
    EXPECT_EQ(m.ExitCode(), c.exitCode);
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), c.named);
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDataDir),
              std::optional<std::string>("/home/pilot/Documents/Quillbar/"));
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValLanguageDll), std::optional<std::string>("QBWRESEN.DLL"));
    EXPECT_EQ(Stored(qbreg::kSecUnits, qbreg::kValUnitAlti), std::optional<std::string>("1"));
  }
  ConvMainModelT autoModel(qbreg::kKeyQuillbar);
  autoModel.FormCreate({"-auto", "-silent"});
  EXPECT_TRUE(autoModel.AutoRun());
  EXPECT_TRUE(autoModel.Silent());
}

TEST_F(ConvMainModel, AutoModeWithoutDataFolderNamesNoLogBook) {
  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValLanguageDll, "QBWRESGE.DLL");
  model.FormCreate({"/auto"});
  EXPECT_TRUE(model.AutoRun());
  EXPECT_FALSE(model.AutoRunPossible());
  EXPECT_EQ(model.RunEnded(false, false), "");
  EXPECT_FALSE(Stored(qbreg::kSecDesktop, qbreg::kValDatabase).has_value());
}

}  // namespace
