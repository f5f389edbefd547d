// The flight the contest tool works on: the IGC file, its track, the thinned
// track and the contest result, with the three operations on them (read the
// file, optimise, make the shown result and claim). The track view window
// holds one of these and draws from it.
#pragma once
#include <memory>
#include <string>

#include "claim.h"
#include "contestapp.h"
#include "geo.h"
#include "igcfile.h"
#include "optimise.h"
#include "toolui.h"

namespace hm {

class TrackData {
 public:
  std::string fileName;                    // the IGC file's path
  IgcRecordParser parser;                  // flight date of the fixes
  std::unique_ptr<geoline> track;          // null until a file was read
  std::unique_ptr<geoline> thinned;        // null until thinning ran
  std::unique_ptr<ContestResult> result;   // null until an optimisation finished
  unsigned threads = 0;                    // threads of the optimisation; 0: every core

  // Drops an earlier contest result and thinned track and reads `fileName`
  // into the track,
  // filling the flight header of `record` and the application's file pilot
  // name. Returns 0 (read), 4 (fewer than 5 points) or 8 (cannot be opened or
  // read), each failure after its message box; an empty file name gives 0.
  int ReadIgcFile(ContestApp &app, ResultRecord &record, ToolMessages &messages);

  // Thins the track to the budget of the application's accuracy mode (when it
  // has more points), then filters and optimises it with the application's
  // factor set and speed limit; a thinned track's results are then refined
  // on the whole track (RefineOnTrack). Done leaves the new result; TooFewPoints
  // (after the box saying so) and Cancelled leave no result.
  OptimiseStatus RunOptimisation(const ContestApp &app, ContestProgress &progress, ToolMessages &messages);

  // MakeResult of the claim unit for this flight's result and file: true when
  // the claim was written; false after the box saying why (no result: the
  // earlier claim is removed and nothing is said).
  bool MakeResult(const ContestApp &app, ResultRecord &record, int type, ToolMessages &messages);
};

}  // namespace hm
