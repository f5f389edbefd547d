// The polar of a polar window as a model: the PADATA blob, averaging of the
// measured points, the fitted cubic and its quadratic Bezier form, the curve
// functions, the optimums, the value grid and the speed-to-fly table, and
// the instrument polars of the window. Speeds in m/s, sinks in m/s
// (negative when sinking) unless a name says otherwise.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "flight/QBGlobal.h"

// A PADATA blob that cannot be read.
class EPolarDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Display texts of a point in the user's units (two decimals, no unit,
// empty for 0) and their parsers.
std::string PolarSpeedText(const paValT &p);            // V
std::string PolarHorizontalSpeedText(const paValT &p);  // √(V² − S²)
std::string PolarSinkText(const paValT &p);             // S
std::string PolarRatioText(const paValT &p);            // glide ratio, blank for 0
void SetPolarSpeedText(paValT &p, std::string_view text);
void SetPolarSinkText(paValT &p, std::string_view text);

// Size of a PADATA blob of n points.
constexpr std::size_t PolarBlobSize(std::size_t n) { return 175 + 5 * n; }

// Reads the model block (Coef, Bezier, reserved bytes) and appends the
// blob's points to data.Points. Throws EPolarDataError, naming `polarName`,
// for a blob too short for its point count; data is then unchanged.
void ReadPolarBlob(std::string_view blob, paDataT &data, std::string_view polarName);
// The PADATA blob of data: 175 + 5·n bytes. Sinks go in mm/s, airspeeds in
// 5 mm/s, each rounded half to even and clamped to its 16-bit field.
std::string WritePolarBlob(const paDataT &data);

// (2k + 20) / 3.6: the airspeed of index k of an instrument polar table.
double InstPolarAirspeed(int k);

// The iterated least-squares fit of S = c0·x³ + c1·x² + c2·x + c3 through
// (x, y), at most 250 steps. Returns 0 and the coefficients, or the negative
// code of a solve that gave no numbers (coefficients 0). With fewer than
// three points the result is -11 and the coefficients 0. *steps (when
// given) receives the number of steps taken. The iteration ends early
// when a step's summed size is at most `settled` (measurements pass 0 to
// run every step).
int FitPolarCubic(const std::vector<double> &x, const std::vector<double> &y, std::array<double, 4> &coef,
                  int *steps = nullptr, double settled = 0.001);

// A curve point.
struct polarPointT {
  double Vh = 0;
  double S = 0;
};

// The polar a window edits, with what it derives.
class polarModelT {
 public:
  paDataT Data;
  std::array<instPolarT, 4> InstPolars{};  // slots 1..4 at index 0..3
  bool HorzSpeedAxis = false;               // the graph's speed axis shows Vh
  bool TableValid = false;
  double Wind = 0;     // m/s, positive = tail wind; only during the table
  double AirSink = 0;  // m/s, negative = sinking air; only during the table

  // Sorts the points, builds Averaged, Stats, the point optimums and fills
  // VMin, VTrim, VMax and SMin where they are 0. Nothing without points.
  void AveragePoints();
  // Starting control points of the Bezier form (and the defaults of the
  // ranges when there are fewer than two averaged points).
  void InitBezier();
  // Fits the cubic through the averaged points and derives its Bezier form;
  // then the deviation and the optimums. Stat: 0, -11 (fewer than three
  // averaged points) or the failure code of the solve.
  void FitPolar();
  // Dev: mean, smallest, largest and summed distance of the averaged points
  // from the curve.
  void CalcDeviation();
  // The optimums of the curve (nothing when Stat < 0).
  void CalcOptimums();

  double CubicSink(double vh) const;
  polarPointT PointAtParam(double t) const;
  double ParamAtSpeed(double vh) const;
  double BezierSink(double vh) const;
  double SinkAt(double vh) const;
  double SinkAtParam(double t) const;
  double Airspeed(double vh) const;
  static double Airspeed(double vh, double s);
  // −Vh / S, 0 for a sink at or above −1e-6 m/s.
  double RatioAt(double vh) const;
  double RatioAtParam(double t) const;
  double WindRatioAt(double vh) const;
  double WindRatioAtParam(double t) const;
  // The curve point whose airspeed is v; (0, 0) without curve.
  polarPointT PointAtAirspeed(double v) const;
  // Vh on a horizontal speed axis, else the airspeed.
  double SpeedAxisOf(double vh, double s) const { return HorzSpeedAxis ? vh : Airspeed(vh, s); }

  // The value grid: 7 rows (header and six rows) of 5 cells.
  std::vector<std::vector<std::string>> FillPolarGrid() const;
  // The speed-to-fly table: 10 rows of 18 cells; TableValid afterwards.
  // Empty without curve.
  std::vector<std::vector<std::string>> CalcSpeedToFly();

  // Fits the cubic of instrument polar n (1..4).
  void FitInstPolar(int n);
  // Fills instrument polar n from the curve for a send: the sinks of the
  // airspeeds within VMin − 1 .. VMax + 1 km/h, each clamped to −128..127.
  void FillInstPolarForSend(int n);
  // Makes instrument polar n the measured points (Stat -1, speeds, optimums
  // and model block cleared) and refits. False when it is not valid.
  bool ApplyInstPolar(int n);
  // Averages and fits again.
  void Refit();

 private:
  std::array<double, 4> &CoefRef() { return Data.Coef; }
};

// Zero model block and optimums; used by a new polar and the apply.
void ClearPolarModelBlock(paDataT &data);
