// The contest tool on arbitrary IGC files: reading, and for short tracks the
// thinning, the optimisation and the claim of the best result.
#include "FuzzSupport.h"
#include "trackdata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  hm::ContestApp app;
  app.outputFolder = qbfuzz::Folder().string() + "/";
  app.accuracyMode = 0;
  hm::TrackData flight;
  flight.fileName = qbfuzz::WriteFile("track.igc", qbfuzz::AsText(data, size)).string();
  hm::SilentMessages messages;
  if (flight.ReadIgcFile(app, app.result, messages) != 0 || flight.track->size() > 300) return 0;
  hm::ContestProgress progress;
  if (flight.RunOptimisation(app, progress, messages) == hm::OptimiseStatus::Done)
    (void)flight.MakeResult(app, app.result, 99, messages);
  return 0;
}
