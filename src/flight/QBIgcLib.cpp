#include "flight/QBIgcLib.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "flight/QBIgcClean.h"
#include "platform/geodesy/Geoframe.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "platform/numerics/UBezierLib.h"
#include "util/UCnvLib.h"
#include "util/UInputFile.h"
#include "util/UNumText.h"
#include "util/UUtf8.h"

namespace {

IgcHooksT &Hooks() {
  static IgcHooksT hooks;
  return hooks;
}

constexpr std::int32_t kDay = 86400;
constexpr std::int16_t kNoSpeed = -9999;

// ---- Curve fits of the resampling ------------------------------------------

// Memory for fitting and reading one curve. It is kept for the next
// conversion: pages a process touches for the first time cost more than the
// fit itself (a 36,000-fix log takes some 6 MB per curve), and a list of
// flights converts one log after the other.
struct CurveScratch {
  Eigen::MatrixXd points;
  bezierSplineT curve;
  Eigen::VectorXd v;
};

// The scratch memories not in use, shared by every conversion.
class ScratchPool {
 public:
  std::unique_ptr<CurveScratch> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return std::make_unique<CurveScratch>();
    std::unique_ptr<CurveScratch> scratch = std::move(free_.back());
    free_.pop_back();
    return scratch;
  }
  void Give(std::unique_ptr<CurveScratch> scratch) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(scratch));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<CurveScratch>> free_;
};

ScratchPool &Scratches() {
  static ScratchPool pool;
  return pool;
}

// Helper threads for the curve fits, started on first use and kept for the
// life of the program: starting a thread costs up to a millisecond on some
// machines, as much as fitting a curve through several thousand fixes, and
// a list of flights converts one log after the other.
class FitCrew {
 public:
  static FitCrew &Get() {
    static FitCrew crew;
    return crew;
  }
  ~FitCrew() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto &thread : threads_) thread.join();
  }

  // Calls work on the calling thread and on up to `helpers` crew threads at
  // once, and returns when every call has returned. work must take its
  // share from a common counter and return when nothing is left, so the
  // caller's own call ending means every share is taken: crew threads that
  // have not started by then are not waited for. While another conversion
  // holds the crew the caller does all the work itself.
  void Run(std::size_t helpers, const std::function<void()> &work) {
    std::unique_lock<std::mutex> own(runMutex_, std::try_to_lock);
    if (!own.owns_lock() || helpers == 0) {
      work();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      while (threads_.size() < helpers) {
        try {
          threads_.emplace_back([this] { Serve(); });
        } catch (const std::system_error &) {
          break;  // no more threads to be had: those there and the caller do the work
        }
      }
      work_ = &work;
      wanted_ = std::min(helpers, threads_.size());
      ++generation_;
    }
    wake_.notify_all();
    work();
    std::unique_lock<std::mutex> lock(mutex_);
    wanted_ = 0;
    done_.wait(lock, [this] { return running_ == 0; });
    work_ = nullptr;
  }

 private:
  FitCrew() = default;

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::uint64_t served = generation_;
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || (generation_ != served && wanted_ > 0); });
      if (stop_) return;
      served = generation_;
      --wanted_;
      ++running_;
      const std::function<void()> *work = work_;
      lock.unlock();
      try {
        (*work)();
      } catch (...) {
        // Only taking scratch memory can fail here, before any share is
        // taken: the caller does that share.
      }
      lock.lock();
      if (--running_ == 0) done_.notify_all();
    }
  }

  std::mutex runMutex_;  // held by the conversion using the crew
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void()> *work_ = nullptr;
  std::size_t wanted_ = 0;   // crew threads that may still join the run
  std::size_t running_ = 0;  // crew threads inside work
  std::uint64_t generation_ = 0;
  bool stop_ = false;
};

// Runs every fit, each with scratch memory of its own, on up to one thread a
// core (the calling thread among them) when `threaded`, else one after the
// other on the calling thread. A fit's exception is raised again once every
// fit has stopped.
void RunCurveFits(const std::vector<std::function<void(CurveScratch &)>> &fits, bool threaded) {
  std::atomic<std::size_t> next{0};
  std::mutex failed;
  std::exception_ptr failure;
  const std::function<void()> work = [&] {
    std::unique_ptr<CurveScratch> scratch = Scratches().Take();
    for (std::size_t f = next.fetch_add(1); f < fits.size(); f = next.fetch_add(1)) {
      try {
        fits[f](*scratch);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failed);
        if (!failure) failure = std::current_exception();
      }
    }
    Scratches().Give(std::move(scratch));
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = threaded ? std::min<std::size_t>(cores, fits.size()) - 1 : 0;
  FitCrew::Get().Run(helpers, work);
  if (failure) std::rethrow_exception(failure);
}

// ---- Text helpers -----------------------------------------------------------

// The line without leading and trailing blanks and control bytes (0..32),
// so a CR, a tab or the zero bytes at the end of a memory block never count.
std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at CR LF, CR or LF; a last line without a line end counts too.
// The lines are views into text. Each stretch up to the next LF is searched
// for lone CRs, so the common CR LF text is scanned by memchr alone.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  const char *start = text.data(), *const end = start + text.size();
  while (start < end) {
    const void *found = std::memchr(start, '\n', static_cast<std::size_t>(end - start));
    const char *lf = found ? static_cast<const char *>(found) : end;
    const char *p = start;
    bool ended = false;  // a CR right before the LF: the CR LF ended the line
    while (const void *cr = std::memchr(p, '\r', static_cast<std::size_t>(lf - p))) {
      const char *at = static_cast<const char *>(cr);
      lines.emplace_back(p, static_cast<std::size_t>(at - p));
      p = at + 1;
      if (p == lf) {
        ended = true;
        break;
      }
    }
    if (!ended && (lf < end || p < end)) lines.emplace_back(p, static_cast<std::size_t>(lf - p));
    start = lf + 1;
  }
  return lines;
}

// Columns first..last (1-based) of a trimmed line, cut to what the line holds.
std::string_view Cols(std::string_view line, int first, int last) {
  if (first < 1) first = 1;
  if (last < first || static_cast<std::size_t>(first) > line.size()) return {};
  std::size_t end = std::min(static_cast<std::size_t>(last), line.size());
  return line.substr(static_cast<std::size_t>(first - 1), end - static_cast<std::size_t>(first - 1));
}

// s.substr(pos, n) that gives an empty text where s is shorter.
std::string_view Sub(std::string_view s, std::size_t pos, std::size_t n) {
  return pos <= s.size() ? s.substr(pos, n) : std::string_view();
}

char ColChar(std::string_view line, int col) {
  return col >= 1 && static_cast<std::size_t>(col) <= line.size() ? line[static_cast<std::size_t>(col - 1)] : '\0';
}

// The integer in columns first..last; 0 where they hold no number. Columns
// that hold nothing but digits, as those of a fix do, are read directly;
// anything else (blanks, a sign, a short line) the general way.
inline std::int32_t IntAt(std::string_view line, int first, int last) {
  const int width = last - first + 1;
  if (first >= 1 && width >= 1 && width <= 9 && static_cast<std::size_t>(last) <= line.size()) {
    const char *digit = line.data() + (first - 1);
    std::int32_t v = 0;
    int i = 0;
    for (; i < width; ++i) {
      const unsigned d = static_cast<unsigned char>(digit[i]) - unsigned{'0'};
      if (d > 9) break;
      v = v * 10 + static_cast<std::int32_t>(d);
    }
    if (i == width) return v;
  }
  return StrToInteger(Cols(line, first, last));
}

// Degrees and minutes x 1000 as decimal degrees, negative unless the
// hemisphere letter is `positive`.
double Coord(std::string_view line, int degFirst, int degLast, int minLast, int hemiCol, char positive) {
  double v = IntAt(line, degFirst, degLast) + IntAt(line, degLast + 1, minLast) / 1000.0 / 60.0;
  return ColChar(line, hemiCol) == positive ? v : -v;
}

// A C record's point, "C4718227N00856558ETAKEOFF Scheidegg" (latitude,
// longitude, name), unless it stands at 0/0: that is how a declaration
// leaves a point open ("C0000000N00000000ELANDING"), no place to fly to.
bool IsTaskPoint(std::string_view line) {
  return Coord(line, 2, 3, 8, 9, 'N') != 0 || Coord(line, 10, 12, 17, 18, 'E') != 0;
}

std::int16_t Clamp16(long long v) {
  return static_cast<std::int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX));
}

// v rounded half away from zero, as std::llround gives it; 0 for what is
// not finite. Below 2^52 the whole part and the fraction of a double are
// exact, so the common case needs no library call.
inline long long RoundLL(double v) {
  if (std::fabs(v) < 4503599627370496.0) {
    long long whole = static_cast<long long>(v);
    const double fraction = v - static_cast<double>(whole);
    if (fraction >= 0.5)
      ++whole;
    else if (fraction <= -0.5)
      --whole;
    return whole;
  }
  return std::isfinite(v) ? std::llround(std::clamp(v, -9e15, 9e15)) : 0;
}

// The climb of `rise` m over `step` s (above 0) in 0.1 m/s, as
// RoundLL(rise / step x 10) gives it: over one second, the step of most
// logs, that is ten times the rise exactly, without the division.
inline long long Climb(std::int32_t rise, std::int32_t step) {
  return step == 1 ? 10LL * rise : RoundLL(static_cast<double>(rise) / step * 10.0);
}

bool Contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// ---- UTC offset texts ---------------------------------------------------------

// "h:mm" with a leading "-" for offsets west of Greenwich ("-3:30", "2:00").
std::string FormatOffset(long seconds) {
  long a = std::labs(seconds);
  std::string mm = std::to_string(a % 3600 / 60);
  if (mm.size() < 2) mm.insert(0, "0");
  return (seconds < 0 ? "-" : "") + std::to_string(a / 3600) + ":" + mm;
}

// An offset text of a time zone header or of the pilot's answer: "h:mm",
// "h:mm:ss", whole hours ("11", "+2", "-3") or decimal hours ("+5.50"). A
// leading "-" makes the whole offset negative ("-3:30" is -3.5 h). Parts
// that are not numbers count 0; offsets beyond one day are cut to one day.
std::int32_t ParseOffset(std::string_view text) {
  text = Trim(text);
  long long secs = 0;
  auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    if (auto hours = ParseFloatDot(text)) secs = RoundLL(*hours * 3600.0);
  } else {
    bool neg = !text.empty() && text.front() == '-';
    std::string_view rest = text.substr(colon + 1);
    auto colon2 = rest.find(':');
    long long h = std::llabs(StrToInteger(text.substr(0, colon)));
    long long m = StrToInteger(rest.substr(0, colon2));
    long long s = colon2 == std::string_view::npos ? 0 : StrToInteger(rest.substr(colon2 + 1, 2));
    secs = (h * 60 + m) * 60 + s;
    if (neg) secs = -secs;
  }
  return static_cast<std::int32_t>(std::clamp<long long>(secs, -kDay, kDay));
}

std::string SystemOffsetProposal() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FormatOffset(local.tm_gmtoff);
}

// Shows the steps of the conversion on its operation and ends them on every
// path.
class BusyScope {
 public:
  static constexpr int kStages = 5;
  explicit BusyScope(OperationIntf &op) : op_(op) { op_.SetProgressMax(kStages); }
  ~BusyScope() { op_.SetProgress(0); }
  BusyScope(const BusyScope &) = delete;
  BusyScope &operator=(const BusyScope &) = delete;
  void Stage(int stage) {
    op_.SetText(GetLangStr(1531) + " " + std::to_string(stage));
    op_.SetProgress(stage);
  }

 private:
  OperationIntf &op_;
};

// WGS84 distance in km; none for positions that are not on the globe.
std::optional<double> DistKm(double lon1, double lat1, double lon2, double lat2) {
  double km = 0, course1 = 0, course2 = 0;
  if (!WGSDist(lon1, lat1, lon2, lat2, km, course1, course2)) return std::nullopt;
  return km;
}

// Fixes closer than this are measured on the plane first (km).
constexpr double kPlaneLimitKm = 5.0;
// What the plane may be off from the geodesic there, relative: a hundred
// times the error it has at that distance.
constexpr double kPlaneError = 1e-5;

// Distance in km on the plane tangent to the WGS84 ellipsoid at the middle
// latitude of two close positions ("B1200004700000N00800000E" and the fix a
// second later): the meridian and the parallel radius there scale the
// differences in latitude and longitude.
double PlaneKm(double lon1, double lat1, double lon2, double lat2) {
  constexpr double a = 6378.137, f = 1 / 298.257223563, e2 = f * (2 - f), rad = 0.017453292519943295;
  const double mid = (lat1 + lat2) / 2 * rad;
  const double s = std::sin(mid), w = 1 - e2 * s * s;
  const double parallel = a / std::sqrt(w) * std::cos(mid);
  const double meridian = a * (1 - e2) / (w * std::sqrt(w));
  double dLon = lon2 - lon1;
  if (dLon > 180) dLon -= 360;
  if (dLon < -180) dLon += 360;
  // Not std::hypot: its extra care for huge and tiny values is not needed
  // here, and the last bit it may differ by lies far inside kPlaneError.
  const double east = parallel * dLon * rad, north = meridian * (lat2 - lat1) * rad;
  return std::sqrt(east * east + north * north);
}

// The ground speed in whole km/h from `seconds` and the WGS84 distance of
// the two positions, as RoundLL(DistKm / seconds * 3600) gives it; none for
// positions that are not on the globe. Close fixes take the plane, which is
// a hundred times faster, unless the speed lies so near a rounding boundary
// that its error could tip it: then the geodesic decides.
std::optional<long long> GroundSpeed(double lon1, double lat1, double lon2, double lat2, std::int32_t seconds) {
  if (std::isfinite(lon1) && std::isfinite(lat1) && std::isfinite(lon2) && std::isfinite(lat2) &&
      std::fabs(lat1) <= 80 && std::fabs(lat2) <= 80) {
    const double km = PlaneKm(lon1, lat1, lon2, lat2);
    if (km < kPlaneLimitKm) {
      const double speed = km / seconds * 3600.0, error = speed * kPlaneError + 1e-9;
      const long long low = RoundLL(speed - error), high = RoundLL(speed + error);
      if (low == high) return low;
    }
  }
  auto km = DistKm(lon1, lat1, lon2, lat2);
  if (!km) return std::nullopt;
  return RoundLL(*km / seconds * 3600.0);
}

const std::string_view kMakers[] = {"VOVU", "ATRM", "AXVL", "AXXXDORvex"};

// A date record: "HFDTE050624", "HFDTEDATE:050624,01", the old
// "HPDTE280708" ("HOSITSite:STADTENDE" is none).
bool IsDateRecord(std::string_view line) { return line.size() >= 5 && line[0] == 'H' && line.substr(2, 3) == "DTE"; }

// The date a date record writes: day, month and year 20yy.
struct RecordDateT {
  int year = 0, month = 0, day = 0;
  // The day, when the record writes six digits of a calendar day; nothing
  // for "HFDTEXXYYZZ" or "HFDTE3105".
  std::optional<std::chrono::sys_days> calendarDay;
};

// The day of a calendar date; nothing for a date that is none (the
// 2000.00.00 of an unreadable date record).
std::optional<std::chrono::sys_days> CalendarDay(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days{ymd};
}

RecordDateT ReadDateRecord(std::string_view line) {
  std::string_view d = line.substr(5);
  if (d.starts_with("DATE")) d.remove_prefix(4);
  if (d.starts_with(":")) d.remove_prefix(1);
  RecordDateT date{2000 + StrToInteger(Sub(d, 4, 2)), StrToInteger(Sub(d, 2, 2)), StrToInteger(Sub(d, 0, 2)), {}};
  if (d.size() >= 6 && std::all_of(d.begin(), d.begin() + 6, [](char c) { return c >= '0' && c <= '9'; }))
    date.calendarDay = CalendarDay(date.year, date.month, date.day);
  return date;
}

// The times the cleaning gives the fixes of a log (CleanIgcFixes), from its
// first fix with GPS on: UTC s after the midnight of that fix's day, each
// fix's taken the shorter way round the clock from the fix of the median
// time among the three before it (so past midnight).
class LogClockT {
 public:
  // The time a fix at `utc` gets next.
  std::int64_t At(std::int32_t utc) const {
    if (count_ == 0) return utc;
    const TickT &from = Reference();
    std::int64_t step = utc - from.utc;
    if (step > kDay / 2) step -= kDay;
    if (step <= -kDay / 2) step += kDay;
    return from.time + step;
  }
  void Add(std::int32_t utc) {
    last_[count_ % 3] = {At(utc), utc};
    ++count_;
  }
  // How far on a fix at `utc` lies from the fix the clock takes times from.
  std::int64_t Step(std::int32_t utc) const { return count_ == 0 ? 0 : At(utc) - Reference().time; }

 private:
  struct TickT {
    std::int64_t time = 0;
    std::int32_t utc = 0;
  };
  const TickT &Reference() const {
    if (count_ < 3) return last_[(count_ - 1) % 3];
    const TickT &a = last_[0], &b = last_[1], &c = last_[2];
    if ((a.time <= b.time) == (b.time <= c.time)) return b;
    if ((b.time <= a.time) == (a.time <= c.time)) return a;
    return c;
  }
  TickT last_[3];
  std::size_t count_ = 0;
};

// The longest pause of a log's records across a date record of another
// date that still goes on from the log (the contest tool's reader takes the
// same): a logger that writes its local date at local midnight, or a wrong
// date in the middle of its fixes, goes on at its step; the next flight
// of another day begins later.
constexpr std::int64_t kDatePauseSeconds = 300;

// Whether the date record at lines[dateLine], after the first fix with GPS
// of a log of the day logDay, is part of the log: the line of the fix that
// shows it (dateLine itself when the record writes the log's date or none,
// or the log has none), or nothing when another log begins at it. That fix
// is the first after the record. Whatever the record's date, it is part of
// the log when that fix goes on from the log's within kDatePauseSeconds of
// the log's clock ("B235000", "HFDTE" of the next day, "B235001"); else,
// read on the date of the last date record before it, the fix must lie
// where the log's clock puts it (after a pause across 00:00 UTC). An A or G
// record or the end of the text before such a fix ends the log too.
std::optional<std::size_t> DateRecordPartOfLog(const std::vector<std::string_view> &lines, std::size_t dateLine,
                                               std::optional<std::chrono::sys_days> logDay, const LogClockT &clock) {
  std::optional<std::chrono::sys_days> day = ReadDateRecord(Trim(lines[dateLine])).calendarDay;
  if (!logDay || !day || *day == *logDay) return dateLine;
  for (std::size_t li = dateLine + 1; li < lines.size(); ++li) {
    const std::string_view line = Trim(lines[li]);
    if (line.empty()) continue;
    if (line[0] == 'A' || line[0] == 'G') break;
    if (IsDateRecord(line)) {
      if (const RecordDateT date = ReadDateRecord(line); date.calendarDay) day = date.calendarDay;
      continue;
    }
    if (line[0] != 'B') continue;
    const std::optional<IgcFixT> fix = ReadIgcFix(line);
    if (!fix) continue;
    // "B235959" on the log's day, "HFDTE" of the next, "B000000": one
    // second on, where the clock puts it. A log of the next day from 10:00
    // after one that ended at 15:00: a day later than the clock's 10:00,
    // and 5 hours before its last fix.
    const std::int64_t step = clock.Step(fix->utc);
    if (*day == *logDay || (step > 0 && step <= kDatePauseSeconds) ||
        (*day - *logDay).count() * std::int64_t{kDay} + fix->utc == clock.At(fix->utc))
      return li;
    break;
  }
  return std::nullopt;
}

// The number in the word after the first blank ("AVOVU 1234 V2" gives 1234).
std::int32_t NumberAfterBlank(std::string_view line) {
  auto blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  return StrToInteger(line.substr(blank));
}

}  // namespace

void SetIgcHooks(IgcHooksT hooks) { Hooks() = std::move(hooks); }

const IgcHooksT &CurrentIgcHooks() { return Hooks(); }

// ---------------------------------------------------------------------------
// IgcExtDataCT

IgcExtDataCT::IgcExtDataCT(std::string code, std::int32_t firstCol, std::int32_t lastCol)
    : Code(std::move(code)), FirstCol(firstCol), LastCol(lastCol) {
  struct Known {
    std::string_view code;
    std::uint8_t source, kind;
    std::string_view label;
  };
  static constexpr Known kKnown[] = {
      {"GPA", 2, 1, "{4072,GPS altitude}"}, {"GSP", 3, 2, "{4073,ground speed}"}, {"TAS", 3, 2, "{4074,air speed}"},
      {"WSP", 3, 2, "{4076,wind speed}"},   {"OAT", 0, 3, "{4075,outside/envelope temperature}"},
  };
  for (const auto &k : kKnown)
    if (Code == k.code) {
      Source = k.source;
      Kind = k.kind;
      Label = k.label;
    }
}

std::string IgcExtDataCT::GetDisplayName() const { return Label.empty() ? Code : Label + " (" + Code + ")"; }

void IgcExtDataCT::SetValue(std::size_t index, std::int16_t value) {
  if (index >= Values.size()) Values.resize(index + 1);
  Values[index] = value;
}

// ---------------------------------------------------------------------------
// IgcDataCT: creation and header pass

IgcDataCT::IgcDataCT() = default;
IgcDataCT::~IgcDataCT() = default;

IgcDataCT::IgcDataCT(std::string_view text) {
  TakeText(std::string(text));
  ReadHeader();
}

void IgcDataCT::TakeText(std::string text) {
  text_ = std::move(text);
  offsetLine_.clear();
  Lines = SplitLines(text_);
}

std::unique_ptr<IgcDataCT> IgcDataCT::CreateFromFile(const std::filesystem::path &fileName) {
  InputFileCT in(fileName.string());
  std::optional<std::string> bytes = in.ReadAll(kMaxIgcFileBytes);
  if (!bytes) {
    EIgcError e(fileName.string(),
                (in.IsOpen() ? "the IGC file cannot be read: " : "the IGC file cannot be opened: ") + in.Reason());
    e.SetShownReason(FileReadReason(in.Error()));
    throw e;
  }
  auto igc = std::make_unique<IgcDataCT>();
  igc->FileName = fileName.string();
  igc->TakeText(std::move(*bytes));
  igc->ReadHeader();
  return igc;
}

std::string IgcDataCT::Text() const {
  std::size_t size = 0;
  for (const auto &l : Lines) size += l.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto &l : Lines) {
    text += l;
    text += "\r\n";
  }
  return text;
}

void IgcDataCT::SetDate(int year, int month, int day) {
  year_ = year;
  month_ = month;
  day_ = day;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4d.%.2d.%.2d", year, month, day);
  Header.drDate = std::string(buf).substr(0, 10);
}

// A date that is no calendar date (from an unreadable DTE header) is left
// as it is.
void IgcDataCT::ShiftDate(int days) {
  using namespace std::chrono;
  year_month_day ymd{year{year_}, month{static_cast<unsigned>(month_)}, day{static_cast<unsigned>(day_)}};
  if (!ymd.ok()) return;
  year_month_day shifted{sys_days{ymd} + std::chrono::days{days}};
  SetDate(static_cast<int>(shifted.year()), static_cast<int>(static_cast<unsigned>(shifted.month())),
          static_cast<int>(static_cast<unsigned>(shifted.day())));
}

std::string IgcDataCT::SourceName() const { return FileName.empty() ? std::string("IGC text") : FileName; }

std::int32_t IgcDataCT::EventTime(std::string_view line) const {
  // "E101112PEV" -> 10:11:12 UTC, plus the offset, on the clock of the
  // fixes: a time of day before the start belongs to the next day (the
  // flight went on across local midnight: 23:58 -> 00:01 gives 86460).
  std::int32_t t = (IntAt(line, 2, 3) * 3600 + IntAt(line, 4, 5) * 60 + IntAt(line, 6, 7) + Header.drUtcOffset) % kDay;
  if (t < 0) t += kDay;
  if (t < Header.drStart) t += kDay;
  return t;
}

std::int32_t IgcDataCT::StartTime(std::int32_t utcSeconds) {
  // The local time of day (0 .. 86399): the offset may move it across local
  // midnight either way, and the date with it.
  std::int32_t t = utcSeconds + Header.drUtcOffset;
  if (t < 0) {
    t += kDay;
    ShiftDate(-1);
  } else if (t >= kDay) {
    t -= kDay;
    ShiftDate(1);
  }
  return t;
}

namespace {

// The memory of the header pass, kept for the next one on the thread:
// pages a process touches for the first time cost more than reading the
// records, and a list of flights converts one log after the other. A pass
// borrows it for its time, so one started while another waits for the
// pilot's answer to the offset question works in memory of its own. What a
// log of more than a day at 1 s took is given back.
struct HeaderScratchT {
  std::vector<IgcFixT> read;
  IgcCleanFixesT clean;
};

class ScratchLoanT {
 public:
  ScratchLoanT() : scratch(std::move(Kept())) {}
  ~ScratchLoanT() {
    constexpr std::size_t kKeptFixes = 100000;
    if (scratch.read.capacity() <= kKeptFixes) Kept() = std::move(scratch);
  }
  ScratchLoanT(const ScratchLoanT &) = delete;
  ScratchLoanT &operator=(const ScratchLoanT &) = delete;

  HeaderScratchT scratch;

 private:
  static HeaderScratchT &Kept() {
    thread_local HeaderScratchT kept;
    return kept;
  }
};

// The altitude and climb extremes of the header, fix by fix, and how many
// fixes fill each altitude column (a value other than 0; the GPS altitude of
// a fix with GPS).
struct HeaderTallyT {
  std::int32_t baroLo = INT32_MAX, baroHi = INT32_MIN, gpsLo = INT32_MAX, gpsHi = INT32_MIN;
  long long vMax = 0, vMin = 0, gvMax = 0, gvMin = 0;  // 0.1 m/s
  std::int32_t baroFilled = 0, gpsFilled = 0;

  void Add(std::int32_t t, std::int32_t baro, std::int32_t gpsColumn, char valid) {
    const std::int32_t step = t - prevT;
    if (baro != 0) ++baroFilled;
    if (valid == 'A' && gpsColumn != 0) ++gpsFilled;
    baroLo = std::min(baroLo, baro);
    baroHi = std::max(baroHi, baro);
    if (any && prevBaro > baroLo && step > 0) {
      long long climb = Climb(baro - prevBaro, step);
      vMax = std::max(vMax, climb);
      vMin = std::min(vMin, climb);
    }
    // A fix without GPS keeps the GPS altitude before it.
    const std::int32_t gps = valid == 'A' ? gpsColumn : prevGps;
    gpsLo = std::min(gpsLo, gps);
    gpsHi = std::max(gpsHi, gps);
    if (any && prevGps > gpsLo && step > 0) {
      long long climb = Climb(gps - prevGps, step);
      gvMax = std::max(gvMax, climb);
      gvMin = std::min(gvMin, climb);
    }
    prevT = t;
    prevBaro = baro;
    prevGps = gps;
    any = true;
  }

 private:
  std::int32_t prevT = 0, prevBaro = 0, prevGps = 0;
  bool any = false;
};

}  // namespace

void IgcDataCT::ReadHeader() {
  Header = flDirRecT{};
  Header.drUtcOffset = 0;
  Header.drRegular = 1;
  Sources = 0;
  fixCount_ = 0;
  fixes_.clear();
  year_ = month_ = day_ = 0;
  Channels.clear();
  Channels.push_back(std::make_unique<IgcExtDataCT>("GPA", -1, -1));
  Channels.push_back(std::make_unique<IgcExtDataCT>("GSP", -1, -1));
  GpaChannel = Channels[0].get();
  GspChannel = Channels[1].get();
  TasChannel = nullptr;

  bool offsetKnown = false, asked = false, extensionsRead = false;
  refusedLine_ = -1;
  std::ptrdiff_t lastHLine = -1, firstBLine = -1;
  ScratchLoanT loan;
  HeaderScratchT &scratch = loan.scratch;
  // The B records that hold a fix, for the cleaning; fixes_ holds them with
  // their lines and altitudes until the cleaning tells which stay.
  std::vector<IgcFixT> &read = scratch.read;
  read.clear();

  LogClockT clock;
  // The line of the fix through which date records were found part of the
  // log.
  std::size_t partOfLogTo = 0;

  // First every B record that holds a fix, with the other records; which of
  // them the flight keeps shows only with the fixes around them.
  logEnd_ = Lines.size();
  for (std::size_t li = 0; li < Lines.size(); ++li) {
    std::string_view line = Trim(Lines[li]);
    if (line.empty()) continue;
    // Where another log begins, this one ends.
    if (firstBLine >= 0 && line[0] == 'A') {
      logEnd_ = li;
      break;
    }
    if (firstBLine >= 0 && IsDateRecord(line) && li >= partOfLogTo) {
      const std::optional<std::size_t> partTo = DateRecordPartOfLog(Lines, li, CalendarDay(year_, month_, day_), clock);
      if (!partTo) {
        logEnd_ = li;
        break;
      }
      partOfLogTo = *partTo;
    }
    switch (line[0]) {
      case 'H': {
        if (IsDateRecord(line)) {
          // Before the log's first fix the last date record gives its date;
          // after it only one that gives a log without a date its date.
          const RecordDateT date = ReadDateRecord(line);
          if (firstBLine < 0 || (date.calendarDay && !CalendarDay(year_, month_, day_)))
            SetDate(date.year, date.month, date.day);
        }
        if (Contains(line, "TZN") || Contains(line, "TZO")) {
          // "HFTZNTIMEZONE:-3:30", "HFTZOTimezone:2"
          auto colon = line.find(':');
          if (colon != std::string_view::npos && colon >= 5) {
            Header.drUtcOffset = ParseOffset(line.substr(colon + 1));
            offsetKnown = true;
          }
        }
        lastHLine = static_cast<std::ptrdiff_t>(li);
        break;
      }
      case 'I': {
        // "I023636LAD3737LOD": count, then first and last column and code per item.
        // A log declares its extensions once; a repeated I record (two logs
        // run together, a damaged file) would otherwise add a second set of
        // channels each time, every one as long as the flight.
        if (extensionsRead) break;
        extensionsRead = true;
        std::int32_t items = IntAt(line, 2, 3);
        for (std::int32_t i = 0; i < items; ++i) {
          int at = 4 + 7 * i;
          if (static_cast<std::size_t>(at + 6) > line.size()) break;
          auto channel = std::make_unique<IgcExtDataCT>(std::string(Cols(line, at + 4, at + 6)), IntAt(line, at, at + 1),
                                                        IntAt(line, at + 2, at + 3));
          Sources |= static_cast<std::uint8_t>(1u << (channel->Source & 7));
          if (channel->Code == "TAS") TasChannel = channel.get();
          Channels.push_back(std::move(channel));
        }
        break;
      }
      case 'B': {
        // Cut records, garbled ones, and the leading fixes without GPS
        // (validity "V") do not count; the first one is named when no fix
        // counts at all.
        IgcFixFaultET fault = IgcFixFaultET::Cut;
        const std::optional<IgcFixT> fix = ReadIgcFix(line, &fault);
        const bool leading = firstBLine < 0;
        if (!fix || (leading && fix->valid == 'V')) {
          if (leading && refusedLine_ < 0) {
            refusedLine_ = static_cast<std::ptrdiff_t>(li);
            refusedWhy_ = !fix && fault == IgcFixFaultET::Cut        ? RefusedET::Cut
                          : !fix && fault == IgcFixFaultET::Validity ? RefusedET::Validity
                          : !fix                                     ? RefusedET::Garbled
                                                                     : RefusedET::WithoutGps;
          }
          if (!fix) break;
        } else if (leading) {
          firstBLine = static_cast<std::ptrdiff_t>(li);
          if (!offsetKnown) {
            std::optional<std::string> answer;
            if (Hooks().AskUtcOffset) answer = Hooks().AskUtcOffset(SystemOffsetProposal());
            Header.drUtcOffset = answer ? ParseOffset(*answer) : 0;
            offsetKnown = asked = true;
          }
        }
        if (firstBLine >= 0) clock.Add(fix->utc);
        if (read.empty()) fixes_.reserve(Lines.size() - li);
        read.push_back(*fix);
        fixes_.push_back(
            {li, 0, IntAt(line, 26, 30), IntAt(line, 31, 35), fix->lat, fix->lon, fix->south, fix->west, fix->valid});
        break;
      }
      default:
        break;
    }
  }

  // Then the fixes that are no part of the flight go, as if the text never
  // held them.
  IgcCleanFixesT &clean = scratch.clean;
  CleanIgcFixes(read, clean);
  const auto count = static_cast<std::int32_t>(clean.kept.size());
  fixCount_ = count;
  Header.drFirst = 0;
  Header.drLast = static_cast<std::uint16_t>(std::clamp(count - 1, 0, 65535));
  if (count == 0) {
    fixes_.clear();
    return;
  }
  Header.drStart = StartTime(read[clean.kept.front()].utc);
  HeaderTallyT tally;
  for (std::size_t k = 0; k < clean.kept.size(); ++k) {
    FixT &fix = fixes_[k];
    // Most logs keep every fix where it is.
    if (clean.kept[k] != k) fix = fixes_[clean.kept[k]];
    fix.time = Header.drStart + clean.times[k];
    tally.Add(fix.time, fix.baro, fix.gps, fix.valid);
  }
  fixes_.resize(clean.kept.size());
  const std::int32_t baroLo = tally.baroLo, baroHi = tally.baroHi, gpsLo = tally.gpsLo, gpsHi = tally.gpsHi;
  const long long vMax = tally.vMax, vMin = tally.vMin, gvMax = tally.gvMax, gvMin = tally.gvMin;
  Header.drDuration = clean.times.back();
  // The list shows the highest and the lowest altitude of one source: the
  // barometer's, or the GPS's when the barometer gives none (below).
  Header.drAltMax = Clamp16(baroHi);
  Header.drAltMin = Clamp16(baroLo);
  Header.drVarioMax = Clamp16(vMax);
  Header.drVarioMin = Clamp16(vMin);
  // Sample i stands for the time start + i x interval (the barogram, the
  // take-off and the landing read it so): a log whose fixes are not each on
  // that grid, with none missing, is put onto it.
  Header.drRecInt = static_cast<std::uint8_t>(clean.interval);
  Header.drRegular = clean.onGrid ? 1 : 0;
  if (asked) {
    // Keeps the answer in the text, so a stored copy asks no second time.
    // Without an H record the line goes before the first fix.
    const std::ptrdiff_t at = lastHLine >= 0 ? lastHLine : firstBLine;
    offsetLine_ = "HPTZNUTCOFFSET:" + FormatOffset(Header.drUtcOffset);
    Lines.insert(Lines.begin() + at, offsetLine_);
    for (FixT &fix : fixes_)
      if (fix.line >= static_cast<std::size_t>(at)) ++fix.line;
    ++logEnd_;  // the line goes in before the log's first fix
  }
  // The altitude column is the one most fixes fill: the pressure altitude
  // where it varies, unless more fixes fill the GPS altitude and at most
  // half of them the pressure altitude (a logger without a pressure sensor
  // that wrote one stray value; a sensor without a value for minutes leaves
  // its column the flight's).
  if (baroHi > baroLo && (2 * tally.baroFilled > count || tally.baroFilled >= tally.gpsFilled)) {
    Sources |= 4;
  } else {
    Header.drAltMax = Clamp16(gpsHi);
    Header.drAltMin = Clamp16(gpsLo);
    Header.drVarioMax = Clamp16(gvMax);
    Header.drVarioMin = Clamp16(gvMin);
  }
  Header.drRecMode = (Header.drAltMax > baroLo || Header.drAltMax > gpsLo) ? rmAltiSpeedEC : rmNoneEC;
}

// ---------------------------------------------------------------------------
// IgcDataCT: conversion

void IgcDataCT::SetSampleCount(flDataT &data, std::int32_t count) {
  data.SetValCnt(count);
  for (auto &channel : Channels) channel->SetCount(static_cast<std::size_t>(data.ValCnt()));
}

void IgcDataCT::AddExtChannels(flDataT &data, std::initializer_list<std::uint8_t> kinds) {
  for (std::uint8_t kind : kinds)
    for (const auto &channel : Channels) {
      if (channel->Kind != kind) continue;
      auto ext = std::make_unique<FlExtDataCT>(channel->GetDisplayName(), kind);
      flIntArrayT values = channel->Values;
      values.resize(static_cast<std::size_t>(data.ValCnt()));
      ext->SetValues(values);
      data.AddExtData(std::move(ext));
    }
}

namespace {

// Positions that stay the same over 3 or more fixes and more than 60 s in
// flight are a receiver that stopped updating: they are replaced by a
// straight line from the fix before the run to the fix after it. The 60 s
// count from that fix before the run, the first at the position: a receiver
// that held one position for 65 s at 5 s a fix (13 repeats 60 s apart) and
// then jumped 1 km is as frozen as one that held it for 61 s. A run that
// lasts to the landing stays.
void InterpolateFrozenPositions(flDataT &data, std::int32_t toIdx, std::int32_t ldIdx) {
  auto track = data.Track();
  const std::int32_t n = static_cast<std::int32_t>(track.size());
  if (n == 0) return;
  toIdx = std::clamp(toIdx, 0, n - 1);
  ldIdx = std::clamp(ldIdx, 0, n - 1);
  std::int32_t runStart = 0, runLen = 0;
  for (std::int32_t i = toIdx + 1; i <= ldIdx; ++i) {
    if (track[i].trLat == track[i - 1].trLat && track[i].trLon == track[i - 1].trLon) {
      if (runLen == 0) runStart = i;
      ++runLen;
      continue;
    }
    if (runLen >= 3 && track[runStart + runLen - 1].trTime - track[runStart - 1].trTime > 60) {
      const flTrackRecT before = track[runStart - 1], after = track[i];
      for (std::int32_t j = runStart; j < runStart + runLen; ++j) {
        double f = static_cast<double>(j - runStart + 1) / (runLen + 1);
        track[j].trLat = before.trLat + f * (after.trLat - before.trLat);
        track[j].trLon = before.trLon + f * (after.trLon - before.trLon);
      }
    }
    runLen = 0;
  }
}

std::int16_t Mean(std::int16_t a, std::int16_t b) { return Clamp16(RoundLL((a + b) / 2.0)); }

// Mark indexes (and the take-off and landing indexes) inside the samples.
void ClampIndexes(flDataT &data) {
  const std::int32_t last = std::max(data.ValCnt() - 1, 0);
  for (auto &m : data.Mark()) m.mkIndex = static_cast<std::uint16_t>(std::min<std::int32_t>(m.mkIndex, last));
  data.TOIdx = std::clamp(data.TOIdx, 0, last);
  data.LdIdx = std::clamp(data.LdIdx, 0, last);
}

void AddMark(flDataT &data, std::int64_t index, std::uint8_t flags) {
  data.SetmrkCnt(data.mrkCnt() + 1);
  data.Mark()[static_cast<std::size_t>(data.mrkCnt() - 1)] = {
      static_cast<std::uint16_t>(std::clamp<std::int64_t>(index, 0, UINT16_MAX)), flags};
}

// The sample of a track time on the grid of the flight's interval.
std::int32_t SampleAt(const flDataT &data, std::int32_t time) {
  const std::int32_t last = std::max(data.ValCnt() - 1, 0);
  return static_cast<std::int32_t>(std::clamp<long long>(RoundLL(static_cast<double>(time) / data.RecInt), 0, last));
}

// After the samples went onto the grid: every climb from the altitude
// before it over the interval, and the take-off, landing and marks, which
// pointed at the fixes of `fixTimes`, at the samples of those times.
void FinishGrid(flDataT &data, const std::vector<std::int32_t> &fixTimes) {
  auto alti = data.Alti();
  auto vario = data.Vario();
  const std::int32_t count = data.ValCnt();
  for (std::int32_t i = 0; i < count; ++i)
    vario[i] = i == 0 ? 0 : Clamp16(Climb(alti[i] - alti[i - 1], data.RecInt));
  const auto fixes = static_cast<std::int32_t>(fixTimes.size());
  auto move = [&](std::int32_t fix) {
    return fixes == 0 ? 0 : SampleAt(data, fixTimes[static_cast<std::size_t>(std::clamp(fix, 0, fixes - 1))]);
  };
  data.TOIdx = move(data.TOIdx);
  data.LdIdx = move(data.LdIdx);
  for (auto &m : data.Mark()) m.mkIndex = static_cast<std::uint16_t>(std::min<std::int32_t>(move(m.mkIndex), UINT16_MAX));
}

}  // namespace

void IgcDataCT::FillFlData(flDataT &data) {
  if (Hooks().Busy)
    if (std::unique_ptr<OperationIntf> busy = Hooks().Busy()) {
      FillFlData(data, *busy);
      return;
    }
  NullOperationCT op;
  FillFlData(data, op);
}

void IgcDataCT::RequireFix() const {
  if (fixCount_ > 0) return;
  if (refusedLine_ < 0) {
    EIgcError e(SourceName(), "the text holds no fix (B record)");
    e.SetShownReason(TranslateStr("{30402:0}"));
    throw e;
  }
  const auto at = static_cast<std::size_t>(refusedLine_);
  const std::size_t length = Trim(Lines[at]).size();
  std::string reason;
  int shown = 0;
  switch (refusedWhy_) {
    case RefusedET::Cut:
      reason = "the B record ends after " + std::to_string(length) + " of the " + std::to_string(kIgcFixLength) +
               " characters of a fix";
      shown = 1;
      break;
    case RefusedET::Validity:
      reason = "the validity of the B record (column 25) is neither \"A\" nor \"V\"";
      shown = 2;
      break;
    case RefusedET::Garbled:
      reason = "the time or position of the B record is no valid one";
      shown = 3;
      break;
    case RefusedET::WithoutGps:
      reason = "the fix has no GPS position (validity \"V\")";
      shown = 4;
      break;
  }
  // Lines[at] is line at + 1 of the text: the offset line is only ever
  // inserted once a fix counted. The line is Latin-1, as the whole text;
  // the error holds it as UTF-8.
  EIgcError e(SourceName(), at + 1, Latin1ToUtf8(Lines[at].substr(0, EParseError::kMaxRawLine)),
              "no usable fix: " + reason);
  e.SetShownReason(SafeFormat(TranslateStr("{30402:" + std::to_string(shown) + "}"),
                              {static_cast<long long>(length), static_cast<long long>(kIgcFixLength)}));
  throw e;
}

void IgcDataCT::FillFlData(flDataT &data, OperationIntf &op) {
  RequireFix();
  BusyScope busy(op);
  busy.Stage(1);
  StartFlight(data);
  busy.Stage(2);

  // Read: the fixes the header pass kept as samples (the records the logger
  // spoiled are gone), the declared task, the events and the serial.
  RecordsReadT read = ReadRecords(data);
  busy.Stage(3);
  if (read.fixes < 5) {
    data.SetRecMode(rmNoneEC);
    for (const auto &[fix, flags] : read.events) AddMark(data, fix, flags);
    ClampIndexes(data);
    return;
  }
  if (read.fixes < data.ValCnt()) SetSampleCount(data, read.fixes);
  if (data.LdIdx == 0) data.LdIdx = data.ValCnt() - 1;
  ClampIndexes(data);
  if (data.flFlags & 1) data.flRStart = data.flSTime - data.TOIdx * data.RecInt;
  ReadTaskTimes(data);
  busy.Stage(4);

  // Sample: the fixes onto the grid of the interval, and the events at
  // their times on it.
  std::vector<std::int32_t> eventTimes;
  for (const auto &[fix, flags] : read.events)
    eventTimes.push_back(data.Track()[static_cast<std::size_t>(std::min(fix, data.ValCnt() - 1))].trTime);
  if (Header.drRegular == 0) {
    InterpolateFrozenPositions(data, data.TOIdx, data.LdIdx);
    const auto track = data.Track();
    if (std::all_of(track.begin(), track.end(), [&](const flTrackRecT &f) { return f.trTime % data.RecInt == 0; }))
      FillGrid(data);
    else
      Resample(data);
  }
  for (std::size_t e = 0; e < read.events.size(); ++e) AddMark(data, SampleAt(data, eventTimes[e]), read.events[e].second);
  busy.Stage(5);

  MarkStretchesWithoutFix(data, read.validityChanges);
  ClampIndexes(data);
  AddExtChannels(data, {1, 2, 3});
}

void IgcDataCT::StartFlight(flDataT &data) {
  data.flDate = Header.drDate;
  data.flSTime = data.flRStart = Header.drStart;
  data.flTime = data.flRTime = Header.drDuration;
  data.flAMax = Header.drAltMax;
  data.flVMin = Header.drVarioMin;
  data.flVMax = Header.drVarioMax;
  data.SetRecMode(static_cast<recModeET>(Header.drRecMode));
  data.DataTypes.Include(dtTrackEC);
  data.RecInt = Header.drRecInt;
  if (Header.drRecMode == rmNoneEC) {
    SetSampleCount(data, 0);
  } else {
    // Room for the samples on the grid first: putting the fixes there then
    // needs no second allocation.
    if (Header.drRegular == 0) SetSampleCount(data, std::max(fixCount_, Header.drDuration / Header.drRecInt + 1));
    SetSampleCount(data, fixCount_);
  }
  data.SetmrkCnt(0);
}

IgcDataCT::RecordsReadT IgcDataCT::ReadRecords(flDataT &data) {
  RecordsReadT records;
  const bool hasSamples = Header.drRecMode != rmNoneEC;
  const std::int32_t n = data.ValCnt();
  auto alti = data.Alti();
  auto vario = data.Vario();
  auto speed = data.Speed();
  auto track = data.Track();
  const bool baroAltitude = (Sources & 4) != 0;

  std::int32_t &k = records.fixes;
  std::int32_t prevT = 0, prevGps = 0;
  char prevValid = 'A';
  bool haveLastValid = false, staRead = false, backtrack = false, tasActive = false;
  std::int32_t lastValidTime = 0, lastValidSince = 0;
  double lastValidLon = 0, lastValidLat = 0;
  std::size_t nextFix = 0;
  std::int16_t prevTas = 0;
  bool taskLayoutRead = false;
  std::int32_t wpSlot = 0;
  auto addTaskPoint = [&](std::string_view line) {
    const std::int32_t count = data.WPCnt();
    if (wpSlot >= count || !IsTaskPoint(line)) return;
    flWPRecT p{};
    p.wpLat = Coord(line, 2, 3, 8, 9, 'N');
    p.wpLon = Coord(line, 10, 12, 17, 18, 'E');
    auto wp = data.WP();
    auto put = [&](std::int32_t slot, wpKindET kind) {
      if (slot >= count) return;
      wp[static_cast<std::size_t>(slot)] = p;
      wp[static_cast<std::size_t>(slot)].wpKind = kind;
    };
    if (wpSlot == 0) {
      put(0, wkTakeoffEC);
      put(1, wkStartEC);
      wpSlot = 2;
    } else if (wpSlot == count - 2) {
      // Goal and landing follow the last point line.
      put(wpSlot, wkGoalEC);
      put(wpSlot + 1, wkLandingEC);
    } else {
      put(wpSlot, wkTurnpointEC);
      ++wpSlot;
    }
  };

  // The records of the log the header pass read, and none of a log after it.
  const std::size_t end = std::min(logEnd_, Lines.size());
  for (std::size_t li = 0; li < end; ++li) {
    std::string_view line = Trim(Lines[li]);
    if (line.empty()) continue;
    switch (line[0]) {
      case 'A': {
        // "AVOVU 12345", "AXVL...", "AXCTab8..." (serial in base 35).
        switch (IgcManufacturer(line)) {
          case 0:
          case 1:
            data.flInst = line.find(' ') != std::string_view::npos ? NumberAfterBlank(line) : IntAt(line, 5, 9);
            break;
          case 2:
            data.flInst = IntAt(line, 12, 16);
            break;
          case 3:
            data.flInst = NumberAfterBlank(line);
            break;
          default:
            data.flInst = DecodeIgcSerial(Cols(line, 5, 7));
            break;
        }
        if (Contains(line, "Backtrack")) backtrack = true;
        break;
      }
      case 'B': {
        // The fixes of the header pass, and only they: cut, garbled and
        // glitched records are passed over here too.
        if (!hasSamples || k >= n || nextFix >= fixes_.size() || fixes_[nextFix].line != li) break;
        const FixT &read = fixes_[nextFix++];
        const char valid = read.valid;
        const std::int32_t t = read.time;
        const std::int32_t step = t - prevT;
        flTrackRecT &fix = track[k];
        fix.trTime = t - data.flRStart;
        fix.trLat = IgcDegrees(read.lat, read.south);
        fix.trLon = IgcDegrees(read.lon, read.west);

        const std::int32_t gps = valid == 'A' ? read.gps : prevGps;
        GpaChannel->SetValue(static_cast<std::size_t>(k), Clamp16(gps));
        alti[k] = Clamp16(baroAltitude ? read.baro : gps);
        if (k > 0 && step > 0 && alti[k - 1] > 0)
          vario[k] = Clamp16(Climb(alti[k] - alti[k - 1], step));

        std::int16_t groundSpeed = kNoSpeed;
        if (k == 0) {
          groundSpeed = 0;
        } else if (valid == 'A' && haveLastValid && fix.trTime > lastValidTime) {
          auto kmh = GroundSpeed(lastValidLon, lastValidLat, fix.trLon, fix.trLat, fix.trTime - lastValidTime);
          // A receiver that repeated its position while the aircraft flew on
          // (a frozen stretch, then the true position): the way counts from
          // the first fix at that position.
          if (kmh && *kmh > kIgcGlitchKmh && lastValidSince < lastValidTime)
            kmh = GroundSpeed(lastValidLon, lastValidLat, fix.trLon, fix.trLat, fix.trTime - lastValidSince);
          if (kmh) groundSpeed = Clamp16(*kmh);
        }
        GspChannel->SetValue(static_cast<std::size_t>(k), groundSpeed);
        for (std::size_t c = 2; c < Channels.size(); ++c)
          Channels[c]->SetValue(static_cast<std::size_t>(k), Clamp16(IntAt(line, Channels[c]->FirstCol, Channels[c]->LastCol)));

        if (TasChannel) {
          // The air speed counts from its first change to a value above 0;
          // the samples before it then carry no speed.
          std::int16_t tas = TasChannel->GetValue(static_cast<std::size_t>(k));
          if (k > 0 && !tasActive && tas > 0 && tas != prevTas) {
            tasActive = true;
            std::fill(speed.begin(), speed.begin() + k, 0);
          }
          prevTas = tas;
        }
        if (tasActive)
          speed[k] = TasChannel->GetValue(static_cast<std::size_t>(k));
        else if (k > 0 && step > 0)
          speed[k] = groundSpeed;

        if (k > 0 && data.flSTime == data.flRStart && !staRead && speed[k] > 15) {
          data.flSTime = prevT;
          data.TOIdx = k - 1;
        }
        if (valid != prevValid) {
          records.validityChanges.push_back(fix.trTime);
          prevValid = valid;
        }
        if (valid == 'A') {
          if (!haveLastValid || lastValidLat != fix.trLat || lastValidLon != fix.trLon) lastValidSince = fix.trTime;
          haveLastValid = true;
          lastValidTime = fix.trTime;
          lastValidLon = fix.trLon;
          lastValidLat = fix.trLat;
        }
        prevT = t;
        prevGps = gps;
        ++k;
        break;
      }
      case 'C': {
        if (taskLayoutRead) {
          addTaskPoint(line);
          break;
        }
        taskLayoutRead = true;
        const char hemi = ColChar(line, 9);
        if (hemi == 'N' || hemi == 'S') {
          // No declaration line: the points are the run of C lines from here.
          std::size_t run = 0;
          for (std::size_t j = li; j < end; ++j) {
            std::string_view l = Trim(Lines[j]);
            if (l.empty() || l[0] != 'C') break;
            if (IsTaskPoint(l)) ++run;
          }
          data.SetWPCnt(static_cast<std::uint16_t>(std::min<std::size_t>(run + 2, UINT16_MAX)));
          addTaskPoint(line);
        } else {
          // "C160624111009000000000006 Task": the point count in columns 24-25.
          std::string decl(line);
          if (backtrack && decl.size() > 5) decl.erase(5, 2);
          data.SetWPCnt(static_cast<std::uint16_t>(std::max(IntAt(decl, 24, 25), 0) + 2));
        }
        break;
      }
      case 'E': {
        std::string_view code = Cols(line, 8, 10);
        if (code == "STA") {
          data.flSTime = EventTime(line);
          data.TOIdx = k;
          data.flFlags |= 1;
          staRead = true;
          records.events.emplace_back(k + 1, mfStart);
        } else if (code == "PEV") {
          records.events.emplace_back(k + 1, mfEvent);
        }
        break;
      }
      case 'H':
        if (Contains(line, "PRSPRESSUREALTSENSOR: Velmar L060 S/N")) data.flInst = IntAt(line, 41, 45);
        break;
      default:
        break;
    }
  }
  return records;
}

void IgcDataCT::ReadTaskTimes(flDataT &data) {
  std::filesystem::path claim;
  if (!FileName.empty()) claim = std::filesystem::path(FileName).replace_extension(".olc");
  bool claimRead = false;
  if (!claim.empty() && Hooks().ReadClaim) {
    // Whatever stands under the claim's name goes to the hook, which refuses
    // a folder, FIFO or device by name rather than passing it over.
    std::error_code ec;
    if (std::filesystem::exists(claim, ec)) claimRead = Hooks().ReadClaim(data, claim);
  }
  if (!claimRead) SetTaskTimes(data);
}

void IgcDataCT::MarkStretchesWithoutFix(flDataT &data, const std::vector<std::int32_t> &validityChanges) {
  auto track = data.Track();
  auto speed = data.Speed();
  auto &gsp = GspChannel->Values;
  const std::size_t count = track.size();
  if (count == 0) return;
  std::size_t idx = 0;
  std::ptrdiff_t prevIdx = -1;
  std::uint8_t flags = mfNoFixBegin;
  for (std::int32_t changeTime : validityChanges) {
    while (idx + 1 < count && track[idx].trTime < changeTime) ++idx;
    if (prevIdx > 0) {
      auto fill = [&](auto &values) {
        if (values[prevIdx] != kNoSpeed) return;
        std::int16_t mean = Mean(values[prevIdx - 1], values[idx]);
        for (std::size_t j = static_cast<std::size_t>(prevIdx); j < idx; ++j) values[j] = mean;
      };
      fill(speed);
      fill(gsp);
    }
    AddMark(data, static_cast<std::int64_t>(idx), flags);
    flags = flags == mfNoFixBegin ? mfNoFixEnd : mfNoFixBegin;
    prevIdx = static_cast<std::ptrdiff_t>(idx);
  }
}

// ---------------------------------------------------------------------------
// Resampling onto the recording interval

void IgcDataCT::Resample(flDataT &data) {
  const std::int32_t n = data.ValCnt();
  const std::int32_t recInt = data.RecInt;
  if (recInt < 1 || n < 2) return;

  // One curve per quantity through the fixes, each with the track time as
  // its first component: track (time, lat, lon), barogram (time, altitude,
  // speed), one per channel (time, value, 0). The curves do not depend on
  // each other: they are fitted and read on threads of their own, each
  // writing only its own samples, so the result is the same on any number.
  auto track = data.Track();
  std::vector<std::int32_t> oldTimes(static_cast<std::size_t>(n));
  std::vector<double> lats(static_cast<std::size_t>(n)), lons(static_cast<std::size_t>(n));
  std::vector<std::int16_t> altis(static_cast<std::size_t>(n)), speeds(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // Copies, not references: the packed track record leaves its doubles
    // unaligned.
    oldTimes[at] = track[i].trTime;
    lats[at] = track[i].trLat;
    lons[at] = track[i].trLon;
    altis[at] = data.Alti()[i];
    speeds[at] = data.Speed()[i];
  }
  std::vector<flIntArrayT> channelValues(Channels.size());
  for (std::size_t c = 0; c < Channels.size(); ++c) channelValues[c].swap(Channels[c]->Values);

  // Samples at 0, interval, ... up to the last fix: the samples of a log
  // whose fixes are on the grid already are its fixes, and the landing of a
  // pilot who flew to the end of the log is not cut off.
  const std::int32_t count = std::max(data.flRTime, 0) / recInt + 1;
  SetSampleCount(data, count);
  auto newTrack = data.Track();
  auto alti = data.Alti();
  auto vario = data.Vario();
  auto speed = data.Speed();
  // Fits a curve through (time, first, second) of every fix in `scratch`,
  // then calls take(i, v) with v holding the curve at the time of each
  // sample i that the curve reaches.
  auto fitAndRead = [&](CurveScratch &scratch, auto first, auto second, auto take) {
    Eigen::MatrixXd &points = scratch.points;
    bezierSplineT &curve = scratch.curve;
    Eigen::VectorXd &v = scratch.v;
    points.resize(n, 3);
    for (std::int32_t i = 0; i < n; ++i) {
      const auto at = static_cast<std::size_t>(i);
      points(i, 0) = oldTimes[at];
      points(i, 1) = first(at);
      points(i, 2) = second(at);
    }
    BezierSplineCreate(points, 3, curve);
    const double last = curve.T.size() ? curve.T[curve.T.size() - 1] : 0.0;
    for (std::int32_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) * recInt;
      BezierSplineEval(curve, v, BezierSplineSolve(curve, 0, 0.0, last, t));
      if (v.size() >= 3) take(i, v);
    }
  };
  std::vector<std::function<void(CurveScratch &)>> fits;
  fits.emplace_back([&](CurveScratch &scratch) {
    fitAndRead(
        scratch, [&](std::size_t at) { return lats[at]; }, [&](std::size_t at) { return lons[at]; },
        [&](std::int32_t i, const Eigen::VectorXd &v) {
          newTrack[i] = {static_cast<std::int32_t>(RoundLL(v[0])), v[2], v[1]};
        });
  });
  fits.emplace_back([&](CurveScratch &scratch) {
    fitAndRead(
        scratch, [&](std::size_t at) { return static_cast<double>(altis[at]); },
        [&](std::size_t at) { return static_cast<double>(speeds[at]); },
        [&](std::int32_t i, const Eigen::VectorXd &v) {
          alti[i] = Clamp16(RoundLL(v[1]));
          speed[i] = Clamp16(std::max<long long>(RoundLL(v[2]), 0));
        });
  });
  for (std::size_t c = 0; c < Channels.size(); ++c)
    fits.emplace_back([&, c](CurveScratch &scratch) {
      const auto &values = channelValues[c];
      IgcExtDataCT &channel = *Channels[c];
      fitAndRead(
          scratch, [&](std::size_t at) { return at < values.size() ? static_cast<double>(values[at]) : 0.0; },
          [](std::size_t) { return 0.0; },
          [&](std::int32_t i, const Eigen::VectorXd &v) {
            channel.SetValue(static_cast<std::size_t>(i), Clamp16(RoundLL(v[1])));
          });
    });
  // Starting a thread costs about as much as a curve through a few hundred
  // fixes: short logs stay on this thread.
  constexpr std::int32_t kThreadedFixes = 4000;
  RunCurveFits(fits, std::max(n, count) >= kThreadedFixes);
  FinishGrid(data, oldTimes);
}

void IgcDataCT::FillGrid(flDataT &data) {
  const std::int32_t n = data.ValCnt();
  const std::int32_t recInt = data.RecInt;
  if (recInt < 1 || n < 2) return;
  std::vector<std::int32_t> fixTimes(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) fixTimes[static_cast<std::size_t>(k)] = data.Track()[static_cast<std::size_t>(k)].trTime;

  // In place: each fix moves to its grid point, which lies at or after its
  // own index, the last fix first.
  SetSampleCount(data, std::max(data.flRTime, 0) / recInt + 1);
  const std::int32_t count = data.ValCnt();
  auto track = data.Track();
  auto alti = data.Alti();
  auto speed = data.Speed();
  auto pointOf = [&](std::int32_t k) { return std::min(fixTimes[static_cast<std::size_t>(k)] / recInt, count - 1); };
  for (std::int32_t k = n - 1; k >= 0; --k) {
    const std::int32_t at = pointOf(k);
    if (at == k) continue;
    track[at] = track[k];
    alti[at] = alti[k];
    speed[at] = speed[k];
    for (auto &channel : Channels) channel->SetValue(static_cast<std::size_t>(at), channel->GetValue(static_cast<std::size_t>(k)));
  }
  // The points between two fixes on the straight line between them; no
  // speed where one of the two has none.
  for (std::int32_t k = 0; k + 1 < n; ++k) {
    const std::int32_t from = pointOf(k), to = pointOf(k + 1);
    for (std::int32_t i = from + 1; i < to; ++i) {
      const double w = static_cast<double>(i - from) / (to - from);
      auto between = [w](double x, double y) { return x + w * (y - x); };
      auto value = [&](std::int16_t x, std::int16_t y) {
        return x == kNoSpeed || y == kNoSpeed ? kNoSpeed : Clamp16(RoundLL(between(x, y)));
      };
      track[i] = {i * recInt, between(track[from].trLon, track[to].trLon), between(track[from].trLat, track[to].trLat)};
      alti[i] = Clamp16(RoundLL(between(alti[from], alti[to])));
      speed[i] = value(speed[from], speed[to]);
      for (auto &channel : Channels) {
        const std::size_t a = static_cast<std::size_t>(from), b = static_cast<std::size_t>(to);
        channel->SetValue(static_cast<std::size_t>(i), value(channel->GetValue(a), channel->GetValue(b)));
      }
    }
  }
  FinishGrid(data, fixTimes);
}

// ---------------------------------------------------------------------------
// Task times

bool SetTaskTimes(flDataT &data) {
  const std::int32_t count = data.WPCnt();
  if (count == 0) return true;
  switch (count) {
    case 2:
      data.flTaNr = ttNoneEC;
      break;
    case 3:
      data.flTaNr = ttOutReturnEC;
      break;
    case 4:
      data.flTaNr = ttFaiTriangleEC;
      break;
    default:
      data.flTaNr = ttOlcEC;
      break;
  }
  auto track = data.Track();
  if (track.empty()) return true;
  const std::int32_t last = static_cast<std::int32_t>(track.size()) - 1;
  auto wp = data.WP();
  auto atSample = [&](flWPRecT &p, std::int32_t idx) {
    const flTrackRecT &fix = track[static_cast<std::size_t>(std::clamp(idx, 0, last))];
    p.wpTime = fix.trTime;
    p.wpLon = fix.trLon;
    p.wpLat = fix.trLat;
  };
  atSample(wp[0], data.TOIdx);
  atSample(wp[static_cast<std::size_t>(count - 1)], data.LdIdx);
  std::size_t from = 0;
  for (std::int32_t slot = 1; slot < count - 1; ++slot) {
    flWPRecT &p = wp[static_cast<std::size_t>(slot)];
    double best = 99999;
    std::size_t bestIdx = from;
    for (std::size_t i = from; i < track.size(); ++i) {
      double d = std::hypot(track[i].trLon - p.wpLon, track[i].trLat - p.wpLat);
      if (d < best) {
        best = d;
        bestIdx = i;
      }
    }
    p.wpTime = track[bestIdx].trTime - (data.flSTime - data.flRStart);
    from = bestIdx;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Manufacturer, serial and short file name

int IgcManufacturer(std::string_view aRecord) {
  for (std::size_t i = 0; i < std::size(kMakers); ++i)
    if (Contains(aRecord, kMakers[i])) return static_cast<int>(i);
  return -1;
}

bool IsMakerIgcText(std::string_view text) {
  std::string_view first = Trim(text.substr(0, text.find_first_of("\r\n")));
  return first.starts_with('A') && IgcManufacturer(first) >= 0 && IgcManufacturer(first) <= 1;
}

std::uint16_t DecodeIgcSerial(std::string_view chars) {
  std::uint32_t v = 0;
  for (char c : chars) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'Z')
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    v = (v * 35 + digit) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(v);
}

std::string EncodeIgcSerial(std::int32_t serial) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXY";
  std::uint32_t v = static_cast<std::uint16_t>(serial) % (35u * 35u * 35u);
  std::string s(3, '0');
  for (int i = 2; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = kDigits[v % 35];
    v /= 35;
  }
  return s;
}

std::string IgcDateCode(int day, int month, int year) {
  static constexpr std::string_view kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  auto at = [](int i) { return i >= 0 && static_cast<std::size_t>(i) < kChars.size() ? kChars[static_cast<std::size_t>(i)] : '0'; };
  return std::to_string(((year % 10) + 10) % 10) + at(month) + at(day);
}

std::string MakeIgcFileName(std::int32_t serial, std::int32_t flightOfDay, std::chrono::year_month_day date,
                            std::string_view olcCode) {
  std::string name = IgcDateCode(static_cast<int>(static_cast<unsigned>(date.day())),
                                 static_cast<int>(static_cast<unsigned>(date.month())), static_cast<int>(date.year()));
  // A code with blanks around it would make the name longer than eight
  // characters: the trimmed code is used.
  std::string_view code = Trim(olcCode);
  name += code.size() == 4 ? std::string(code) : "A" + EncodeIgcSerial(serial);
  if (flightOfDay >= 1 && flightOfDay <= 9)
    name += static_cast<char>('0' + flightOfDay);
  else if (flightOfDay >= 10 && flightOfDay <= 35)
    name += static_cast<char>('A' + flightOfDay - 10);
  else
    name += '0';
  return name;
}
