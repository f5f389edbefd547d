// Small made-up logs for the cleaning of both readers (the log book's and
// the contest tool's): the same fixes, and which of them each must keep.
// Plain C++ and header only: the contest tool's tests link nothing of
// Quillbar's.
#pragma once

#include <cstddef>
#include <string>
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

inline std::vector<std::size_t> AllBut(std::size_t n, std::vector<std::size_t> drop) {
  std::vector<std::size_t> v;
  for (std::size_t i = 0; i < n; ++i) {
    bool dropped = false;
    for (std::size_t d : drop) dropped = dropped || d == i;
    if (!dropped) v.push_back(i);
  }
  return v;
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
  return cases;
}

}  // namespace qbtest
