// The tool's settings file when what stands under its name is no settings
// file (a FIFO, a folder, a file far too large): refused without being
// opened or read, with the reason, and never written over. A value the
// file marks unchangeable ("!position=...") and a file that cannot be
// written are told to the reporter rather than dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ContestTestSupport.h"
#include "support/WritersAtOnce.h"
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

  // A name that the file cannot hold is refused as a marked one.
  const std::string before = qbtest::ReadFileBytes(file);
  EXPECT_FALSE(config.Write("b/c", "1"));
  ASSERT_EQ(reports.texts.size(), 2u);
  EXPECT_NE(reports.texts[1].find("\"!\""), std::string::npos) << reports.texts[1];
  EXPECT_TRUE(qbtest::ReadFileBytes(file) == before) << "the file changed";

  // A settings folder that cannot be made: a file stands in its place.
  fs::remove_all(file.parent_path());
  qbtest::WriteFileBytes(file.parent_path(), "not a folder");
  EXPECT_FALSE(hm::ToolConfig().Write("utc", "+03:00"));
  ASSERT_EQ(reports.texts.size(), 3u);
  EXPECT_NE(reports.texts[2].find("utc"), std::string::npos) << reports.texts[2];
  EXPECT_NE(reports.texts[2].find("kann nicht geschrieben werden"), std::string::npos) << reports.texts[2];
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

namespace {

// Each line of the file is read as it stands: a byte order mark, a line in
// another encoding or a line of no meaning spoils no other.
TEST(ToolConfigFile, ReadsEachLineAsItStands) {
  qbtest::TempHome home;
  const fs::path file = hm::ToolConfig::UserFile();
  fs::create_directories(file.parent_path());
  const struct {
    const char *name;
    std::string text;
    const char *key;
    std::optional<std::string> value;
  } rows[] = {
      {"a byte order mark and a line of 0xFF", "\xEF\xBB\xBFposition=1 2 3 4\ncompetition=1\n\xFF\n", "competition", "1"},
      {"a byte order mark before a marked value", "\xEF\xBB\xBF!competition=1\ncompetition=0\n", "competition", "1"},
      {"a Latin-1 line beside UTF-8 values", "\xFF\nprofile_firstname=J\xC3\xB6rg\n", "profile_firstname",
       "J\xC3\xB6rg"},
      {"a Latin-1 value", "profile_name=Fl\xFC" "ge\n", "profile_name", "Fl\xC3\xBC" "ge"},
      {"a blank before = beside the marked value", "position=3 3 4 4\n!position =1 1 2 2\n", "position", "1 1 2 2"},
      {"the last of two unmarked values", "utc=+01:00\nUTC=+02:00\n", "utc", "+02:00"},
      {"a line without a name", "=x\nutc=+01:00\n", "utc", "+01:00"},
      {"lines that end in CR LF", "utc=+01:00\r\nregion=3\r\n", "region", "3"},
      {"a quoted value", "claimserver = \" https://a \"\n", "claimserver", " https://a "},
      // A backslash takes a whole character, in UTF-8 or in Latin-1.
      {"a name with an escaped letter", "Z\\\xC3\xBCrich=1\n", "Z\xC3\xBCrich", "1"},
      {"an unknown escape in a value", "utc=+0\\\xFC" "1:00\n", "utc", "+01:00"},
      {"a value of another section", "[Other]\nutc=+01:00\n", "utc", std::nullopt},
      {"the root again after []", "[Other]\nutc=+01:00\n[]\nutc=+03:00\n", "utc", "+03:00"},
      {"the root again after [/]", "[Sec]\nx=1\n[/]\ny=2\n", "y", "2"},
      // Only the file's first line may begin with the mark the reader skips.
      {"a byte order mark at the start of a later line", "position=1 2 3 4\n\xEF\xBB\xBF[Other]\nutc=+01:00\n", "utc",
       "+01:00"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::WriteFileBytes(file, r.text);
    EXPECT_EQ(hm::ToolConfig().Read(r.key), r.value);
  }
}

// A write changes the line of its value and nothing else: every other line
// goes back byte for byte, in its encoding and with its line end; a new
// value follows the last one, before the first section.
TEST(ToolConfigFile, AWriteChangesOnlyTheLineOfItsValue) {
  qbtest::TempHome home;
  const fs::path file = hm::ToolConfig::UserFile();
  fs::create_directories(file.parent_path());
  const std::string kNul(1, '\0');
  const struct {
    const char *name;
    std::string before;
    const char *key;
    const char *value;
    std::string after;
  } rows[] = {
      {"a byte order mark and a line of 0xFF", "\xEF\xBB\xBF" "competition=1\n\xFF\n", "position", "5 6 7 8",
       "\xEF\xBB\xBF" "competition=1\nposition=5 6 7 8\n\xFF\n"},
      {"a Latin-1 line beside UTF-8 values", "\xFF\nprofile_firstname=J\xC3\xB6rg\ncompetition=1\n", "competition", "0",
       "\xFF\nprofile_firstname=J\xC3\xB6rg\ncompetition=0\n"},
      {"lines of no meaning and comments", "; mine\n=x\nutc\n# end\n", "utc", "+01:00",
       "; mine\n=x\nutc\n# end\nutc=+01:00\n"},
      {"blanks around =, and the value's other lines", "utc=+01:00\n  UTC = +02:00\n", "utc", "+03:00",
       "  UTC = +03:00\n"},
      {"a section of others", "utc=+01:00\n[Other]\nx=1\n", "region", "3", "utc=+01:00\nregion=3\n[Other]\nx=1\n"},
      {"CR LF and no end at the end", "utc=+01:00\r\nregion=2", "position", "1 1 2 2",
       "utc=+01:00\r\nregion=2\r\nposition=1 1 2 2\r\n"},
      // A new line that CR ends would take the LF of the empty line after it.
      {"CR line ends before an empty line", "utc=+01:00\rregion=2\r\n\n", "position", "1 1 2 2",
       "utc=+01:00\rregion=2\r\nposition=1 1 2 2\r\n\n"},
      {"the first value before the first section", "[Other]\na=1\n", "k", "v", "k=v\n[Other]\na=1\n"},
      // A byte order mark that begins a later line stays inside its line:
      // an empty line takes the place of the lines that went before it.
      {"a byte order mark on the second line, the first written again",
       "position=10 10 600 450\n\xEF\xBB\xBF[Desktop]\nutc=\" 01:00\"\nposition=20 20 640 480\n", "position",
       "30 30 700 500", "\n\xEF\xBB\xBF[Desktop]\nutc=\" 01:00\"\nposition=30 30 700 500\n"},
      // A mark that begins a name is no mark of the file's.
      {"a name that begins with a byte order mark, first", "[Other]\n", "\xEF\xBB\xBFmark", "1",
       "\\\xEF\xBB\xBFmark=1\n[Other]\n"},
      {"a byte order mark on the second line before a value", "utc=+01:00\r\n\xEF\xBB\xBFregion=3\r\nutc=+02:00\r\n",
       "utc", "+03:00", "\r\n\xEF\xBB\xBFregion=3\r\nutc=+03:00\r\n"},
      // The bytes before a value written anew stay as they stand: the NUL
      // before a mark keeps the mark in the name, not the file's.
      {"a NUL byte and a byte order mark before the first name", kNul + "\xEF\xBB\xBFk=1\nutc=+01:00\n",
       "\xEF\xBB\xBFk", "2", kNul + "\xEF\xBB\xBFk=2\nutc=+01:00\n"},
      {"a NUL byte in a name", "u" + kNul + "tc=+01:00\n", "utc", "+02:00", "u" + kNul + "tc=+02:00\n"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::WriteFileBytes(file, r.before);
    EXPECT_TRUE(hm::ToolConfig().Write(r.key, r.value));
    EXPECT_EQ(qbtest::ReadFileBytes(file), r.after);
    EXPECT_EQ(hm::ToolConfig().Read(r.key), r.value);
  }
}

// A settings file the user made read-only, or reached through a link to
// one, is told with the reason and stays as it is.
TEST(ToolConfigFile, AReadOnlyFileIsToldAndLeftAsItIs) {
  qbtest::TempHome home;
  const fs::path file = hm::ToolConfig::UserFile();
  fs::create_directories(file.parent_path());
  const fs::path mine = home.path() / "mine.conf";
  RecordedReports reports;
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "through a link" : "the file itself");
    fs::remove(file);
    const fs::path real = linked ? mine : file;
    qbtest::WriteFileBytes(real, "competition=1\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (linked) fs::create_symlink(mine, file);
    reports.texts.clear();
    EXPECT_FALSE(hm::ToolConfig().Write("competition", "0"));
    ASSERT_EQ(reports.texts.size(), 1u);
    for (const std::string &part : {std::string("competition"), file.string(), std::string("schreibgeschützt")})
      EXPECT_NE(reports.texts[0].find(part), std::string::npos) << reports.texts[0];
    EXPECT_EQ(qbtest::ReadFileBytes(real), "competition=1\n");
    EXPECT_EQ(fs::is_symlink(file), linked);
    const std::string working = "." + real.filename().string() + ".";
    for (const auto &e : fs::directory_iterator(real.parent_path()))
      EXPECT_NE(e.path().filename().string().rfind(working, 0), 0u) << "a working file stayed: " << e.path();
    fs::permissions(real, fs::perms::owner_all);
  }
}

}  // namespace

namespace {

// A file made of two ("cat a.conf b.conf"), the second with a byte order
// mark: the tool writes its place, and the next read finds every value at
// the root, none moved into a section that the mark hid.
TEST(ToolConfigFile, AByteOrderMarkOnALaterLineStaysThereWhenTheLinesBeforeItGo) {
  qbtest::TempHome home;
  const fs::path file = hm::ToolConfig::UserFile();
  fs::create_directories(file.parent_path());
  qbtest::WriteFileBytes(file, "position=10 10 600 450\n\xEF\xBB\xBF[Desktop]\nutc=\" 01:00\"\nposition=20 20 640 480\n");
  EXPECT_TRUE(hm::ToolConfig().Write(hm::keys::kPosition, "30 30 700 500"));
  const hm::ToolConfig next;
  EXPECT_EQ(next.Read(hm::keys::kPosition), "30 30 700 500");
  EXPECT_EQ(next.Read(hm::keys::kUtc), " 01:00");
}

// Puts a wait of the tool's lock in place for the object's lifetime.
class ScopedLockWait {
 public:
  explicit ScopedLockWait(std::function<bool(int)> wait) { hm::ToolConfig::SetLockWait(std::move(wait)); }
  ~ScopedLockWait() { hm::ToolConfig::SetLockWait(nullptr); }
};

// A write waits while another writer holds the file: when the other lets
// go, the write reads what the other wrote and keeps it; when the wait
// gives up, the write stores nothing and tells so, naming the value and
// the file. For a file still to be made, the folder is held.
TEST(ToolConfigFile, AWriteWaitsForTheWriterThatHoldsTheFile) {
  qbtest::TempHome home;
  const fs::path file = hm::ToolConfig::UserFile();
  fs::create_directories(file.parent_path());
  RecordedReports reports;
  for (bool fileThere : {true, false}) {
    SCOPED_TRACE(fileThere ? "the file there" : "no file yet");
    fs::remove(file);
    reports.texts.clear();
    if (fileThere) qbtest::WriteFileBytes(file, "competition=1\n");
    const std::string before = fileThere ? qbtest::ReadFileBytes(file) : std::string();
    {
      qbtest::HeldLikeAWriter other(fileThere ? file : file.parent_path());
      int waits = 0;
      ScopedLockWait wait([&](int tries) {
        EXPECT_EQ(tries, ++waits);
        return tries < 3;
      });
      EXPECT_FALSE(hm::ToolConfig().Write(hm::keys::kUtc, "+02:00"));
      EXPECT_EQ(waits, 3);
      ASSERT_EQ(reports.texts.size(), 1u);
      for (const std::string &part : {std::string("utc"), file.string(), std::string("anderen Programm")})
        EXPECT_NE(reports.texts[0].find(part), std::string::npos) << reports.texts[0];
      EXPECT_EQ(fs::exists(file), fileThere);
      if (fileThere) {
        EXPECT_TRUE(qbtest::ReadFileBytes(file) == before) << "the file changed";
      }
    }
    {
      // The other writer stores its value and lets go while the write waits.
      qbtest::HeldLikeAWriter other(fileThere ? file : file.parent_path());
      ScopedLockWait wait([&](int) {
        qbtest::WriteFileBytes(file, before + "region=3\n");
        other.Release();
        return true;
      });
      EXPECT_TRUE(hm::ToolConfig().Write(hm::keys::kUtc, "+02:00"));
    }
    const hm::ToolConfig next;
    EXPECT_EQ(next.Read(hm::keys::kUtc), "+02:00");
    EXPECT_EQ(next.Read(hm::keys::kRegion), "3");
  }
}

// Writes `count` values "<prefix>000"...; 0 when every write went through.
int WriteValues(const std::string &prefix, int count) {
  // No wait gives up while the other process writes its values.
  hm::ToolConfig::SetLockWait([](int tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return tries < 100000;
  });
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%03d", prefix.c_str(), i);
    if (!hm::ToolConfig().Write(name, std::to_string(i))) return 1;
  }
  return 0;
}

// Two runs of the tool writing 200 values each into its settings file at
// the same moment keep all 400, whether the file is there or still to be
// made, and the files of the user's beside it stay as they are: nothing
// else is left in the folder.
TEST(ToolConfigFile, TwoProcessesWritingAtOnceKeepEveryValue) {
  qbtest::TempHome home;
  const fs::path file = hm::ToolConfig::UserFile();
  const fs::path folder = file.parent_path();
  const std::vector<std::pair<std::string, std::string>> usersFiles = {
      {"Hollowmap.conf.lock", "mine"}, {".Hollowmap.conf.lock", "mine too"}, {"Hollowmap.conf~", "utc=+01:00\n"}};
  for (bool fileThere : {false, true}) {
    SCOPED_TRACE(fileThere ? "the file there" : "no file yet");
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto &[name, text] : usersFiles) qbtest::WriteFileBytes(folder / name, text);
    if (fileThere) qbtest::WriteFileBytes(file, "; mine\ncompetition=1\n");
    const std::vector<int> codes =
        qbtest::RunWritersAtOnce({[] { return WriteValues("a", 200); }, [] { return WriteValues("b", 200); }});
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));

    const hm::ToolConfig next;
    int kept = 0;
    for (const char *prefix : {"a", "b"})
      for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%03d", prefix, i);
        kept += next.Read(name) == std::to_string(i);
      }
    EXPECT_EQ(kept, 400);
    if (fileThere) {
      EXPECT_EQ(next.Read(hm::keys::kCompetition), "1");
    }
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"Hollowmap.conf", "Hollowmap.conf.lock", ".Hollowmap.conf.lock", "Hollowmap.conf~"}));
    for (const auto &[name, text] : usersFiles) EXPECT_EQ(qbtest::ReadFileBytes(folder / name), text) << name;
  }
}

}  // namespace
