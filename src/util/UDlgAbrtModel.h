// What the progress dialog shows and remembers, without a window: the
// aborted flag (kept after the dialog closed, until the next start), the
// progress bar's range and position, and whether the bar is shown.
#pragma once

class abortDlgStateT {
 public:
  // A new start: not aborted (aborted when no dialog could be made), bar
  // hidden.
  void Start(bool dialogMade) {
    aborted_ = !dialogMade;
    shown_ = false;
  }
  // 0, 0, 0 hides the bar; anything else sets the range and position and
  // shows it. Returns which of min, pos, max changed (bits 1, 2, 4).
  int Progress(int min, int pos, int max) {
    if (min == 0 && pos == 0 && max == 0) {
      shown_ = false;
      return 0;
    }
    int changed = 0;
    if (min != min_) changed |= 1, min_ = min;
    if (pos != pos_) changed |= 2, pos_ = pos;
    if (max != max_) changed |= 4, max_ = max;
    shown_ = true;
    return changed;
  }
  void SetAborted() { aborted_ = true; }
  bool Aborted() const { return aborted_; }
  bool BarShown() const { return shown_; }
  int Min() const { return min_; }
  int Pos() const { return pos_; }
  int Max() const { return max_; }
  // The bar's filling in percent (0 for an empty range; clamped to 0..100).
  int Percent() const {
    if (max_ <= min_) return 0;
    long long p = 100LL * (pos_ - min_) / (max_ - min_);
    return p < 0 ? 0 : p > 100 ? 100 : static_cast<int>(p);
  }

 private:
  bool aborted_ = false;
  bool shown_ = false;
  int min_ = 0, pos_ = 0, max_ = 0;
};
