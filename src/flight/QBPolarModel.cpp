/*
 * Holds the measured polar and the curve fitted to it. Refit is the main path: AveragePoints sorts
 * the points and reduces the active ones to one mean sink per airspeed. FitPolar fits a cubic of
 * sink over horizontal speed to those means and places the working Bezier. CalcDeviation and
 * CalcOptimums then derive the spread and the best points from that curve. Data.Stat selects the
 * curve that SinkAt and PointAtParam use: below 0 none, 0 the cubic, above 0 the Bezier. The blob
 * functions keep a fixed little-endian layout, and the instrument functions convert between the
 * model and 2 km/h speed slots.
 */
#include "flight/QBPolarModel.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/QBCnvLib.h"
#include "flight/QBPolarFilter.h"
#include "platform/numerics/Numera.h"
#include "platform/langmod/ULangLib.h"

namespace {

constexpr double kKmh = 1 / 3.6;
constexpr std::size_t kModelBlock = 168;  // Coef, Bezier, reserved bytes

template <typename T>
T ClampRound(double v) {
  // Rounds to the nearest integer and clamps to T's range, with NaN giving 0; 70000.4 becomes
  // 65535 as a uint16_t.
  const double r = std::nearbyint(v);  // half to even in the default rounding mode
  if (!(r == r)) return 0;
  const double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  return static_cast<T>(std::clamp(r, lo, hi));
}

// Writes the double's bits low byte first whatever the host's byte order is; GetDouble reads them
// back the same way.
void PutDouble(std::string &out, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

double GetDouble(std::string_view in, std::size_t at) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>(in[at + i]);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

unsigned GetWord(std::string_view in, std::size_t at) {
  return static_cast<std::uint8_t>(in[at]) | (static_cast<unsigned>(static_cast<std::uint8_t>(in[at + 1])) << 8);
}

void PutWord(std::string &out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

double Dist(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

double Cubic(const std::array<double, 4> &c, double x) { return ((c[0] * x + c[1]) * x + c[2]) * x + c[3]; }

// One step of the fit: solves J·dx = r in the least-squares sense. A
// rank-deficient system (three points, or every residual 0, where J is all
// zero) takes the minimum-norm solution instead of failing; only a result
// without numbers is a failure.
int SolveStep(const dMatH &j, const dVecH &r, const dVecH &dx) {
  int rc = SolveEquation(j, r, dx);
  if (rc != solveSingular) return rc;
  if (!j->Data().allFinite() || !r->Data().allFinite()) return solveNotFinite;
  Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod(j->Data());
  Eigen::VectorXd x = cod.solve(r->Data());
  if (!x.allFinite()) return solveNotFinite;
  dx->Data() = x;
  return solveOk;
}

}  // namespace

// ---- point texts -----------------------------------------------------------------

std::string PolarSpeedText(const paValT &p) { return SpeedToStrDec(p.V * 3.6, 2, false, false); }
// Speeds and sinks are kept in m/s. The text helpers pass km/h and tenths of m/s to the unit
// functions and divide back when reading.
std::string PolarHorizontalSpeedText(const paValT &p) {
  return SpeedToStrDec(p.HorizontalSpeed() * 3.6, 2, false, false);
}
std::string PolarSinkText(const paValT &p) { return VarioToStrDec(p.S * 10, 2, false, false); }
std::string PolarRatioText(const paValT &p) { return RatioToStr(p.GlideRatio()); }
void SetPolarSpeedText(paValT &p, std::string_view text) { p.V = StrToSpeed(text) / 3.6; }
void SetPolarSinkText(paValT &p, std::string_view text) { p.S = StrToVario(text) / 10; }

// ---- blob ------------------------------------------------------------------------------

void ReadPolarBlob(std::string_view blob, paDataT &data, std::string_view polarName) {
  auto refuse = [&](const std::string &why) {
    throw EPolarDataError("polar \"" + std::string(polarName) + "\": " + why);
  };
  // Both length checks run before data is touched, so a refused blob leaves data as it was.
  if (blob.size() < 174) refuse("the stored points are cut short (" + std::to_string(blob.size()) + " bytes)");
  // Layout: bytes 0 to 3 hold a size that is not read here, the four Coef doubles start at 4, the
  // seven Bezier doubles at 36 and the reserved bytes at 92. The point count word is at 172,
  // followed by 5 bytes per point from 174.
  const std::size_t n = GetWord(blob, 172);
  if (blob.size() < 174 + 5 * n)
    refuse("the stored points are cut short (" + std::to_string(blob.size()) + " bytes for " + std::to_string(n) +
           " points)");
  for (int i = 0; i < 4; ++i) data.Coef[i] = GetDouble(blob, 4 + 8 * i);
  for (int i = 0; i < 7; ++i) data.Bezier[i] = GetDouble(blob, 36 + 8 * i);
  std::memcpy(data.Reserved.data(), blob.data() + 92, data.Reserved.size());
  // Points are appended to those already in data rather than replacing them.
  data.Points.reserve(data.Points.size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = 174 + 5 * i;
    const auto s = static_cast<std::int16_t>(GetWord(blob, at));
    const unsigned v = GetWord(blob, at + 2);
    const bool off = static_cast<std::uint8_t>(blob[at + 4]) & 1;
    // Each point is a signed sink word in 0.001 m/s, then an airspeed word in 0.005 m/s, then a
    // flag byte whose bit 0 marks the point off; a speed word of 4000 reads as 20 m/s.
    data.Points.emplace_back(!off, v * 0.005, s * 0.001);
  }
}

std::string WritePolarBlob(const paDataT &data) {
  // The count is a single 16-bit word, so only the first 65535 points are written.
  const std::size_t n = std::min<std::size_t>(data.Points.size(), 0xFFFF);
  std::string out;
  out.reserve(PolarBlobSize(n));
  const auto size = static_cast<std::uint32_t>(PolarBlobSize(n));
  PutWord(out, size & 0xFFFF);
  // The total size goes first, as two words with the low word first.
  PutWord(out, size >> 16);
  for (double c : data.Coef) PutDouble(out, c);
  for (double b : data.Bezier) PutDouble(out, b);
  out.append(reinterpret_cast<const char *>(data.Reserved.data()), data.Reserved.size());
  PutWord(out, static_cast<unsigned>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const paValT &p = data.Points[i];
    // Values outside the word ranges are clamped: a sink below −32.768 m/s stores as −32768 and a
    // negative airspeed as 0. V = 20 and S = −0.8 store as 4000 and −800.
    PutWord(out, static_cast<std::uint16_t>(ClampRound<std::int16_t>(p.S / 0.001)));
    PutWord(out, ClampRound<std::uint16_t>(p.V / 0.005));
    out.push_back(p.Active ? 0 : 1);
  }
  // A trailing zero byte ends the blob; ReadPolarBlob does not require it.
  out.push_back(0);
  return out;
}

// Slot k of an instrument polar is 2k + 20 km/h, so slot 0 is 20 km/h and slot 5 is 30 km/h,
// returned in m/s.
double InstPolarAirspeed(int k) { return (2.0 * k + 20) / 3.6; }

// ---- fit -------------------------------------------------------------------------------

int FitPolarCubic(const std::vector<double> &x, const std::vector<double> &y, std::array<double, 4> &coef,
                  int *steps, double settled) {
  coef = {0, 0, 0, 0};
  if (steps) *steps = 0;
  const std::size_t n = std::min(x.size(), y.size());
  // Fewer than three pairs fail with −11 and leave coef all zero.
  if (n < 3) return -11;
  const double dv = x[n - 1] - x[0];
  // The fit starts from the straight line through the first and last points; equal end speeds
  // start from slope 1 and offset 1 instead.
  double a[4] = {0, 0, 1, 1};
  if (dv != 0) {
    a[2] = (y[n - 1] - y[0]) / dv;
    a[3] = y[0] - x[0] * a[2];
  }
  dMatH j;
  dVecH r, dx;
  DMatCreate(n, 4, j);
  DVecCreate(n, r);
  DVecCreate(4, dx);
  Eigen::MatrixXd &jm = j->Data();
  Eigen::VectorXd &rv = r->Data();
  // Each step treats every squared error e² as a function to drive to zero. Row i of J holds its
  // derivatives 2e·x³, 2e·x², 2e·x and 2e, and the least-squares step dx is subtracted from the
  // coefficients.
  for (int k = 1; k <= 250; ++k) {
    if (steps) *steps = k;
    for (std::size_t i = 0; i < n; ++i) {
      const double xi = x[i];
      const double e = ((a[0] * xi + a[1]) * xi + a[2]) * xi + a[3] - y[i];
      const auto row = static_cast<Eigen::Index>(i);
      jm(row, 0) = 2 * e * xi * xi * xi;
      jm(row, 1) = 2 * e * xi * xi;
      jm(row, 2) = 2 * e * xi;
      jm(row, 3) = 2 * e;
      rv(row) = e * e;
    }
    const int rc = SolveStep(j, r, dx);
    // A solver failure returns its negative code with coef still zero.
    if (rc < 0) return rc;
    const Eigen::VectorXd &d = dx->Data();
    const double s = d.cwiseAbs().sum();
    // From the second step on, a step whose absolute entries sum to at most settled ends the fit
    // without being applied. After 250 steps the last coefficients are returned with 0 all the
    // same.
    if (k >= 2 && s <= settled) break;
    for (int c = 0; c < 4; ++c) a[c] -= d(c);
  }
  for (int c = 0; c < 4; ++c) coef[c] = a[c];
  return 0;
}

// Only the stored model block is cleared; WorkBezier is left as it is.
void ClearPolarModelBlock(paDataT &data) {
  data.Coef = {};
  data.Bezier = {};
  data.Reserved = {};
}

// ---- averaging -------------------------------------------------------------------------

void polarModelT::AveragePoints() {
  paDataT &d = Data;
  if (d.Points.empty()) return;
  // Sorting reorders Data.Points itself, so equal airspeeds are consecutive for the averaging
  // below.
  SortPolarPoints(d.Points);
  // Stats holds the minimum and maximum of horizontal speed, of sink and of glide ratio, in that
  // order.
  d.Stats = {9999, 0, 0, -9999, 9999, 0};
  // Index 0 of VOpt, SOpt and ROpt tracks the least sinking point, and index 1 the point with the
  // best glide ratio.
  d.VOpt = {0, 0};
  d.SOpt = {-9999, -9999};
  d.ROpt = {0, 0};
  d.Averaged.clear();
  double sum = 0, sq = 0;
  int k = 0;
  bool any = false;
  for (const paValT &p : d.Points) {
    if (!p.Active) continue;
    any = true;
    const double vh = p.HorizontalSpeed(), r = p.GlideRatio();
    d.Stats[0] = std::min(d.Stats[0], vh);
    d.Stats[1] = std::max(d.Stats[1], vh);
    d.Stats[2] = std::min(d.Stats[2], p.S);
    d.Stats[3] = std::max(d.Stats[3], p.S);
    d.Stats[4] = std::min(d.Stats[4], r);
    d.Stats[5] = std::max(d.Stats[5], r);
    if (p.S > d.SOpt[0]) {
      d.VOpt[0] = vh;
      d.SOpt[0] = p.S;
      d.ROpt[0] = r;
    }
    if (r > d.ROpt[1]) {
      d.VOpt[1] = vh;
      d.SOpt[1] = p.S;
      d.ROpt[1] = r;
    }
    if (d.Averaged.empty() || d.Averaged.back().V != p.V) {
      d.Averaged.emplace_back(true, p.V, p.S);
      sum = p.S;
      sq = p.S * p.S;
      k = 1;
    } else {
      // This keeps a running mean and sample deviation per airspeed: sinks −1.0 and −1.2 give S
      // −1.1 and Sigma sqrt((2.44 − 4.84/2)/1) ≈ 0.141.
      paValT &a = d.Averaged.back();
      sum += p.S;
      a.S = sum / (k + 1);
      sq += p.S * p.S;
      const double dev = sq - sum * sum / (k + 1);
      a.Sigma = dev > 0 ? std::sqrt(dev / k) : 0.0;
      ++k;
    }
  }
  // Limits already set are kept. Only zero ones take the averaged speed range, the airspeed of the
  // best glide point and the least sink.
  if (!d.Averaged.empty()) {
    if (d.VMin == 0) d.VMin = d.Averaged.front().V;
    if (d.VTrim == 0) d.VTrim = Airspeed(d.VOpt[1], d.SOpt[1]);
    if (d.VMax == 0) d.VMax = d.Averaged.back().V;
    if (d.SMin == 0) d.SMin = d.SOpt[0];
  }
  // With no active point, the statistics and optimums are all zero; an empty point list returns
  // before any of this and changes nothing.
  if (!any) {
    d.Stats = {};
    d.VOpt = {};
    d.SOpt = {};
    d.ROpt = {};
  }
}

void polarModelT::InitBezier() {
  paDataT &d = Data;
  auto &b = d.WorkBezier;
  // b[0] holds a length, and b[1..6] the speed and sink pairs of P0, P1 and P2.
  for (int i = 1; i < 7; ++i) b[i] = 0;
  const auto &av = d.Averaged;
  if (av.size() >= 2) {
    double len = 0;
    // The length is that of the polyline through the averaged points in horizontal speed and sink.
    for (std::size_t i = 1; i < av.size(); ++i)
      len += Dist(av[i].HorizontalSpeed(), av[i].S, av[i - 1].HorizontalSpeed(), av[i - 1].S);
    b[0] = len;
    const double f = av.front().HorizontalSpeed(), g = av.back().HorizontalSpeed();
    b[1] = f;
    b[5] = g;
    // Without a fit (Stat below 0), the end sinks are the averaged ones; P1 starts a third of the
    // way along, at half P0's sink.
    b[2] = d.Stat < 0 ? av.front().S : CubicSink(f);
    b[6] = d.Stat < 0 ? av.back().S : CubicSink(g);
    b[3] = b[1] + (b[5] - b[1]) / 3;
    b[4] = b[2] / 2;
    return;
  }
  // Fewer than two averaged points give a default curve from 20 km/h to 45 km/h, and zero limits
  // and axis statistics take defaults.
  b[1] = 20 * kKmh;
  b[2] = -1.5;
  b[3] = 30 * kKmh;
  b[4] = -0.25;
  b[5] = 12.5;
  b[6] = -3.5;
  if (d.VMin == 0) d.VMin = 15 * kKmh;
  if (d.VMax == 0) d.VMax = 50 * kKmh;
  if (d.Stats[2] == 0) d.Stats[2] = -4;
  if (d.Stats[3] > 0) d.Stats[3] = 0;
  if (d.Stats[4] < 0) d.Stats[4] = 0;
  if (d.Stats[5] == 0) d.Stats[5] = 7;
  b[0] = Dist(b[1], b[2], b[3], b[4]) + Dist(b[3], b[4], b[5], b[6]);
}

void polarModelT::FitPolar() {
  paDataT &d = Data;
  // Setting Stat to −11 first makes InitBezier use the averaged sinks and keeps the curve queries
  // at 0 unless the fit succeeds.
  d.Stat = -11;
  ClearPolarModelBlock(d);
  InitBezier();
  const auto &av = d.Averaged;
  if (av.size() >= 3) {
    std::vector<double> x, y;
    for (const paValT &a : av) {
      x.push_back(a.HorizontalSpeed());
      y.push_back(a.S);
    }
    d.Stat = FitPolarCubic(x, y, d.Coef);
    if (d.Stat == 0) {
      auto &b = d.WorkBezier;
      const double f = x.front(), g = x.back();
      b[1] = f;
      b[2] = CubicSink(f);
      b[5] = g;
      b[6] = CubicSink(g);
      b[3] = f + (g - f) / 3;
      b[4] = b[2] / 2;
      auto unit = [](double dx, double dy, double &ux, double &uy) {
        const double l = std::hypot(dx, dy);
        ux = l > 0 ? dx / l : 0;
        uy = l > 0 ? dy / l : 0;
      };
      double t0x, t0y, t2x, t2y;
      // The end tangents come from a 0.001 m/s difference on the cubic. P1 goes where the tangent
      // from P0 meets the one from P2, with Cramer's rule giving the distance s along the first
      // tangent.
      unit(0.001, CubicSink(f + 0.001) - b[2], t0x, t0y);
      unit(-0.001, CubicSink(g - 0.001) - b[6], t2x, t2y);
      const double dx = b[5] - b[1], dy = b[6] - b[2];
      // Columns T0 and −T2.
      const double det = t0x * -t2y - (-t2x) * t0y;
      // Parallel tangents leave P1 at its starting place a third of the way along.
      if (det != 0) {
        const double s = (dx * -t2y - (-t2x) * dy) / det;
        b[3] = b[1] + s * t0x;
        b[4] = b[2] + s * t0y;
      }
    }
  }
  CalcDeviation();
  CalcOptimums();
}

void polarModelT::Refit() {
  AveragePoints();
  FitPolar();
  // The speed-to-fly table no longer matches the curve, so it is marked for recomputing.
  TableValid = false;
}

void polarModelT::CalcDeviation() {
  paDataT &d = Data;
  // Dev holds the mean, smallest, largest and summed absolute distance between each averaged point
  // and the curve at its horizontal speed; without a fit it keeps these starting values.
  d.Dev = {0, 1e20, -1e20, 0};
  if (d.Stat < 0 || d.Averaged.empty()) return;
  for (const paValT &a : d.Averaged) {
    const double vh = a.HorizontalSpeed();
    const double dist = Dist(vh, BezierSink(vh), vh, a.S);
    d.Dev[0] += dist;
    d.Dev[1] = std::min(d.Dev[1], dist);
    d.Dev[2] = std::max(d.Dev[2], dist);
    d.Dev[3] += std::abs(dist);
  }
  d.Dev[0] /= static_cast<double>(d.Averaged.size());
}

// ---- curve -----------------------------------------------------------------------------

double polarModelT::CubicSink(double vh) const { return Data.Stat < 0 ? 0.0 : Cubic(Data.Coef, vh); }

polarPointT polarModelT::PointAtParam(double t) const {
  const paDataT &d = Data;
  // With the cubic, t runs linearly from the first to the last averaged horizontal speed, and t
  // outside 0..1 extrapolates. With Stat above 0, the point lies on the quadratic Bezier through
  // P0, P1 and P2.
  if (d.Stat == 0 && d.Averaged.size() >= 2) {
    const double f = d.Averaged.front().HorizontalSpeed(), g = d.Averaged.back().HorizontalSpeed();
    const double vh = f + t * (g - f);
    return {vh, CubicSink(vh)};
  }
  if (d.Stat > 0) {
    const auto &b = d.WorkBezier;
    const double u = 1 - t;
    return {b[1] * u * u + 2 * b[3] * t * u + b[5] * t * t, b[2] * u * u + 2 * b[4] * t * u + b[6] * t * t};
  }
  // No fit, or a cubic with fewer than two averaged points, gives the zero point.
  return {};
}

double polarModelT::ParamAtSpeed(double x) const {
  // The bisection relies on horizontal speed rising with t; the interval of width 2.5 halves at
  // most 13 times before it falls under 0.0005.
  double lo = -0.75, hi = 1.75;
  for (;;) {
    const double mid = (lo + hi) / 2;
    const double d = PointAtParam(mid).Vh - x;
    if (d > 0)
      hi = mid;
    else if (d < 0)
      lo = mid;
    else
      return mid;
    // A point already within the tolerance is the answer: the middle of
    // the interval left would lie up to a quarter of it away.
    if (std::abs(d) < 1.0 / 360) return mid;
    if (hi - lo < 0.0005) break;
  }
  return (lo + hi) / 2;
}

double polarModelT::BezierSink(double vh) const { return PointAtParam(ParamAtSpeed(vh)).S; }

double polarModelT::SinkAt(double vh) const {
  if (Data.Stat == 0) return CubicSink(vh);
  if (Data.Stat > 0) return BezierSink(vh);
  return 0;
}

double polarModelT::SinkAtParam(double t) const { return Data.Stat < 0 ? 0.0 : PointAtParam(t).S; }

double polarModelT::Airspeed(double vh, double s) { return std::sqrt(vh * vh + s * s); }
double polarModelT::Airspeed(double vh) const { return Airspeed(vh, SinkAt(vh)); }

namespace {
// A sink that is no sink (at or above −1e-6 m/s) has no glide ratio.
double Ratio(double vh, double s) { return s < -1e-6 ? -vh / s : 0.0; }
}  // namespace

double polarModelT::RatioAt(double vh) const { return Ratio(vh, SinkAt(vh)); }

double polarModelT::RatioAtParam(double t) const {
  if (Data.Stat < 0) return 0;
  const polarPointT p = PointAtParam(t);
  return Ratio(p.Vh, p.S);
}

double polarModelT::WindRatioAt(double vh) const { return Ratio(vh + Wind, SinkAt(vh) + AirSink); }

double polarModelT::WindRatioAtParam(double t) const {
  const polarPointT p = PointAtParam(t);
  return Ratio(p.Vh + Wind, p.S + AirSink);
}

polarPointT polarModelT::PointAtAirspeed(double v) const {
  if (Data.Stat < 0) return {};
  const bool cubic = Data.Stat == 0;
  // The cubic search runs over horizontal speed from v/2 to v, since airspeed is never below
  // horizontal speed; the Bezier search runs over t.
  double lo = cubic ? v / 2 : -0.75, hi = cubic ? v : 1.75;
  const double limit = cubic ? 1.0 / 360 : 0.0005;
  polarPointT p;
  for (;;) {
    const double mid = (lo + hi) / 2;
    p = cubic ? polarPointT{mid, CubicSink(mid)} : PointAtParam(mid);
    const double g = p.Vh * p.Vh + p.S * p.S - v * v;
    if (g > 0)
      hi = mid;
    else if (g < 0)
      lo = mid;
    else
      break;
    // The search ends when the squared airspeeds differ by less than 1/360 or the interval falls
    // below its limit.
    if (!(std::abs(g) >= 1.0 / 360 && hi - lo >= limit)) break;
  }
  return p;
}

// ---- optimums --------------------------------------------------------------------------

void polarModelT::CalcOptimums() {
  paDataT &d = Data;
  // FindMinMax with mode 1 locates the sink and ratio optimums: over t from −0.75 to 1.75 for the
  // Bezier, otherwise over the averaged horizontal speeds, or VMin to VMax when there are none.
  if (d.Stat < 0) return;
  double x = 0, fx = 0;
  if (d.Stat > 0) {
    FindMinMax([this](double t) { return SinkAtParam(t); }, -0.75, 1.75, 0.0005, 1, x, fx);
    polarPointT p = PointAtParam(x);
    d.VOpt[0] = p.Vh;
    d.SOpt[0] = p.S;
    d.ROpt[0] = RatioAtParam(x);
    FindMinMax([this](double t) { return RatioAtParam(t); }, -0.75, 1.75, 0.0005, 1, x, fx);
    d.ROpt[1] = fx;
    p = PointAtParam(x);
    d.VOpt[1] = p.Vh;
    d.SOpt[1] = p.S;
  } else {
    double lo = d.VMin, hi = d.VMax;
    if (!d.Averaged.empty()) {
      lo = d.Averaged.front().HorizontalSpeed();
      hi = d.Averaged.back().HorizontalSpeed();
    }
    FindMinMax([this](double vh) { return SinkAt(vh); }, lo, hi, 1.0 / 360, 1, x, fx);
    d.VOpt[0] = x;
    d.SOpt[0] = fx;
    d.ROpt[0] = RatioAt(x);
    FindMinMax([this](double vh) { return RatioAt(vh); }, lo, hi, 1.0 / 360, 1, x, fx);
    d.VOpt[1] = x;
    d.ROpt[1] = fx;
    d.SOpt[1] = SinkAt(x);
  }
  // The curve's least sink and best ratio replace the measured largest sink and ratio in Stats.
  d.Stats[3] = d.SOpt[0];
  d.Stats[5] = d.ROpt[1];
  if (d.VTrim == 0) d.VTrim = SpeedAxisOf(d.VOpt[1], d.SOpt[1]);
}

std::vector<std::vector<std::string>> polarModelT::FillPolarGrid() const {
  const paDataT &d = Data;
  auto speed = [](double v) { return SpeedToStr(v * 3.6, false, false); };
  auto sink = [](double s) { return VarioToStrDec(s * 10, 2, false, false); };
  // Row 0 is the header. Rows 1 to 6 give label, airspeed, horizontal speed, sink and ratio for
  // VMin on the curve, the lowest measured speed, least sink, best glide, the highest measured
  // speed and VMax on the curve.
  std::vector<std::vector<std::string>> g(7, std::vector<std::string>(5));
  g[0] = {"", GetLangStr(5103) + "[" + SpeedUnitStr() + "]", GetLangStr(5104) + "[" + SpeedUnitStr() + "]",
          GetLangStr(5105) + "[" + VarioUnitStr() + "]", GetLangStr(5106)};
  auto row = [&](int r, const std::string &label, double v, double vh, double s, double ratio) {
    g[r] = {label, speed(v), speed(vh), sink(s), RatioToStr(ratio)};
  };
  const polarPointT pMin = PointAtAirspeed(d.VMin), pMax = PointAtAirspeed(d.VMax);
  row(1, GetLangStr(5021) + " ¹", d.VMin, pMin.Vh, pMin.S, RatioAt(pMin.Vh));
  const double vhLo = d.Stats[0], vhHi = d.Stats[1];
  row(2, GetLangStr(5021), Airspeed(vhLo), vhLo, SinkAt(vhLo), RatioAt(vhLo));
  row(3, GetLangStr(5023), Airspeed(d.VOpt[0], d.SOpt[0]), d.VOpt[0], d.SOpt[0], d.ROpt[0]);
  row(4, GetLangStr(5024), Airspeed(d.VOpt[1], d.SOpt[1]), d.VOpt[1], d.SOpt[1], d.ROpt[1]);
  row(5, GetLangStr(5022), Airspeed(vhHi), vhHi, SinkAt(vhHi), RatioAt(vhHi));
  row(6, GetLangStr(5022) + " ¹", d.VMax, pMax.Vh, pMax.S, RatioAt(pMax.Vh));
  return g;
}

std::vector<std::vector<std::string>> polarModelT::CalcSpeedToFly() {
  const paDataT &d = Data;
  if (d.Stat < 0) return {};
  // Rows 1 to 9 are air sinks from 0 to −4 m/s in 0.5 steps, and columns 1 to 17 are winds from
  // −40 to +40 km/h in 5 km/h steps; i = 2, j = −3 fills g[3][6] for −1.0 m/s and −15 km/h.
  std::vector<std::vector<std::string>> g(10, std::vector<std::string>(18));
  const double lo = PointAtAirspeed(d.VMin).Vh, hi = PointAtAirspeed(d.VMax).Vh;
  for (int i = 0; i <= 8; ++i) {
    // Wind and AirSink are members that the WindRatio functions read, so they are set per cell and
    // reset to 0 after the loop.
    AirSink = -0.5 * i;
    if (i == 0)
      g[0][0] = VarioUnitStr() + ", " + SpeedUnitStr();
    else
      g[i + 1][0] = VarioToStr(std::abs(AirSink) * 10, false, false);
    for (int j = -8; j <= 8; ++j) {
      Wind = j * (5 / 3.6);
      if (i == 0) {
        std::string h = SpeedToStr(Wind * 3.6, false, false);
        if (!h.empty() && h[0] >= '0' && h[0] <= '9') h = "+" + h;
        g[0][j + 9] = h;
      }
      double x = 0, fx = 0;
      polarPointT p;
      if (d.Stat > 0) {
        FindMinMax([this](double t) { return WindRatioAtParam(t); }, -0.75, 1.75, 0.0005, 1, x, fx);
        p = PointAtParam(x);
      } else {
        FindMinMax([this](double vh) { return WindRatioAt(vh); }, lo, hi, 1.0 / 360, 1, x, fx);
        p = {x, SinkAt(x)};
      }
      const double v = Airspeed(p.Vh, p.S);
      // A best speed above VMax is shown as VMax followed by a plus sign.
      g[i + 1][j + 9] = v > d.VMax ? SpeedToStr(d.VMax * 3.6, false, false) + "+" : SpeedToStr(v * 3.6, false, false);
    }
  }
  Wind = 0;
  AirSink = 0;
  TableValid = true;
  return g;
}

// ---- instrument polars -----------------------------------------------------------------

void polarModelT::FitInstPolar(int n) {
  if (n < 1 || n > 4) return;
  instPolarT &ip = InstPolars[static_cast<std::size_t>(n - 1)];
  if (!ip.Rec.ipValid) return;
  int q = -1, r = 0;
  for (int k = 0; k < kInstPolarSinks; ++k)
    if (ip.Rec.ipSink[k] != 0) {
      if (q < 0) q = k;
      r = k;
    }
  ip.Fitted = false;
  ip.Cubic = {};
  // The sinks must span at least four slots from the first non-zero one to the last; zero slots
  // between them enter the fit as sinks of 0.
  if (q < 0 || r - q < 3) return;
  std::vector<double> x, y;
  for (int k = q; k <= r; ++k) {
    x.push_back(InstPolarAirspeed(k));
    y.push_back(ip.Rec.ipSink[k] / 10.0);
  }
  ip.Fitted = FitPolarCubic(x, y, ip.Cubic) == 0;
  if (!ip.Fitted) ip.Cubic = {};
}

void polarModelT::FillInstPolarForSend(int n) {
  if (n < 1 || n > 4) return;
  instPolarT &ip = InstPolars[static_cast<std::size_t>(n - 1)];
  ip = instPolarT{};
  instPolarRecT &rec = ip.Rec;
  rec.ipMax = -9999;
  rec.ipValid = true;
  for (int k = 0; k < kInstPolarSinks; ++k) {
    const double h = InstPolarAirspeed(k);
    // Only slots within VMin to VMax, widened by 1 km/h on each side, are filled; slot 10 is 40
    // km/h and is filled when VMin is 36 km/h and VMax is above 39 km/h.
    if (Data.VMin - 1 / 3.6 < h && h < Data.VMax + 1 / 3.6) {
      const polarPointT p = PointAtAirspeed(h);
      // Sinks are stored in tenths of m/s, clamped to −128..127.
      const auto sink = static_cast<std::int16_t>(std::clamp(std::lround(p.S * 10), -128L, 127L));
      rec.ipSink[k] = sink;
      rec.ipLastSpeed = static_cast<std::int16_t>(std::lround(h * 3.6));
      if (rec.ipFirstSpeed == 0) rec.ipFirstSpeed = rec.ipLastSpeed;
      rec.ipMax = std::max(rec.ipMax, sink);
      rec.ipMin = std::min(rec.ipMin, sink);
    }
  }
}

bool polarModelT::ApplyInstPolar(int n) {
  if (n < 1 || n > 4) return false;
  instPolarT &ip = InstPolars[static_cast<std::size_t>(n - 1)];
  if (!ip.Rec.ipValid) return false;
  paDataT &d = Data;
  // The instrument polar replaces all measured points, with one active point per non-zero slot.
  d.Points.clear();
  d.Stat = kPolarNoCurve;
  for (int k = 0; k < kInstPolarSinks; ++k) {
    const std::int16_t s = ip.Rec.ipSink[k];
    if (s == 0) continue;
    // The record's speed range and sink extremes grow from the values it already holds.
    ip.Rec.ipLastSpeed = static_cast<std::int16_t>(2 * k + 20);
    if (ip.Rec.ipFirstSpeed == 0) ip.Rec.ipFirstSpeed = ip.Rec.ipLastSpeed;
    ip.Rec.ipMax = std::max(ip.Rec.ipMax, s);
    ip.Rec.ipMin = std::min(ip.Rec.ipMin, s);
    d.Points.emplace_back(true, InstPolarAirspeed(k), s / 10.0);
  }
  // Limits and optimums are zeroed so that AveragePoints and CalcOptimums set them afresh from the
  // new points.
  d.VMin = d.VMax = d.VTrim = d.SMin = 0;
  d.VOpt = {};
  d.SOpt = {};
  d.ROpt = {};
  ClearPolarModelBlock(d);
  for (int i = 1; i < 7; ++i) d.WorkBezier[i] = 0;
  Refit();
  return true;
}
