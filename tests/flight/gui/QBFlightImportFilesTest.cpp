// The flight window's two imports of a file the pilot picks (an IGC track,
// the waypoints of a claim file) given a name that holds no file: a FIFO,
// a device or a folder is refused at once, without being opened, with a box
// naming it and the reason, and the flight stays as it was.
#include <filesystem>

#include "flight/IgcFixture.h"
#include "flight/gui/QBIgcExchange.h"
#include "FlightWindowFixture.h"

namespace fs = std::filesystem;

namespace {

using FlightImportFiles = FlightWindowTest;

TEST_F(FlightImportFiles, ANameThatIsNoFileIsRefusedWithItsName) {
  if (IsSkipped()) return;
  std::string igc = "AXYZ001\r\nHFDTE010914\r\nHFTZNTIMEZONE:0\r\n";
  for (int i = 0; i < 60; ++i) igc += igctest::Fix(43200 + i, 47.0, 8.0 + i * 0.001, 'A', 1000 + i, 1100 + i) + "\r\n";
  const fs::path log = root_.path() / "flight.igc";
  qbtest::WriteFileBytes(log, igc);
  TMDIFlight *w = OpenLog(log);
  ASSERT_NE(w, nullptr);
  const int samples = w->Flight().ValCnt();
  const int waypoints = w->Flight().WPCnt();

  qbtest::GuardedFifo fifo(root_.path() / "fifo.igc");
  fs::create_symlink("/dev/null", root_.path() / "device.igc");
  fs::create_directory(root_.path() / "folder.igc");
  const std::pair<fs::path, const char *> names[] = {
      {fifo.path(), "FIFO"}, {root_.path() / "device.igc", "device"}, {root_.path() / "folder.igc", "folder"}};
  const std::pair<const char *, std::function<void()>> commands[] = {
      {"import IGC track", [w] { w->ImportData(); }},
      {"import waypoints", [w] { FlightWaypointImport(*w); }},
  };
  for (const auto &[command, run] : commands) {
    for (const auto &[name, why] : names) {
      SCOPED_TRACE(std::string(command) + ": " + name.string());
      dialogs_->boxes.clear();
      dialogs_->fileAnswers.push_back(FileDialogResultT{{name.string()}, 1});
      run();
      Pump();
      ASSERT_FALSE(dialogs_->boxes.empty());
      const std::string &text = dialogs_->boxes.back().text;
      EXPECT_NE(text.find(name.string()), std::string::npos) << text;
      EXPECT_NE(text.find(why), std::string::npos) << text;
      EXPECT_EQ(w->Flight().ValCnt(), samples);
      EXPECT_EQ(w->Flight().WPCnt(), waypoints);
    }
  }
  EXPECT_EQ(fifo.Opens(), 0);
}

}  // namespace
