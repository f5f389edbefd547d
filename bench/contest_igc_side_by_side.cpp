// What the contest tool makes of every shared IGC log and of every spoil of
// it (bench/support/IgcSideBySide.h), one line each: the fixes its track
// keeps, the best result's points and the free distance. Built with the
// benchmarks and run by hand, on two builds side by side:
//   bench_contest_igc_side_by_side [folder of the logs] > lines.txt
// Columns: log | spoil | place | track points | best points | free km (or
// the reader's code). An optimisation that runs longer than 30 s (a
// track with a jump of 50 km for good takes several) is stopped: its line
// gives the track points and "stopped".
//   bench_contest_igc_side_by_side <folder> --tracks > tracks.txt
// gives the track alone, without the optimisation: its points and a digest
// of their times and places (two builds whose tracks agree claim alike);
//   bench_contest_igc_side_by_side <folder> --lines-of <file>
// the whole line of those logs and spoils alone whose first three columns
// ("log | spoil | place") are a line of the file.
#include <cstdio>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <set>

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

// The times and places of a track's points in one number (FNV-1a).
std::uint64_t Digest(const hm::geoline &track) {
  std::uint64_t h = 14695981039346656037ull;
  auto add = [&h](const void *data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<const unsigned char *>(data)[i]) * 1099511628211ull;
  };
  for (const auto &p : track.Points()) {
    add(&p->time, sizeof p->time);
    add(&p->latitude, sizeof p->latitude);
    add(&p->longitude, sizeof p->longitude);
  }
  return h;
}

std::string Figures(const std::filesystem::path &file, const std::string &text, bool trackOnly) {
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
  if (trackOnly) {
    char line[64];
    std::snprintf(line, sizeof line, "%zu | %016llx", data.track->size(), static_cast<unsigned long long>(Digest(*data.track)));
    return line;
  }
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
  const std::string option = argc > 2 ? argv[2] : "";
  std::set<std::string> keys;
  if (option == "--lines-of" && argc > 3) {
    std::ifstream in(argv[3]);
    for (std::string line; std::getline(in, line);) keys.insert(line);
  }
  std::function<bool(const std::string &)> which;
  if (option == "--lines-of") which = [&keys](const std::string &key) { return keys.count(key) > 0; };
  const int code = qbbench::sbs::PrintEach(
      folder, [&](const std::string &text) { return Figures(file, text, option == "--tracks"); }, which);
  std::filesystem::remove(file);
  return code;
}
