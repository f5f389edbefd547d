// The built program: "qbdbconv /auto /silent" in a fresh home converts the
// old log book in Quillbar's data folder, names the new file in Quillbar's
// settings, keeps the other settings and ends with its exit code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "logbook/LogBookDb.h"
#include "platform/config/RegistryStore.h"
#include "support/FileSizeLimit.h"
#include "support/FileNodes.h"
#include "support/GuiTest.h"
#include "support/OldLogbook.h"
#include "support/ProcessCapture.h"
#include "support/TestSupport.h"
#include "support/WritersAtOnce.h"

namespace fs = std::filesystem;

namespace {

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
  std::optional<std::string> Stored(const char *section, const char *name) { return Ini().Read(section, name); }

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
// the signal ended the converter without a report.
TEST_F(QbDbConvProgram, AFileSizeLimitEndsTheRunWithItsErrorExitAndReport) {
  qbtest::SampleOldLogbook().Write(data);
  Ini().WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, data.string() + "/");
  const std::string ran =
      qbtest::RunProgramWithFileSizeLimit(8192, {(qbtest::ProgramDir() / "qbdbconv").string(), "/auto", "/silent"});
  EXPECT_EQ(ran.substr(0, ran.find('\n')), "exit 1") << ran;
  const std::string report = qbtest::ReadFileBytes(data / "Quillbar.qbdb.txt");
  EXPECT_NE(report.find("*** database copy FAILED! ***"), std::string::npos) << report;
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
    // Stopped at a cap far above any run, should it wait all the same.
    const int exit = qbtest::RunCapture(
        {"timeout", "-k", "5", "120", (qbtest::ProgramDir() / "qbdbconv").string(), "/auto", "/silent"}, said, true);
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
