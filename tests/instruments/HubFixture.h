// The download hub without windows: settings in a temporary folder, the
// flight list held by the test (the stand-in of the list window), the
// families of the program registered, and the user's answers queued.
#pragma once

#include "app/QBIdentity.h"
#include "app/QBSetup.h"
#include "flight/QBRecordedFlight.h"
#include "instruments/FInstHub.h"
#include "instruments/families/FInstFamilies.h"
#include "sim/SimLang.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace qbtest {

inline const char *const kHubTexts =
    "81=Receive data\n"
    "1414=Memory files (*.qbm)|*.qbm\n"
    "1416=IGC files (*.igc)|*.igc\n"
    "1501=Start the transfer\n"
    "1503=Receiving\n"
    "1505=No dump.\n"
    "1506=Check &it.\n"
    "1509=Flights\n"
    "1511=No.\n1512=Date\n1513=Start\n1514=Alt max\n1515=Alt min\n"
    "1516=Climb\n1517=Sink\n1518=Duration\n1519=Mode\n1520=Interval\n"
    "1521=Save\n1522=Save the flights?\n1523=Reading\n1524=Open file\n1525=Not a memory file.\n"
    "1527=No flights\n1535=Empty memory.\n1544=Cannot load '%s'.\n1545=Signing\n1546=Saved without signature.\n"
    "1547=Could not sign %s.\n1548=Close the window.\n1560=No such file.\n1562=A folder.\n"
    "30400=The file '%s' cannot be read.\\n%s\n"
    "30401=The file '%s' cannot be read.\\n%s\\nLine %d: %s\n"
    "30402=The file holds no fix (B record).|No B record holds a usable fix: the first ends after %d of the %d "
    "characters of a fix.|No B record holds a usable fix: the validity of the first (column 25) is neither \"A\" nor "
    "\"V\".|No B record holds a usable fix: the time or position of the first is no valid one.|No B record holds a "
    "usable fix: the first has no GPS position (validity \"V\").\n";

class HubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPaths_ = qbPaths;
    savedGlobals_ = Globals();
    flights_ = dir_.path() / "Flights";
    std::filesystem::create_directories(flights_);
    qbPaths.FlightDir = flights_.string() + "/";
    HubLastFile() = {};
    before_ = SetUserDialogs(dialogs_);
    // As the program does at its start.
    RegisterInstFamilyRoutines();
    flightListUiT ui;
    ui.open = [this](instMemRecT mem, const std::string &file) {
      list = std::make_unique<FlightListCT>(std::move(mem), file);
      SetCurrentFlightList(list.get());
      list->Refresh();
      ++opens;
    };
    ui.raise = [this] { ++raises; };
    ui.ctrlDown = [this] { return ctrl; };
    SetFlightListUi(std::move(ui));
  }
  void TearDown() override {
    SetCurrentFlightList(nullptr);
    SetFlightListUi({});
    FlightListServices() = {};
    for (int f = 0; f <= static_cast<int>(InstFamilyET::ifIgcFileEC); ++f)
      RegisterInstFamily(static_cast<InstFamilyET>(f), {});
    SetUserDialogs(before_);
    qbPaths = savedPaths_;
    Globals() = savedGlobals_;
    HubLastFile() = {};
  }

  std::string WriteFile(const std::string &name, const std::string &bytes) {
    const std::filesystem::path p = dir_.path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  static std::string ReadAll(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void AnswerFile(const std::string &path, int filterIndex) {
    FileDialogResultT r;
    r.paths = {path};
    r.filterIndex = filterIndex - 1;
    dialogs_->fileAnswers.push_back(r);
  }

  qbsim::ScopedLangTexts texts_{kHubTexts};
  TempDir dir_;
  std::filesystem::path flights_;
  std::shared_ptr<RecordingDialogs> dialogs_ = std::make_shared<RecordingDialogs>();
  std::unique_ptr<FlightListCT> list;
  int opens = 0, raises = 0;
  bool ctrl = false;

 private:
  pathSettingsT savedPaths_;
  qbGlobalsT savedGlobals_;
  std::shared_ptr<UserDialogsIntf> before_;
};

}  // namespace qbtest
