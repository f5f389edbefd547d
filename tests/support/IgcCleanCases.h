// Small made-up logs for the cleaning of both readers (the log book's and
// the contest tool's): the same fixes, and which of them each must keep.
// Plain C++ and header only: the contest tool's tests link nothing of
// Quillbar's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace qbtest {

// One B record's fix: UTC seconds, position in thousandths of a minute
// north and east of 47°N 8°E, validity.
struct CleanFixT {
  long utc = 0;
  long north = 0, east = 0;
  char valid = 'A';
};

struct CleanCaseT {
  std::string name;
  std::vector<CleanFixT> fixes;
  std::vector<std::size_t> kept;  // indexes into fixes
};

namespace cleandetail {

// n fixes 1 s apart from 10:00:00 UTC, each 11 m north of the one before.
inline std::vector<CleanFixT> Flying(long n) {
  std::vector<CleanFixT> fixes;
  for (long i = 0; i < n; ++i) fixes.push_back({36000 + i, 6 * i, 0, 'A'});
  return fixes;
}

// The fixes of B records given up to their validity, blank between them
// ("B0309514645199N01002066EA B0311464645203N01002046EA"), northern and
// eastern positions.
inline std::vector<CleanFixT> Records(const std::string &text) {
  std::vector<CleanFixT> fixes;
  auto number = [&](std::size_t at, std::size_t digits) { return std::stol(text.substr(at, digits)); };
  for (std::size_t at = 0; at + 25 <= text.size(); at += 26)
    fixes.push_back({number(at + 1, 2) * 3600 + number(at + 3, 2) * 60 + number(at + 5, 2),
                     number(at + 7, 2) * 60000 + number(at + 9, 5) - 47 * 60000,
                     number(at + 15, 3) * 60000 + number(at + 18, 5) - 8 * 60000, text[at + 24]});
  return fixes;
}

inline std::vector<std::size_t> AllBut(std::size_t n, std::vector<std::size_t> drop) {
  std::vector<std::size_t> v;
  for (std::size_t i = 0; i < n; ++i) {
    bool dropped = false;
    for (std::size_t d : drop) dropped = dropped || d == i;
    if (!dropped) v.push_back(i);
  }
  return v;
}

// One stretch of a made-up log: `fixes` fixes from `north` and `east`
// (thousandths of a minute from 47°N 8°E) on, each 6 thousandths north of
// the one before, or all `held` at that one place.
struct StretchT {
  long fixes = 0;
  long north = 0, east = 0;
  bool held = false;
};

// The stretches one after the other, the first fix at 10:00:00 UTC and
// each `step` s after the one before, into c.fixes; the fixes of the
// stretches that `stay` into c.kept.
inline CleanCaseT Stretches(const std::string &name, const std::vector<StretchT> &stretches,
                            const std::vector<bool> &stay, long step = 1) {
  CleanCaseT c{name, {}, {}};
  for (std::size_t s = 0; s < stretches.size(); ++s)
    for (long i = 0; i < stretches[s].fixes; ++i) {
      if (stay.at(s)) c.kept.push_back(c.fixes.size());
      const long utc = 36000 + step * static_cast<long>(c.fixes.size());
      c.fixes.push_back({utc, stretches[s].north + (stretches[s].held ? 0 : 6 * i), stretches[s].east, 'A'});
    }
  return c;
}

}  // namespace cleandetail

// The cases, rejects first.
inline std::vector<CleanCaseT> CleanCases() {
  using namespace cleandetail;
  std::vector<CleanCaseT> cases;
  {
    // The receiver's last position of another day, 111 km north, forty
    // times: more fixes than the flight's eight, yet one position only.
    CleanCaseT c{"forty stale fixes first, then eight flying ones", {}, {}};
    for (long k = 40; k >= 1; --k) c.fixes.push_back({36000 - k, 60000, 0, 'A'});
    for (const CleanFixT &f : Flying(8)) c.fixes.push_back(f);
    for (std::size_t i = 40; i < 48; ++i) c.kept.push_back(i);
    cases.push_back(c);
  }
  {
    CleanCaseT c{"fixes without GPS before the first with it", Flying(6), {2, 3, 4, 5}};
    c.fixes[0].valid = c.fixes[1].valid = c.fixes[4].valid = 'V';
    cases.push_back(c);
  }
  {
    // Every fix before it lies within reach of the first by then.
    CleanCaseT c{"a stray record 20 km north an hour in", Flying(3700), AllBut(3700, {3600})};
    c.fixes[3600].north += 10800;
    cases.push_back(c);
  }
  {
    // Off 5,003 m east and back, each way in 60 s: 300.2 km/h on the sphere
    // (301.1 on the WGS84 ellipsoid), then 300.8 km/h.
    for (const long east : {3959L, 3967L}) {
      CleanCaseT c{east == 3959 ? "a stray record and back at 300.2 km/h" : "a stray record and back at 300.8 km/h",
                   {{36000, 0, 0, 'A'}, {36060, 0, east, 'A'}, {36120, 0, 0, 'A'}, {36180, 6, 0, 'A'}},
                   east == 3959 ? AllBut(4, {}) : AllBut(4, {1})};
      cases.push_back(c);
    }
  }
  {
    // The receiver's solution moves south once and stays there: 111 m in
    // the second of the step (beyond reach of the fix before), then 222 m.
    for (const long south : {60L, 120L}) {
      CleanCaseT c{"every fix from the 15th on " + std::to_string(south * 1852 / 1000) + " m south", Flying(30),
                   AllBut(30, {})};
      for (std::size_t i = 15; i < 30; ++i) c.fixes[i].north -= south;
      cases.push_back(c);
    }
  }
  {
    // The clock steps 10 s back at the 15th record and runs on: the ten
    // records that go back in time go, the aircraft's 10 s of way the clock
    // lost are a step of 120 m in a second.
    CleanCaseT c{"a clock that steps 10 s back", Flying(30), AllBut(30, {15, 16, 17, 18, 19, 20, 21, 22, 23, 24})};
    for (std::size_t i = 15; i < 30; ++i) c.fixes[i].utc -= 10;
    cases.push_back(c);
  }

  // Excursions, steps and the bound at their edges.
  {
    // The receiver holds a position 1 km south for 5 s, then its next fix
    // lies 400 m north of it a second later: 288 km/h from the time it came
    // to the held position, far beyond reach from the last held fix. The
    // track goes on from there: one step, every fix stays.
    CleanCaseT c{"a position held 1 km south, then 400 m north in a second", Flying(15), AllBut(40, {})};
    for (long k = 15; k < 20; ++k) c.fixes.push_back({36000 + k, 84 - 540, 0, 'A'});
    for (long k = 20; k < 40; ++k) c.fixes.push_back({36000 + k, 84 - 540 + 216 + 6 * (k - 20), 0, 'A'});
    cases.push_back(c);
  }
  {
    // Off 2,707 thousandths of a minute north and back, each way in 60 s:
    // 301.0 km/h along the meridian.
    CleanCaseT c{"a stray record north and back at 301.0 km/h",
                 {{36000, 0, 0, 'A'}, {36060, 2707, 0, 'A'}, {36120, 0, 0, 'A'}, {36180, 6, 0, 'A'}},
                 AllBut(4, {1})};
    cases.push_back(c);
  }
  {
    // From 8°00.123' E to 8°04.086' E and back at 47° N, each way in 60 s:
    // 300.53 km/h on the degrees the records wrote.
    CleanCaseT c{"a stray record east and back just beyond 300.5 km/h",
                 {{36000, 0, 123, 'A'}, {36060, 0, 4086, 'A'}, {36120, 0, 123, 'A'}, {36180, 6, 123, 'A'}},
                 AllBut(4, {1})};
    cases.push_back(c);
  }
  {
    // Four minutes 20 km off and back: long enough for reach from the last
    // fix before to grow to the excursion, yet its way in and way out both
    // lie beyond reach.
    CleanCaseT c{"four minutes 20 km east and back", Flying(600), {}};
    std::vector<std::size_t> drop;
    for (std::size_t i = 300; i < 540; ++i) {
      c.fixes[i].east += 15824;  // 20 km at 47° N
      drop.push_back(i);
    }
    c.kept = AllBut(600, drop);
    cases.push_back(c);
  }
  {
    // Thirty seconds 2 km off and back while the pilot stands still, the
    // receiver wandering by a metre or two: the excursion moves more than
    // the track, and still goes.
    CleanCaseT c{"30 s 2 km east and back at rest", {}, {}};
    for (long k = 0; k < 100; ++k)
      c.fixes.push_back({36000 + k, k < 20 ? 6 * k : 120 + k % 2, (k >= 40 && k < 70 ? 1582 : 0) + k % 3 / 2, 'A'});
    std::vector<std::size_t> drop;
    for (std::size_t i = 40; i < 70; ++i) drop.push_back(i);
    c.kept = AllBut(100, drop);
    cases.push_back(c);
  }

  // Departures however long they last, steps however late or early, and
  // what weighs on either side of a join.
  {
    // The receiver at 0/0 for 570 s in the flight: one position, far
    // lighter than the flight it interrupts.
    CleanCaseT c{"1,000 flying fixes, 570 at 0/0, 1,000 flying", Flying(2570), {}};
    std::vector<std::size_t> drop;
    for (std::size_t i = 1000; i < 1570; ++i) {
      c.fixes[i].north = -47 * 60000;
      c.fixes[i].east = -8 * 60000;
      drop.push_back(i);
    }
    c.kept = AllBut(2570, drop);
    cases.push_back(c);
  }
  {
    // Off 172 m in a second, held, and back from where it went off to 4 s
    // later: the fix before the jump reaches the fix after the way back.
    const long north[] = {7, 18, 111, 111, 63, 63, 76, 85, 92, 105, 115, 125};
    CleanCaseT c{"north 7, 18, 111, 111, 63 ...: a held position off and back", {}, AllBut(12, {2, 3})};
    for (long k = 0; k < 12; ++k) c.fixes.push_back({36000 + k, north[k], 0, 'A'});
    cases.push_back(c);
  }
  {
    // -17 reaches -110 two seconds later at 310 km/h only; 12 reaches it
    // at 271 km/h: the join lies a fix inside the run before the jump.
    const long north[] = {12, -17, 10783, -110, -104, -98, -92};
    CleanCaseT c{"north 12, -17, 10783, -110 ...: a join a fix before the jump", {}, {0, 3, 4, 5, 6}};
    for (long k = 0; k < 7; ++k) c.fixes.push_back({36000 + k, north[k], 0, 'A'});
    cases.push_back(c);
  }
  {
    // Two fixes, then two 20 km away: the receiver's unsettled first fixes.
    CleanCaseT c{"north 0, 6, 10800, 10806: the first two unsettled", {}, {2, 3}};
    for (const long north : {0L, 6L, 10800L, 10806L}) c.fixes.push_back({36000 + static_cast<long>(c.fixes.size()), north, 0, 'A'});
    cases.push_back(c);
  }
  {
    // 20 km east and back for longer than ten minutes at one fix a second,
    // and for less: the departure goes whole either way.
    for (const std::size_t length : {std::size_t{500}, std::size_t{700}}) {
      CleanCaseT c{std::to_string(length) + " s 20 km east and back", Flying(2000), {}};
      std::vector<std::size_t> drop;
      for (std::size_t i = 600; i < 600 + length; ++i) {
        c.fixes[i].east += 15824;
        drop.push_back(i);
      }
      c.kept = AllBut(2000, drop);
      cases.push_back(c);
    }
  }
  {
    // Twenty minutes 20 km east, broken by a record 50 km north in the
    // middle of them: three runs between the two sides that join.
    CleanCaseT c{"1,200 s 20 km east with a stray record inside", Flying(3000), {}};
    std::vector<std::size_t> drop;
    for (std::size_t i = 1000; i < 2200; ++i) {
      c.fixes[i].east += 15824;
      drop.push_back(i);
    }
    c.fixes[1600].north += 27000;
    c.kept = AllBut(3000, drop);
    cases.push_back(c);
  }
  {
    // The rest of the log 10 km east for good two minutes in, 50 km east
    // for good in its last five minutes: the track never comes back across
    // the jump, and both sides stay.
    for (const auto &[name, from, east] : {std::tuple{"every fix from the 121st on 10 km east", 120L, 7912L},
                                           std::tuple{"the last 300 fixes 50 km east", 900L, 39560L}}) {
      CleanCaseT c{name, Flying(1200), AllBut(1200, {})};
      for (long i = from; i < 1200; ++i) c.fixes[static_cast<std::size_t>(i)].east += east;
      cases.push_back(c);
    }
  }
  {
    // Ten fixes at 0/0 before the flight and ten after it reach each
    // other across it: the flight is no departure, the fixes at 0/0 go.
    CleanCaseT c{"ten fixes at 0/0 before and after 100 flying", {}, {}};
    for (long k = 0; k < 120; ++k) {
      const bool zero = k < 10 || k >= 110;
      c.fixes.push_back({36000 + k, zero ? -47 * 60000 : 6 * k, zero ? -8 * 60000 : 0, 'A'});
      if (!zero) c.kept.push_back(static_cast<std::size_t>(k));
    }
    cases.push_back(c);
  }
  {
    // A log garbled from its second minute on: every minute lands at a new
    // place thousands of km from the rest. An hour after the first minute
    // the pilot relaunches from its place, and the garbage goes on. The
    // two real minutes join across the garbage; the minutes at wrong
    // places join nothing and go.
    CleanCaseT c{"a real minute, three at wrong places, the real place an hour later, three more", {}, {}};
    auto add = [&](long from, long north, long east, bool real) {
      for (long i = 0; i < 50; ++i) {
        if (real) c.kept.push_back(c.fixes.size());
        c.fixes.push_back({from + i, north + 6 * i, east, 'A'});
      }
    };
    add(36000, 0, 0, true);
    for (long b = 0; b < 3; ++b) add(36050 + 50 * b, 600000 * (b + 1), 0, false);
    add(39600, 0, 0, true);
    for (long b = 0; b < 3; ++b) add(39650 + 50 * b, -600000 * (b + 1), 600000, false);
    cases.push_back(c);
  }
  {
    // Five minutes of track, three minutes each at a new wrong place, then
    // five minutes on from the last of them: the track never comes back
    // across the jumps, so both long sides stay; the two minutes between
    // them join neither and go.
    CleanCaseT c{"five minutes, two minutes at wrong places, five minutes on from a third", Flying(300), AllBut(300, {})};
    for (long b = 0; b < 3; ++b)
      for (long i = 0; i < 50; ++i) {
        if (b == 2) c.kept.push_back(c.fixes.size());
        c.fixes.push_back({36300 + 50 * b + i, 600000 * (b + 1) + 6 * i, 0, 'A'});
      }
    for (long i = 50; i < 350; ++i) {
      c.kept.push_back(c.fixes.size());
      c.fixes.push_back({36400 + i, 1800000 + 6 * i, 0, 'A'});
    }
    cases.push_back(c);
  }
  {
    // Eight records at eight places far apart between fixes that join
    // across them: more runs than the search for a departure looks across,
    // each a stray of the receiver's.
    CleanCaseT c{"eight records at eight far places inside a flight", Flying(100), {}};
    for (long k = 0; k < 8; ++k) c.fixes[40 + static_cast<std::size_t>(k)].east += 300000 * (k + 1);
    c.kept = AllBut(100, {40, 41, 42, 43, 44, 45, 46, 47});
    cases.push_back(c);
  }
  // Logs whose receiver jumped between stretches of a minute or two, each
  // with the fixes kept. Both sides of a jump stay where none of them is
  // short beside the rest; a stretch of seconds that no fix reaches goes.
  {
    const struct {
      const char *name, *records;
      std::vector<std::size_t> kept;
    } rows[] = {
        {"24 km north-west after 115 s, then 12 s there",
         "B0309514645199N01002066EA B0311464645203N01002046EA B0311504657623N00955146EA B0311544657623N00955146EA "
         "B0311584657623N00955146EA B0312024657643N00955126EA",
         {0, 1, 2, 3, 4, 5}},
        {"16 km north after 22 s, a record 2 h 17 min ahead, one back in time",
         "B0755444640853N01007304EA B0755554640864N01007315EA B0756064640919N01007282EA B0756174649559N01007282EA "
         "B0756284649636N01007238EA B1013494649592N01007227EA B0756504649614N01007150EA",
         {0, 1, 2, 3, 4, 5}},
        {"one record, 57 s 37 km north, then 52 s back beside it",
         "B0415474644381N01005586EA B0416064704266N01005567EA B0416254704266N01005567EV B0416444704323N01005529EA "
         "B0417034704437N01005643EA B0417224644457N01005643EA B0417414644457N01005643EA B0418144644514N01005776EA",
         {1, 2, 3, 4}},
        {"198 s, 17 s 28 km north, then a record 13 km from the last of the 198 s",
         "B0431114646718N01007634EA B0431284646718N01007634EA B0431454646718N01007634EA B0433384646701N01007583EA "
         "B0433554646633N01007498EA B0434124646633N01007498EA B0434294646633N01007498EA B0434464701804N01007634EA "
         "B0435034701787N01007600EA B0435204653670N01006185EA",
         {0, 1, 2, 3, 4, 5, 6, 9}},
        {"82 s, 60 s 35 km north-east, then three places in 80 s",
         "B0434224645396N01001335EA B0435444645396N01001335EA B0436044704296N01008335EA B0436244704296N01008335EA "
         "B0436444704296N01008335EA B0437044704316N01008495EA B0437244645416N01001495EA B0437444701096N01001475EA "
         "B0438044650736N00957555EA B0438244650796N00957515EA B0438444650856N00957675EA",
         {0, 1, 2, 3, 4, 5}},
    };
    for (const auto &row : rows) cases.push_back({row.name, Records(row.records), row.kept});
  }
  {
    // Fixes 20 s apart: 60 s near 46°46.08'N 10°01.3'E, 100 s 19 km north,
    // 100 s a further 10 km north.
    CleanCaseT c{"60 s, 100 s 19 km north, 100 s 10 km on, fixes 20 s apart", {}, AllBut(16, {})};
    for (long k = 0; k < 16; ++k)
      c.fixes.push_back({36000 + 20 * k, -13920 + 10 * k + (k >= 4 ? 10260 : 0) + (k >= 10 ? 5400 : 0), 121300, 'A'});
    cases.push_back(c);
  }
  {
    // Fixes 13 s apart: 78 s near 46°49.2'N 10°00.2'E, then 143 s 30 km
    // south-west.
    CleanCaseT c{"78 s, then 143 s 30 km south-west, fixes 13 s apart", {}, AllBut(19, {})};
    for (long k = 0; k < 19; ++k)
      c.fixes.push_back({36000 + 13 * k, -10800 + 8 * k - (k >= 7 ? 11450 : 0), 120200 + 5 * k - (k >= 7 ? 16730 : 0), 'A'});
    cases.push_back(c);
  }
  {
    // The receiver's parts at an end of the log and at the limits of what
    // goes: at most 300 s when they move, less than a tenth of the rest,
    // out of reach of the fixes within 5 minutes beside them. 500 km is
    // 269,796 thousandths of a minute of latitude on the sphere, 20 km
    // 10,792, 5 km 2,698; a fix 1 s after the one before unless named.
    constexpr long k500 = 269796, k20 = 10792, k5 = 2698;
    const std::vector<CleanCaseT> rows = {
        Stretches("the first 301 fixes (300 s) 500 km north, then an hour of flight", {{301, k500}, {3600, 0}},
                  {false, true}),
        Stretches("the first 302 fixes (301 s) 500 km north, then an hour of flight", {{302, k500}, {3600, 0}},
                  {true, true}),
        Stretches("120 s 500 km north, then 1,200 s of flight", {{121, k500}, {1201, 0}}, {true, true}),
        Stretches("120 s held 500 km north, then 1,200 s of flight", {{121, k500, 0, true}, {1201, 0}}, {true, true}),
        Stretches("120 s 500 km north, then 1,250 s of flight", {{121, k500}, {1251, 0}}, {false, true}),
        Stretches("120 s held 500 km north, then 1,250 s of flight", {{121, k500, 0, true}, {1251, 0}}, {false, true}),
        Stretches("1,250 s of flight, then 120 s 500 km north", {{1251, 0}, {121, k500}}, {true, false}),
        Stretches("1,200 s of flight, then 120 s 500 km north", {{1201, 0}, {121, k500}}, {true, true}),
        Stretches("an hour of flight, then 201 fixes from 20 km north of the first fix", {{3601, 0}, {201, k20}},
                  {true, true}),
        Stretches("3,010 s of flight, then 201 fixes from 5 km north of the first fix", {{3011, 0}, {201, k5}},
                  {true, true}),
        Stretches("3,001 s of flight, then 71 fixes 500 km north, then 71 fixes 20 km north of the start",
                  {{3002, 0}, {71, k500}, {71, k20}}, {true, false, false}),
        Stretches("71 fixes 500 km north, 71 fixes 500 km south, then an hour of flight",
                  {{71, k500}, {71, -k500}, {3600, 0}}, {false, false, true}),
        Stretches("an hour of flight, then 71 fixes 500 km north and 91 fixes 500 km south",
                  {{3600, 0}, {71, k500}, {91, -k500}}, {true, false, false}),
        Stretches("an hour of flight, then 91 fixes 500 km north and 71 fixes 500 km south",
                  {{3600, 0}, {91, k500}, {71, -k500}}, {true, false, false}),
        // The flight's fix 300 s after the 200 s is reached from their
        // third last position only (24.9 km in 302 s), and not from their
        // last (24.8 km in 300 s).
        Stretches("201 fixes from 24 km south of the flight's first fix, then 3,010 s of flight",
                  {{201, -12960}, {3011, 0}}, {true, true}),
        // The first fix of the 90 s reaches the 61 s (7 km in 91 s), its last
        // fix does not (8 km in 62 s): the 61 s stay between the two until
        // the 90 s are gone, and go from the end.
        Stretches("90 s 500 km north, 61 s held 7 km south of its first fix, then an hour of flight",
                  {{91, k500}, {62, k500 - 3777, 0, true}, {3600, 0}}, {false, false, true}),
    };
    cases.insert(cases.end(), rows.begin(), rows.end());
  }
  {
    // A position held at one place goes at an end however long it lasts,
    // when it lasts less than a tenth of the rest and no fix within 5
    // minutes of it reaches it (a held position counting from its first
    // fix: 400 s held 50 km north is reached 300 s after it, 58 km away).
    // A part that moves keeps the 300 s of the rows above. 3,000 km east
    // at 47° N is 2,373,582 thousandths of a minute.
    constexpr long k500 = 269796, k50 = 26980, k3000East = 2373582;
    const std::vector<CleanCaseT> rows = {
        Stretches("the first 400 s held 500 km north, then 4,001 s of flight", {{401, k500, 0, true}, {4002, 0}},
                  {false, true}),
        Stretches("the first 400 s held 500 km north, then 4,000 s of flight", {{401, k500, 0, true}, {4001, 0}},
                  {true, true}),
        Stretches("4,001 s of flight, then 400 s held 500 km north", {{4002, 0}, {401, k500, 0, true}}, {true, false}),
        Stretches("the first 400 s 500 km north, then 4,001 s of flight", {{401, k500}, {4002, 0}}, {true, true}),
        Stretches("the first 400 s held 50 km north, then 4,001 s of flight", {{401, k50, 0, true}, {4002, 0}},
                  {true, true}),
        Stretches("the first 1,000 s held 3,000 km east, then 10,001 s of flight",
                  {{1001, 0, k3000East, true}, {10002, 0}}, {false, true}),
        // Between two stretches that never reach each other (a step of 100 km
        // east), a part of the receiver's lasts at most 300 s, held or not.
        Stretches("an hour of flight, 400 s held 500 km north, an hour 100 km east of it",
                  {{3600, 0}, {401, k500, 0, true}, {3600, 21600, 79120}}, {true, true, true}),
    };
    cases.insert(cases.end(), rows.begin(), rows.end());
  }
  {
    // Fixes 5 s apart: 3,000 s of flight north along the meridian, then 120
    // s held south of it, where the fix 295 s before it reaches it only in
    // 300 s (13,512 thousandths of a minute at 300.5 km/h) or does not,
    // while the fix 300 s before it would.
    for (const bool reached : {true, false}) {
      const long last = 6 * 600, from = last - 59 * 6 - (reached ? 13500 : 13530);
      cases.push_back(Stretches(reached ? "3,000 s of flight at 5 s, then 120 s held just within 5 minutes' reach"
                                        : "3,000 s of flight at 5 s, then 120 s held just beyond 5 minutes' reach",
                                {{601, 0}, {25, from, 0, true}}, {true, reached}, 5));
    }
    // The same at the start: 120 s held south of the flight, whose fix 300
    // s after them reaches them in 420 s (a held position counts from its
    // first fix; 18,917 thousandths of a minute) or does not, while the fix
    // 5 s later would.
    for (const bool reached : {true, false}) {
      const long from = 59 * 6 - (reached ? 18900 : 18930);
      cases.push_back(Stretches(reached ? "120 s held just within 5 minutes' reach, then 3,000 s of flight at 5 s"
                                        : "120 s held just beyond 5 minutes' reach, then 3,000 s of flight at 5 s",
                                {{25, from, 0, true}, {601, 0}}, {reached, true}, 5));
    }
  }
  {
    // A day at 1 s whose receiver garbles records: bursts of eight each at
    // its own place (north and east of 0/0), one every 30 s, or every other
    // record. The search for the receiver's parts settles whatever their
    // number, and only the garbled records go.
    std::uint32_t seed = 20240605;
    auto somewhere = [&seed](CleanFixT &fix) {
      seed = seed * 1664525u + 1013904223u;
      fix.north = static_cast<long>(seed % (89u * 60000u)) - 47 * 60000;
      seed = seed * 1664525u + 1013904223u;
      fix.east = static_cast<long>(seed % (179u * 60000u)) - 8 * 60000;
    };
    for (const bool everyOther : {false, true}) {
      CleanCaseT c{everyOther ? "a day at 1 s, every other record at its own place"
                              : "a day at 1 s, a burst of eight records each at its own place every 30 s",
                   Flying(86400), {}};
      for (std::size_t i = 0; i < c.fixes.size(); ++i) {
        if (everyOther ? i % 2 == 1 : i % 30 >= 11 && i % 30 < 19)
          somewhere(c.fixes[i]);
        else
          c.kept.push_back(i);
      }
      cases.push_back(c);
    }
  }
  return cases;
}

}  // namespace qbtest
