// The small window with two gauges that stands while the track is thinned and
// the flight optimised. It cannot be closed by the user: the computation
// destroys it when it ends.
#pragma once
#include <chrono>

#include "forms/ProgressDlg.h"
#include "toolui.h"

namespace hm {

class ProgressDlg : public ProgressDlgBase, public ContestProgress {
 public:
  explicit ProgressDlg(wxWindow *parent = nullptr);

  // Ranges of gauge A and gauge B; a range of 0 or less leaves a gauge as it is.
  void SetRanges(int rangeA, int rangeB) override;

  // For each gauge, -1 sets it to 0 and any other value adds to it, the
  // result kept within 0 and the gauge's range; then lets pending events run
  // (at most every 25 ms) so the windows stay painted.
  void ProgressCallback(int stepA, int stepB) override;

  int ValueA() const;
  int ValueB() const;
  int RangeA() const;
  int RangeB() const;

 private:
  void OnClose(wxCloseEvent &event);

  std::chrono::steady_clock::time_point lastYield_{};
};

}  // namespace hm
