#include "platform/config/RegistryStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include <wx/debug.h>
#include <wx/string.h>

#include "app/SettingsFileCases.h"
#include "platform/langmod/RuntimeFiles.h"
#include "support/FileEvents.h"
#include "support/TestSupport.h"
#include "support/WritersAtOnce.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kKey = "Software\\Velmar\\Quillbar";

TEST(RegistryStore, KeyPathsMapToFilesAndGroups) {
  qbtest::TempHome home;
  RegKeyFilesT files = RegKeyFiles("Software\\Velmar\\Quillbar\\Vario\\Waypoints");
  EXPECT_EQ(files.userFile, home.ConfigDir() / "Velmar" / "Quillbar.conf");
  EXPECT_EQ(files.machineFile, ProgramDir() / "Quillbar.conf");
  EXPECT_EQ(files.group, "/Vario/Waypoints");
  EXPECT_EQ(RegKeyFiles("Software/Pennwick/Hollowmap").userFile, home.ConfigDir() / "Pennwick" / "Hollowmap.conf");
  EXPECT_EQ(RegKeyFiles(kKey).group, "");
  for (const char *bad : {"", "Software", "Software\\Velmar", "Hardware\\Velmar\\Quillbar",
                          "Software\\..\\Quillbar", "Software\\Velmar\\Quillbar\\.."})
    EXPECT_THROW(RegKeyFiles(bad), std::invalid_argument) << bad;
}

TEST(RegistryStore, ValuesRoundTripThroughTheFile) {
  qbtest::TempHome home;
  const std::pair<const char *, const char *> values[] = {
      {"DataDir", "/home/pilot/Documents/Quillbar/"},
      {"Windows", "C:\\Quillbar\\Data\\"},
      {"Spaces", "  leading and trailing  "},
      {"Quotes", "say \"hi\" = 'x'; # not a comment"},
      {"Lines", "one\ntwo\tthree"},
      {"Dollar", "$HOME/${XDG_CONFIG_HOME}/%PATH%"},
      {"Umlaut", "Zürich Ößé"},
      {"Empty", ""},
  };
  {
    RegStoreCT store(kKey);
    for (const auto &[name, value] : values) store.Write("Desktop", name, value);
    store.Write("", "Edition", "1");
    store.Write("Database\\dgFlight\\Col0", "Field", "FLNR");
  }
  ASSERT_TRUE(fs::exists(home.ConfigDir() / "Velmar" / "Quillbar.conf"));
  RegStoreCT again(kKey);
  for (const auto &[name, value] : values) EXPECT_EQ(again.Read("Desktop", name), value) << name;
  EXPECT_EQ(again.Read("", "Edition"), "1");
  EXPECT_EQ(again.Read("Database/dgFlight/Col0", "Field"), "FLNR");
  EXPECT_EQ(again.Read("Desktop", "Missing"), std::nullopt);
  EXPECT_EQ(again.Read("Nowhere", "DataDir"), std::nullopt);
  EXPECT_EQ(again.Read("..", "DataDir"), std::nullopt);
  EXPECT_TRUE(again.SectionExists("Database\\dgFlight"));
  EXPECT_FALSE(again.SectionExists("Units"));
  EXPECT_EQ(again.SubKeys("Database\\dgFlight"), std::vector<std::string>{"Col0"});
  EXPECT_EQ(again.ValueNames("Database\\dgFlight\\Col0"), std::vector<std::string>{"Field"});

  // A store on a deeper key sees the same file.
  RegStoreCT deeper("Software\\Velmar\\Quillbar\\Database");
  EXPECT_EQ(deeper.Read("dgFlight\\Col0", "Field"), "FLNR");

  again.DeleteValue("Desktop", "Empty");
  EXPECT_FALSE(deeper.SectionExists("Nothing"));
  EXPECT_FALSE(RegStoreCT(kKey).ValueExists("Desktop", "Empty"));
  deeper.DeleteSection("dgFlight");
  EXPECT_FALSE(again.SectionExists("Database\\dgFlight"));
  EXPECT_THROW(again.Write("Desktop", "a/b", "x"), std::invalid_argument);
  EXPECT_THROW(again.Write("..", "a", "x"), std::invalid_argument);
}

TEST(RegistryStore, WritesKeepWhatAnotherProcessWroteMeanwhile) {
  qbtest::TempHome home;
  RegStoreCT store(kKey);
  store.Write("Desktop", "SpeedBar", "1");
  fs::path file = home.ConfigDir() / "Velmar" / "Quillbar.conf";
  // The converter writes its value while we run.
  std::string text = qbtest::ReadFileBytes(file);
  qbtest::WriteFileBytes(file, text + "Database=/data/converted.qbdb\n");
  EXPECT_EQ(store.Read("Desktop", "Database"), "/data/converted.qbdb");
  store.Write("Desktop", "IconSize", "2");
  RegStoreCT fresh(kKey);
  EXPECT_EQ(fresh.Read("Desktop", "Database"), "/data/converted.qbdb");
  EXPECT_EQ(fresh.Read("Desktop", "SpeedBar"), "1");
  EXPECT_EQ(fresh.Read("Desktop", "IconSize"), "2");
}

TEST(RegistryStore, UpdateScopeWritesOnce) {
  qbtest::TempHome home;
  RegStoreCT store(kKey);
  fs::path file = home.ConfigDir() / "Velmar" / "Quillbar.conf";
  {
    RegStoreCT::UpdateScope scope(store);
    store.Write("Units", "Alti", "1");
    store.Write("Units", "Dist", "1");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(store.Read("Units", "Alti"), "1");
    scope.Commit();
  }
  EXPECT_EQ(RegStoreCT(kKey).Read("Units", "Dist"), "1");
}

TEST(RegistryStore, MachineValuesComeFromTheProgramFolder) {
  qbtest::TempHome home;
  qbtest::TempDir program;
  SetProgramDir(program.path());
  qbtest::WriteFileBytes(program / "Quillbar.conf", "Version=4.57\n[Desktop]\nLanguage_DLL=QBWResEN.dll\n");
  RegStoreCT store(kKey);
  EXPECT_EQ(store.ReadMachine("", "Version"), "4.57");
  EXPECT_EQ(store.ReadMachine("Desktop", "Language_DLL"), "QBWResEN.dll");
  EXPECT_EQ(store.Read("", "Version"), std::nullopt);
  SetProgramDir({});
}

TEST(RegistryStore, GarbageFilesReadAsWhatTheyHold) {
  qbtest::TempHome home;
  fs::path file = home.ConfigDir() / "Velmar" / "Quillbar.conf";
  fs::create_directories(file.parent_path());
  const char garbage[] = "\x00\xff\xfe[[[\n=\n[Desktop\nSpeedBar=2\n[Units]\nAlti=Z\xfcrich\n";
  qbtest::WriteFileBytes(file, std::string(garbage, sizeof garbage - 1));
  RegStoreCT store(kKey);
  EXPECT_EQ(store.Read("Units", "Alti"), "Zürich");  // Latin-1 bytes are kept
  EXPECT_NO_THROW(store.Write("Units", "Dist", "1"));
  EXPECT_EQ(RegStoreCT(kKey).Read("Units", "Dist"), "1");
}

TEST(RegistryStore, BrokenLinesNeverTripTheParser) {
  qbtest::TempHome home;
  wxAssertHandler_t old = wxSetAssertHandler(
      [](const wxString &, int, const wxString &, const wxString &cond, const wxString &) {
        ADD_FAILURE() << "wx assert: " << cond.utf8_string();
      });
  fs::path file = home.ConfigDir() / "Velmar" / "Quillbar.conf";
  fs::create_directories(file.parent_path());
  const char *texts[] = {
      "=x\n[Desktop]\nSpeedBar=2\n",
      "[Desktop]\nSpeedBar=2\n[Units]\n[Desktop]\nIconSize=0\n",
      "[desktop]\nx=1\n[Desktop]\nSpeedBar=2\n",
      "[Desktop]\nSpeedBar=2\n[/Desktop]\n = \n",
  };
  for (const char *text : texts) {
    qbtest::WriteFileBytes(file, text);
    RegStoreCT store(kKey);
    EXPECT_EQ(store.Read("Desktop", "SpeedBar"), "2") << text;
    store.Write("Desktop", "StatusLine", "0");
    RegStoreCT again(kKey);
    EXPECT_EQ(again.Read("Desktop", "StatusLine"), "0") << text;
  }
  wxSetAssertHandler(old);
}

TEST(RegistryStore, UnwritableFileRaisesAndKeepsTheOldOne) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  qbtest::TempHome home;
  RegStoreCT store(kKey);
  store.Write("Desktop", "SpeedBar", "1");
  fs::path dir = home.ConfigDir() / "Velmar";
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(store.Write("Desktop", "SpeedBar", "2"), ERegStoreError);
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(RegStoreCT(kKey).Read("Desktop", "SpeedBar"), "1");
}

// A folder of the file that cannot be made (the company's folder a link to
// nothing) is the failure's folder, for the message to name it and what
// stands there.
TEST(RegistryStore, AFolderThatCannotBeMadeIsTheFailuresFolder) {
  qbtest::TempHome home;
  const fs::path dir = home.ConfigDir() / "Velmar";
  fs::create_symlink("gone", dir);
  try {
    RegStoreCT(kKey).Write("Desktop", "SpeedBar", "1");
    ADD_FAILURE() << "written through a link to nothing";
  } catch (const ERegStoreError &e) {
    EXPECT_EQ(e.Failure().kind, RegStoreErrorET::seWriteFailedEC);
    EXPECT_EQ(e.Failure().error, EEXIST);
    EXPECT_EQ(e.Failure().folder, dir);
  }
  fs::remove(dir);
}

// A save of many values reads the file once and writes it once, at its
// end; what another process wrote during the save stays beside it.
TEST(RegistryStore, ASaveMergesOnceWithWhatOthersWroteMeanwhile) {
  qbtest::TempHome home;
  RegStoreCT store(kKey);
  store.Write("Desktop", "SpeedBar", "1");
  const fs::path file = home.ConfigDir() / "Velmar" / "Quillbar.conf";
  qbtest::FileEvents events(file.parent_path());
  {
    RegStoreCT::UpdateScope save(store);
    for (int i = 0; i < 50; ++i) store.Write("Units", "Value" + std::to_string(i), std::to_string(i));
    // The converter names its new log book while the save runs.
    qbtest::WriteFileBytes(file, qbtest::ReadFileBytes(file) + "Database=/data/converted.qbdb\n");
    events.Reset();
    store.Write("Units", "Alti", "1");
    store.DeleteValue("Desktop", "SpeedBar");
    EXPECT_EQ(events.Opens("Quillbar.conf"), 0);
    save.Commit();
  }
  EXPECT_EQ(events.Opens("Quillbar.conf"), 1);
  EXPECT_EQ(events.Replacements("Quillbar.conf"), 1);
  RegStoreCT fresh(kKey);
  EXPECT_EQ(fresh.Read("Desktop", "Database"), "/data/converted.qbdb");
  EXPECT_EQ(fresh.Read("Units", "Value49"), "49");
  EXPECT_EQ(fresh.Read("Units", "Alti"), "1");
  EXPECT_EQ(fresh.Read("Desktop", "SpeedBar"), std::nullopt);

  // A value written on its own still reaches the file at once.
  events.Reset();
  store.Write("Desktop", "IconSize", "2");
  EXPECT_EQ(events.Replacements("Quillbar.conf"), 1);
  EXPECT_EQ(RegStoreCT(kKey).Read("Desktop", "IconSize"), "2");
}

// A setting holds at most 64 KiB; a longer value is refused with the
// setting's name, inside a save or on its own, and nothing is written.
TEST(RegistryStore, AValueAbove64KiBIsRefused) {
  qbtest::TempHome home;
  RegStoreCT store(kKey);
  store.Write("Desktop", "Filter", "old");
  const fs::path file = home.ConfigDir() / "Velmar" / "Quillbar.conf";
  const std::string before = qbtest::ReadFileBytes(file);
  struct Case {
    std::size_t size;
    bool inSave;
    bool refused;
  };
  for (const Case &c : {Case{65537, false, true}, Case{65537, true, true}, Case{1u << 20, false, true},
                        Case{65536, false, false}, Case{65536, true, false}}) {
    SCOPED_TRACE(std::to_string(c.size) + (c.inSave ? " in a save" : " alone"));
    const std::string value(c.size, 'x');
    std::optional<RegStoreCT::UpdateScope> save;
    if (c.inSave) save.emplace(store);
    try {
      store.Write("Desktop", "Filter", value);
      EXPECT_FALSE(c.refused);
    } catch (const ERegStoreError &e) {
      EXPECT_TRUE(c.refused);
      EXPECT_NE(std::string(e.what()).find("Desktop\\Filter"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("65536"), std::string::npos) << e.what();
    }
    if (save) save->Commit();
    if (c.refused) {
      EXPECT_TRUE(qbtest::ReadFileBytes(file) == before) << "the file changed";
      EXPECT_EQ(store.Read("Desktop", "Filter"), "old");
    } else {
      EXPECT_TRUE(RegStoreCT(kKey).Read("Desktop", "Filter") == value) << "the value did not arrive";
      store.Write("Desktop", "Filter", "old");
    }
  }
}

}  // namespace

namespace {

// A settings file is read like every file of the user's: one that is no
// regular file, or larger than a settings file may be, is refused without
// being opened or read, reads as empty and says why; a write then names
// the file and the reason, and the file stays as the user may still repair
// it. Once the program has told the user so, writes stay in memory.
TEST(RegistryStore, ASettingsFileThatIsNoFileToReadIsRefusedAndLeftAlone) {
  qbtest::TempHome home;
  const fs::path file = home.ConfigDir() / "Velmar" / "Quillbar.conf";
  fs::create_directories(file.parent_path());
  const std::string settings = "[Desktop]\nSpeedBar=2\n";
  using K = qbtest::StandInFile::KindET;
  const struct {
    K kind;
    const char *why;  // in the reason
  } rows[] = {{K::kFifo, "FIFO"}, {K::kFolder, "folder"}, {K::kDevice, "device"}, {K::kOversized, "more than the 4194304"}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.why);
    const qbtest::StandInFile standIn(file, r.kind, settings, RegStoreCT::kMaxFileBytes);
    RegStoreCT store(kKey);
    EXPECT_EQ(store.Read("Desktop", "SpeedBar"), std::nullopt);
    const auto problem = store.UserFileProblem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->file, file);
    EXPECT_NE(problem->reason.find(r.why), std::string::npos) << problem->reason;
    try {
      store.Write("Desktop", "SpeedBar", "1");
      ADD_FAILURE() << "written over";
    } catch (const ERegStoreError &e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(r.why), std::string::npos) << e.what();
    }
    store.KeepUnreadUserFile();
    EXPECT_NO_THROW(store.Write("Desktop", "SpeedBar", "3"));
    EXPECT_EQ(store.Read("Desktop", "SpeedBar"), "3");
    EXPECT_TRUE(standIn.Unchanged());
  }
  // A file of the bound is read, whatever it holds after the settings.
  qbtest::WriteFileBytes(file, settings);
  fs::resize_file(file, RegStoreCT::kMaxFileBytes);
  RegStoreCT store(kKey);
  EXPECT_EQ(store.Read("Desktop", "SpeedBar"), "2");
  EXPECT_EQ(store.UserFileProblem(), std::nullopt);
}

// "!DataDir=..." marks the value unchangeable in the file. A write of
// another value is reported rather than dropped: on its own at once, in a
// save at its end, after the other values of the save were written. The
// file keeps the marked value; names the file could not hold are refused.
TEST(RegistryStore, AValueTheFileMarksUnchangeableIsReportedNotDropped) {
  qbtest::TempHome home;
  const fs::path file = home.ConfigDir() / "Velmar" / "Quillbar.conf";
  fs::create_directories(file.parent_path());
  qbtest::WriteFileBytes(file, "[Desktop]\n!DataDir=/data/old/\nSpeedBar=2\n");
  const std::string before = qbtest::ReadFileBytes(file);
  RegStoreCT store(kKey);
  EXPECT_EQ(store.Read("Desktop", "DataDir"), "/data/old/");
  const auto expectNamed = [&](const ERegStoreError &e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("Desktop\\DataDir"), std::string::npos) << text;
    EXPECT_NE(text.find("\"!\""), std::string::npos) << text;
    EXPECT_NE(text.find(file.string()), std::string::npos) << text;
    EXPECT_EQ(text.find("SpeedBar"), std::string::npos) << text;
  };
  try {
    store.Write("Desktop", "DataDir", "/data/new/");
    ADD_FAILURE() << "no error";
  } catch (const ERegStoreError &e) {
    expectNamed(e);
  }
  EXPECT_TRUE(qbtest::ReadFileBytes(file) == before);
  // The value it holds may be written again.
  EXPECT_NO_THROW(store.Write("Desktop", "DataDir", "/data/old/"));

  {
    RegStoreCT::UpdateScope save(store);
    store.Write("Desktop", "DataDir", "/data/new/");
    store.Write("Desktop", "SpeedBar", "0");
    store.Write("Units", "Alti", "1");
    try {
      save.Commit();
      ADD_FAILURE() << "no error";
    } catch (const ERegStoreError &e) {
      expectNamed(e);
    }
  }
  RegStoreCT fresh(kKey);
  EXPECT_EQ(fresh.Read("Desktop", "DataDir"), "/data/old/");
  EXPECT_EQ(fresh.Read("Desktop", "SpeedBar"), "0");
  EXPECT_EQ(fresh.Read("Units", "Alti"), "1");
  EXPECT_NE(qbtest::ReadFileBytes(file).find("!DataDir=/data/old/\n"), std::string::npos);

  const std::string kept = qbtest::ReadFileBytes(file);
  for (const char *name : {"!DataDir", "DataDir "}) {
    EXPECT_THROW(store.Write("Desktop", name, "x"), std::invalid_argument) << name;
    EXPECT_EQ(store.Read("Desktop", name), std::nullopt) << name;
  }
  EXPECT_TRUE(qbtest::ReadFileBytes(file) == kept);
}

}  // namespace

namespace {

fs::path UserConf(const qbtest::TempHome &home) { return home.ConfigDir() / "Velmar" / "Quillbar.conf"; }

// The settings of the failure `e` names, when it is one of marked values.
std::vector<std::string> KeptSettings(const ERegStoreError &e) {
  EXPECT_EQ(e.Failure().kind, RegStoreErrorET::seUnchangeableEC) << e.what();
  return e.Failure().settings;
}

// A value the user marked unchangeable keeps its mark when the file also
// holds lines the reader complains of and skips: the save of a run writes
// the other values and names the marked one, the file still marks it, and
// neither a write nor a delete of it, nor of its section, takes it.
TEST(RegistryStore, AMarkStaysWhateverLinesTheReaderSkips) {
  qbtest::TempHome home;
  const fs::path file = UserConf(home);
  fs::create_directories(file.parent_path());
  std::vector<std::pair<std::string, std::string>> rows = {
      {"nothing skipped", qbtest::MarkedSettingsWith("")},
      {"the value unmarked before its mark", "[Desktop]\nWindow=1,1,2,2\n" + qbtest::MarkedSettingsWith("")}};
  for (const auto &c : qbtest::ComplainedLines()) rows.emplace_back(c.name, qbtest::MarkedSettingsWith(c.line + std::string("\n")));
  rows.emplace_back("every one of them", qbtest::MarkedSettingsWith(qbtest::AllComplainedLines()));
  for (const auto &[name, settings] : rows) {
    SCOPED_TRACE(name);
    qbtest::WriteFileBytes(file, settings);
    RegStoreCT store(kKey);
    EXPECT_EQ(store.Read("Desktop", "Window"), qbtest::kMarkedWindow);

    // The close of a run: one save of many values.
    {
      RegStoreCT::UpdateScope save(store);
      store.Write("Desktop", "Window", "0,0,800,600");
      store.Write("Desktop", "SpeedBar", "0");
      store.Write("Units", "Dist", "1");
      try {
        save.Commit();
        ADD_FAILURE() << "the marked value was taken";
      } catch (const ERegStoreError &e) {
        EXPECT_EQ(KeptSettings(e), std::vector<std::string>{"Desktop\\Window"});
        EXPECT_EQ(e.Failure().file, file);
      }
    }
    std::string text = qbtest::ReadFileBytes(file);
    EXPECT_NE(text.find(std::string(qbtest::kMarkedWindowLine) + "\n"), std::string::npos) << text;
    RegStoreCT fresh(kKey);
    EXPECT_EQ(fresh.Read("Desktop", "Window"), qbtest::kMarkedWindow);
    EXPECT_EQ(fresh.Read("Desktop", "SpeedBar"), "0");
    EXPECT_EQ(fresh.Read("Units", "Dist"), "1");

    // The rewritten file still holds the value against single changes.
    const std::string before = qbtest::ReadFileBytes(file);
    EXPECT_THROW(store.Write("Desktop", "Window", "0,0,800,600"), ERegStoreError);
    EXPECT_THROW(store.DeleteValue("Desktop", "Window"), ERegStoreError);
    EXPECT_TRUE(qbtest::ReadFileBytes(file) == before) << "the file changed";
    try {
      store.DeleteSection("");
      ADD_FAILURE() << "the marked value was deleted";
    } catch (const ERegStoreError &e) {
      EXPECT_EQ(KeptSettings(e), std::vector<std::string>{"Desktop\\Window"});
    }
    text = qbtest::ReadFileBytes(file);
    EXPECT_NE(text.find(std::string(qbtest::kMarkedWindowLine) + "\n"), std::string::npos) << text;
    EXPECT_EQ(RegStoreCT(kKey).Read("Desktop", "SpeedBar"), std::nullopt);
    EXPECT_FALSE(RegStoreCT(kKey).SectionExists("Units"));
  }
}

// A delete keeps the values that the file marks unchangeable and names
// them, after the rest of what it deletes is gone: alone at once, in a save
// at its end. A mark in the machine's file holds nothing of the user's.
TEST(RegistryStore, DeletesKeepTheMarkedValuesAndTakeTheRest) {
  qbtest::TempHome home;
  qbtest::TempDir program;
  SetProgramDir(program.path());
  qbtest::WriteFileBytes(program / "Quillbar.conf", "[Desktop]\n!SpeedBar=9\n");
  const fs::path file = UserConf(home);
  fs::create_directories(file.parent_path());
  const std::string settings =
      "!Version=4.57\n[Desktop]\n!DataDir=/data/\nSpeedBar=2\n[Desktop/Recent]\nDatabase1=/a.qbdb\n[Units]\nAlti=1\n";
  using Values = std::vector<std::pair<const char *, const char *>>;
  const struct {
    const char *name;
    std::function<void(RegStoreCT &)> change;
    std::vector<std::string> kept;  // none: no error
    Values gone;
  } rows[] = {
      {"the value", [](RegStoreCT &s) { s.DeleteValue("Desktop", "DataDir"); }, {"Desktop\\DataDir"}, {}},
      {"its section",
       [](RegStoreCT &s) { s.DeleteSection("Desktop"); },
       {"Desktop\\DataDir"},
       {{"Desktop", "SpeedBar"}, {"Desktop\\Recent", "Database1"}}},
      {"everything",
       [](RegStoreCT &s) { s.DeleteSection(""); },
       {"Version", "Desktop\\DataDir"},
       {{"Desktop", "SpeedBar"}, {"Desktop\\Recent", "Database1"}, {"Units", "Alti"}}},
      {"the value in a save",
       [](RegStoreCT &s) {
         RegStoreCT::UpdateScope save(s);
         s.DeleteValue("Desktop", "DataDir");
         s.DeleteValue("Units", "Alti");
         save.Commit();
       },
       {"Desktop\\DataDir"},
       {{"Units", "Alti"}}},
      {"a section without marks", [](RegStoreCT &s) { s.DeleteSection("Desktop\\Recent"); }, {}, {{"Desktop\\Recent", "Database1"}}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::WriteFileBytes(file, settings);
    RegStoreCT store(kKey);
    try {
      r.change(store);
      EXPECT_TRUE(r.kept.empty()) << "no error";
    } catch (const ERegStoreError &e) {
      EXPECT_EQ(KeptSettings(e), r.kept);
    }
    const std::string text = qbtest::ReadFileBytes(file);
    if (r.gone.empty()) {
      EXPECT_TRUE(text == settings) << text;
    }
    for (const char *line : {"!Version=4.57\n", "!DataDir=/data/\n"})
      EXPECT_NE(text.find(line), std::string::npos) << text;
    RegStoreCT fresh(kKey);
    for (const auto &[section, name] : r.gone) EXPECT_EQ(fresh.Read(section, name), std::nullopt) << name;
    if (r.gone.size() <= 1) {
      EXPECT_EQ(fresh.Read("Desktop", "SpeedBar"), "2");
    }
  }

  RegStoreCT store(kKey);
  EXPECT_NO_THROW(store.Write("Desktop", "SpeedBar", "1"));
  EXPECT_EQ(RegStoreCT(kKey).Read("Desktop", "SpeedBar"), "1");
  SetProgramDir({});
}

// A settings file of exactly the bound is read; a save that would make it
// larger is refused with the file's name and what it would hold, and the
// file stays as it was, so that the next start reads it. A save that keeps
// it within the bound goes through. A file that another program reads with
// a lower bound is kept within that one.
TEST(RegistryStore, NoSaveMakesTheFileLargerThanItsReadersRead) {
  qbtest::TempHome home;
  const fs::path file = UserConf(home);
  fs::create_directories(file.parent_path());
  const std::string full = qbtest::SettingsOfSize("[Desktop]\nSpeedBar=2\n", RegStoreCT::kMaxFileBytes);
  ASSERT_EQ(full.size(), RegStoreCT::kMaxFileBytes);
  const struct {
    const char *name;
    std::function<void(RegStoreCT &)> save;
    bool refused;
  } rows[] = {
      {"a new value", [](RegStoreCT &s) { s.Write("Desktop", "Window", "10,10,640,480"); }, true},
      {"a longer value", [](RegStoreCT &s) { s.Write("Desktop", "SpeedBar", "10"); }, true},
      {"a new value in a save",
       [](RegStoreCT &s) {
         RegStoreCT::UpdateScope save(s);
         s.Write("Desktop", "Window", "10,10,640,480");
         save.Commit();
       },
       true},
      {"a value of the same length", [](RegStoreCT &s) { s.Write("Desktop", "SpeedBar", "1"); }, false},
      {"a shorter file", [](RegStoreCT &s) { s.DeleteValue("Notes", "Note0"); }, false},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::WriteFileBytes(file, full);
    {
      RegStoreCT store(kKey);
      EXPECT_EQ(store.Read("Desktop", "SpeedBar"), "2");
      try {
        r.save(store);
        EXPECT_FALSE(r.refused) << "saved";
      } catch (const ERegStoreError &e) {
        EXPECT_TRUE(r.refused) << e.what();
        EXPECT_EQ(e.Failure().kind, RegStoreErrorET::seFileTooLargeEC);
        EXPECT_EQ(e.Failure().file, file);
        EXPECT_GT(e.Failure().size, RegStoreCT::kMaxFileBytes);
        EXPECT_EQ(e.Failure().bound, RegStoreCT::kMaxFileBytes);
      }
    }
    if (r.refused) {
      EXPECT_TRUE(qbtest::ReadFileBytes(file) == full) << "the file changed";
    }
    EXPECT_LE(fs::file_size(file), RegStoreCT::kMaxFileBytes);
    RegStoreCT next(kKey);
    EXPECT_EQ(next.UserFileProblem(), std::nullopt);
    EXPECT_TRUE(next.Read("Desktop", "SpeedBar").has_value());
  }

  // The contest tool's file, which the tool reads up to 1 MiB.
  const std::uint64_t toolBound = 1024 * 1024;
  const fs::path toolFile = home.ConfigDir() / "Pennwick" / "Hollowmap.conf";
  fs::create_directories(toolFile.parent_path());
  const std::string toolFull = qbtest::SettingsOfSize("position=10 10 300 300\n", toolBound);
  qbtest::WriteFileBytes(toolFile, toolFull);
  RegStoreCT tool("Software\\Pennwick\\Hollowmap", toolBound);
  EXPECT_THROW(tool.Write("", "tskposition", "10 10 300 300"), ERegStoreError);
  EXPECT_TRUE(qbtest::ReadFileBytes(toolFile) == toolFull) << "the file changed";
  EXPECT_NO_THROW(tool.Write("", "position", "20 20 300 300"));
}

}  // namespace

namespace {

// The file, one setting of it, and what that setting reads.
struct ReadRowT {
  const char *name;
  std::string file;
  const char *section;
  const char *setting;
  std::optional<std::string> value;
};

// Each line of the file is read as it stands: one in another encoding, a
// byte order mark or a line the reader complains of spoils no other.
TEST(RegistryStore, ReadsEachLineOfTheFileAsItStands) {
  qbtest::TempHome home;
  const fs::path file = UserConf(home);
  fs::create_directories(file.parent_path());
  const ReadRowT rows[] = {
      {"a Latin-1 comment beside UTF-8 values",
       "[Desktop]\nSpeedBar=2\n; Notiz caf\xE9\n[Pilot]\nName=J\xC3\xB6rg Fl\xC3\xBCge\n", "Pilot", "Name",
       "J\xC3\xB6rg Fl\xC3\xBCge"},
      {"a Latin-1 value beside UTF-8 lines", "[Pilot]\n; Z\xC3\xBCrich\nName=J\xF6rg\n", "Pilot", "Name",
       "J\xC3\xB6rg"},
      {"a byte order mark before the first section", "\xEF\xBB\xBF[Desktop]\nSpeedBar=0\n", "Desktop", "SpeedBar", "0"},
      {"a byte order mark before a marked value", "\xEF\xBB\xBF!Version=9.9\nVersion=1.0\n", "", "Version", "9.9"},
      {"a blank before = beside the marked value", "[Desktop]\nWindow=3,3,4,4\n!Window =1,1,2,2\n", "Desktop",
       "Window", "1,1,2,2"},
      {"the marked value before the unmarked one", "[Desktop]\n!Window=1,1,2,2\nwindow=3,3,4,4\n", "Desktop",
       "Window", "1,1,2,2"},
      {"the first of two marked values", "[Desktop]\n!Window=1,1,2,2\n!Window=3,3,4,4\n", "Desktop", "Window",
       "1,1,2,2"},
      {"the last of two unmarked values", "[Desktop]\nSpeedBar=1\nSPEEDBAR=2\n", "Desktop", "SpeedBar", "2"},
      {"a section that stands twice", "[Desktop]\nSpeedBar=2\n[Units]\n[desktop]\nIconSize=0\n", "Desktop",
       "IconSize", "0"},
      {"a line without a name before it", "=x\n[Desktop]\nSpeedBar=2\n", "Desktop", "SpeedBar", "2"},
      {"lines that end in CR LF", "[Desktop]\r\nSpeedBar=2\r\n", "Desktop", "SpeedBar", "2"},
      {"lines that end in CR", "[Desktop]\rSpeedBar=2\r", "Desktop", "SpeedBar", "2"},
      {"a quoted value", "[Desktop]\nFilter = \"  a \\\"b\\\" \\\\ \\n\"\n", "Desktop", "Filter", "  a \"b\" \\ \n"},
      {"a name with an escaped blank", "[Desktop]\nMy\\ Name=1\n", "Desktop", "My Name", "1"},
      // A backslash takes a whole character, in UTF-8 or in Latin-1.
      {"a name with an escaped letter", "[Desktop]\nZ\\\xC3\xBCrich=1\n", "Desktop", "Z\xC3\xBCrich", "1"},
      {"an unknown escape in a value", "[Desktop]\nCity=Z\\\xFCrich\n", "Desktop", "City", "Zrich"},
      {"a section with an escaped bracket", "[A\\]B]\nx=1\n", "A]B", "x", "1"},
      {"values after [] are the root's", "[Desktop]\n[]\nVersion=2\n", "", "Version", "2"},
      {"a NUL byte", std::string("[Desktop]\nSpeed\0Bar=2\n", 22), "Desktop", "SpeedBar", "2"},
      {"a line without =", "[Desktop]\nSpeedBar\n", "Desktop", "SpeedBar", std::nullopt},
      {"an unclosed section", "[Desktop]\n[Units\nSpeedBar=2\n", "Desktop", "SpeedBar", "2"},
      // Only the file's first line may begin with the mark the reader skips.
      {"a byte order mark at the start of a later line", "a=1\n\xEF\xBB\xBF[Desktop]\nx=1\n", "", "x", "1"},
  };
  for (const ReadRowT &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::WriteFileBytes(file, r.file);
    EXPECT_EQ(RegStoreCT(kKey).Read(r.section, r.setting), r.value);
  }
}

// A save changes the lines of the values it changes and nothing else: every
// other line goes back to the file byte for byte, in its encoding and with
// its line end. A value changed is written in its line, with its blanks
// and the spelling of its name, and its other lines in the section go; a
// new value follows the last value of its section.
TEST(RegistryStore, ASaveWritesBackByteForByteWhatItDoesNotChange) {
  qbtest::TempHome home;
  const fs::path file = UserConf(home);
  fs::create_directories(file.parent_path());
  const auto write = [](const char *section, const char *name, const char *value) {
    return [=](RegStoreCT &s) { s.Write(section, name, value); };
  };
  const std::string kNul(1, '\0');
  const struct {
    const char *name;
    std::string before;
    std::function<void(RegStoreCT &)> change;
    std::string after;
  } rows[] = {
      {"a Latin-1 comment beside UTF-8 values",
       "[Desktop]\nSpeedBar=2\n; Notiz caf\xE9\n[Pilot]\nName=J\xC3\xB6rg Fl\xC3\xBCge\n", write("Desktop", "SpeedBar", "0"),
       "[Desktop]\nSpeedBar=0\n; Notiz caf\xE9\n[Pilot]\nName=J\xC3\xB6rg Fl\xC3\xBCge\n"},
      {"a Latin-1 value written anew", "[Pilot]\nName=J\xF6rg\nCity=Z\xFCrich\n", write("Pilot", "Name", "J\xC3\xBCrgen"),
       "[Pilot]\nName=J\xC3\xBCrgen\nCity=Z\xFCrich\n"},
      {"a byte order mark", "\xEF\xBB\xBF[Desktop]\nSpeedBar=0\n", write("Desktop", "IconSize", "1"),
       "\xEF\xBB\xBF[Desktop]\nSpeedBar=0\nIconSize=1\n"},
      {"lines the reader complains of, with comments",
       "; by hand\n=x\n[Desktop]\n; my bar\nSpeedBar=0\n[Units]\n; metres\nAlti=0\n[Desktop]\n; again\nIconSize=1\n\n",
       write("Desktop", "StatusLine", "0"),
       "; by hand\n=x\n[Desktop]\n; my bar\nSpeedBar=0\n[Units]\n; metres\nAlti=0\n[Desktop]\n; again\nIconSize=1\n"
       "StatusLine=0\n\n"},
      {"lines that end in CR LF", "[Desktop]\r\nSpeedBar=2\r\n", write("Desktop", "IconSize", "1"),
       "[Desktop]\r\nSpeedBar=2\r\nIconSize=1\r\n"},
      {"blanks around =", "[Desktop]\n  SpeedBar = 2  \n", write("Desktop", "speedbar", "0"), "[Desktop]\n  SpeedBar = 0\n"},
      {"a value that stands twice", "[Desktop]\nSpeedBar=1\n; x\nSpeedBar=2\n", write("Desktop", "SpeedBar", "0"),
       "[Desktop]\n; x\nSpeedBar=0\n"},
      {"a value beginning with a blank", "[Desktop]\nA=1\n", write("Desktop", "Filter", " a\tb"),
       "[Desktop]\nA=1\nFilter=\" a\\tb\"\n"},
      {"a new section after those of its parent",
       "[Database]\nA=1\n[Database/dgFlight]\nB=1\n\n; units\n[Units]\nAlti=0\n", write("Database\\dgPilot", "C", "1"),
       "[Database]\nA=1\n[Database/dgFlight]\nB=1\n[Database/dgPilot]\nC=1\n\n; units\n[Units]\nAlti=0\n"},
      {"a new section without a parent", "[Units]\nAlti=0\n", write("Desktop\\Recent", "Database1", "/a b.qbdb"),
       "[Units]\nAlti=0\n[Desktop/Recent]\nDatabase1=/a b.qbdb\n"},
      {"the root's first value", "; head\n[Desktop]\nA=1\n", write("", "Edition", "1"),
       "; head\nEdition=1\n[Desktop]\nA=1\n"},
      {"no line end at the end", "[Desktop]\nSpeedBar=2", write("Desktop", "IconSize", "1"),
       "[Desktop]\nSpeedBar=2\nIconSize=1\n"},
      // A new line that CR ends would take the LF of the empty line after it.
      {"CR line ends before an empty line", "[Desktop]\rSpeedBar=2\r\n\n", write("Desktop", "IconSize", "1"),
       "[Desktop]\rSpeedBar=2\r\nIconSize=1\r\n\n"},
      {"a value deleted", "[Desktop]\nSpeedBar=2\n; x\nspeedbar=1\nIconSize=1\n",
       [](RegStoreCT &s) { s.DeleteValue("Desktop", "SpeedBar"); }, "[Desktop]\n; x\nIconSize=1\n"},
      {"a section deleted with its comments", "[A]\n; a\nx=1\n[A/B]\ny=1\n[C]\n; c\nz=1\n[a]\nw=1\n",
       [](RegStoreCT &s) { s.DeleteSection("A"); }, "[C]\n; c\nz=1\n"},
      // A new line takes the end of the file's first line.
      {"a new value after lines of two ends", "a=1\rb=2\n", write("", "c", "3"), "a=1\rb=2\nc=3\r"},
      // A byte order mark that begins a later line stays inside its line:
      // an empty line takes the place of the lines that went before it.
      {"a byte order mark on the second line, the first written again",
       "position=10 10 600 450\n\xEF\xBB\xBF[Desktop]\nutc=\" 01:00\"\nposition=20 20 640 480\n",
       write("", "position", "30 30 700 500"),
       "\n\xEF\xBB\xBF[Desktop]\nutc=\" 01:00\"\nposition=30 30 700 500\n"},
      {"a byte order mark on the second line, the first deleted", "a=1\r\n\xEF\xBB\xBF[Desktop]\r\nx=1\r\n",
       [](RegStoreCT &s) { s.DeleteValue("", "a"); }, "\r\n\xEF\xBB\xBF[Desktop]\r\nx=1\r\n"},
      {"a byte order mark on the second line, the root deleted but its marked value",
       "a=1\n\xEF\xBB\xBF[Desktop]\n!x=1\n",
       [](RegStoreCT &s) { EXPECT_THROW(s.DeleteSection(""), ERegStoreError); }, "\n\xEF\xBB\xBF[Desktop]\n!x=1\n"},
      // A mark that begins a name is no mark of the file's.
      {"a name that begins with a byte order mark, first", "[Desktop]\nA=1\n", write("", "\xEF\xBB\xBFmark", "1"),
       "\\\xEF\xBB\xBFmark=1\n[Desktop]\nA=1\n"},
      {"a byte order mark of the file and one on the second line",
       "\xEF\xBB\xBF" "a=1\n\xEF\xBB\xBF[Desktop]\nx=1\n", [](RegStoreCT &s) { s.DeleteValue("", "a"); },
       "\xEF\xBB\xBF\xEF\xBB\xBF[Desktop]\nx=1\n"},
      // The bytes before a value written anew stay as they stand: the NUL
      // before a mark keeps the mark in the name, not the file's.
      {"a NUL byte and a byte order mark before the first name", kNul + "\xEF\xBB\xBFk=1\n[Desktop]\nA=1\n",
       write("", "\xEF\xBB\xBFk", "2"), kNul + "\xEF\xBB\xBFk=2\n[Desktop]\nA=1\n"},
      {"a NUL byte in a name", "[Desktop]\nSpeed" + kNul + "Bar=2\n", write("Desktop", "SpeedBar", "0"),
       "[Desktop]\nSpeed" + kNul + "Bar=0\n"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::WriteFileBytes(file, r.before);
    RegStoreCT store(kKey);
    r.change(store);
    EXPECT_EQ(qbtest::ReadFileBytes(file), r.after);
  }
}

// A write on the condition that the file still holds what the writer read
// (a save that must not turn back another program's value): the file is
// changed by hand between the write and the end of its update scope, and
// the end of the scope writes the value only where the file holds what
// the writer read.
TEST(RegistryStore, AConditionalWriteKeepsWhatAnotherProgramWroteMeanwhile) {
  qbtest::TempHome home;
  const fs::path file = UserConf(home);
  fs::create_directories(file.parent_path());
  const struct {
    const char *name;
    std::string before;
    std::optional<std::string> held;   // what the writer read
    std::optional<std::string> other;  // the file as the other program leaves it meanwhile
    std::optional<std::string> after;
  } rows[] = {
      {"held, not changed", "[A]\nx=1\n", "1", std::nullopt, "mine"},
      {"held, changed meanwhile", "[A]\nx=1\n", "1", "[A]\nx=2\n", "2"},
      {"held, deleted meanwhile", "[A]\nx=1\n", "1", "[A]\ny=1\n", std::nullopt},
      {"missing, still missing", "[A]\ny=1\n", std::nullopt, std::nullopt, "mine"},
      {"missing, written meanwhile", "[A]\ny=1\n", std::nullopt, "[A]\nx=2\n", "2"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::WriteFileBytes(file, r.before);
    RegStoreCT store(kKey);
    RegStoreCT::UpdateScope scope(store);
    store.WriteIfUnchanged("A", "x", r.held, "mine");
    if (r.other) qbtest::WriteFileBytes(file, *r.other);
    scope.Commit();
    EXPECT_EQ(RegStoreCT(kKey).Read("A", "x"), r.after);
  }
}

// A value written as the file holds it already changes nothing; a save of
// many values rewrites only those that differ.
TEST(RegistryStore, AValueTheFileHoldsSoIsNotWrittenAgain) {
  qbtest::TempHome home;
  const fs::path file = UserConf(home);
  fs::create_directories(file.parent_path());
  const std::string text = "[Desktop]\nSpeedBar = \"2\"\n; caf\xE9\nFilter=a\\tb\n";
  qbtest::WriteFileBytes(file, text);
  qbtest::FileEvents events(file.parent_path());
  RegStoreCT store(kKey);
  store.Write("Desktop", "SpeedBar", "2");
  {
    RegStoreCT::UpdateScope save(store);
    store.Write("Desktop", "Filter", "a\tb");
    store.Write("Desktop", "SpeedBar", "2");
    save.Commit();
  }
  EXPECT_EQ(events.Replacements("Quillbar.conf"), 0);
  EXPECT_TRUE(qbtest::ReadFileBytes(file) == text);
}

// Two stores of one file with different bounds, the contest tool's file of
// 1 MiB opened with its bound beside a store with the default one: either
// store keeps the file within the lower bound, whichever was opened first.
TEST(RegistryStore, TwoStoresOfOneFileKeepItWithinTheLowerBound) {
  qbtest::TempHome home;
  const std::uint64_t toolBound = 1024 * 1024;
  const fs::path toolFile = home.ConfigDir() / "Pennwick" / "Hollowmap.conf";
  fs::create_directories(toolFile.parent_path());
  const std::string toolFull = qbtest::SettingsOfSize("position=10 10 300 300\n", toolBound);
  constexpr const char *kToolKey = "Software\\Pennwick\\Hollowmap";
  for (bool toolFirst : {true, false}) {
    SCOPED_TRACE(toolFirst ? "the tool's store first" : "the tool's store second");
    qbtest::WriteFileBytes(toolFile, toolFull);
    std::optional<RegStoreCT> tool, plain;
    if (toolFirst) tool.emplace(kToolKey, toolBound);
    plain.emplace(kToolKey);
    if (!toolFirst) tool.emplace(kToolKey, toolBound);
    for (RegStoreCT *store : {&*plain, &*tool}) {
      try {
        store->Write("", "tskposition", "10 10 300 300");
        ADD_FAILURE() << "written past the bound";
      } catch (const ERegStoreError &e) {
        EXPECT_EQ(e.Failure().kind, RegStoreErrorET::seFileTooLargeEC);
        EXPECT_EQ(e.Failure().bound, toolBound);
      }
    }
    EXPECT_TRUE(qbtest::ReadFileBytes(toolFile) == toolFull) << "the file changed";
  }
}

}  // namespace

namespace {

// A file made of two ("cat a.conf b.conf"), the second with a byte order
// mark: the program writes a value, and the next start reads every value
// where it stood, none moved into a section that the mark hid.
TEST(RegistryStore, AByteOrderMarkOnALaterLineStaysThereWhenTheLinesBeforeItGo) {
  qbtest::TempHome home;
  const fs::path file = UserConf(home);
  fs::create_directories(file.parent_path());
  qbtest::WriteFileBytes(file, "position=10 10 600 450\n\xEF\xBB\xBF[Desktop]\nutc=\" 01:00\"\nposition=20 20 640 480\n");
  RegStoreCT(kKey).Write("", "position", "30 30 700 500");
  // No store of the file is left: this one reads it anew.
  RegStoreCT next(kKey);
  EXPECT_EQ(next.Read("", "position"), "30 30 700 500");
  EXPECT_EQ(next.Read("", "utc"), " 01:00");
  EXPECT_EQ(next.ValueNames("Desktop"), std::vector<std::string>{});
  EXPECT_FALSE(next.SectionExists("Desktop"));
}

// Puts a wait of the store's lock in place for the object's lifetime.
class ScopedLockWait {
 public:
  explicit ScopedLockWait(RegStoreCT::LockWaitT wait) { RegStoreCT::SetLockWait(std::move(wait)); }
  ~ScopedLockWait() { RegStoreCT::SetLockWait(nullptr); }
};

// A write or a save waits while another writer holds the file: when the
// other lets go, the write reads what the other wrote and keeps it; when
// the wait gives up, the write raises seLockedEC naming the file and
// changes nothing. For a file still to be made, the folder is held.
TEST(RegistryStore, AWriteWaitsForTheWriterThatHoldsTheFile) {
  qbtest::TempHome home;
  const fs::path file = UserConf(home);
  fs::create_directories(file.parent_path());
  const struct {
    const char *name;
    bool fileThere;
    bool save;
  } rows[] = {{"a value", true, false}, {"a save", true, true}, {"a value, no file yet", false, false},
              {"a save, no file yet", false, true}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(file);
    if (r.fileThere) qbtest::WriteFileBytes(file, "[Desktop]\nSpeedBar=2\n");
    const auto write = [&](RegStoreCT &store) {
      if (!r.save) return store.Write("Desktop", "IconSize", "1");
      RegStoreCT::UpdateScope save(store);
      store.Write("Desktop", "IconSize", "1");
      save.Commit();
    };
    const std::string before = r.fileThere ? qbtest::ReadFileBytes(file) : std::string();
    {
      qbtest::HeldLikeAWriter other(r.fileThere ? file : file.parent_path());
      int waits = 0;
      ScopedLockWait wait([&](int tries) {
        EXPECT_EQ(tries, ++waits);
        return tries < 3;
      });
      RegStoreCT store(kKey);
      try {
        write(store);
        ADD_FAILURE() << "written while another writer held the file";
      } catch (const ERegStoreError &e) {
        EXPECT_EQ(e.Failure().kind, RegStoreErrorET::seLockedEC) << e.what();
        EXPECT_EQ(e.Failure().file, file);
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      }
      EXPECT_EQ(waits, 3);
      EXPECT_EQ(fs::exists(file), r.fileThere);
      if (r.fileThere) {
        EXPECT_TRUE(qbtest::ReadFileBytes(file) == before) << "the file changed";
      }
    }
    {
      // The other writer stores its value and lets go while the write waits.
      qbtest::HeldLikeAWriter other(r.fileThere ? file : file.parent_path());
      ScopedLockWait wait([&](int) {
        qbtest::WriteFileBytes(file, before + "[Units]\nAlti=1\n");
        other.Release();
        return true;
      });
      RegStoreCT store(kKey);
      EXPECT_NO_THROW(write(store));
    }
    RegStoreCT next(kKey);
    EXPECT_EQ(next.Read("Desktop", "IconSize"), "1");
    EXPECT_EQ(next.Read("Units", "Alti"), "1");
  }
}

// Writes `count` values "<prefix>000"... of section Desktop, one at a time
// or in saves of ten; 0 when every write went through.
int WriteValues(const std::string &prefix, int count, bool saves) {
  // No wait gives up while the other process writes its values.
  RegStoreCT::SetLockWait([](int tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return tries < 100000;
  });
  RegStoreCT store(kKey);
  for (int i = 0; i < count;) {
    std::optional<RegStoreCT::UpdateScope> save;
    if (saves) save.emplace(store);
    for (int n = 0; n < (saves ? 10 : 1) && i < count; ++n, ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%03d", prefix.c_str(), i);
      store.Write("Desktop", name, std::to_string(i));
    }
    if (save) save->Commit();
  }
  return 0;
}

// Two processes writing 200 values each into one settings file at the same
// moment keep all 400, whether the file is there or still to be made, and
// the files of the user's beside it stay as they are: nothing else is
// left in the folder.
TEST(RegistryStore, TwoProcessesWritingAtOnceKeepEveryValue) {
  qbtest::TempHome home;
  const fs::path file = UserConf(home);
  const fs::path folder = file.parent_path();
  const std::vector<std::pair<std::string, std::string>> usersFiles = {
      {"Quillbar.conf.lock", "mine"}, {".Quillbar.conf.lock", "mine too"}, {"Quillbar.conf~", "[Desktop]\nA=1\n"}};
  const struct {
    const char *name;
    bool fileThere;
    bool saves;  // the second process writes in saves of ten
  } rows[] = {{"one value at a time, no file yet", false, false}, {"saves of ten beside single values", true, true}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto &[name, text] : usersFiles) qbtest::WriteFileBytes(folder / name, text);
    if (r.fileThere) qbtest::WriteFileBytes(file, "; mine\n[Desktop]\nSpeedBar=2\n");
    const std::vector<int> codes = qbtest::RunWritersAtOnce(
        {[] { return WriteValues("A", 200, false); }, [&] { return WriteValues("B", 200, r.saves); }});
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));

    RegStoreCT next(kKey);
    int kept = 0;
    for (const char *prefix : {"A", "B"})
      for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%03d", prefix, i);
        kept += next.Read("Desktop", name) == std::to_string(i);
      }
    EXPECT_EQ(kept, 400);
    if (r.fileThere) {
      EXPECT_EQ(next.Read("Desktop", "SpeedBar"), "2");
    }
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Quillbar.conf", "Quillbar.conf.lock", ".Quillbar.conf.lock", "Quillbar.conf~"}));
    for (const auto &[name, text] : usersFiles) EXPECT_EQ(qbtest::ReadFileBytes(folder / name), text) << name;
  }
}

}  // namespace
