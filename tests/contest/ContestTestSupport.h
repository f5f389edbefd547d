// Small helpers of the contest tool's tests.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contestapp.h"
#include "geo.h"
#include "support/TestSupport.h"
#include "toolui.h"
#include "trackdata.h"

namespace hmtest {

// Records every message box and answers with a chosen button.
class RecordingMessages : public hm::ToolMessages {
 public:
  hm::MessageAnswer Show(const hm::MessageBox &box) override {
    boxes.push_back(box);
    return answer;
  }
  std::vector<hm::MessageBox> boxes;
  hm::MessageAnswer answer = hm::MessageAnswer::Ok;
};

// Counts the progress calls and cancels after a given number of them.
class CountingProgress : public hm::ContestProgress {
 public:
  void SetRanges(int a, int b) override {
    rangeA = a;
    rangeB = b;
  }
  void ProgressCallback(int a, int b) override {
    ++calls;
    if (b == 1) ++stepsB;
  }
  bool Cancelled() const override { return cancelAfter >= 0 && calls >= cancelAfter; }
  int calls = 0, stepsB = 0, rangeA = 0, rangeB = 0;
  int cancelAfter = -1;
};

// A fix at a position and time (seconds since 1990), valid, in metres.
inline hm::GeoPointRef Fix(double lat, double lon, std::uint32_t time, int index = 0) {
  auto p = std::make_shared<hm::geopoint>(lat, lon);
  p->SetAltitudes(1000, hm::kUnitMetres, 1000);
  p->time = time;
  p->index = index;
  return p;
}

// Fixes through the given corners, `perLeg` fixes per straight leg, one fix
// every `seconds` seconds; the indexes count from 0.
std::vector<hm::GeoPointRef> Course(const std::vector<std::pair<double, double>> &corners, int perLeg,
                                    int seconds = 60);

// The flight of the IGC file `log` read and optimised as the tool does, at
// accuracy mode `mode`: its track and its result. Null (with the test
// failed) when the file cannot be read or the optimisation gives no result.
inline std::unique_ptr<hm::TrackData> OptimisedLog(const std::filesystem::path &log, int mode = 0) {
  hm::ContestApp app;
  app.accuracyMode = mode;
  auto data = std::make_unique<hm::TrackData>();
  data->fileName = log.string();
  hm::SilentMessages messages;
  if (data->ReadIgcFile(app, app.result, messages) != 0) {
    ADD_FAILURE() << log << " not read";
    return nullptr;
  }
  hm::ContestProgress progress;
  if (data->RunOptimisation(app, progress, messages) != hm::OptimiseStatus::Done || !data->result) {
    ADD_FAILURE() << log << " not optimised";
    return nullptr;
  }
  return data;
}

// Writes `text` into a file of the folder and returns its path.
std::string WriteText(const qbtest::TempDir &dir, const std::string &name, const std::string &text);

// The source folder's test files of the contest tool.
std::filesystem::path TestData(const std::string &name);

}  // namespace hmtest
