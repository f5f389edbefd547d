// What the contest tool makes of every shared IGC log and of every spoil of
// it (bench/support/IgcSideBySide.h), one line each: the fixes its track
// keeps, the best result's points and the free distance. Built with the
// benchmarks and run by hand, on two builds side by side:
//   bench_contest_igc_side_by_side [folder of the logs] > lines.txt
// Columns: log | spoil | place | track points | best points | free km (or
// the reader's code). An optimisation that runs longer than 30 s (a
// track with a jump of 50 km for good takes several) is stopped: its line
// gives the track points and "stopped".
#include <cstdio>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "BenchSupport.h"
#include "IgcSideBySide.h"
#include "contestapp.h"
#include "trackdata.h"

namespace {

// Asks the optimisation to stop 30 s after it began.
class Budget : public hm::ContestProgress {
 public:
  bool Cancelled() const override { return std::chrono::steady_clock::now() > end_; }

 private:
  std::chrono::steady_clock::time_point end_ = std::chrono::steady_clock::now() + std::chrono::seconds(30);
};

std::string Figures(const std::filesystem::path &file, const std::string &text) {
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  hm::ContestApp app;
  hm::SilentMessages messages;
  hm::TrackData data;
  data.fileName = file.string();
  data.threads = 3;
  const int code = data.ReadIgcFile(app, app.result, messages);
  if (code != 0) return "read " + std::to_string(code);
  Budget progress;
  if (data.RunOptimisation(app, progress, messages) != hm::OptimiseStatus::Done)
    return std::to_string(data.track->size()) + (progress.Cancelled() ? " | stopped" : " | no result");
  const int best = hm::BestResultType(*data.result);
  char line[128];
  std::snprintf(line, sizeof line, "%zu | %.2f | %.2f", data.track->size(), best < 0 ? 0.0 : data.result->points[best],
                data.result->courseLength[hm::kFreeDistance]);
  return line;
}

}  // namespace

int main(int argc, char **argv) {
  const std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1]) : qbbench::SharedDataDir() / "igc";
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("contest-side-by-side-" + std::to_string(::getpid()) + ".igc");
  const int code = qbbench::sbs::PrintEach(folder, [&](const std::string &text) { return Figures(file, text); });
  std::filesystem::remove(file);
  return code;
}
