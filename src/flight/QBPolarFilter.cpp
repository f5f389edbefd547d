/*
 * Decides which measured polar points count. ApplyPolarFilter switches points off by the static
 * limits and then runs CutExtremePoints, which makes one forward and one backward pass over the
 * sorted list, so each airspeed group loses points from both ends of its sink order.
 * ChooseSequencePoints tests raw consecutive measurements in pairs. The preset and group functions
 * shape the filter dialog for each mode.
 */
#include "flight/QBPolarFilter.h"

#include <algorithm>
#include <cmath>

void SortPolarPoints(paValListT &points) {
  std::stable_sort(points.begin(), points.end(), [](const paValT &a, const paValT &b) {
    // Sinks are negative, so S descending puts the least sinking point of each airspeed first; the
    // forward cut pass meets those first.
    return a.V < b.V || (a.V == b.V && a.S > b.S);
  });
}

bool PolarPointAccepted(double v, double s, const polarFilterT &f) {
  const double d = v * v - s * s;
  // e is the glide ratio: the horizontal speed sqrt(v²−s²) over the sink's size, so v = 20, s = −1
  // gives about 19.97. A non-sinking point, or one sinking at least as fast as its airspeed, gets
  // 0 and is refused.
  const double e = s < 0 && d > 0 ? std::abs(std::sqrt(d) / s) : 0.0;
  if (!(s < 0 && e > 0)) return false;
  // Speed limits are compared in km/h, sink limits in m/s.
  if (f.SpeedOn && !(f.SpeedMin <= v * 3.6 && v * 3.6 <= f.SpeedMax)) return false;
  if (f.SinkOn && !(f.SinkMin <= s && s <= f.SinkMax)) return false;
  if (f.RatioOn && !(f.RatioMin <= e && e <= f.RatioMax)) return false;
  return true;
}

bool PolarPairAccepted(const paValT &a, const paValT &b, const polarFilterT &f) {
  return (!f.DynSpeedOn || std::abs(a.V * 3.6 - b.V * 3.6) <= f.DynSpeed) &&
         (!f.DynSinkOn || std::abs(a.S - b.S) <= f.DynSink);
}

void ApplyPolarFilter(paValListT &points, const polarFilterT &f) {
  for (paValT &p : points) p.Active = p.Active && PolarPointAccepted(p.V, p.S, f);
  CutExtremePoints(points, f);
}

namespace {
// One pass of the cut over the points in the order of `at`.
template <typename Index>
void CutPass(paValListT &points, int count, Index at, std::size_t n) {
  double last = -1.0;
  int budget = 0;
  for (std::size_t i = 0; i < n; ++i) {
    paValT &p = points[at(i)];
    // last changes only when a point is cut, so the budget resets at each new airspeed but not
    // inside a group already cut from; inactive points spend none of it.
    if (p.V != last) budget = count;
    if (p.Active && budget > 0) {
      p.Active = false;
      --budget;
      last = p.V;
      // Points equal in both V and S to a cut point go off with it, active or not, without using
      // the budget.
      while (i + 1 < n && points[at(i + 1)].V == p.V && points[at(i + 1)].S == p.S) {
        points[at(i + 1)].Active = false;
        ++i;
      }
    }
  }
}
}  // namespace

void CutExtremePoints(paValListT &points, const polarFilterT &f) {
  if (!f.ElimOn || f.ElimCount <= 0) return;
  const std::size_t n = points.size();
  CutPass(points, f.ElimCount, [](std::size_t i) { return i; }, n);
  // The backward pass meets each group's most sinking points first: with ElimCount 1, a group
  // sinking −0.5, −0.6, −0.7 loses −0.5 and then −0.7.
  CutPass(points, f.ElimCount, [n](std::size_t i) { return n - 1 - i; }, n);
}

std::vector<std::size_t> ChooseSequencePoints(const paValListT &m, const polarFilterT &f) {
  std::vector<std::size_t> taken;
  if (m.empty()) return taken;
  std::vector<bool> added(m.size(), false);
  std::size_t prev = 0;
  for (std::size_t i = 1; i < m.size(); ++i) {
    const paValT &p = m[prev], &x = m[i];
    if (PolarPairAccepted(p, x, f) && PolarPointAccepted(p.V, p.S, f) && PolarPointAccepted(x.V, x.S, f)) {
      if (!added[prev]) {
        added[prev] = true;
        taken.push_back(prev);
      }
      added[i] = true;
      taken.push_back(i);
    }
    // prev always trails i by one, so only neighbours are paired, and a list of one point gives
    // nothing.
    prev = i;
  }
  return taken;
}

polarFilterT PresetPolarFilter(const polarFilterT &f, int mode) {
  polarFilterT c = f;
  c.DynSpeedOn = c.DynSinkOn = mode == 0;
  if (mode == 0) c.SpeedOn = c.SinkOn = true;
  c.ElimOn = false;
  return c;
}

polarFilterGroupsT PolarFilterGroups(int mode) { return {mode == 0 || mode == 2, mode == 1}; }

bool PolarFilterDiffers(const polarFilterT &a, const polarFilterT &b) {
  return a.DynSpeed != b.DynSpeed || a.SpeedMin != b.SpeedMin || a.SpeedMax != b.SpeedMax || a.DynSink != b.DynSink ||
         a.SinkMax != b.SinkMax || a.SinkMin != b.SinkMin || a.RatioMin != b.RatioMin || a.RatioMax != b.RatioMax ||
         a.ElimCount != b.ElimCount || a.DynSpeedOn != b.DynSpeedOn || a.DynSinkOn != b.DynSinkOn ||
         a.SpeedOn != b.SpeedOn || a.SinkOn != b.SinkOn || a.RatioOn != b.RatioOn || a.ElimOn != b.ElimOn;
}
