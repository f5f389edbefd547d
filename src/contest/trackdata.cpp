/*
 * Implements the flight operations on one track: reading the IGC file, optimising it and building
 * the claim. Reading first drops the previous result and thinned track, then fills the track.
 * Optimisation thins a track that has more points than the accuracy mode allows and searches on
 * the points it keeps. A finished search over a thinned track is then refined on every fix. Only a
 * Done optimisation keeps its result, so MakeResult may get a null result after a failed or
 * cancelled run.
 */
#include "trackdata.h"

#include "numtext.h"
#include "thinning.h"

namespace hm {

int TrackData::ReadIgcFile(ContestApp &app, ResultRecord &record, ToolMessages &messages) {
  if (fileName.empty()) return 0;
  // Results of the previous file do not belong to the new one.
  result.reset();
  thinned.reset();
  return ReadIgcTrack(fileName, parser, record, app.filePilotName, track, messages);
}

OptimiseStatus TrackData::RunOptimisation(const ContestApp &app, ContestProgress &progress,
                                          ToolMessages &messages) {
  const std::size_t keep = ThinningCount(app.accuracyMode);
  result = std::make_unique<ContestResult>();
  result->speedLimit = app.speedLimit;
  result->factors = FactorsOf(app.factorSet);

  std::vector<GeoPointRef> points;
  // A null track leaves `points` empty. A track of exactly `keep` points is not thinned.
  const bool thinning = track && track->size() > keep;
  if (thinning) {
    // Keep 500, for example, sets the ranges to 8000 and 500.
    progress.SetRanges(static_cast<int>(16 * keep), static_cast<int>(keep));
    // Thins over the whole index range, from the first fix to the last.
    thinned = ThinTrack(*track, keep, 0, track->size() - 1, progress, 1, 1);
    points = thinned->Points();
  } else if (track) {
    progress.SetRanges(static_cast<int>(16 * track->size()), static_cast<int>(track->size()));
    points = track->Points();
  }
  // A cancel during thinning skips the search entirely.
  OptimiseStatus status = progress.Cancelled() ? OptimiseStatus::Cancelled
                                               : result->OptimiseContest(points, progress, threads);
  // The search saw the kept points only; the pilot is scored on every fix.
  if (status == OptimiseStatus::Done && thinning) result->RefineOnTrack(points, track->Points(), progress, threads);
  if (status == OptimiseStatus::TooFewPoints) {
    MessageBox box;
    box.text = FillPlaceholder(Tr("Zu wenige gültige Trackpunkte (%d) für die Optimierung!"),
                               IntText(static_cast<long long>(result->filteredPoints)));
    box.caption = Tr("Fehler !");
    box.icon = MessageIcon::Error;
    messages.Show(box);
  }
  if (status != OptimiseStatus::Done) result.reset();
  return status;
}

bool TrackData::MakeResult(const ContestApp &app, ResultRecord &record, int type, ToolMessages &messages) {
  return hm::MakeResult(result.get(), fileName, app, record, type, messages);
}

}  // namespace hm
