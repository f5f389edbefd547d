#include "ReferenceOptimiser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace reftest {

double SphereKm(const LatLon &a, const LatLon &b) {
  if (a.lat == b.lat && a.lon == b.lon) return 0.0;
  const double rad = M_PI / 180.0;
  double x = std::cos((a.lon - b.lon) * rad) * std::cos(b.lat * rad) * std::cos(a.lat * rad) +
             std::sin(b.lat * rad) * std::sin(a.lat * rad);
  return 6371.0 * std::acos(std::min(1.0, std::max(-1.0, x)));
}

ReferenceResult Optimise(const std::vector<LatLon> &pts) {
  ReferenceResult r;
  const std::size_t n = pts.size();
  if (n < 3) return r;
  std::vector<double> d(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) d[i * n + j] = d[j * n + i] = SphereKm(pts[i], pts[j]);
  auto dist = [&](std::size_t i, std::size_t j) { return d[i * n + j]; };

  // Free distance: best[m][x] is the longest course of m legs ending at x.
  std::vector<double> prev(n, 0.0), cur(n);
  for (int leg = 0; leg < 4; ++leg) {
    for (std::size_t x = 0; x < n; ++x) {
      double best = 0;
      for (std::size_t y = 0; y <= x; ++y) best = std::max(best, prev[y] + dist(y, x));
      cur[x] = best;
    }
    prev = cur;
  }
  r.freeDistance = *std::max_element(prev.begin(), prev.end());

  // Closing gap of turnpoints i and k: min over s <= i, e >= k. First the
  // nearest start for each finish, then the nearest finish from k on.
  std::vector<double> nearestStart(n * n), gap(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t e = 0; e < n; ++e)
      nearestStart[i * n + e] = i == 0 ? dist(0, e) : std::min(nearestStart[(i - 1) * n + e], dist(i, e));
  for (std::size_t i = 0; i < n; ++i) {
    double m = std::numeric_limits<double>::infinity();
    for (std::size_t k = n; k-- > 0;) {
      m = std::min(m, nearestStart[i * n + k]);
      gap[i * n + k] = m;
    }
  }

  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = i + 2; k < n; ++k) {
      const double a = dist(i, k), g = gap[i * n + k];
      for (std::size_t j = i + 1; j < k; ++j) {
        const double b = dist(i, j), c = dist(j, k);
        const double p = a + b + c;
        const double value = p - g;
        if (5 * g > p || !(value > 0)) continue;
        if (!r.anyTriangle || value > r.bestTriangle) r.bestTriangle = value;
        r.anyTriangle = true;
        if (25 * a >= 7 * p && 25 * b >= 7 * p && 25 * c >= 7 * p) {
          if (!r.faiTriangle || value > r.bestFai) r.bestFai = value;
          r.faiTriangle = true;
        }
      }
    }
  }
  return r;
}

}  // namespace reftest
