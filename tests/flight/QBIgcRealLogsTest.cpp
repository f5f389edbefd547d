// Every real flight log of the shared samples becomes a flight whose date,
// start, duration, fix count and extremes match what this test works out
// from the B records on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <map>

#include "flight/QBFlightAnalysis.h"
#include "flight/QBFlightSmooth.h"
#include "flight/QBIgcLib.h"
#include "support/FakeFlightLinks.h"
#include "support/IgcReference.h"
#include "support/IgcSpoil.h"
#include "support/TestSupport.h"

namespace {

// What the B records of a log say, read without the reader: fixes from the
// first one with GPS (column 25 "A") on, times past UTC midnight continued,
// a record whose time does not move on left out.
struct LogFacts {
  int fixes = 0;
  long first = 0, last = 0;  // UTC s, continued past midnight
  int baroMin = INT_MAX, baroMax = INT_MIN, gpsMin = INT_MAX, gpsMax = INT_MIN;
};

int Num(const std::string &s, std::size_t pos, std::size_t len) {
  std::string_view part = std::string_view(s).substr(pos, len);
  int v = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  return ec == std::errc() && end == part.data() + part.size() ? v : 0;
}

LogFacts ReadFacts(const std::string &bytes) {
  LogFacts f;
  long day = 0, prevRaw = -1, prev = 0;
  int gps = 0;
  for (std::string_view view : qbtest::IgcLines(bytes)) {
    const std::string line(view);
    if (line.size() < 35 || line[0] != 'B') continue;
    if (f.fixes == 0 && line[24] == 'V') continue;
    long raw = Num(line, 1, 2) * 3600L + Num(line, 3, 2) * 60 + Num(line, 5, 2);
    if (prevRaw >= 0 && prevRaw - raw > 12 * 3600) day += 86400;  // past UTC midnight
    prevRaw = raw;
    const long t = raw + day;
    if (f.fixes > 0 && t <= prev) continue;
    if (f.fixes == 0) f.first = t;
    f.last = prev = t;
    int baro = Num(line, 25, 5);
    if (line[24] == 'A') gps = Num(line, 30, 5);
    f.baroMin = std::min(f.baroMin, baro);
    f.baroMax = std::max(f.baroMax, baro);
    f.gpsMin = std::min(f.gpsMin, gps);
    f.gpsMax = std::max(f.gpsMax, gps);
    ++f.fixes;
  }
  return f;
}

struct Expected {
  int utcOffset;     // from the log's time zone header, else 0 (question unanswered)
  const char *date;  // local date of the first fix
};

const std::map<std::string, Expected> kExpected = {
    {"2003-05-31-0261-0.igc", {0, "2003.05.31"}},
    {"2008-05-12-CGP-XDFE-01.igc", {7200, "2008.05.12"}},
    {"2008-07-28-XPG-KVE-02.igc", {0, "2008.07.28"}},
    {"2024-02-09-XFH-000-01.IGC", {39600, "2024.02.10"}},
    {"2024-06-05-XCT-RSU-01.igc", {0, "2024.06.05"}},
    {"2024-06-16-XCT-RCL-01.igc", {0, "2024.06.16"}},
    {"20241007TZN.igc", {19800, "2024.10.07"}},
    {"flight_with_middle_landing.igc", {0, "2019.03.09"}},
    {"igc-PkwnUq.igc", {0, "2024.08.31"}},
    {"lad_lod_extensions.igc", {0, "2023.02.20"}},
};

std::int16_t Clamp16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

TEST(IgcRealLogs, EveryLogBecomesTheFlightItsFixesDescribe) {
  QB_REQUIRE_SHARED_DATA("igc");
  const auto files = qbtest::SharedDataFiles("igc", {".igc"});
  ASSERT_FALSE(files.empty());
  for (const auto &path : files) {
    // The corrupted log loses most of its records to the reader's checks:
    // its own test below.
    if (path.filename() == "igc-PkwnUq.igc") continue;
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = qbtest::ReadFileBytes(path);
    const LogFacts facts = ReadFacts(bytes);
    auto known = kExpected.find(path.filename().string());

    auto igc = IgcDataCT::CreateFromFile(path);
    const flDirRecT &h = igc->Header;
    EXPECT_EQ(igc->FixCount(), facts.fixes);
    EXPECT_EQ(h.drLast, std::min(facts.fixes - 1, 65535));
    const long offset = known != kExpected.end() ? known->second.utcOffset : h.drUtcOffset;
    EXPECT_EQ(h.drUtcOffset, offset);
    const long localFirst = facts.first + offset;
    EXPECT_EQ(h.drStart, ((localFirst % 86400) + 86400) % 86400);
    EXPECT_EQ(h.drDuration, facts.last - facts.first);
    if (known != kExpected.end()) {
      EXPECT_EQ(h.drDate, known->second.date);
    }
    const bool baroVaries = facts.baroMax > facts.baroMin;
    EXPECT_EQ(h.drAltMax, Clamp16(baroVaries ? facts.baroMax : facts.gpsMax));
    // Highest and lowest of one source, never a GPS altitude under a
    // barometric one.
    EXPECT_EQ(h.drAltMin, Clamp16(baroVaries ? facts.baroMin : facts.gpsMin));

    flDataT f;
    igc->FillFlData(f);
    EXPECT_EQ(f.flDate, h.drDate);
    EXPECT_EQ(f.flRTime, h.drDuration);
    ASSERT_EQ(f.RecMode(), rmAltiSpeedEC);
    const bool resampled = h.drRegular == 0;
    EXPECT_EQ(f.ValCnt(), resampled ? f.flRTime / f.RecInt + 1 : facts.fixes);
    ASSERT_EQ(f.Track().size(), static_cast<std::size_t>(f.ValCnt()));
    for (std::size_t i = 1; i < f.Track().size(); ++i)
      ASSERT_GE(f.Track()[i].trTime, f.Track()[i - 1].trTime) << "times keep increasing, sample " << i;
    EXPECT_GE(f.ExtDataCount(), 2u);
    for (std::size_t c = 0; c < f.ExtDataCount(); ++c) EXPECT_EQ(f.ExtData(c).Length(), f.ValCnt());
    for (const auto &m : f.Mark()) EXPECT_LT(int{m.mkIndex}, f.ValCnt());
    EXPECT_LT(f.TOIdx, f.ValCnt());
    EXPECT_LT(f.LdIdx, f.ValCnt());
    if (!resampled) {
      EXPECT_EQ(*std::max_element(f.Alti().begin(), f.Alti().end()), h.drAltMax);
    }
  }
}

// The two logs that cross UTC midnight run on past 24 h.
TEST(IgcRealLogs, MidnightLogsKeepIncreasingTimes) {
  QB_REQUIRE_SHARED_DATA("igc");
  const std::pair<const char *, int> logs[] = {{"2024-06-05-XCT-RSU-01.igc", 36050}, {"2024-02-09-XFH-000-01.IGC", 28406}};
  for (auto [name, duration] : logs) {
    auto path = qbtest::SharedData("igc") / name;
    if (!std::filesystem::exists(path)) continue;
    auto igc = IgcDataCT::CreateFromFile(path);
    flDataT f;
    igc->FillFlData(f);
    EXPECT_EQ(f.flRTime, duration) << name;
  }
  // 16:49:25 UTC for 10 hours: the recording ends past 24 h.
  auto rsu = qbtest::SharedData("igc") / "2024-06-05-XCT-RSU-01.igc";
  if (std::filesystem::exists(rsu)) {
    flDataT f;
    IgcDataCT::CreateFromFile(rsu)->FillFlData(f);
    EXPECT_EQ(f.flRStart + f.flRTime, 16 * 3600 + 49 * 60 + 25 + 36050);
  }
}

// Shared logs with a date record of another day run into them, or one that
// writes no calendar day in their middle, or the next day's with a G record
// at their midnight crossing: the flight is the log's own fixes to where
// another log begins (an A record lost, or the end of a log's text before
// the next day's fix), dated by the log.
TEST(IgcRealLogs, DateRecordsRunIntoSharedLogs) {
  QB_REQUIRE_SHARED_DATA("igc");
  using namespace qbtest::spoildetail;
  const auto folder = qbtest::SharedData("igc");
  const std::vector<std::string> tzn = Lines(Read(folder / "20241007TZN.igc"));
  const std::vector<std::string> lad = Lines(Read(folder / "lad_lod_extensions.igc"));
  const std::vector<std::string> rsu = Lines(Read(folder / "2024-06-05-XCT-RSU-01.igc"));
  ASSERT_FALSE(tzn.empty() || lad.empty() || rsu.empty());
  auto withDate = [](std::vector<std::string> lines, const std::string &date) {
    for (std::string &line : lines)
      if (line.starts_with("HFDTE")) line = date;
    return lines;
  };
  // TZN dated 07.12.2024, lad_lod_extensions (20.02.2023, from 16:46:59)
  // after it without its A record.
  std::vector<std::string> tznLad = withDate(tzn, "HFDTE071224");
  tznLad.insert(tznLad.end(), lad.begin() + 1, lad.end());
  // TZN with "HFDTE310224" (no calendar day) after its 100th fix.
  std::vector<std::string> tznNoDay = tzn;
  tznNoDay.insert(tznNoDay.begin() + static_cast<std::ptrdiff_t>(FixLines(tzn)[99]) + 1, "HFDTE310224");
  // RSU with the next day's date record and a G record before its first
  // fix after 00:00 UTC.
  std::vector<std::string> rsuG = rsu;
  {
    const std::vector<std::size_t> fixes = FixLines(rsu);
    std::size_t at = 1;
    while (Utc(rsu[fixes[at]]) >= Utc(rsu[fixes[at - 1]])) ++at;
    rsuG.insert(rsuG.begin() + static_cast<std::ptrdiff_t>(fixes[at]), {"HFDTE060624", "GA36C26B28792C613E9BF3065DFB78A"});
  }
  const struct {
    const char *what;
    const std::vector<std::string> &lines;
    int fixes;
    const char *date;
  } rows[] = {
      {"TZN dated 07.12.2024, lad_lod_extensions after it without its A record", tznLad, 199, "2024.12.07"},
      {"TZN with a date record of no calendar day in its middle", tznNoDay, 199, "2024.10.07"},
      {"RSU with the next day's date record and a G record where it crosses midnight", rsuG, 25835, "2024.06.05"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    IgcDataCT igc(Join(r.lines));
    EXPECT_EQ(igc.FixCount(), r.fixes);
    EXPECT_EQ(igc.Header.drDate, r.date);
    flDataT f;
    igc.FillFlData(f);
    EXPECT_EQ(f.ValCnt(), r.fixes);
  }
}

// Sample i of a flight stands for the time of the first fix + i x the
// interval: there the pilot was where the fixes put him, read on their own
// (straight between two fixes). A sample may lie 50 m off that, or half the
// way between the two fixes around its time where they lie farther apart
// (on a turn the curve and the straight line part). The corrupted log has
// a test of its own.
TEST(IgcRealLogs, EverySampleLiesWhereThePilotWasAtItsTime) {
  QB_REQUIRE_SHARED_DATA("igc");
  int logs = 0;
  for (const auto &path : qbtest::SharedDataFiles("igc", {".igc"})) {
    const std::string name = path.filename().string();
    if (name == "igc-PkwnUq.igc") continue;
    SCOPED_TRACE(name);
    const qbtest::RefLogT ref = qbtest::ReadRefLog(qbtest::ReadFileBytes(path));
    ASSERT_GE(ref.fixes.size(), 5u);
    auto igc = IgcDataCT::CreateFromFile(path);
    flDataT f;
    igc->FillFlData(f);
    ASSERT_GT(f.RecInt, 0);
    const long refStart = ((ref.firstUtc + ref.utcOffset) % 86400 + 86400) % 86400;
    int off = 0;
    double worstM = 0;
    int worstAt = -1;
    for (int i = 0; i < f.ValCnt(); ++i) {
      const flTrackRecT s = f.Track()[static_cast<std::size_t>(i)];
      const double t = f.flRStart + static_cast<double>(i) * f.RecInt - refStart;
      const qbtest::RefPlaceT at = qbtest::RefPlaceAt(ref, t);
      const double m = qbtest::RefDistKm(at.lat, at.lon, s.trLat, s.trLon) * 1000;
      if (m > std::max(50.0, at.spanKm * 500)) {
        ++off;
        if (m - at.spanKm * 500 > worstM) {
          worstM = m - at.spanKm * 500;
          worstAt = i;
        }
      }
    }
    EXPECT_EQ(off, 0) << "samples off where the pilot was; the worst, sample " << worstAt << " at "
                      << worstAt * f.RecInt << " s, lies " << worstM << " m beyond what is allowed";
    ++logs;
  }
  EXPECT_GE(logs, 9);
}

// Most B records of this log slipped by some columns: its positions jump
// by thousands of kilometres from one second to the next, and within its
// first minute by 200 m a second. What a pilot could have flown stays: the
// longest chain of fixes a 300 km/h aircraft can join one after the other
// (found here by trying every pair), and a fix left out of it from which
// the track goes on as a step. The flight shows no speed above 300 km/h but
// into such a step, and its distance is that of the chain.
TEST(IgcRealLogs, CorruptedLogKeepsItsPlausiblePart) {
  const auto path = qbtest::SharedData("igc") / "igc-PkwnUq.igc";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no shared IGC logs";
  constexpr double kBoundKmh = 300;
  const qbtest::RefLogT ref = qbtest::ReadRefLog(qbtest::ReadFileBytes(path));
  const std::vector<qbtest::RefFixT> &fixes = ref.fixes;
  const std::size_t n = fixes.size();
  std::vector<std::size_t> longest(n, 1), before(n, n);
  std::size_t end = 0;
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      const qbtest::RefFixT &a = fixes[i], &b = fixes[j];
      if (b.t > a.t && qbtest::RefDistKm(a.lat, a.lon, b.lat, b.lon) / (b.t - a.t) * 3600 <= kBoundKmh &&
          longest[i] + 1 >= longest[j]) {
        longest[j] = longest[i] + 1;
        before[j] = i;
      }
    }
    if (longest[j] >= longest[end]) end = j;
  }
  std::vector<qbtest::RefFixT> plausible;
  for (std::size_t at = end; at != n; at = before[at]) plausible.insert(plausible.begin(), fixes[at]);
  double km = 0;
  for (std::size_t i = 1; i < plausible.size(); ++i)
    km += qbtest::RefDistKm(plausible[i - 1].lat, plausible[i - 1].lon, plausible[i].lat, plausible[i].lon);
  ASSERT_GT(plausible.size(), 30u);
  ASSERT_LT(plausible.size(), 100u) << "the first minute";
  auto onTheChain = [&](long t) {
    return std::any_of(plausible.begin(), plausible.end(), [t](const qbtest::RefFixT &x) { return x.t == t; });
  };

  auto igc = IgcDataCT::CreateFromFile(path);
  EXPECT_EQ(igc->Header.drDuration, plausible.back().t);
  flDataT f;
  igc->FillFlData(f);
  ASSERT_EQ(f.RecMode(), rmAltiSpeedEC);
  EXPECT_EQ(f.flRTime, plausible.back().t);
  for (int k = 0; k < f.ValCnt(); ++k) {
    // Track times count from the first fix, as the chain's do.
    if (onTheChain(f.Track()[static_cast<std::size_t>(k)].trTime)) {
      EXPECT_LE(f.Speed()[static_cast<std::size_t>(k)], kBoundKmh) << "sample " << k;
      EXPECT_LE(f.ExtData(1).Values()[static_cast<std::size_t>(k)], kBoundKmh) << f.ExtData(1).Name << ", sample " << k;
    }
  }
  for (const flTrackRecT &s : f.Track()) {
    const double lat = s.trLat, lon = s.trLon;
    EXPECT_LT(qbtest::RefDistKm(lat, lon, plausible.front().lat, plausible.front().lon), 5) << "no sample far away";
  }

  // As the flight window shows it.
  SmoothChannels(f, 2);
  DetectTakeoffLanding(f, 2);
  qbtest::FakeFlightLinks noPlaces;
  RecomputeFlight(f, noPlaces, 1);
  EXPECT_LE(f.SpeedMax, kBoundKmh);
  EXPECT_NEAR(f.flDist / 1000.0, km, 0.1) << "the plausible part's " << km << " km";
}

// The phone app's declaration ends in "C0000000N00000000ELANDING": an open
// line, no place. The task's goal is the finish before it, and the task of
// three turnpoints (the type of six declared points) is scored from the
// start over the first three turnpoints to that finish.
TEST(IgcRealLogs, DeclaredLandingAtZeroIsNoTaskPoint) {
  const auto path = qbtest::SharedData("igc") / "2024-06-16-XCT-RCL-01.igc";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no shared IGC logs";
  const std::string bytes = qbtest::ReadFileBytes(path);
  const double km = qbtest::RefDeclaredCourseKm(bytes);
  ASSERT_GT(km, 50);
  // "C4718613N00854835EFINISH Gibswil"
  const double finishLat = 47 + 18.613 / 60, finishLon = 8 + 54.835 / 60;

  flDataT f;
  IgcDataCT::CreateFromFile(path)->FillFlData(f);
  ASSERT_EQ(f.WPCnt(), 8);
  for (const flWPRecT &wp : f.WP()) EXPECT_FALSE(wp.wpLat == 0 && wp.wpLon == 0) << wp.wpKind;
  EXPECT_EQ(f.WP()[6].wpKind, wkGoalEC);
  EXPECT_NEAR(f.WP()[6].wpLat, finishLat, 1e-9);
  EXPECT_NEAR(f.WP()[6].wpLon, finishLon, 1e-9);

  SmoothChannels(f, 2);
  DetectTakeoffLanding(f, 2);
  qbtest::FakeFlightLinks noPlaces;
  RecomputeFlight(f, noPlaces, 1);
  EXPECT_EQ(f.flTaNr, ttOlcEC);
  EXPECT_NEAR(f.flDist / 1000.0, km, 0.01);
}

}  // namespace
