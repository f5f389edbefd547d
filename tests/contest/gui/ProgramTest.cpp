// The built program under the test's display, in its unattended mode
// (HOLLOWMAP_AUTOCLOSE): each real log gives exit code 0 and a one-line claim;
// a file that is not IGC, or holds fewer than 5 usable points, ends with exit
// code 8 after its message box. The real logs are thinned to every n-th fix
// so each run stays short.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "HollowmapGuiSupport.h"
#include "support/GuiTest.h"
#include "support/IgcLines.h"
#include "support/IgcSpoil.h"
#include "support/KeptLines.h"
#include "support/FileNodes.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"
#include "toolconfig.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostFixes = 1500;

std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

struct ProgramRun {
  int exitCode = -1;
  std::string errors;  // what the program wrote to its error stream
};

// Runs the program with the arguments and waits for it (a program still
// running after a minute is stopped and reported). `beforeStart`, when
// given, runs in the new process before the program starts there (a mount
// of its own); it may call only what a child of a process with threads
// may (system calls), and a false from it ends the child with code 125.
ProgramRun RunProgram(const fs::path &program, const std::vector<std::string> &args, const fs::path &errorFile,
                      const std::function<bool()> &beforeStart = {}) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  ProgramRun run;
  if (beforeStart) {
    pid = fork();
    if (pid == 0) {
      const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (err < 0 || ::dup2(err, 2) < 0) _exit(126);
      if (!beforeStart()) _exit(125);
      ::execve(program.c_str(), argv.data(), environ);
      _exit(127);
    }
    if (pid < 0) {
      ADD_FAILURE() << "cannot start " << program;
      return run;
    }
  } else {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << program;
      return run;
    }
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << program << " did not end by itself";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.errors = ReadAll(errorFile);
  return run;
}

// A copy of the log that keeps every n-th B record (and every other line),
// so that no more than kMostFixes fixes remain.
void WriteThinnedCopy(const fs::path &from, const fs::path &to) {
  std::ifstream in(from, std::ios::binary);
  std::vector<std::string> lines;
  std::size_t fixes = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == 'B') ++fixes;
    lines.push_back(line);
  }
  const std::size_t step = fixes / kMostFixes + 1;
  std::ofstream out(to, std::ios::binary);
  std::size_t fix = 0;
  for (const auto &line : lines) {
    if (!line.empty() && line[0] == 'B' && fix++ % step != 0) continue;
    out << line << '\n';
  }
}

// The lines before `end`, each ended by CR LF, of the B records every
// step-th (counted over all of them), without the lines `leftOut` names.
std::string EveryNthFix(const std::vector<std::string_view> &lines, std::size_t end, std::size_t step,
                        const std::function<bool(std::size_t)> &leftOut) {
  std::string text;
  std::size_t fix = 0;
  for (std::size_t li = 0; li < std::min(end, lines.size()); ++li) {
    if (lines[li].starts_with('B') && fix++ % step != 0) continue;
    if (leftOut(li)) continue;
    (text += lines[li]) += "\r\n";
  }
  return text;
}

// How many B records of the lines give every n-th so that no more than
// kMostFixes remain.
std::size_t ThinningStep(const std::vector<std::string_view> &lines) {
  const auto fixes = std::count_if(lines.begin(), lines.end(), [](std::string_view l) { return l.starts_with('B'); });
  return static_cast<std::size_t>(fixes) / kMostFixes + 1;
}

class ProgramTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    program_ = qbtest::ProgramDir() / "hollowmap";
    ASSERT_TRUE(fs::exists(program_)) << program_;
  }

  // The claim line the program writes for an IGC file of `text` in the
  // working folder's `folder`; empty, and a failure, when it writes none.
  std::string ClaimOf(const std::string &text, const std::string &folder) {
    const fs::path dir = work_.path() / folder;
    fs::create_directories(dir);
    const fs::path file = hmgui::WriteFile(dir, "flight.igc", text);
    ProgramRun run = RunProgram(program_, {"-C", "-f", file.string(), "-o", dir.string()}, work_.path() / "errors.txt");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    if (!fs::exists(dir / "flight.olc")) {
      ADD_FAILURE() << "no claim: " << run.errors;
      return {};
    }
    std::string claim = ReadAll(dir / "flight.olc");
    fs::remove(dir / "flight.olc");
    return claim;
  }

  fs::path program_;
  qbtest::TempHome home_;
  qbtest::ScopedEnv unattended_{"HOLLOWMAP_AUTOCLOSE", "1"};
  qbtest::TempDir work_;
};

TEST_F(ProgramTest, EachRealLogEndsWithExitCode0AndAOneLineClaim) {
  QB_REQUIRE_SHARED_DATA("igc");
  const auto logs = qbtest::SharedDataFiles("igc", {".igc"});
  ASSERT_FALSE(logs.empty());
  for (const fs::path &log : logs) {
    SCOPED_TRACE(log.filename().string());
    const fs::path copy = work_.path() / log.filename();
    WriteThinnedCopy(log, copy);
    const fs::path out = work_.path() / ("out-" + log.stem().string());
    fs::create_directories(out);
    ProgramRun run = RunProgram(program_, {"-C", "-f", copy.string(), "-o", out.string()}, work_.path() / "errors.txt");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const fs::path claim = out / (log.stem().string() + ".olc");
    ASSERT_TRUE(fs::exists(claim)) << run.errors;
    const std::string line = ReadAll(claim);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(line.rfind("https://", 0), 0u) << line;
    EXPECT_NE(line.find("/olc-cgi/"), std::string::npos) << line;
    EXPECT_NE(line.find("&igcfn=" + log.stem().string() + "&"), std::string::npos) << line;
    EXPECT_NE(line.find("&w4lmd="), std::string::npos) << line;
  }
  // The window's place is kept for the next start.
  EXPECT_NE(hm::ToolConfig().Read("position"), std::nullopt);
}

// A file of two logs, as `cat` joins them or a logger appends its next
// flight: the claim is the first log's alone, never one of a track that
// runs on from the first log into the second. Both files are thinned alike
// (every n-th fix of the pair, and of the first log the same fixes).
TEST_F(ProgramTest, AFileOfTwoLogsIsClaimedAsItsFirstLog) {
  QB_REQUIRE_SHARED_DATA("igc");
  int pairs = 0;
  for (const qbtest::SpoiledIgcT &log : qbtest::SpoiledIgcLogs(qbtest::SharedData("igc"))) {
    if (log.nextLog == static_cast<std::size_t>(-1)) continue;
    SCOPED_TRACE(log.name);
    ++pairs;
    const std::vector<std::string_view> lines = qbtest::IgcLines(log.spoiled);
    const std::size_t step = ThinningStep(lines);
    const auto none = [](std::size_t) { return false; };
    std::string claims[2];
    for (int both = 0; both < 2; ++both)
      claims[both] = ClaimOf(EveryNthFix(lines, both ? lines.size() : log.nextLog, step, none), both ? "two" : "one");
    EXPECT_FALSE(claims[0].empty());
    EXPECT_EQ(claims[1], claims[0]);
    std::printf("| %s | %s |\n", log.name.c_str(), claims[0].c_str());
  }
  EXPECT_GE(pairs, 3);
}

// A log whose receiver went off 20 to 100 km for 500 s to an hour, as a
// logger under GPS spoofing writes it, or with ten minutes of its own track
// pasted in: the claim is that of the log without the departure (the same
// points at the same times, so the same free distance), never one of half
// the flight. Both files keep the same fixes of every n-th B record so that
// each run stays short: the departure keeps its share of the log (the
// headless tables read the whole logs, departures of up to 3,600 fixes).
TEST_F(ProgramTest, ALogWithALongDepartureIsClaimedAsTheLogWithoutIt) {
  QB_REQUIRE_SHARED_DATA("igc");
  const std::vector<std::string> names = {
      "RSU off 20 km for 500 s from the middle", "RSU off 100 km for 3600 s from the middle",
      "RSU with 600 s of its track from a fifth on written again in the middle",
      "RCL off 100 km for 3600 s from the middle", "XFH off 50 km for 1200 s from the middle"};
  int departures = 0;
  for (const qbtest::SpoiledIgcT &log : qbtest::SpoiledIgcLogs(qbtest::SharedData("igc"))) {
    if (std::find(names.begin(), names.end(), log.name) == names.end()) continue;
    SCOPED_TRACE(log.name);
    ++departures;
    const std::vector<std::string_view> lines = qbtest::IgcLines(log.spoiled);
    const std::size_t step = ThinningStep(lines);
    const auto none = [](std::size_t) { return false; };
    const auto departure = [&log](std::size_t li) {
      return std::find(log.badLines.begin(), log.badLines.end(), li) != log.badLines.end();
    };
    const std::string whole = ClaimOf(EveryNthFix(lines, lines.size(), step, departure), "whole");
    const std::string spoiled = ClaimOf(EveryNthFix(lines, lines.size(), step, none), "spoiled");
    EXPECT_EQ(spoiled, whole);
    std::printf("| %s | %s |\n", log.name.c_str(), spoiled.c_str());
  }
  EXPECT_EQ(departures, static_cast<int>(names.size()));
}

// A log whose receiver wrote its first or last 90 s 500 km off, or held
// them at one place 3,000 km off; 61 s 500 km off in the middle of the
// flight, the rest of the log 10 km on from where it was; bursts of eight
// records each at its own place, one a minute to one every 30 s: the claim
// is that of the log without those records, never one of hundreds of
// kilometres more, nor none. Both files keep every n-th record of the
// flight; the receiver's records stay whole in the spoiled one, so that
// they keep their length and their bursts. Around the departure the three
// records of the flight on either side stay whole too: thinned to every
// 12th, the flight's last three positions before it would span 36 s, and
// the 10 km jump between them and the first three after it would lie
// within reach.
TEST_F(ProgramTest, ALogWithTheReceiversMinutesOrBurstsIsClaimedAsTheLogWithoutThem) {
  QB_REQUIRE_SHARED_DATA("igc");
  const std::vector<std::pair<std::string, std::size_t>> rows = {
      {"RCL with its first 90 s 500 km off", 0},
      {"XFH with its last 90 s 500 km off", 0},
      {"RCL with its first 90 fixes held at one place 3,000 km off", 0},
      {"RCL with its last 90 fixes held at one place 3,000 km off", 0},
      {"RCL with 61 s 500 km off from the middle, the rest 10 km on", 3},
      {"RSU with 600 bursts of 8 records each at its own place", 0},
      {"RSU with 1200 bursts of 8 records each at its own place", 0},
      {"RCL with 300 bursts of 8 records each at its own place", 0},
      {"XFH with a burst every 30 s of 8 records each at its own place", 0}};
  int spoils = 0;
  for (const qbtest::SpoiledIgcT &log : qbtest::SpoiledIgcLogs(qbtest::SharedData("igc"))) {
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.first == log.name; });
    if (row == rows.end()) continue;
    SCOPED_TRACE(log.name);
    ++spoils;
    const std::vector<std::string_view> lines = qbtest::IgcLines(log.spoiled);
    const std::set<std::size_t> receivers(log.badLines.begin(), log.badLines.end());
    std::vector<std::size_t> records;  // the lines of the B records
    for (std::size_t li = 0; li < lines.size(); ++li)
      if (lines[li].starts_with('B')) records.push_back(li);
    // The flight's records next to the receiver's that stay whole: the
    // row's number before and after each stretch of the receiver's.
    std::set<std::size_t> whole;
    for (std::size_t k = 0; k < records.size(); ++k) {
      if (!receivers.count(records[k])) continue;
      if (k == 0 || !receivers.count(records[k - 1]))
        for (std::size_t d = 1; d <= row->second && d <= k; ++d) whole.insert(records[k - d]);
      if (k + 1 == records.size() || !receivers.count(records[k + 1]))
        for (std::size_t d = 1; d <= row->second && k + d < records.size(); ++d) whole.insert(records[k + d]);
    }
    const std::size_t step = (records.size() - receivers.size()) / kMostFixes + 1;
    // Every step-th record of the flight, and the receiver's ones or none.
    auto thinned = [&](bool withReceivers) {
      std::string text;
      std::size_t fix = 0;
      for (std::size_t li = 0; li < lines.size(); ++li) {
        if (receivers.count(li) ? !withReceivers : lines[li].starts_with('B') && fix++ % step != 0 && !whole.count(li))
          continue;
        (text += lines[li]) += "\r\n";
      }
      return text;
    };
    const std::string claimWhole = ClaimOf(thinned(false), "whole");
    const std::string claim = ClaimOf(thinned(true), "spoiled");
    EXPECT_FALSE(claimWhole.empty());
    EXPECT_EQ(claim, claimWhole);
    std::printf("| %s | %s |\n", log.name.c_str(), claim.c_str());
  }
  EXPECT_EQ(spoils, static_cast<int>(rows.size()));
}

// The shared log RCL with its date record after its 5th fix, again after
// 1,000 fixes, or, the next day's, right after the flight crossed
// midnight: the claim is the whole log's, not "too few points" or one of
// the part before the record. Both files are thinned alike.
TEST_F(ProgramTest, ALogWithItsDateRecordLateAgainOrAtMidnightIsClaimedWhole) {
  QB_REQUIRE_SHARED_DATA("igc");
  int logs = 0;
  std::map<std::string, std::string> wholeClaims;  // by the whole log's text
  for (const qbtest::SpoiledIgcT &log : qbtest::SpoiledIgcLogs(qbtest::SharedData("igc"))) {
    if (!log.name.starts_with("RCL ") || log.name.find("date record") == std::string::npos ||
        log.nextLog != static_cast<std::size_t>(-1))
      continue;
    SCOPED_TRACE(log.name);
    ++logs;
    const std::vector<std::string_view> whole = qbtest::IgcLines(log.whole), lines = qbtest::IgcLines(log.spoiled);
    const std::size_t step = ThinningStep(whole);
    const auto none = [](std::size_t) { return false; };
    auto want = wholeClaims.find(log.whole);
    if (want == wholeClaims.end()) want = wholeClaims.emplace(log.whole, ClaimOf(EveryNthFix(whole, whole.size(), step, none), "whole")).first;
    const std::string claim = ClaimOf(EveryNthFix(lines, lines.size(), step, none), "spoiled");
    EXPECT_FALSE(claim.empty());
    EXPECT_EQ(claim, want->second);
    std::printf("| %s | %s |\n", log.name.c_str(), claim.c_str());
  }
  EXPECT_GE(logs, 3);
}

TEST_F(ProgramTest, AFileThatCannotBeUsedEndsWithExitCode8AfterItsBox) {
  struct Case {
    const char *what;
    std::string text;  // empty: the file does not exist
    const char *box;
  } cases[] = {
      {"not an IGC file", "This is a letter, not a flight.\n", "Hollowmap box: Fehler !: Nicht genügend Trackpunkte (0)!"},
      {"four usable points",
       "HFDTE150607\r\nB1000004700000N00800000EA0100001000\r\nB1000204700000N00800000EA0100001000\r\n"
       "B1000404700100N00800100EA0100001000\r\nB1000604700200N00800200EA0100001000\r\n"
       "B1001004700200N00800200EA0100001000\r\nB1001204700300N00800300EA0100001000\r\n",
       "Hollowmap box: Fehler !: Nicht genügend Trackpunkte (4)!"},
      {"missing file", "", "Hollowmap box: Fehler !: IGC Datei "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::path file = work_.path() / "flight.igc";
    fs::remove(file);
    if (!c.text.empty()) hmgui::WriteFile(work_.path(), "flight.igc", c.text);
    ProgramRun run = RunProgram(program_, {"-f", file.string(), "-o", work_.path().string()}, work_.path() / "errors.txt");
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_NE(run.errors.find(c.box), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(work_.path() / "flight.olc"));
  }
  // A name that holds no file: refused before it is opened, with the reason.
  qbtest::GuardedFifo fifo(work_.path() / "fifo.igc");
  fs::create_symlink("/dev/null", work_.path() / "device.igc");
  fs::create_directory(work_.path() / "folder.igc");
  const std::pair<fs::path, const char *> notFiles[] = {
      {fifo.path(), "FIFO"}, {work_.path() / "device.igc", "Gerät"}, {work_.path() / "folder.igc", "Ordner"}};
  for (const auto &[file, why] : notFiles) {
    SCOPED_TRACE(file.string());
    ProgramRun run =
        RunProgram(program_, {"-C", "-f", file.string(), "-o", work_.path().string()}, work_.path() / "errors.txt");
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_NE(run.errors.find("Hollowmap box: Fehler !: IGC Datei " + file.string()), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(why), std::string::npos) << run.errors;
  }
  EXPECT_EQ(fifo.Opens(), 0);
  // An abandoned start leaves the window's place unwritten.
  EXPECT_EQ(hm::ToolConfig().Read("position"), std::nullopt);
}

// Every way a run can end without its claim: exit code 8, the box saying
// why, and no claim in the output folder, not even one an earlier run left
// there; a usable log still ends with 0 and its own claim.
TEST_F(ProgramTest, ARunWithoutItsClaimEndsWithExitCode8AndSaysWhy) {
  const std::string course = hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"});
  // The course with each B record changed by `edit`, or in reverse order.
  auto withFixes = [&course](auto edit, bool reverse) {
    std::vector<std::string> fixes;
    std::string head, line;
    std::istringstream in(course);
    while (std::getline(in, line)) {
      if (line[0] == 'B')
        fixes.push_back(edit(line));
      else
        head += line + "\n";
    }
    if (reverse) std::reverse(fixes.begin(), fixes.end());
    for (const auto &f : fixes) head += f + "\n";
    return head;
  };
  const auto same = [](std::string line) { return line; };
  // 4 MiB of noise: enough lines that start with "B" for a track of garbage.
  std::string randomBytes;
  std::uint32_t seed = 7;
  for (int k = 0; k < (4 << 20); ++k) {
    seed = seed * 1103515245u + 12345u;
    randomBytes += static_cast<char>(seed >> 23);
  }
  std::string crOnly;
  for (char c : course)
    if (c != '\n') crOnly += c;

  const fs::path out = work_.path() / "out";
  const fs::path readOnly = work_.path() / "read-only";
  struct Case {
    const char *what;
    std::string text;
    fs::path folder;
    int exitCode;
    std::string box;  // what the error stream must hold; empty: no error box
  } cases[] = {
      {"missing folder", course, work_.path() / "missing" / "folder", 8,
       "Hollowmap box: Fehler !: Die Meldedatei " + (work_.path() / "missing" / "folder" / "flight.olc").string() +
           " kann nicht geschrieben werden!\nIhr Ordner existiert nicht.\n"},
      {"read-only folder", course, readOnly, 8,
       "Hollowmap box: Fehler !: Die Meldedatei " + (readOnly / "flight.olc").string() +
           " kann nicht geschrieben werden!\nDie Berechtigung zum Schreiben in ihren Ordner fehlt.\n"},
      {"random bytes", randomBytes, out, 8, "Hollowmap box: Fehler !: Nicht genügend Trackpunkte (0)!"},
      // Every fix at 10:00:00: the first stands for all.
      {"equal times", withFixes([](std::string l) { return l.replace(1, 6, "100000"); }, false), out, 8,
       "Hollowmap box: Fehler !: Nicht genügend Trackpunkte (1)!"},
      // 99 degrees north.
      {"out-of-range fixes", withFixes([](std::string l) { return l.replace(7, 2, "99"); }, false), out, 8,
       "Hollowmap box: Fehler !: Nicht genügend Trackpunkte (0)!"},
      {"reversed fixes", withFixes(same, true), out, 8, "Hollowmap box: Fehler !: Nicht genügend Trackpunkte (1)!"},
      // A fix every 7 s, some 400 to 530 m apart (205 to 273 km/h): within
      // the reach a log's fixes may have, faster than the speed limit of the
      // optimisation, which none passes.
      {"no usable fixes",
       withFixes(
           [k = 0](std::string l) mutable {
             char time[16];
             std::snprintf(time, sizeof time, "10%02d%02d", 7 * k / 60 % 60, 7 * k % 60);
             ++k;
             return l.replace(1, 6, time);
           },
           false),
       out, 8, "Hollowmap box: Fehler !: Zu wenige gültige Trackpunkte (0) für die Optimierung!"},
      {"CR-only line ends", crOnly, out, 0, ""},
      {"usable log", withFixes(same, false), out, 0, ""},
  };
  fs::create_directories(out);
  fs::create_directories(readOnly);
  const bool root = geteuid() == 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder == readOnly && root) {
      // Root writes into any folder; the writer's own test covers a folder
      // that cannot be written to for every user.
      std::printf("read-only folder: skipped when running as root\n");
      continue;
    }
    const fs::path log = hmgui::WriteFile(work_.path(), "flight.igc", c.text);
    const fs::path claim = c.folder / "flight.olc";
    if (fs::is_directory(c.folder)) {
      fs::permissions(c.folder, fs::perms::owner_all);
      hmgui::WriteFile(c.folder, "flight.olc", "https://old.example/claim-of-an-earlier-run");
    }
    if (c.folder == readOnly) fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    ProgramRun run = RunProgram(program_, {"-C", "-f", log.string(), "-o", c.folder.string()}, work_.path() / "errors.txt");
    if (fs::is_directory(c.folder)) fs::permissions(c.folder, fs::perms::owner_all);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    if (c.box.empty()) {
      EXPECT_EQ(run.errors.find("Fehler !"), std::string::npos) << run.errors;
    } else {
      EXPECT_NE(run.errors.find(c.box), std::string::npos) << run.errors;
    }
    if (c.exitCode == 0) {
      ASSERT_TRUE(fs::exists(claim));
      EXPECT_EQ(ReadAll(claim).rfind("https://", 0), 0u);
      EXPECT_NE(ReadAll(claim).find("&sta=Fiesch&"), std::string::npos) << ReadAll(claim);
    } else if (c.folder != readOnly) {
      // The read-only folder keeps the earlier claim: nothing can be removed there.
      EXPECT_FALSE(fs::exists(claim)) << ReadAll(claim);
    }
  }
}

// The tool's settings file spoilt by hand: a byte order mark before a line
// of 0xFF, a Latin-1 comment beside a name in UTF-8, lines of no meaning
// among comments. The run reads the choice of factors as written, and its
// close stores it again and writes back every line byte for byte, adding
// the window's place.
TEST_F(ProgramTest, ASpoiltSettingsFileKeepsEveryLineTheRunDoesNotChange) {
  const fs::path file = hm::ToolConfig::UserFile();
  fs::create_directories(file.parent_path());
  const fs::path igc = hmgui::WriteFile(work_.path(), "course.igc",
                                        hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"}));
  const struct {
    const char *name;
    std::string text;
    const char *key;
    const char *value;  // as it reads after the run
  } rows[] = {
      {"a byte order mark and a line of 0xFF", "\xEF\xBB\xBF" "competition=1\n\xFF\n; mine\n", "competition", "1"},
      {"a Latin-1 comment beside UTF-8", "; caf\xE9\ncompetition=1\nHans_firstname=J\xC3\xB6rg\n", "Hans_firstname",
       "J\xC3\xB6rg"},
      {"lines of no meaning among comments", "; by hand\n=x\ncompetition=1\nutc\n[Other]\n; theirs\nx=1\n",
       "competition", "1"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::WriteFileBytes(file, r.text);
    fs::remove(work_.path() / "course.olc");
    ProgramRun run = RunProgram(program_, {"-f", igc.string(), "-o", work_.path().string()}, work_.path() / "errors.txt");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(fs::exists(work_.path() / "course.olc"));
    const std::string after = qbtest::ReadFileBytes(file);
    EXPECT_EQ(qbtest::FirstLineNotKept(r.text, after), std::nullopt) << after;
    EXPECT_NE(after.find("\nposition="), std::string::npos) << after;
    hm::ToolConfig config;
    EXPECT_EQ(config.Read(r.key), std::optional<std::string>(r.value));
    EXPECT_EQ(config.Read("competition"), std::optional<std::string>("1"));
  }
}

// A settings file the user made read-only: the run reads it, tells at its
// close that the window's place was not stored and why, and leaves the
// file as it was.
TEST_F(ProgramTest, AReadOnlySettingsFileIsToldAndLeftAsItIs) {
  const fs::path file = hm::ToolConfig::UserFile();
  fs::create_directories(file.parent_path());
  // No window place yet: the close has one to store.
  const std::string text = "competition=1\n; mine\n";
  qbtest::WriteFileBytes(file, text);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const fs::path igc = hmgui::WriteFile(work_.path(), "course.igc",
                                        hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"}));
  ProgramRun run = RunProgram(program_, {"-f", igc.string(), "-o", work_.path().string()}, work_.path() / "errors.txt");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(fs::exists(work_.path() / "course.olc"));
  EXPECT_EQ(qbtest::ReadFileBytes(file), text);
  EXPECT_NE(run.errors.find("Hollowmap box: Fehler !: Die Einstellung position wurde nicht gespeichert: die "
                            "Einstellungsdatei " + file.string() + " kann nicht geschrieben werden. Sie ist schreibgeschützt."),
            std::string::npos)
      << run.errors;
}

// The claim kept as a link into a folder of the user's claims: the run
// writes the new claim where the link points, and the link stays.
TEST_F(ProgramTest, AClaimKeptAsALinkIsWrittenWhereItPoints) {
  const fs::path out = work_.path() / "out", real = work_.path() / "real";
  fs::create_directories(out);
  fs::create_directories(real);
  hmgui::WriteFile(real, "claim.olc", "https://old.example/claim-of-an-earlier-run");
  fs::create_symlink("../real/claim.olc", out / "f.olc");
  const fs::path igc =
      hmgui::WriteFile(work_.path(), "f.igc", hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"}));
  ProgramRun run = RunProgram(program_, {"-C", "-f", igc.string(), "-o", out.string()}, work_.path() / "errors.txt");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_TRUE(fs::is_symlink(out / "f.olc"));
  EXPECT_EQ(fs::read_symlink(out / "f.olc"), "../real/claim.olc");
  const std::string claim = ReadAll(real / "claim.olc");
  EXPECT_EQ(claim.rfind("https://contest.example/olc-cgi/", 0), 0u) << claim;
  EXPECT_NE(claim.find("&igcfn=f&"), std::string::npos) << claim;
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"f.olc"});
}

// The user's own files beside the claim and beside the settings file, some
// of a name like the working files of an earlier version: a run that writes
// both leaves every one of them byte for byte.
TEST_F(ProgramTest, TheUsersFilesBesideTheClaimAndTheSettingsStay) {
  const fs::path out = work_.path() / "out";
  const fs::path settings = hm::ToolConfig::UserFile();
  fs::create_directories(out);
  fs::create_directories(settings.parent_path());
  qbtest::WriteFileBytes(settings, "competition=1\n");
  std::vector<fs::path> users;
  for (const char *name : {".f.olc.backup", ".f.olc.Notes1", ".f.olc.AbC123", ".f.olc.backup.txt"})
    users.push_back(out / name);
  for (const char *name : {".Hollowmap.conf.backup", ".Hollowmap.conf.Notes1", ".Hollowmap.conf.AbC123"})
    users.push_back(settings.parent_path() / name);
  for (const fs::path &file : users) qbtest::WriteFileBytes(file, "mine: " + file.filename().string());
  const fs::path igc =
      hmgui::WriteFile(work_.path(), "f.igc", hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"}));

  ProgramRun run = RunProgram(program_, {"-C", "-f", igc.string(), "-o", out.string()}, work_.path() / "errors.txt");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadAll(out / "f.olc").rfind("https://", 0), 0u);
  EXPECT_NE(ReadAll(settings).find("\nposition="), std::string::npos) << "the settings were not written";
  for (const fs::path &file : users) {
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(ReadAll(file), "mine: " + file.filename().string()) << file;
  }
}

// A named pipe or a device under the claim's name, or the settings file's
// (or where a link of that name points), is no file to replace. The claim:
// the run ends with 8 after a box that names the claim, and where its link
// points, and says what stands there. The settings file: its box at the start says so, and the
// run goes on without it. The node is as it was either way. The device is
// one the test makes (only root may).
TEST_F(ProgramTest, AClaimOrSettingsFileThatIsNoRegularFileIsToldAndStays) {
  using K = qbtest::SpecialNodeT::KindET;
  const fs::path igc =
      hmgui::WriteFile(work_.path(), "f.igc", hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"}));
  const fs::path out = work_.path() / "out";
  const fs::path settings = hm::ToolConfig::UserFile();
  const struct {
    bool claim;  // else the settings file
    K kind;
    bool throughLink;
    const char *why;
  } rows[] = {
      {true, K::kFifo, false, "Sie ist eine FIFO (benannte Pipe), keine gewöhnliche Datei."},
      {true, K::kFifo, true, "Sie ist eine FIFO (benannte Pipe), keine gewöhnliche Datei."},
      {true, K::kDevice, true, "Sie ist ein Gerät, keine gewöhnliche Datei."},
      {false, K::kFifo, true, "Sie ist eine FIFO (benannte Pipe), keine gewöhnliche Datei."},
      {false, K::kDevice, true, "Sie ist ein Gerät, keine gewöhnliche Datei."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string(r.claim ? "claim: " : "settings: ") + qbtest::SpecialNodeT::CaseName(r.kind, r.throughLink));
    fs::remove_all(out);
    fs::create_directories(out);
    fs::remove_all(settings.parent_path());
    fs::create_directories(settings.parent_path());
    const fs::path name = r.claim ? out / "f.olc" : settings;
    qbtest::SpecialNodeT node(r.throughLink ? work_.path() / "node" : name, r.kind);
    if (!node.MadeOrSaySkipped()) continue;
    node.Written(r.throughLink, name);
    ProgramRun run = RunProgram(program_, {"-C", "-f", igc.string(), "-o", out.string()}, work_.path() / "errors.txt");
    const std::string claim =
        name.string() + (r.throughLink ? " (ein Verweis auf " + node.Path().string() + ")" : std::string());
    const std::string box = r.claim ? "Die Meldedatei " + claim + " kann nicht geschrieben werden!"
                                    : "Die Einstellungsdatei " + settings.string() + " wird nicht gelesen.";
    EXPECT_EQ(run.exitCode, r.claim ? 8 : 0) << run.errors;
    EXPECT_NE(run.errors.find("Hollowmap box: Fehler !: " + box + "\n" + r.why + "\n"), std::string::npos)
        << run.errors;
    EXPECT_TRUE(node.Unchanged());
    if (r.throughLink) {
      EXPECT_TRUE(fs::is_symlink(name));
    }
    std::set<std::string> names;
    for (const fs::path &folder : {out, settings.parent_path()})
      for (const auto &e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"f.olc", "Hollowmap.conf"})) << "a working file stays";
  }
}

// A claim on a full disk (a small file system filled up, mounted for the
// run alone where the system lets the test mount one): the run ends with 8
// after a box that names the claim and gives the reason in the words of
// the run's language, as the system says it, never as a number.
TEST_F(ProgramTest, AClaimOnAFullDiskIsToldInTheRunsLanguage) {
  if (!qbtest::HaveLocale("de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  const fs::path igc =
      hmgui::WriteFile(work_.path(), "f.igc", hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"}));
  const fs::path out = work_.path() / "out";
  fs::create_directories(out);
  const std::string outText = out.string(), filler = (out / "filler").string();
  const std::pair<const char *, std::string> runs[] = {
      {"QBWOlcGE", "Hollowmap box: Fehler !: Die Meldedatei " + outText +
                       "/f.olc kann nicht geschrieben werden!\nAuf dem Gerät ist kein Speicherplatz mehr verfügbar.\n"},
      {"QBWOlcEN", "Hollowmap box: Error !: The claim file " + outText +
                       "/f.olc cannot be written!\nNo space left on device.\n"},
  };
  for (const auto &[name, box] : runs) {
    SCOPED_TRACE(name);
    // In the child, before the program starts: a file system of its own on
    // the output folder, filled to the last byte.
    const auto fullDisk = [&outText, &filler] {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", outText.c_str(), "tmpfs", 0, "size=64k") != 0)
        return false;
      const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      static const char block[4096] = {};
      while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
      }
      return fd >= 0 && ::close(fd) == 0;
    };
    ProgramRun run = RunProgram(qbtest::ProgramDir() / name, {"-C", "-f", igc.string(), "-o", outText},
                                work_.path() / "errors.txt", fullDisk);
    if (run.exitCode == 125) GTEST_SKIP() << "the system does not let the test mount a file system";
    EXPECT_EQ(run.exitCode, 8) << run.errors;
    EXPECT_NE(run.errors.find(box), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::is_empty(out)) << "the run's file system reached the test's folder";
  }
}

// A log of a long name, as a logger or a download may name it: the claim,
// named like the log, is written for every length of name the system takes,
// in characters of one, two and three bytes of UTF-8, and no working file
// stays. Before, a log named with 236 characters (a claim name of 240
// bytes) ended with 8 and "Der Dateiname ist zu lang.".
TEST_F(ProgramTest, ALogOfALongNameGetsItsClaim) {
  ASSERT_GE(::pathconf(work_.path().c_str(), _PC_NAME_MAX), 255);
  const std::string course = hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"});
  const struct {
    std::size_t bytes;  // of the claim's name, as of the log's
    const char *fill;
  } rows[] = {
      {240, "a"}, {248, "a"}, {255, "a"},
      {255, "\xC3\xBC"},          // ü
      {254, "\xE2\x82\xAC"},      // €
      {255, "a\xE2\x82\xAC"},     // a€
  };
  const fs::path out = work_.path() / "long";
  for (const auto &r : rows) {
    std::string stem;
    while (stem.size() + std::strlen(r.fill) + 4 < r.bytes) stem += r.fill;
    stem.append(r.bytes - 4 - stem.size(), 'x');
    SCOPED_TRACE(std::to_string(r.bytes) + " bytes of \"" + r.fill + "\"");
    fs::remove_all(out);
    fs::create_directories(out);
    const fs::path log = hmgui::WriteFile(out, stem + ".igc", course);
    ProgramRun run = RunProgram(program_, {"-C", "-f", log.string(), "-o", out.string()}, work_.path() / "errors.txt");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadAll(out / (stem + ".olc")).rfind("https://contest.example/olc-cgi/", 0), 0u) << run.errors;
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{stem + ".igc", stem + ".olc"}));
  }
}

// Under a file size limit (ulimit -f) with its signal at the default a
// shell leaves it at: a claim or a settings file that the limit does not
// take is told as a full disk is, in a box naming it, and the run goes on
// to its end; the settings file stays byte for byte, and no working file
// is left. Before, the signal ended the run (exit 153 in a shell) without a
// word, its working file left.
TEST_F(ProgramTest, AFileSizeLimitIsToldAsAFullDisk) {
  if (!qbtest::HaveLocale("de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  const fs::path settings = hm::ToolConfig::UserFile();
  const fs::path out = work_.path() / "out";
  const fs::path igc =
      hmgui::WriteFile(work_.path(), "f.igc", hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"}));
  // Comments of 2 KiB: the settings written at the close outgrow 1 KiB, the
  // claim does not.
  const std::string settingsText = "competition=1\n" + std::string(2048, ';') + "\n";
  const struct {
    const char *name;
    rlim_t limit;
    const char *outcome;
    std::string box;
    bool claimed;
  } rows[] = {
      {"the claim", 64, "exit 8",
       "Hollowmap box: Fehler !: Die Meldedatei " + (out / "f.olc").string() +
           " kann nicht geschrieben werden!\nDie Datei ist zu groß.\n",
       false},
      {"the settings file", 1024, "exit 0",
       "Hollowmap box: Fehler !: Die Einstellung position wurde nicht gespeichert: die Einstellungsdatei " +
           settings.string() + " kann nicht geschrieben werden. Die Datei ist zu groß.\n",
       true},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(out);
    fs::create_directories(out);
    fs::create_directories(settings.parent_path());
    qbtest::WriteFileBytes(settings, settingsText);
    const std::string ran =
        qbtest::RunProgramWithFileSizeLimit(r.limit, {program_.string(), "-C", "-f", igc.string(), "-o", out.string()});
    ASSERT_EQ(ran.substr(0, ran.find('\n')), r.outcome) << ran;
    EXPECT_NE(ran.find(r.box), std::string::npos) << ran;
    EXPECT_EQ(qbtest::ReadFileBytes(settings), settingsText);
    std::set<std::string> names;
    for (const fs::path &folder : {out, settings.parent_path()})
      for (const auto &e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    std::set<std::string> expected{"Hollowmap.conf"};
    if (r.claimed) expected.insert("f.olc");
    EXPECT_EQ(names, expected) << "a working file stays";
  }
}

// File arguments are the bytes the system gives, which need not be UTF-8:
// the claim lands in the folder named, or the run ends with 8 and a box that
// names the file. Never a 0 with the claim somewhere else.
TEST_F(ProgramTest, FileArgumentsAreTakenAsTheBytesTheSystemGives) {
  const std::string course = hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"});
  struct Row {
    const char *what;
    std::string folder, name;  // below the work folder; bytes, not UTF-8
    bool exists;
    int exitCode;
  };
  const Row rows[] = {
      {"output folder not UTF-8", "\xff\xfe", "flight.igc", true, 0},
      {"file name in Latin-1", "plain", "\xe9t\xe9.igc", true, 0},
      {"missing file whose name is not UTF-8", "plain", "\xff.igc", false, 8},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path folder = work_.path() / row.folder;
    fs::create_directories(folder);
    const fs::path log = folder / row.name;
    if (row.exists) hmgui::WriteFile(folder, row.name, course);
    ProgramRun run =
        RunProgram(program_, {"-C", "-f", log.string(), "-o", folder.string()}, work_.path() / "errors.txt");
    EXPECT_EQ(run.exitCode, row.exitCode) << run.errors;
    std::vector<fs::path> claims;
    for (const fs::path &root : {work_.path(), home_.path()})
      for (const auto &entry : fs::recursive_directory_iterator(root))
        if (entry.path().extension() == ".olc") claims.push_back(entry.path());
    if (row.exitCode == 0) {
      const fs::path claim = folder / (log.stem().string() + ".olc");
      EXPECT_EQ(claims, std::vector<fs::path>{claim});
      EXPECT_EQ(ReadAll(claim).rfind("https://", 0), 0u);
      fs::remove(claim);
    } else {
      EXPECT_EQ(claims, std::vector<fs::path>{});
      EXPECT_NE(run.errors.find("Hollowmap box: Fehler !: IGC Datei " + log.string() + " kann nicht"),
                std::string::npos)
          << run.errors;
    }
  }
}

TEST_F(ProgramTest, TheLanguageModuleNamesStartTheSameProgram) {
  const fs::path igc = hmgui::WriteFile(work_.path(), "course.igc",
                                        hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"}));
  for (const char *name : {"QBWOlcEN", "QBWOlcGE"}) {
    SCOPED_TRACE(name);
    fs::remove(work_.path() / "course.olc");
    ProgramRun run = RunProgram(qbtest::ProgramDir() / name, {"-C", "-f", igc.string(), "-o", work_.path().string()},
                         work_.path() / "errors.txt");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(fs::exists(work_.path() / "course.olc"));
  }
}

// A missing file under each language module's name: the box reads in that
// language, its caption and the reason too, as every other error box of the
// tool.
TEST_F(ProgramTest, TheBoxOfAMissingFileReadsInTheModulesLanguage) {
  const fs::path missing = work_.path() / "missing.igc";
  const std::pair<const char *, std::string> runs[] = {
      {"QBWOlcGE", "Hollowmap box: Fehler !: IGC Datei " + missing.string() +
                       " kann nicht geöffnet werden!\nDie Datei existiert nicht.\n"},
      {"QBWOlcEN",
       "Hollowmap box: Error !: IGC file " + missing.string() + " cannot be opened!\nThe file does not exist.\n"},
  };
  for (const auto &[name, box] : runs) {
    SCOPED_TRACE(name);
    ProgramRun run = RunProgram(qbtest::ProgramDir() / name, {"-f", missing.string(), "-o", work_.path().string()},
                                work_.path() / "errors.txt");
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_NE(run.errors.find(box), std::string::npos) << run.errors;
  }
}

}  // namespace
