// The built program: "qbdbconv /auto /silent" in a fresh home converts the
// old log book in Quillbar's data folder, names the new file in Quillbar's
// settings, keeps the other settings and ends with its exit code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "logbook/LogBookDb.h"
#include "platform/config/RegistryStore.h"
#include "platform/db/DbDatabase.h"
#include "support/FileSizeLimit.h"
#include "support/FileNodes.h"
#include "support/GuiTest.h"
#include "support/OldLogbook.h"
#include "support/OtherUser.h"
#include "support/ProcessCapture.h"
#include "support/TestSupport.h"
#include "support/WritersAtOnce.h"
#include "util/UStrLib.h"

namespace fs = std::filesystem;

namespace {

// The number a counting statement gives on a log book, read without
// changing the file.
long long Count(const fs::path &file, const std::string &sql) {
  db::Database book;
  book.SetFileName(file);
  book.Connect();
  auto rows = book.Prepare(sql);
  return rows.Step() ? rows.Column(0).AsInteger() : -1;
}

// The flights of a log book, and those with a track.
long long FlightCount(const fs::path &file) { return Count(file, "SELECT COUNT(*) FROM QBFLIGHT"); }
long long TrackCount(const fs::path &file) {
  return Count(file, "SELECT COUNT(*) FROM QBFLIGHT WHERE FLDATA IS NOT NULL");
}

// Text that is no dBase file, of `size` bytes.
std::string Garbage(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "Flugbuch von Otto, nicht mehr gebraucht. ";
  return text.substr(0, size);
}

// The start of the path `address` in the memory of the stopped process `pid`.
std::string PathInProcess(pid_t pid, unsigned long long address) {
  const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) return {};
  std::string path;
  char chunk[256];
  while (path.size() < 4096) {
    const ssize_t n = ::pread(mem, chunk, sizeof chunk, static_cast<off_t>(address + path.size()));
    if (n <= 0) break;
    const std::string_view got(chunk, static_cast<std::size_t>(n));
    const std::size_t end = got.find('\0');
    path += got.substr(0, end);
    if (end != std::string_view::npos) break;
  }
  ::close(mem);
  return path;
}

enum class TracedEndET { kKilledThere, kEndedBefore, kNotTraced };

// Runs `args` (a program and its arguments, output to /dev/null) traced,
// and kills it (SIGKILL) as it enters the system call that opens a file
// whose path ends in "/" + `name` (letters without regard to case): at that
// point of its work and no other, however fast or slow the machine.
TracedEndET KillWhenItOpens(const std::vector<std::string> &args, const std::string &name) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return TracedEndET::kNotTraced;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  // The stop at the start of the program.
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 126 ? TracedEndET::kNotTraced : TracedEndET::kEndedBefore;
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  const std::string ending = LowerAscii("/" + name);
  long deliver = 0;
  while (::ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) == 0 && ::waitpid(pid, &status, 0) == pid) {
    deliver = 0;
    if (!WIFSTOPPED(status)) return TracedEndET::kEndedBefore;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // The program's own signals go on to it.
      if (WSTOPSIG(status) != SIGTRAP) deliver = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_ENTRY)
      continue;
    unsigned long long address = 0;
    if (info.entry.nr == SYS_openat || info.entry.nr == SYS_openat2) address = info.entry.args[1];
#ifdef SYS_open
    if (info.entry.nr == SYS_open) address = info.entry.args[0];
#endif
    const std::string path = address ? LowerAscii(PathInProcess(pid, address)) : std::string();
    if (path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return TracedEndET::kKilledThere;
    }
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return TracedEndET::kEndedBefore;
}

// What a user's disk may leave under the name of an old file.
enum class SpoilET {
  kMissing,
  kFolder,
  kFifo,
  kEmpty,
  kGarbage,
  kCutTo512,
  kCutToHalf,
  // A file that the user may not read (the run goes as nobody when the
  // test runs as root).
  kUnreadable,
  // A link to "<home>/gone/<name>", which does not exist.
  kDanglingLink,
};

class QbDbConvProgram : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists(qbtest::ProgramDir() / "qbdbconv")) GTEST_SKIP() << "qbdbconv is not built";
    data = home.path() / "Documents" / "Quillbar";
    fs::create_directories(data);
  }
  int Run(const std::string &args) {
    std::string cmd = "'" + (qbtest::ProgramDir() / "qbdbconv").string() + "' " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }
  qbIniFileT Ini() { return qbIniFileT(qbreg::kKeyQuillbar); }
  // What the data folder holds, names sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(data)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::optional<std::string> Stored(const char *section, const char *name) { return Ini().Read(section, name); }
  // The unattended run as `prefix` starts it (another user), its output
  // and errors in `said`; stopped at a cap far above any run, should it
  // wait on a FIFO.
  int RunUnattended(std::string &said, std::vector<std::string> prefix = {}) {
    for (const char *a : {"timeout", "-k", "5", "120"}) prefix.push_back(a);
    prefix.push_back((qbtest::ProgramDir() / "qbdbconv").string());
    prefix.push_back("/auto");
    prefix.push_back("/silent");
    return qbtest::RunCapture(prefix, said, true);
  }
  // A fresh data folder with the sample's old log book and 5 flights more,
  // each with a track; the log book `standing` there unless it is empty;
  // Quillbar's setting naming `database`. Returns the old log book written.
  qbtest::OldLogbook LayOldLogBook(const std::string &standing, const std::string &database) {
    fs::remove_all(data);
    fs::create_directories(data);
    qbtest::OldLogbook old = qbtest::SampleOldLogbook();
    qbtest::AddFlights(old, 5, 100);
    old.Write(data);
    if (!standing.empty()) qbtest::WriteFileBytes(data / "Quillbar.qbdb", standing);
    Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDatabase, database);
    return old;
  }
  // Puts what `spoil` says under the name of the old file `file`; a
  // folder or FIFO made there goes to `stood`. False when the test cannot
  // make it so.
  bool Spoil(const fs::path &file, SpoilET spoil, std::optional<qbtest::StandInFile> &stood) {
    const std::string whole = qbtest::ReadFileBytes(file);
    switch (spoil) {
      case SpoilET::kMissing: fs::remove(file); break;
      case SpoilET::kFolder:
      case SpoilET::kFifo:
        fs::remove(file);
        stood.emplace(file, spoil == SpoilET::kFolder ? qbtest::StandInFile::KindET::kFolder
                                                      : qbtest::StandInFile::KindET::kFifo);
        break;
      case SpoilET::kEmpty: qbtest::WriteFileBytes(file, ""); break;
      case SpoilET::kGarbage: qbtest::WriteFileBytes(file, Garbage(whole.size())); break;
      case SpoilET::kCutTo512: qbtest::WriteFileBytes(file, whole.substr(0, 512)); break;
      case SpoilET::kCutToHalf: qbtest::WriteFileBytes(file, whole.substr(0, whole.size() / 2)); break;
      case SpoilET::kUnreadable:
        // Root reads any file: the run goes as nobody, who may write the
        // home and the data folder but not read the file.
        if (!qbtest::NobodyCanRun()) return false;
        qbtest::OpenToEveryone(home.path());
        fs::permissions(file, fs::perms::none);
        break;
      case SpoilET::kDanglingLink:
        fs::remove(file);
        fs::create_symlink(home.path() / "gone" / file.filename(), file);
        break;
    }
    return true;
  }
  // The words that start the run as the user a spoil asks for.
  static std::vector<std::string> RunAs(SpoilET spoil) {
    std::vector<std::string> prefix;
    if (spoil != SpoilET::kUnreadable) return prefix;
    std::istringstream words(qbtest::NobodyCommandPrefix());
    for (std::string word; words >> word;) prefix.push_back(word);
    return prefix;
  }
  // The bytes of the log book that a run of the sample's old log book makes
  // in the data folder (named there by the run).
  std::string SampleLogBook() {
    Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, data.string() + "/");
    qbtest::SampleOldLogbook().Write(data);
    EXPECT_EQ(Run("/auto /silent"), 0);
    EXPECT_EQ(FlightCount(data / "Quillbar.qbdb"), 3);
    return qbtest::ReadFileBytes(data / "Quillbar.qbdb");
  }

  qbtest::TempHome home;
  fs::path data;
};

TEST_F(QbDbConvProgram, SilentAutoRunMakesTheLogBookQuillbarOpens) {
  qbtest::SampleOldLogbook().Write(data);
  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, data.string() + "/");
  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValLanguageDll, "QBWRESEN.DLL");
  Ini().WriteInteger(qbreg::kSecUnits, qbreg::kValUnitDist, 1);

  ASSERT_EQ(Run("/auto /silent"), 0);

  const fs::path logBookFile = data / "Quillbar.qbdb";
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), std::optional<std::string>(logBookFile.string()));
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDataDir), std::optional<std::string>(data.string() + "/"));
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValLanguageDll), std::optional<std::string>("QBWRESEN.DLL"));
  EXPECT_EQ(Stored(qbreg::kSecUnits, qbreg::kValUnitDist), std::optional<std::string>("1"));

  std::string report = qbtest::ReadFileBytes(data / "Quillbar.qbdb.txt");
  EXPECT_NE(report.find("*** database copied, total 18 records recovered, 2 ERRORS repaired ***"), std::string::npos)
      << report;

  LogBookDbT logBook;
  logBook.OpenDatabase(logBookFile.string());
  logBook.OpenTables();
  bool extData = false;
  for (const auto &c : logBook.db.TableColumns("QBFLIGHT")) extData = extData || c.name == "flExtData";
  EXPECT_TRUE(extData);
  EXPECT_EQ(logBook.tbFlight.RecordCount(), 3);
  EXPECT_EQ(logBook.tbPoint.RecordCount(), 2);
  ASSERT_TRUE(logBook.tbFlight.Locate("FLNR", {db::Value(1)}));
  EXPECT_EQ(logBook.tbFlight.FieldByName("FLDATA").AsString().size(), 700u);
  EXPECT_EQ(logBook.tbFlight.FieldByName("FLMEMO").AsString().substr(0, 22), "Thermik über dem Grat");
}

TEST_F(QbDbConvProgram, ALogBookQuillbarHoldsOpenIsRefused) {
  qbtest::SampleOldLogbook().Write(data);
  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, data.string());
  const fs::path logBookFile = data / "Quillbar.qbdb";
  ASSERT_EQ(Run("-auto -silent"), 0);

  // Quillbar runs with the new log book open while the converter is started again.
  LogBookDbT running;
  running.OpenDatabase(logBookFile.string());
  running.db.Execute("DELETE FROM QBPOINT");
  EXPECT_EQ(Run("-auto -silent"), 1);
  std::string report = qbtest::ReadFileBytes(data / "Quillbar.qbdb.txt");
  EXPECT_NE(report.find("is open in another program, probably Quillbar"), std::string::npos) << report;
  EXPECT_EQ(report.find("database created"), std::string::npos) << report;
  running.Close();
}

// The converter names its new log book while Quillbar saves its values
// one after the other into the same settings file: each keeps what the
// other wrote.
TEST_F(QbDbConvProgram, NamingTheLogBookWhileQuillbarWritesKeepsEveryValue) {
  qbtest::SampleOldLogbook().Write(data);
  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, data.string() + "/");
  const auto name = [](int i) { return "Value" + std::to_string(i); };
  int converted = -1;
  const int written = qbtest::WriteInChildDuring(
      [&](int i) {
        // No wait gives up while the converter writes.
        if (i == 0)
          RegStoreCT::SetLockWait([](int tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return tries < 100000;
          });
        Ini().WriteString("Quillbar", name(i).c_str(), std::to_string(i));
        return true;
      },
      200, [&] { converted = Run("/auto /silent"); });
  EXPECT_EQ(converted, 0);
  ASSERT_GE(written, 200);
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase),
            std::optional<std::string>((data / "Quillbar.qbdb").string()));
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDataDir), std::optional<std::string>(data.string() + "/"));
  int kept = 0;
  for (int i = 0; i < written; ++i) kept += Stored("Quillbar", name(i).c_str()) == std::to_string(i);
  EXPECT_EQ(kept, written);
}

// Under a file size limit (ulimit -f) with its signal at the default a
// shell leaves it at: a log book that the limit does not take ends the run
// with its error exit, and the report says why, as on a full disk. Before,
// the signal ended the converter without a report; then the tables of the
// log book there were dropped before the limit stopped their making anew.
// The log book there stays as it was, with no journal beside it.
TEST_F(QbDbConvProgram, AFileSizeLimitEndsTheRunWithItsErrorExitAndReport) {
  qbtest::SampleOldLogbook().Write(data);
  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, data.string() + "/");
  ASSERT_EQ(Run("/auto /silent"), 0);
  const std::string before = qbtest::ReadFileBytes(data / "Quillbar.qbdb");
  const std::vector<std::string> names = Names();

  const std::string ran =
      qbtest::RunProgramWithFileSizeLimit(8192, {(qbtest::ProgramDir() / "qbdbconv").string(), "/auto", "/silent"});
  EXPECT_EQ(ran.substr(0, ran.find('\n')), "exit 1") << ran;
  const std::string report = qbtest::ReadFileBytes(data / "Quillbar.qbdb.txt");
  EXPECT_NE(report.find("*** database copy FAILED! ***"), std::string::npos) << report;
  EXPECT_NE(report.find("ERROR: The new log book cannot be written: the file would be larger than the file system "
                        "allows."),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("already exists"), std::string::npos) << report;
  EXPECT_TRUE(qbtest::ReadFileBytes(data / "Quillbar.qbdb") == before) << "the log book there changed";
  EXPECT_EQ(Names(), names);
}

// The converter killed (kill -9) after it has copied the first table into
// the new log book: the log book there stays whole, with its 3 flights and
// no journal; the next run removes the working file that the killed one
// left and puts its log book in place. Before, the log book's tables were
// dropped and made anew in the file itself: killed then, it held no flights.
TEST_F(QbDbConvProgram, KilledAfterTheFirstTableItLeavesTheLogBookWhole) {
  qbtest::SampleOldLogbook().Write(data);
  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, data.string() + "/");
  ASSERT_EQ(Run("/auto /silent"), 0);
  const fs::path logBookFile = data / "Quillbar.qbdb";
  const std::string before = qbtest::ReadFileBytes(logBookFile);
  const std::vector<std::string> names = Names();
  qbtest::OldLogbook more = qbtest::SampleOldLogbook();
  qbtest::AddFlights(more, 5, 20 * 1024);
  more.Write(data);

  // The glider types are copied first; the program is killed as it opens
  // the next table.
  const TracedEndET end = KillWhenItOpens({(qbtest::ProgramDir() / "qbdbconv").string(), "/auto", "/silent"},
                                          "QBGLIDER.DBF");
  if (end == TracedEndET::kNotTraced) GTEST_SKIP() << "the system does not let this test trace a program";
  ASSERT_EQ(end, TracedEndET::kKilledThere);
  std::vector<std::string> left;
  for (const std::string &name : Names())
    if (std::find(names.begin(), names.end(), name) == names.end()) left.push_back(name);
  ASSERT_FALSE(left.empty()) << "the new log book was begun";
  for (const std::string &name : left) EXPECT_EQ(name.rfind(".Quillbar.qbdb.~qbsave-", 0), 0u) << name;
  EXPECT_TRUE(qbtest::ReadFileBytes(logBookFile) == before) << "the log book there changed";
  EXPECT_EQ(FlightCount(logBookFile), 3);

  ASSERT_EQ(Run("/auto /silent"), 0);
  EXPECT_EQ(Names(), names) << "the working file of the killed run is gone";
  EXPECT_EQ(FlightCount(logBookFile), 8);
}

// What the data folder holds of the old log book decides whether the run
// may take the log book's name. Without the flight table (the old files
// removed, or another folder) the run is refused before anything is
// written, naming the folder. A table of the folder that cannot be read
// leaves a log book there as it was, naming the table; with none there the
// new one is made with what could be read. A table the folder does not hold
// lacks nothing. Every such run ends with the error exit and its summary
// never says "successfully". Before, each of them put a log book of what
// could be read (with no old tables, 0 flights) in the place of the user's
// and called it "successfully copied".
TEST_F(QbDbConvProgram, ARunTakesTheLogBooksNameOnlyWithEveryTableOfTheFolder) {
  const fs::path logBookFile = data / "Quillbar.qbdb";
  const auto removeTables = [](const fs::path &folder, const std::string &only) {
    for (const auto &e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      const std::string stem = e.path().stem().string();
      const std::string ext = e.path().extension().string();
      if (name.rfind("QB", 0) == 0 && (ext == ".DBF" || ext == ".DBT") && (only.empty() || stem == only))
        fs::remove(e.path());
    }
  };
  const std::string refused = "ERROR: The folder '" + data.string() +
                              "' holds no old log book: its flight table QBFLIGHT.DBF is missing. Nothing was "
                              "converted.";
  const std::string left = "The log book '" + logBookFile.string() + "' was left as it was.";
  const std::string pointsFailed = "1 of 8 tables could not be copied (QBPOINT): a log book without them does not "
                                   "replace the one there.";
  enum class EndET { kRefused, kLeft, kMade };
  struct RunCase {
    const char *name;
    // Whether a log book of the sample's 3 flights stands there.
    bool standing;
    std::function<void()> spoil;
    EndET end;
    // Lines the report must hold.
    std::vector<std::string> said;
    // The flights of the log book made (kMade).
    long long flights;
  };
  const RunCase cases[] = {
      {"no old tables, a log book there", true, [&] { removeTables(data, ""); }, EndET::kRefused, {refused}, 0},
      {"no old tables, no log book", false, [&] { removeTables(data, ""); }, EndET::kRefused, {refused}, 0},
      {"only the flight table missing", true, [&] { removeTables(data, "QBFLIGHT"); }, EndET::kRefused, {refused}, 0},
      {"the points cut short, a log book there", true,
       [&] {
         const std::string bytes = qbtest::ReadFileBytes(data / "QBPOINT.DBF");
         qbtest::WriteFileBytes(data / "QBPOINT.DBF", bytes.substr(0, 100));
       },
       EndET::kLeft, {"ERROR: " + pointsFailed, left}, 0},
      {"a folder in place of the polars, a log book there", true,
       [&] {
         removeTables(data, "QBPOLAR");
         fs::create_directory(data / "QBPOLAR.DBF");
       },
       EndET::kLeft,
       {"ERROR: 1 of 8 tables could not be copied (QBPOLAR): a log book without them does not replace the one "
        "there.",
        left},
       0},
      {"the points cut short, no log book", false,
       [&] {
         const std::string bytes = qbtest::ReadFileBytes(data / "QBPOINT.DBF");
         qbtest::WriteFileBytes(data / "QBPOINT.DBF", bytes.substr(0, 100));
       },
       EndET::kMade,
       {"*** database copied, 1 of 8 tables FAILED (QBPOINT), total 21 records recovered, 2 ERRORS repaired ***"}, 8},
      {"no polar table, a log book there", true, [&] { removeTables(data, "QBPOLAR"); }, EndET::kMade,
       {"*** database copied, 1 of 8 tables FAILED (QBPOLAR), total 21 records recovered, 1 ERRORS repaired ***"}, 8},
  };
  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, data.string() + "/");
  for (const RunCase &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data);
    fs::create_directories(data);
    qbtest::SampleOldLogbook().Write(data);
    if (c.standing) {
      ASSERT_EQ(Run("/auto /silent"), 0);
      ASSERT_EQ(FlightCount(logBookFile), 3);
    }
    const std::string before = c.standing ? qbtest::ReadFileBytes(logBookFile) : std::string();
    // The old log book now has 5 flights more: a log book made of it differs.
    qbtest::OldLogbook more = qbtest::SampleOldLogbook();
    qbtest::AddFlights(more, 5, 100);
    more.Write(data);
    c.spoil();
    std::vector<std::string> names = Names();
    if (!c.standing) names.push_back("Quillbar.qbdb.txt");
    if (!c.standing && c.end == EndET::kMade) names.push_back("Quillbar.qbdb");
    std::sort(names.begin(), names.end());

    EXPECT_EQ(Run("/auto /silent"), 1);
    const std::string report = qbtest::ReadFileBytes(data / "Quillbar.qbdb.txt");
    for (const std::string &line : c.said) EXPECT_NE(report.find(line + "\n"), std::string::npos) << line << "\n" << report;
    EXPECT_EQ(report.find("successfully"), std::string::npos) << report;
    if (c.end != EndET::kMade) {
      EXPECT_NE(report.find("*** database copy FAILED! ***"), std::string::npos) << report;
      EXPECT_EQ(report.find("database copied"), std::string::npos) << report;
    }
    EXPECT_EQ(report.find("database created") == std::string::npos, c.end == EndET::kRefused) << report;
    if (c.end == EndET::kMade) {
      EXPECT_EQ(FlightCount(logBookFile), c.flights);
    } else if (c.standing) {
      EXPECT_TRUE(qbtest::ReadFileBytes(logBookFile) == before) << "the log book there changed";
    }
    EXPECT_EQ(Names(), names) << "no working file stays, no log book is made";
  }
}

// What a user's disk may leave in the old log book's folder in place of a
// memo file or a table file: nothing, a folder, a FIFO, garbage, the file
// cut short. The table of that file fails, the report naming the file as it
// stands in the folder and what is wrong with it; a log book there stays
// byte for byte and Quillbar's setting names the one it named; with none
// there the new one is made of what could be read (the cut file's first
// tracks too), its summary counting the table FAILED, and, as the run
// failed, the setting is not changed. The line on a memo file says how
// many memo values could not be read. Every such run ends with the error
// exit, and a FIFO is never opened.
// Before, a memo file that could not be read lost every memo and track of
// its table while the run exited 0, replaced the log book there and named
// no memo file; a folder or FIFO in place of a table file was told as "the
// table file does not exist"; the setting named the data folder's log
// book before the run, whatever came of it, and then the one made with a
// table failed.
TEST_F(QbDbConvProgram, AnOldFileThatCannotBeReadFailsItsTableNamingItAsItIs) {
  const fs::path logBookFile = data / "Quillbar.qbdb";
  const std::string elsewhere = (home.path() / "other" / "My.qbdb").string();
  struct Case {
    const char *file;
    SpoilET spoil;
    // The table that fails, and its rows in a log book made without one there.
    const char *table;
    long long rows;
    // The report's line on the file: "ERROR: <data>/<shown>: <reason>..." and how it ends.
    const char *shown;
    std::string reason, ending;
    // Flights with a track in a log book made without one there (of 7); -1: some, not all.
    int tracks;
  };
  const std::string cut = ": it was cut short or is garbled";
  const std::string folder = "cannot be opened: it is a folder, not a file";
  const std::string fifo = "cannot be opened: it is a FIFO (named pipe), not a regular file";
  const Case cases[] = {
      {"QBFLIGHT.DBT", SpoilET::kMissing, "QBFLIGHT", 8, "QBFLIGHT.dbt", "the memo file does not exist", "", 0},
      {"QBFLIGHT.DBT", SpoilET::kFolder, "QBFLIGHT", 8, "QBFLIGHT.DBT", "the memo file " + folder, "", 0},
      {"QBFLIGHT.DBT", SpoilET::kFifo, "QBFLIGHT", 8, "QBFLIGHT.DBT", "the memo file " + fifo, "", 0},
      {"QBFLIGHT.DBT", SpoilET::kGarbage, "QBFLIGHT", 8, "QBFLIGHT.DBT", "the memo file ends at ", cut, 0},
      {"QBFLIGHT.DBT", SpoilET::kCutTo512, "QBFLIGHT", 8, "QBFLIGHT.DBT", "the memo file ends at 512 bytes", cut, 0},
      {"QBFLIGHT.DBT", SpoilET::kCutToHalf, "QBFLIGHT", 8, "QBFLIGHT.DBT", "the memo file ends at ", cut, -1},
      {"QBPLACE.DBT", SpoilET::kMissing, "QBPLACE", 2, "QBPLACE.dbt", "the memo file does not exist", "", 7},
      {"QBPLACE.DBT", SpoilET::kCutTo512, "QBPLACE", 2, "QBPLACE.DBT", "the memo file ends at 512 bytes", cut, 7},
      {"QBPOLAR.DBT", SpoilET::kFolder, "QBPOLAR", 2, "QBPOLAR.DBT", "the memo file " + folder, "", 7},
      {"QBPOLAR.DBT", SpoilET::kCutToHalf, "QBPOLAR", 2, "QBPOLAR.DBT", "the memo file ends at ", cut, 7},
      {"QBPOINT.DBF", SpoilET::kFolder, "QBPOINT", 0, "QBPOINT.DBF", "the table file " + folder, "", 7},
      {"QBPOINT.DBF", SpoilET::kFifo, "QBPOINT", 0, "QBPOINT.DBF", "the table file " + fifo, "", 7},
  };
  // The log book there: the sample's 3 flights; the old log book now has 5
  // more, each with a track.
  const std::string standing = SampleLogBook();
  ASSERT_FALSE(HasFailure());

  for (const Case &c : cases)
    for (const bool withBook : {true, false}) {
      SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<int>(c.spoil)) +
                   (withBook ? ", a log book there" : ", no log book"));
      LayOldLogBook(withBook ? standing : std::string(), elsewhere);

      std::optional<qbtest::StandInFile> stood;
      ASSERT_TRUE(Spoil(data / c.file, c.spoil, stood));

      std::string said;
      EXPECT_EQ(RunUnattended(said), 1) << said;
      const std::string report = qbtest::ReadFileBytes(data / "Quillbar.qbdb.txt");
      const std::string head = "ERROR: " + (data / c.shown).string() + ": " + c.reason;
      const std::size_t at = report.find("\n" + head);
      ASSERT_NE(at, std::string::npos) << head << "\n" << report;
      std::string line = report.substr(at + 1, report.find('\n', at + 1) - at - 1);
      // A memo file's line ends with the values lost.
      std::smatch lost;
      if (fs::path(c.file).extension() == ".DBT") {
        EXPECT_TRUE(std::regex_search(line, lost, std::regex("; ([1-9][0-9]*) memo values? could not be read$")))
            << line;
        line.resize(line.size() - lost.length(0));
      }
      EXPECT_TRUE(line.size() >= c.ending.size() &&
                  line.compare(line.size() - c.ending.size(), c.ending.size(), c.ending) == 0)
          << head << "..." << c.ending << "\n" << report;
      EXPECT_EQ(report.find("successfully"), std::string::npos) << report;
      EXPECT_EQ((report + said).find("system error"), std::string::npos) << report << said;
      if (withBook) {
        EXPECT_NE(report.find("ERROR: 1 of 8 tables could not be copied (" + std::string(c.table) +
                              "): a log book without them does not replace the one there.\n"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("The log book '" + logBookFile.string() + "' was left as it was.\n"), std::string::npos)
            << report;
        EXPECT_TRUE(qbtest::ReadFileBytes(logBookFile) == standing) << "the log book there changed";
        EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), std::optional<std::string>(elsewhere));
      } else {
        EXPECT_NE(report.find("\n*** database copied, 1 of 8 tables FAILED (" + std::string(c.table) +
                              "), total "),
                  std::string::npos)
            << report;
        EXPECT_EQ(Count(logBookFile, std::string("SELECT COUNT(*) FROM ") + c.table), c.rows);
        EXPECT_EQ(FlightCount(logBookFile), 8);
        const long long tracks = TrackCount(logBookFile);
        if (c.tracks < 0) {
          EXPECT_GT(tracks, 0);
          EXPECT_LT(tracks, 7);
        } else {
          EXPECT_EQ(tracks, c.tracks);
        }
        EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), std::optional<std::string>(elsewhere));
      }
      if (stood) {
        EXPECT_TRUE(stood->Unchanged());
      }
    }
}

// A memo file whose blocks behind its intact header were zeroed (as a crash
// leaves them) or overwritten with random bytes, wholly or only in its
// second half: its table fails as for a memo file cut short. The report
// names the memo file, the first block that starts no value and how many
// memo values could not be read; a log book there stays byte for byte; with
// none there the new one is made of what could be read (with only the
// second half damaged, the tracks of the first); the run ends with the
// error exit and changes no setting. Before, each lost value was a repaired
// field error: the run exited 0, replaced the log book there with one
// without its tracks, named no memo file, and named the new log book.
TEST_F(QbDbConvProgram, AMemoFileDamagedInsideFailsItsTableAndKeepsTheLogBook) {
  const fs::path logBookFile = data / "Quillbar.qbdb";
  const std::string elsewhere = (home.path() / "other" / "My.qbdb").string();
  const std::string standing = SampleLogBook();
  ASSERT_FALSE(HasFailure());

  for (const bool random : {false, true})
    for (const bool wholly : {true, false})
      for (const bool withBook : {true, false}) {
        SCOPED_TRACE(std::string(random ? "random" : "zeroed") + (wholly ? " behind its header" : " in its second half") +
                     (withBook ? ", a log book there" : ", no log book"));
        const qbtest::OldLogbook old = LayOldLogBook(withBook ? standing : std::string(), elsewhere);

        const fs::path dbt = data / "QBFLIGHT.DBT";
        std::string bytes = qbtest::ReadFileBytes(dbt);
        ASSERT_EQ(bytes.size() % 512, 0u);
        const std::size_t blocks = bytes.size() / 512;
        ASSERT_GE(blocks, 8u);
        std::mt19937 noise(91);
        for (std::size_t i = wholly ? 512 : bytes.size() / 2; i < bytes.size(); ++i)
          bytes[i] = random ? static_cast<char>(noise() & 0xFF) : '\0';
        qbtest::WriteFileBytes(dbt, bytes);

        std::string said;
        EXPECT_EQ(RunUnattended(said), 1) << said;
        const std::string report = qbtest::ReadFileBytes(data / "Quillbar.qbdb.txt");
        const std::string head = "\nERROR: " + dbt.string() + ": the memo file is damaged inside: memo block ";
        const std::size_t at = report.find(head);
        const std::string line =
            at == std::string::npos ? std::string() : report.substr(at + 1, report.find('\n', at + 1) - at - 1);
        std::smatch part;
        if (std::regex_search(line, part,
                              std::regex("memo block ([0-9]+), one of the " + std::to_string(blocks) +
                                         " blocks its header counts, does not start a memo value; ([0-9]+) memo "
                                         "values? could not be read$"))) {
          const int values = old.Table("QBFLIGHT").MemoValues();
          const int lost = std::stoi(part[2].str());
          if (wholly) {
            EXPECT_EQ(part[1].str(), "1");
            EXPECT_EQ(lost, values);
          } else {
            EXPECT_GE(std::stoul(part[1].str()), blocks / 2);
            EXPECT_GT(lost, 0);
            EXPECT_LT(lost, values);
          }
        } else {
          ADD_FAILURE() << "no line on the memo file damaged inside\n" << report;
        }
        EXPECT_EQ(report.find("successfully"), std::string::npos) << report;
        EXPECT_EQ((report + said).find("system error"), std::string::npos) << report << said;
        if (withBook) {
          EXPECT_NE(report.find("ERROR: 1 of 8 tables could not be copied (QBFLIGHT): a log book without them does "
                                "not replace the one there.\n"),
                    std::string::npos)
              << report;
          EXPECT_NE(report.find("The log book '" + logBookFile.string() + "' was left as it was.\n"),
                    std::string::npos)
              << report;
          EXPECT_TRUE(qbtest::ReadFileBytes(logBookFile) == standing) << "the log book there changed";
        } else {
          EXPECT_NE(report.find("\n*** database copied, 1 of 8 tables FAILED (QBFLIGHT), total "), std::string::npos)
              << report;
          EXPECT_EQ(FlightCount(logBookFile), 8);
          const long long tracks = TrackCount(logBookFile);
          if (wholly) {
            EXPECT_EQ(tracks, 0);
          } else {
            EXPECT_GT(tracks, 0);
            EXPECT_LT(tracks, 7);
          }
        }
        EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), std::optional<std::string>(elsewhere));
      }
}

// A flight table that cannot be read is refused as a missing one is: with
// no log book in the data folder and Quillbar's setting naming the user's
// log book elsewhere, a folder, a FIFO, an empty file, garbage, the file cut
// to half, a file the user may not read or a link that leads nowhere under
// QBFLIGHT.DBF makes no log book and changes no setting; the report names
// the file and why, and the run ends with the error exit. Before, each made
// a log book of 0 flights and named it, so that Quillbar's next start
// opened the empty one in place of the user's.
TEST_F(QbDbConvProgram, AFlightTableThatCannotBeReadIsRefusedLikeAMissingOne) {
  const std::string elsewhere = (home.path() / "other" / "My.qbdb").string();
  struct Case {
    const char *name;
    SpoilET spoil;
    // The start of the reason the report gives.
    std::string reason;
  };
  const Case cases[] = {
      {"a folder", SpoilET::kFolder, "the table file cannot be opened: it is a folder, not a file"},
      {"a FIFO", SpoilET::kFifo, "the table file cannot be opened: it is a FIFO (named pipe), not a regular file"},
      {"0 bytes", SpoilET::kEmpty, "the file has 0 bytes, too few for a dBase table header"},
      {"garbage", SpoilET::kGarbage, "the version byte 0x46 marks no dBase III, IV or level-5 table"},
      {"cut to half", SpoilET::kCutToHalf, "the file ends at "},
      {"unreadable", SpoilET::kUnreadable, "the table file cannot be opened: "},
      {"a link that leads nowhere", SpoilET::kDanglingLink,
       "the table file cannot be opened: it is a link to '" + (home.path() / "gone" / "QBFLIGHT.DBF").string() +
           "', which does not exist"},
  };
  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, data.string() + "/");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LayOldLogBook({}, elsewhere);
    const fs::path table = data / "QBFLIGHT.DBF";
    std::optional<qbtest::StandInFile> stood;
    // Root without setpriv cannot run the program as another user.
    if (!Spoil(table, c.spoil, stood)) continue;
    const std::vector<std::string> before = Names();

    std::string said;
    EXPECT_EQ(RunUnattended(said, RunAs(c.spoil)), 1) << said;
    const std::string report = qbtest::ReadFileBytes(data / "Quillbar.qbdb.txt");
    const std::string head = "\nERROR: The folder '" + data.string() +
                             "' holds no old log book that can be read: its flight table '" + table.string() +
                             "' cannot be read: " + c.reason;
    const std::size_t at = report.find(head);
    EXPECT_NE(at, std::string::npos) << head << "\n" << report;
    const std::size_t end = report.find('\n', at + 1);
    const std::string tail = ". Nothing was converted.";
    EXPECT_TRUE(at != std::string::npos && end - at > tail.size() &&
                report.compare(end - tail.size(), tail.size(), tail) == 0)
        << report;
    EXPECT_EQ(report.find("database created"), std::string::npos) << report;
    EXPECT_EQ((report + said).find("system error"), std::string::npos) << report << said;
    EXPECT_FALSE(fs::exists(data / "Quillbar.qbdb")) << "a log book was made";
    std::vector<std::string> after = before;
    after.push_back("Quillbar.qbdb.txt");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Names(), after) << "nothing but the report is written";
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), std::optional<std::string>(elsewhere));
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDataDir), std::optional<std::string>(data.string() + "/"));
    if (stood) {
      EXPECT_TRUE(stood->Unchanged());
    }
  }
}

// A run refused for want of an old log book changes no setting: Quillbar
// goes on opening the user's log book elsewhere. Before, the refused run
// named a log book in the data folder that was never made.
TEST_F(QbDbConvProgram, ARefusedRunLeavesTheLogBookQuillbarOpens) {
  const std::string mine = (home.path() / "other" / "My.qbdb").string();
  const fs::path nowhere = home.path() / "nowhere";
  for (const fs::path &dataDir : {data, nowhere}) {
    SCOPED_TRACE(dataDir.string());
    Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, dataDir.string() + "/");
    Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDatabase, mine);
    EXPECT_EQ(Run("/auto /silent"), 1);
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), std::optional<std::string>(mine));
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDataDir), std::optional<std::string>(dataDir.string() + "/"));
    EXPECT_FALSE(fs::exists(dataDir / "Quillbar.qbdb"));
  }
  const std::string report = qbtest::ReadFileBytes(data / "Quillbar.qbdb.txt");
  EXPECT_NE(report.find("holds no old log book"), std::string::npos) << report;
}

TEST_F(QbDbConvProgram, WithoutDataFolderNothingIsConvertedOrNamed) {
  EXPECT_EQ(Run("/auto /silent"), 1);
  EXPECT_FALSE(Stored(qbreg::kSecDesktop, qbreg::kValDatabase).has_value());
}

// A named pipe where the report belongs, and a link of its name to the null
// device: the unattended run ends with its error exit and says on its error
// output which report it did not write and why. Neither waits on the pipe
// nor writes the report into the device; both still stand as they were.
TEST_F(QbDbConvProgram, AReportOntoAPipeOrTheNullDeviceIsRefusedNamingIt) {
  qbtest::SampleOldLogbook().Write(data);
  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, data.string() + "/");
  const fs::path report = data / "Quillbar.qbdb.txt";
  using K = qbtest::SpecialNodeT::KindET;
  for (const K kind : {K::kFifo, K::kDevice}) {
    const bool throughLink = kind == K::kDevice;
    SCOPED_TRACE(qbtest::SpecialNodeT::CaseName(kind, throughLink));
    // Root may make a null device of the test's own; any other user gets a
    // link to the system's, which he may not replace.
    qbtest::SpecialNodeT node(throughLink ? data / "null" : report, kind);
    fs::path pointed = node.Path();
    if (node.Made()) {
      node.Written(throughLink, report);
    } else if (kind == K::kDevice) {
      pointed = "/dev/null";
      fs::create_symlink(pointed, report);
    } else {
      GTEST_SKIP() << "the system does not let this test make a FIFO";
    }
    // Another end for the pipe: a writer that opens it goes on at once.
    const int reader = kind == K::kFifo ? ::open(report.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    std::string said;
    const int exit = RunUnattended(said);
    std::string inPipe;
    for (char c; reader >= 0 && ::read(reader, &c, 1) == 1;) inPipe += c;
    if (reader >= 0) ::close(reader);

    EXPECT_EQ(exit, 1) << said;
    const std::string expected = "The report '" + report.string() + "'" +
                                 (throughLink ? " (a link to '" + pointed.string() + "')" : std::string()) +
                                 " cannot be written: it is a " +
                                 (kind == K::kFifo ? "FIFO (named pipe)" : "device") + ", not a regular file.";
    EXPECT_NE(said.find(expected), std::string::npos) << said;
    EXPECT_EQ(inPipe, "");
    if (node.Made()) {
      EXPECT_TRUE(node.Unchanged());
    }
    EXPECT_EQ(fs::symlink_status(report).type(), throughLink ? fs::file_type::symlink : fs::file_type::fifo);
    EXPECT_EQ(fs::status(report).type(), kind == K::kFifo ? fs::file_type::fifo : fs::file_type::character);
    // The log book itself was made and named.
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase),
              std::optional<std::string>((data / "Quillbar.qbdb").string()));
    fs::remove(report);
  }
}

}  // namespace
