// The in-memory model of one recorded flight: its header, sample channels,
// GPS track, waypoints, marks and extra channels, the copy that shares the
// arrays, the flight's component stream (clipboard) and the "flExtData" blob
// of the flight table.
//
// Stored units: altitude m, climb 0.1 m/s, speed km/h, temperature degrees
// Celsius, distances m, positions WGS84 degrees (east and north positive),
// times of day in seconds since midnight, durations in seconds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Value types

// What an instrument recorded; one byte in every stream. A value outside the
// named ones can be stored (it comes from instrument data) and means no
// channel carries data.
enum recModeET : std::uint8_t {
  rmNoneEC = 0,
  rmAltiEC = 1,
  rmAltiSpeedEC = 2,
  rmVarioSpeedEC = 3,
  rmAltiTempEC = 4,
};

// The channels a flight can carry; bit n of flDataTypeSetT stands for value n.
enum flDataTypeET : std::uint8_t {
  dtAltiEC = 0,
  dtVarioEC = 1,
  dtSpeedEC = 2,
  dtTempEC = 3,
  dtTrackEC = 4,
};

// Set of flDataTypeET in one byte. Bits above dtTrackEC are never set.
class flDataTypeSetT {
 public:
  constexpr flDataTypeSetT() = default;
  constexpr flDataTypeSetT(std::initializer_list<flDataTypeET> members) {
    for (auto m : members) Include(m);
  }
  static constexpr flDataTypeSetT FromByte(std::uint8_t b) {
    flDataTypeSetT s;
    s.bits_ = b & kAllBits;
    return s;
  }
  constexpr std::uint8_t Byte() const { return bits_; }
  constexpr bool Has(flDataTypeET t) const { return (bits_ >> t) & 1u; }
  constexpr void Include(flDataTypeET t) { bits_ = static_cast<std::uint8_t>(bits_ | (1u << t)) & kAllBits; }
  constexpr void Exclude(flDataTypeET t) { bits_ = static_cast<std::uint8_t>(bits_ & ~(1u << t)); }
  constexpr bool Empty() const { return bits_ == 0; }
  friend constexpr bool operator==(flDataTypeSetT, flDataTypeSetT) = default;

 private:
  static constexpr std::uint8_t kAllBits = 0x1F;
  std::uint8_t bits_ = 0;
};

// Kind of a waypoint or task point. A negative kind marks a copied closing
// point (labelled in lower case). Label: language text 4220 + abs(kind).
enum wpKindET : std::int32_t {
  wkWaypointEC = 0,  // ignored by scoring
  wkTurnpointEC = 1,
  wkStartEC = 2,
  wkGoalEC = 3,
  wkTakeoffEC = 4,
  wkLandingEC = 5,
  wkClosingEC = 6,
};

// Task kinds scored by the task scoring library. Labels: texts 4211..4218
// for 1..8; 0 shows as a blank item.
enum taskTypeET : std::int32_t {
  ttNoneEC = 0,
  ttStraightEC = 1,
  ttViaTPEC = 2,
  ttGoalEC = 3,
  ttGoalViaTPEC = 4,
  ttOutReturnEC = 5,
  ttTriangleEC = 6,
  ttFaiTriangleEC = 7,
  ttOlcEC = 8,
};

// Flag bits of a mark (flMarkRecT.mkFlags).
enum : std::uint8_t {
  mfEvent = 1,        // event: IGC "PEV", instrument marker
  mfRange = 2,        // range toggle: successive range marks pair up
  mfStart = 4,        // task start, IGC "STA"
  mfJoin = 12,        // join point of a pasted flight (4 and 8 together)
  mfDataStart = 15,   // first mark only: samples before its index are filler
  mfNoFixBegin = 32,  // a stretch without GPS fix begins
  mfNoFixEnd = 64,    // ... and ends; the two alternate
};

// In-memory records: their stored forms (20, 40 and 3 bytes) are written and
// read field by field, so the structs keep their natural alignment.
// One GPS fix per sample.
struct flTrackRecT {
  std::int32_t trTime = 0;  // seconds since the recording start
  double trLon = 0;         // degrees, east positive
  double trLat = 0;         // degrees, north positive
};

// A waypoint or task point.
struct flWPRecT {
  std::int32_t wpPlNr = 0;      // place number, below 1 = none
  std::int32_t wpKind = 0;      // wpKindET
  std::int32_t wpTime = 0;      // seconds since the flight's start time
  std::int32_t wpLegTime = 0;   // seconds since the previous counted point
  std::int32_t wpLegDist = 0;   // metres
  std::int32_t wpLegSpeed = 0;  // metres per hour
  double wpLon = 0;             // degrees east
  double wpLat = 0;             // degrees north
};

// A mark on a sample.
struct flMarkRecT {
  std::uint16_t mkIndex = 0;  // sample index, 0-based
  std::uint8_t mkFlags = 0;   // mf* bits
};

using flIntArrayT = std::vector<std::int16_t>;
using flTrackArrayT = std::vector<flTrackRecT>;
using flWPArrayT = std::vector<flWPRecT>;
using flMarkArrayT = std::vector<flMarkRecT>;

// Colour as 0x00BBGGRR.
using flColorT = std::uint32_t;
constexpr flColorT clTeal = 0x808000;
constexpr flColorT clMaroon = 0x000080;
constexpr flColorT clOlive = 0x008080;
constexpr flColorT clGreen = 0x008000;
constexpr flColorT clNavy = 0x800000;
constexpr flColorT clGray = 0x808080;

// Most characters a flight date ("yyyy.mm.dd") holds.
constexpr std::size_t flDateMaxLen = 10;

// One entry of a flight directory: the header of a recorded flight as an
// instrument's directory reader or the IGC reader's header pass gives it.
// The download's list holds 100 of them (instruments/FInstTypes.h); fields
// a reader does not fill stay zero.
struct flDirRecT {
  std::string drDate;       // "yyyy.mm.dd", at most 10 characters
  int32_t drStart = 0;      // start of the recording, seconds after midnight
  int32_t drUtcOffset = 0;  // offset of the instrument's clock to UTC, seconds
  int16_t drAltMax = 0;     // metres
  int16_t drAltMin = 0;
  int16_t drVarioMax = 0;   // 0.1 m/s
  int16_t drVarioMin = 0;
  int32_t drDuration = 0;   // seconds
  uint8_t drRecMode = 0;    // what was recorded; 0: no samples
  uint8_t drRecInt = 0;     // recording interval, seconds
  uint8_t drRegular = 0;    // IGC text: 1 when the fixes come at a regular interval
  uint8_t drFlightNr = 0;   // number in the instrument's memory, from 1
  uint16_t drFirst = 0;     // family-specific position of the first sample
  uint16_t drLast = 0;      // and of the last one
};

// A flight stream or blob that cannot be read: it ends early, a count does
// not fit the bytes present, or a name or value is unknown. what() says which
// and where.
class EFlDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------
// FlExtDataCT: one extra data channel of a flight.

class FlExtDataCT {
 public:
  // Colour clGray, visible when kind is 1, 2 or 3 (altitude, speed,
  // temperature), no samples.
  FlExtDataCT(std::string name, std::uint8_t kind);
  // A copy of source's display name, kind and samples; visibility by kind and
  // colour clGray as for a new channel.
  static std::unique_ptr<FlExtDataCT> CreateCopy(const FlExtDataCT &source);

  FlExtDataCT(const FlExtDataCT &) = delete;
  FlExtDataCT &operator=(const FlExtDataCT &) = delete;

  // Takes source's display name (placeholders expanded), kind and samples;
  // keeps its own visibility and colour.
  void Assign(const FlExtDataCT &source);

  // Replaces the samples by a copy of values; the extremes become stale.
  void SetValues(std::span<const std::int16_t> values);
  // The name with its language placeholders expanded from the primary
  // language module.
  void GetDisplayName(std::string &s) const;
  std::string DisplayName() const;
  // Resizes the samples; new ones are 0.
  void SetLength(std::int32_t count);
  std::int32_t Length() const { return static_cast<std::int32_t>(values_.size()); }

  // Sample access; index must be 0 .. Length() - 1.
  std::int16_t GetValue(std::int32_t index) const { return values_[static_cast<std::size_t>(index)]; }
  // Stores a sample; the extremes become stale only when the value changes.
  void SetValue(std::int32_t index, std::int16_t value);
  const flIntArrayT &Values() const { return values_; }

  // Cached extremes, recomputed first when stale. Without samples: minimum
  // 0, maximum -32768.
  std::int16_t GetMinValue();
  std::int16_t GetMaxValue();
  void CalcMinMax();
  bool MinMaxStale() const { return minMaxStale_; }

  std::string Name;  // may hold placeholders such as "{4072,GPS altitude}"
  std::uint8_t Kind = 0;  // 0 other, 1 altitude, 2 speed, 3 temperature
  bool Visible = false;
  flColorT Color = clGray;

 private:
  flIntArrayT values_;
  std::int16_t minValue_ = 0;
  std::int16_t maxValue_ = 0;
  bool minMaxStale_ = true;
};

// Non-owning references to channels that stay owned by their flight.
using flExtDataArrayT = std::vector<FlExtDataCT *>;

// ---------------------------------------------------------------------------
// flDataT: one recorded flight.
//
// Invariants: Alti, Vario, Speed, Temp, Track and every extra channel have
// ValCnt() elements, Mark has mrkCnt() records, WP has WPCnt() records.
// A copy (CreateCopy, Assign) shares the sample, track, waypoint and mark
// arrays with its source: a sample written through one is seen through the
// other, until either flight resizes that array, which then gets its own.

class flDataT {
 public:
  // A new flight: every number 0, every array empty, no extra channels.
  flDataT();
  ~flDataT();
  flDataT(const flDataT &) = delete;
  flDataT &operator=(const flDataT &) = delete;

  // A new flight assigned from source (arrays shared, channels copied).
  static std::unique_ptr<flDataT> CreateCopy(const flDataT &source);
  // Copies the header, the task block and the derived fields (not flFlags,
  // which travels with the stored samples), shares source's sample, track,
  // waypoint and mark arrays and replaces the own extra channels by copies
  // of source's.
  void Assign(const flDataT &source);

  // Appends item to the channel list; the flight owns it. Returns item.
  FlExtDataCT &AddExtData(std::unique_ptr<FlExtDataCT> item);
  // items := the channels whose Kind bit is set in types (and Visible when
  // onlyVisible), in list order; each selected channel gets the colour of its
  // list position (clTeal, clMaroon, clOlive, clGreen, clNavy, then clGray).
  void GetExtData(std::uint8_t types, bool onlyVisible, flExtDataArrayT &items);
  std::size_t ExtDataCount() const { return extData_.size(); }
  FlExtDataCT &ExtData(std::size_t i) { return *extData_[i]; }
  const FlExtDataCT &ExtData(std::size_t i) const { return *extData_[i]; }

  // Appends the "flExtData" blob to out: nothing without extra channels,
  // otherwise i32 count, then per channel i32 name length, the name bytes,
  // Kind, Visible (0/1), i32 sample count, the samples as i16.
  void SaveExtData(std::string &out) const;
  // Replaces the channel list by the channels of blob (empty blob: none).
  // Raises EFlDataError on a truncated or inconsistent blob, and then keeps
  // the channels it had.
  void LoadExtData(std::string_view blob);

  // Stores the mode and sets DataTypes from it (any unnamed mode: empty set).
  void SetRecMode(recModeET value);
  recModeET RecMode() const { return recMode_; }
  // When value differs: stores it and resizes the four channels, the track
  // and every extra channel to it, new elements 0. Negative counts store 0.
  void SetValCnt(std::int32_t value);
  std::int32_t ValCnt() const { return valCnt_; }
  // When value differs: stores it and resizes Mark, new records zeroed.
  void SetmrkCnt(std::int32_t value);
  std::int32_t mrkCnt() const { return mrkCnt_; }
  // When value differs: stores it and resizes WP, new records zeroed.
  void SetWPCnt(std::uint16_t value);
  std::uint16_t WPCnt() const { return wpCnt_; }
  void SetSPlace(std::int32_t value) { flSPlace_ = value; }
  void SetLPlace(std::int32_t value) { flLPlace_ = value; }
  std::int32_t flSPlace() const { return flSPlace_; }
  std::int32_t flLPlace() const { return flLPlace_; }

  // Element access; sizes change only through the Set*Cnt operations.
  std::span<std::int16_t> Alti() { return *alti_; }
  std::span<std::int16_t> Vario() { return *vario_; }
  std::span<std::int16_t> Speed() { return *speed_; }
  std::span<std::int16_t> Temp() { return *temp_; }
  std::span<flTrackRecT> Track() { return *track_; }
  std::span<flMarkRecT> Mark() { return *mark_; }
  std::span<flWPRecT> WP() { return *wp_; }
  std::span<const std::int16_t> Alti() const { return *alti_; }
  std::span<const std::int16_t> Vario() const { return *vario_; }
  std::span<const std::int16_t> Speed() const { return *speed_; }
  std::span<const std::int16_t> Temp() const { return *temp_; }
  std::span<const flTrackRecT> Track() const { return *track_; }
  std::span<const flMarkRecT> Mark() const { return *mark_; }
  std::span<const flWPRecT> WP() const { return *wp_; }

  // Header (columns of the flight table unless noted).
  flDataTypeSetT DataTypes;       // channels present
  std::string flDate;             // "yyyy.mm.dd", at most 10 characters
  std::int32_t flTime = 0;        // duration take-off to landing, s
  std::int32_t flSTime = 0;       // take-off time of day, s
  std::int32_t flRStart = 0;      // recording start time of day, s
  std::int32_t RecInt = 0;        // recording interval, s
  std::int32_t flRTime = 0;       // recording duration, s
  std::int32_t flVMax = 0;        // largest climb, 0.1 m/s
  std::int32_t flAGain = 0;       // altitude gain, m
  std::int32_t flVMin = 0;        // largest sink, 0.1 m/s (negative)
  std::int32_t flAMax = 0;        // highest altitude, m
  std::int32_t flNr = 0;          // log book key; 0 or less: not stored
  std::int32_t flNum = 0;         // pilot's running flight number
  std::int32_t flADiff = 0;       // take-off minus landing altitude, m
  std::int32_t flDist = 0;        // flight distance, m
  std::int32_t flInst = 0;        // instrument serial, 0 none
  std::int32_t flPiNr = 0;        // pilot number
  std::int32_t flGlNr = 0;        // glider number
  std::int32_t flTaNr = 0;        // taskTypeET
  std::int32_t flTaFact = 0;      // task factor, percent
  std::int32_t flTaSucc = 0;      // task success 0..3
  std::int32_t flHdrNr = 0;       // header number (barogram paste); not stored
  std::uint8_t flFlags = 0;       // bit 0: start time fixed by an STA event

  // Derived by the flight window; not stored.
  std::array<flWPRecT, 8> Task{};  // 0 take-off, 1 start, 2-4 TPs/closing, 5 goal, 6 landing
  std::int32_t TaskRes = 0;
  double TaskVal = 0;
  std::int32_t AltOffset = 0;  // m
  double AltDrift = 0;         // m per sample
  std::int32_t TOIdx = 0, LdIdx = 0;
  std::int32_t TOAlt = 0, LdAlt = 0;
  std::int32_t TOElev = 0, LdElev = 0;
  std::int32_t AltMax = 0, AltMin = 0;
  std::int32_t VarioMax = 0, VarioMin = 0;
  std::int32_t SpeedMax = 0, SpeedMin = 0;
  std::int32_t TempMax = 0, TempMin = 0;

 private:
  friend class flComponentReaderT;

  std::int32_t valCnt_ = 0;
  std::int32_t mrkCnt_ = 0;
  std::uint16_t wpCnt_ = 0;
  recModeET recMode_ = rmNoneEC;
  std::int32_t flSPlace_ = 0;
  std::int32_t flLPlace_ = 0;
  std::vector<std::unique_ptr<FlExtDataCT>> extData_;

  std::shared_ptr<flIntArrayT> alti_, vario_, speed_, temp_;
  std::shared_ptr<flTrackArrayT> track_;
  std::shared_ptr<flMarkArrayT> mark_;
  std::shared_ptr<flWPArrayT> wp_;
};

// The flight as the binary component stream of the clipboard: "TPF0", the
// class name "flDataT", an empty component name, the published properties
// (flDate only when not empty), then, when ValCnt > 0, the channels, track,
// marks and extra channels, and two 0 bytes. Waypoints, place, pilot and
// glider numbers, flNr, flNum, the task fields, flFlags and the derived
// fields are not part of it.
std::string WriteComponent(const flDataT &flight);

// Reads a flight written by WriteComponent. Raises EFlDataError when the
// stream ends early, names another class or an unknown property or value,
// carries a count that its bytes cannot hold, or when its arrays do not
// match ValCnt and mrkCnt; nothing is returned then.
std::unique_ptr<flDataT> ReadComponent(std::string_view bytes);

// ---------------------------------------------------------------------------
// Polars

// One measured point of a polar: airspeed V (m/s, never negative), sink S
// (m/s, negative when sinking), Sigma (for an averaged point the standard
// deviation of the sinks of its airspeed group, else 0) and Active (false:
// the point is switched off and takes no part in the fit or the statistics).
struct paValT {
  double V = 0;
  double S = 0;
  double Sigma = 0;
  bool Active = true;

  paValT() = default;
  paValT(bool active, double v, double s) : V(v), S(s), Active(active) {}

  // √(V² − S²), or 0 when V² − S² is not positive.
  double HorizontalSpeed() const;
  // −Vh / S when S < 0 and Vh > 0, else 0.
  double GlideRatio() const;
};
using paValListT = std::vector<paValT>;

// Polar model kinds (paDataT::Stat); any other negative value is a failed fit.
inline constexpr std::int32_t kPolarNoCurve = -1;
inline constexpr std::int32_t kPolarCubic = 0;
inline constexpr std::int32_t kPolarManual = 3;

// The polar a polar window holds: the row of the polar table, the model
// block (Coef, Bezier, the reserved bytes: bytes 4..171 of the PADATA blob),
// the measured points and what is derived from them.
struct paDataT {
  std::int32_t Nr = 0;
  std::string Name;
  double VMin = 0, VMax = 0, VTrim = 0;  // m/s, 0 = not given
  double SMin = 0;                       // m/s
  // Index 0: at minimum sink, index 1: at best glide.
  std::array<double, 2> VOpt{}, SOpt{}, ROpt{};
  std::int32_t Stat = 0;
  // S = Coef[0]·Vh³ + Coef[1]·Vh² + Coef[2]·Vh + Coef[3] (m/s).
  std::array<double, 4> Coef{};
  // Length L, then P0 (Vh, S), P1 (Vh, S), P2 (Vh, S) of the quadratic form.
  std::array<double, 7> Bezier{};
  std::array<std::uint8_t, 80> Reserved{};
  paValListT Points;
  // Smallest and largest horizontal speed, sink and glide ratio of the
  // active points: VhMin, VhMax, SMin, SMax, RMin, RMax.
  std::array<double, 6> Stats{};
  // Mean, smallest, largest and summed distance of the averaged points from
  // the curve.
  std::array<double, 4> Dev{};
  paValListT Averaged;
  std::array<double, 7> WorkBezier{};
};

// Number of sink values of an instrument polar table (20, 22, ... 120 km/h).
inline constexpr int kInstPolarSinks = 51;

// One polar table of an instrument, as the transfer reads and writes it.
// ipSink[i] is the sink in 0.1 m/s at 20 + 2·i km/h, 0 = no value.
struct instPolarRecT {
  bool ipValid = false;
  std::array<std::int16_t, kInstPolarSinks> ipSink{};
  std::int16_t ipMin = 0;          // smallest non-zero value
  std::int16_t ipMax = 0;          // largest non-zero value
  std::int16_t ipFirstSpeed = 0;   // km/h of the first non-zero value
  std::int16_t ipLastSpeed = 0;    // km/h of the last non-zero value
};

// An instrument polar slot of a polar window: the transfer record and the
// cubic fitted through it, S(V) = Cubic[0]·V³ + Cubic[1]·V² + Cubic[2]·V +
// Cubic[3] over the airspeed V (m/s); Fitted tells whether the cubic holds.
struct instPolarT {
  instPolarRecT Rec;
  bool Fitted = false;
  std::array<double, 4> Cubic{};
};
