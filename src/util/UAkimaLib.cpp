#include "util/UAkimaLib.h"

#include <algorithm>
#include <cmath>

namespace {

// a / b, or 0 where b is 0 (two points at the same x have no slope).
double SafeDiv(double a, double b) { return b == 0 ? 0 : a / b; }

// Working view of the curve while it is built: the points sit at indices 3
// to n + 2, with two extrapolated nodes before them (1, 2; index 0 unused)
// and two after them (n + 3, n + 4). m[i] is the slope from node i to node
// i + 1, t[i] the tangent at node i.
struct Builder {
  std::vector<akimaNodeT> &node;
  int n;
  std::vector<double> m, t;

  Builder(std::vector<akimaNodeT> &nodes, int count)
      : node(nodes), n(count), m(static_cast<std::size_t>(count) + 5, 0.0), t(static_cast<std::size_t>(count) + 5, 0.0) {}

  double &X(int i) { return node[static_cast<std::size_t>(i)].x; }
  double &Y(int i) { return node[static_cast<std::size_t>(i)].y; }
  double &M(int i) { return m[static_cast<std::size_t>(i)]; }
  double &T(int i) { return t[static_cast<std::size_t>(i)]; }
  double Slope(int i) { return SafeDiv(Y(i + 1) - Y(i), X(i + 1) - X(i)); }

  // Akima's extrapolation by two nodes at each end, from the current y.
  void Extend() {
    X(2) = X(3) + X(4) - X(5);
    X(1) = X(2) + X(3) - X(4);
    X(n + 3) = X(n + 2) + X(n + 1) - X(n);
    X(n + 4) = X(n + 3) + X(n + 2) - X(n + 1);
    for (int i = 3; i <= n + 1; ++i) M(i) = Slope(i);
    Y(2) = Y(3) - (2 * M(3) - M(4)) * (X(3) - X(2));
    M(2) = Slope(2);
    Y(1) = Y(2) - (2 * M(2) - M(3)) * (X(2) - X(1));
    M(1) = Slope(1);
    Y(n + 3) = Y(n + 2) + (2 * M(n + 1) - M(n)) * (X(n + 3) - X(n + 2));
    M(n + 2) = Slope(n + 2);
    Y(n + 4) = Y(n + 3) + (2 * M(n + 2) - M(n + 1)) * (X(n + 4) - X(n + 3));
    M(n + 3) = Slope(n + 3);
  }

  // Weighted moving mean of the raw y values; a0 holds the results until
  // all points are done, so every mean sees raw neighbours.
  void Smooth(int Window, double Exponent) {
    Extend();
    const double mean = (X(n + 4) - X(1)) / (n + 3);
    for (int p = 3; p <= n + 2; ++p) {
      // The window stays symmetric and inside nodes 1 to n + 4.
      const int w = std::min({Window, p - 1, n + 4 - p});
      double sum = 0, weights = 0;
      for (int i = p - w; i <= p + w; ++i) {
        double weight = 1;
        if (i != p) {
          weight = 1 - std::pow(SafeDiv(SafeDiv(std::fabs(X(i) - X(p)), w), mean), Exponent);
          if (!(weight >= 0)) weight = 0;  // also NaN
        }
        sum += weight * Y(i);
        weights += weight;
      }
      akimaNodeT &np = node[static_cast<std::size_t>(p)];
      np.a0 = sum / weights;  // the point's own weight is 1
      if (np.tolerance >= 0) np.a0 = std::clamp(np.a0, np.y - np.tolerance, np.y + np.tolerance);
    }
    for (int p = 3; p <= n + 2; ++p) {
      akimaNodeT &np = node[static_cast<std::size_t>(p)];
      np.y = np.a0;
      np.a0 = 0;
    }
  }

  void Coefficients() {
    for (int i = 3; i <= n + 2; ++i) {
      const double d1 = std::fabs(M(i - 1) - M(i - 2)), d2 = std::fabs(M(i + 1) - M(i));
      if ((M(i - 2) != M(i - 1) || M(i) != M(i + 1)) && d1 + d2 > 0)
        T(i) = (d2 * M(i - 1) + d1 * M(i)) / (d1 + d2);
      else
        T(i) = (M(i - 1) + M(i)) / 2;
    }
    for (int i = 3; i <= n + 2; ++i) {
      akimaNodeT &ni = node[static_cast<std::size_t>(i)];
      const double h = X(i + 1) - X(i);
      ni.a0 = ni.y;
      ni.a1 = T(i);
      ni.a2 = SafeDiv(3 * M(i) - 2 * T(i) - T(i + 1), h);
      ni.a3 = SafeDiv(T(i) + T(i + 1) - 2 * M(i), h * h);
    }
  }
};

}  // namespace

akimaCurveT AkimaCurveCreate(std::span<const double> X, std::span<const double> Y, int Window, double Exponent,
                             double Tolerance) {
  if (X.size() != Y.size() || X.empty() || X.size() > 0x7FFFFFF0u) return nullptr;
  const int n = static_cast<int>(X.size());
  auto curve = std::make_unique<akimaCurveRecT>();
  curve->count = n;
  curve->cachedIndex = 0;

  if (n < 3) {
    // Too few points for Akima's neighbours: a constant or a straight line.
    curve->nodes.resize(static_cast<std::size_t>(n));
    const double slope = n == 2 ? SafeDiv(Y[1] - Y[0], X[1] - X[0]) : 0;
    for (int j = 0; j < n; ++j) {
      akimaNodeT &nd = curve->nodes[static_cast<std::size_t>(j)];
      nd.x = X[j];
      nd.y = nd.a0 = Y[j];
      nd.tolerance = Tolerance;
      nd.a1 = slope;
    }
    return curve;
  }

  std::vector<akimaNodeT> &nodes = curve->nodes;
  nodes.assign(static_cast<std::size_t>(n) + 5, akimaNodeT{});
  for (int j = 0; j < n; ++j) {
    akimaNodeT &nd = nodes[static_cast<std::size_t>(j) + 3];
    nd.x = X[j];
    nd.y = Y[j];
    nd.tolerance = Tolerance;
  }
  {
    Builder b(nodes, n);
    if (Window > 0) b.Smooth(Window, Exponent);
    b.Extend();
    b.Coefficients();
  }
  nodes.erase(nodes.begin(), nodes.begin() + 3);
  nodes.resize(static_cast<std::size_t>(n));
  nodes.shrink_to_fit();
  return curve;
}

double AkimaCurveValue(akimaCurveRecT *Curve, double X) {
  if (!Curve || Curve->nodes.empty()) return 0;
  const auto &nodes = Curve->nodes;
  const int last = static_cast<int>(nodes.size()) - 1;
  int k = std::clamp(Curve->cachedIndex, 0, last);
  auto nx = [&](int i) { return nodes[static_cast<std::size_t>(i)].x; };
  if (X >= nx(k)) {
    while (k < last - 1 && X >= nx(k + 1)) ++k;
  } else {
    while (k > 0 && X < nx(k)) --k;
  }
  Curve->cachedIndex = k;
  const akimaNodeT &nd = nodes[static_cast<std::size_t>(k)];
  const double d = X - nd.x;
  return ((nd.a3 * d + nd.a2) * d + nd.a1) * d + nd.a0;
}

void AkimaCurveFree(akimaCurveT &Curve) { Curve.reset(); }
