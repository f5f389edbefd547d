/*
 * Turns a flight's waypoints into legs and a distance. When the flight has a task type, it also
 * copies the take-off, start, turnpoints, goal, closing point and landing into the fixed task
 * block, hands that block to the task scorer and takes the scorer's distances, type, state and
 * value back. ScoreTask is the only function that writes to the flight: it fixes the first and
 * last waypoint, runs WaypointLegs, then FillTaskBlock. FillTaskBlock relies on FindTaskPoint
 * moving a shared index forward, so turnpoints are taken in waypoint order. The grid and hint
 * functions only read what ScoreTask left in the flight, so they must be called after it.
 */
#include "flight/QBFlightTask.h"

#include <cmath>
#include <cstdlib>

#include "app/QBCnvLib.h"
#include "app/UWgsMap.h"
#include "flight/QBFlightAnalysis.h"
#include "platform/langmod/ULangLib.h"
#include "platform/taskscore/TaskScore.h"
#include "util/UCnvLib.h"
#include "util/USafeFormat.h"

namespace {

// In the default rounding mode, std::nearbyint sends halves to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

void RefreshPosition(flPlacesIntf &places, flWPRecT &wp) { GetPlacePosition(places, wp.wpPlNr, wp.wpLon, wp.wpLat); }

bool KindMatches(int wanted, int kind) { return wanted == 1 ? (kind == 1 || kind == -1) : kind == wanted; }

flWPRecT WithKind(flWPRecT wp, int kind) {
  wp.wpKind = kind;
  return wp;
}

// Legs of the waypoints and their sum in flDist.
void WaypointLegs(flDataT &f, flPlacesIntf &places) {
  auto wp = f.WP();
  bool havePrevious = false;
  double prevLon = 0, prevLat = 0;
  // wp[0] is read before the loop, so at least one waypoint must exist; ScoreTask makes sure there
  // are two. positionTime is the time of the last waypoint with a usable position, and countedTime
  // is the time of the last waypoint of any non-zero kind.
  int positionTime = wp[0].wpTime, countedTime = wp[0].wpTime;
  for (std::size_t i = 0; i < wp.size(); ++i) {
    flWPRecT &w = wp[i];
    // Kind-0 entries are neither measured nor taken as the previous waypoint for the next leg.
    if (w.wpKind == 0) continue;
    RefreshPosition(places, w);
    w.wpLegDist = 0;
    w.wpLegSpeed = 0;
    if (i == 0) {
      w.wpLegTime = 0;
      positionTime = w.wpTime;
      havePrevious = false;
    } else if (w.wpKind > 0) {
      // The leg runs from the last waypoint that had a position, in metres, so 12.3456 km gives
      // 12346. Without such a waypoint the leg is 0, but this waypoint's position may still start
      // the next leg.
      w.wpLegDist = havePrevious ? RoundEven(PointDistance(prevLon, prevLat, w.wpLon, w.wpLat) * 1000) : 0;
      f.flDist += w.wpLegDist;
      // The leg time counts from the waypoint just before; the speed counts from the last
      // positioned one. Speed is in metres per hour: 10000 m in 1800 s gives 20000, which the
      // grids divide by 1000 to show 20.
      w.wpLegTime = w.wpTime - countedTime;
      if (w.wpTime > 0 && w.wpTime > positionTime)
        w.wpLegSpeed = RoundEven(w.wpLegDist * 3600.0 / (w.wpTime - positionTime));
    } else {
      w.wpLegTime = 0;
    }
    // A longitude or latitude of exactly 0 counts as no position, and negative kinds never start a
    // leg either.
    if (w.wpKind > 0 && w.wpLon != 0 && w.wpLat != 0) {
      havePrevious = true;
      prevLon = w.wpLon;
      prevLat = w.wpLat;
      positionTime = w.wpTime;
    }
    countedTime = w.wpTime;
  }
}

// The track's length from take-off to landing in whole metres. The sum is
// rounded once: positions come in steps of a thousandth of a minute, so the
// steps of a log at 1 s take few distinct lengths, and rounding each of them
// would not even out (a 10-hour log came out 0.6 km short, another 0.4 km
// long).
int TrackDistance(const flDataT &f) {
  auto track = f.Track();
  // Only fixes from TOIdx to LdIdx count. A negative TOIdx starts at the first fix, and LdIdx is
  // clipped to the last sample.
  const int last = std::min(f.LdIdx, f.ValCnt() - 1);
  double km = 0;
  for (int i = std::max(f.TOIdx, 0) + 1; i <= last; ++i) {
    const flTrackRecT &a = track[static_cast<std::size_t>(i - 1)], &b = track[static_cast<std::size_t>(i)];
    km += PointDistance(a.trLon, a.trLat, b.trLon, b.trLat);
  }
  return RoundEven(km * 1000);
}

void FillTaskBlock(flDataT &f, flPlacesIntf &places) {
  auto &t = f.Task;
  const int type = f.flTaNr;
  // The block is cleared first so that entries a task type does not use stay empty, which
  // TaskDetailsRows skips by their kind of 0.
  t = {};
  t[0] = f.WP().front();
  t[6] = f.WP().back();
  int next = 0;
  // next is shared by all the searches, so each turnpoint is looked for after the start and after
  // the turnpoint before it. A start not found falls back to the take-off and a goal not found to
  // the landing. A turnpoint not found gives an empty record and leaves next where it was.
  t[1] = FindTaskPoint(f, places, wkStartEC, &next, &t[0]);
  const bool oneTP = type == 2 || type == 4 || type == 5 || type == 6 || type == 7 || type == 8;
  const bool twoTP = type == 6 || type == 7 || type == 8;
  if (oneTP) t[2] = FindTaskPoint(f, places, wkTurnpointEC, &next, nullptr);
  if (twoTP) t[3] = FindTaskPoint(f, places, wkTurnpointEC, &next, nullptr);
  if (type == 8) t[4] = FindTaskPoint(f, places, wkTurnpointEC, &next, nullptr);
  t[5] = FindTaskPoint(f, places, wkGoalEC, &next, &t[6]);
  // Types 5 to 7 close at the start itself. Other types except 8 search the whole list again from
  // index 0 for a closing waypoint, falling back to the goal. Type 8 keeps its third turnpoint in
  // entry 4.
  if (type >= 5 && type <= 7) {
    t[4] = WithKind(t[1], -wkClosingEC);
  } else if (type != 8) {
    int first = 0;
    t[4] = FindTaskPoint(f, places, -wkClosingEC, &first, &t[5]);
  }
}

// Language text without its accelerator "&".
std::string Caption(int id) {
  std::string s = GetLangStr(id);
  std::string out;
  for (char c : s)
    if (c != '&') out += c;
  return out;
}

std::string Label(const flWPRecT &wp, int number) { return TaskPointLabel(wp.wpKind, number); }

// Turnpoint number of task block entry m.
int EntryNumber(int m) { return m >= 2 && m <= 4 ? m - 1 : 0; }

std::string Format(int id, std::initializer_list<FmtArgT> args) {
  return SafeFormat(GetLangStr(id), args, GetCnvLocale().DecimalSeparator);
}

}  // namespace

flWPRecT FindTaskPoint(flDataT &f, flPlacesIntf &places, int kind, int *next, const flWPRecT *def) {
  auto wp = f.WP();
  if (next)
    for (std::size_t i = static_cast<std::size_t>(std::max(*next, 0)); i < wp.size(); ++i)
      if (KindMatches(kind, wp[i].wpKind)) {
        *next = static_cast<int>(i) + 1;
        flWPRecT found = wp[i];
        RefreshPosition(places, found);
        return found;
      }
  return def ? WithKind(*def, kind) : flWPRecT{};
}

void ScoreTask(flDataT &f, flPlacesIntf &places) {
  // The take-off gets time 1 rather than 0 because legs only get a time or speed from waypoints
  // with a time above 0. The landing follows at flTime + 1, so the two still lie flTime apart.
  if (f.WPCnt() < 2) f.SetWPCnt(2);
  flWPRecT &first = f.WP().front();
  first.wpPlNr = f.flSPlace();
  first.wpTime = 1;
  first.wpKind = wkTakeoffEC;
  RefreshPosition(places, first);
  flWPRecT &last = f.WP().back();
  last.wpPlNr = f.flLPlace();
  last.wpTime = f.flTime + 1;
  last.wpKind = wkLandingEC;
  RefreshPosition(places, last);

  f.flDist = 0;
  f.TaskRes = 0;
  f.TaskVal = 0;
  f.Task = {};
  WaypointLegs(f, places);
  // A GPS flight without its own waypoints measures its track instead of the straight
  // take-off-to-landing leg.
  if (f.DataTypes.Has(dtTrackEC) && f.WPCnt() <= 2) f.flDist = TrackDistance(f);
  if (f.flTaNr == ttNoneEC) return;

  // With a task, the distance is only the scorer's total, not the sum of the waypoint legs.
  f.flDist = 0;
  FillTaskBlock(f, places);
  auto &t = f.Task;
  faiTaskRecT rec;
  FaiInitTask(rec);
  rec.ftType = f.flTaNr;
  rec.ftState = f.flTaSucc;
  for (int m = 0; m <= 6; ++m) {
    flWPRecT &e = t[static_cast<std::size_t>(m)];
    RefreshPosition(places, e);
    rec.ftPoint[m].fpKind = e.wpKind;
    rec.ftPoint[m].fpLon = e.wpLon;
    rec.ftPoint[m].fpLat = e.wpLat;
  }
  FaiCalcTask(rec);
  // The scorer works in kilometres, and entry 0 holds the total. The type and state are taken back
  // from the scorer's record.
  f.flDist = RoundEven(rec.ftPoint[0].fpDist * 1000);
  f.TaskVal = rec.ftValue;
  f.TaskRes = rec.ftResult;
  f.flTaNr = rec.ftType;
  f.flTaSucc = rec.ftState;

  // Without a closing leg, entry 4 gets time -1 so that it never gets a leg time. Otherwise,
  // except for OLC, it takes the goal's time.
  if (t[4].wpKind < 1)
    t[4].wpTime = -1;
  else if (f.flTaNr != ttOlcEC)
    t[4].wpTime = t[5].wpTime;

  int r = 0;
  // Entry 7 comes only from the scorer. r is the entry the next leg's time counts from; an OLC
  // closing point (entry 4) gets a time without becoming that reference. Example: a start at 1000
  // s and a turnpoint at 4600 s, 30000 m apart, give a leg time of 3600 and a speed of 30000 m/h.
  for (int m = 1; m <= 7; ++m) {
    flWPRecT &e = t[static_cast<std::size_t>(m)];
    e.wpKind = rec.ftPoint[m].fpKind;
    e.wpLegDist = RoundEven(rec.ftPoint[m].fpDist * 1000);
    e.wpLegTime = 0;
    if (e.wpKind > 0 && m < 7 && e.wpTime > 0) {
      e.wpLegTime = std::abs(e.wpTime - t[static_cast<std::size_t>(r)].wpTime);
      if (!(m == 4 && f.flTaNr == ttOlcEC)) r = m;
    }
    e.wpLegSpeed = e.wpLegTime != 0 ? RoundEven(e.wpLegDist * 3600.0 / e.wpLegTime) : 0;
  }
}

flGridRowsT TaskDetailsRows(const flDataT &f) {
  flGridRowsT rows{{GetLangStr(4002), Caption(4037), Caption(4034), Caption(4038)}};
  const int type = f.flTaNr, state = f.flTaSucc;
  if (type == ttNoneEC) return rows;
  const auto &t = f.Task;
  std::string previous = Label(t[0], 0);
  for (int m = 1; m <= 7; ++m) {
    const flWPRecT &e = t[static_cast<std::size_t>(m)];
    if (e.wpKind == 0 || (m == 4 && type <= 2)) continue;
    std::string from, to;
    if (m == 5) {
      // The goal leg starts at the point the state names: 0 the start, 1 turnpoint 1, 2 turnpoint
      // 2, otherwise the previous leg's end.
      from = state == 0 ? Label(t[1], 0) : state == 1 ? Label(t[2], 1) : state == 2 ? Label(t[3], 2) : previous;
      to = Label(e, 0);
    } else if (m == 7) {
      from = Label(e, state == 0 ? 1 : state == 1 ? 2 : 0);
      to = Label(t[5], 0);
    } else {
      from = previous;
      to = Label(e, EntryNumber(m));
    }
    // A closing entry other than OLC's does not move the chain on, so the goal leg still starts at
    // the point before it.
    if (!(m == 4 && type != ttOlcEC)) previous = to;
    rows.push_back({from + "-" + to, DistToStr(e.wpLegDist, true, true), DurationToStr(e.wpLegTime, true),
                    SpeedToStr(e.wpLegSpeed / 1000.0, true, false)});
  }
  return rows;
}

std::string TaskHint(const flDataT &f) {
  const int type = f.flTaNr;
  std::string hint;
  if (type >= 3 && type <= 7) {
    // For types 3 to 7, the tens digit of TaskRes picks the text, so TaskRes 13 gives text 4232.
    // In state 3, a units digit above 1 picks 4234, otherwise 4230.
    hint += GetLangStr(4231 + f.TaskRes / 10) + "\n";
    if (f.flTaSucc == 3) hint += GetLangStr(f.TaskRes % 10 > 1 ? 4234 : 4230) + "\n";
  }
  if (type == 2 || type == 4) hint += Format(4235, {f.TaskVal}) + "\n";
  if (type == 6 || type == 7) {
    const double a = f.Task[2].wpLegDist, b = f.Task[3].wpLegDist, c = f.Task[4].wpLegDist;
    const double sum = a + b + c;
    // Each leg's share in percent: legs of 30, 40 and 30 km give 30, 40 and 30. A triangle whose
    // legs are all zero adds nothing.
    if (sum > 0) hint += Format(4236, {a * 100 / sum, b * 100 / sum, c * 100 / sum}) + "\n";
  }
  return hint + "|";
}

flGridRowsT WaypointRows(const flDataT &f, flPlacesIntf &places) {
  const bool legs = f.flTaNr == ttNoneEC;
  flGridRowsT rows{{"", GetLangStr(4035), GetLangStr(4036)}};
  if (legs) {
    rows[0].push_back(Caption(4037));
    rows[0].push_back(Caption(4034));
    rows[0].push_back(Caption(4038));
  }
  auto wp = f.WP();
  int turnpoints = 0;
  for (const flWPRecT &w : wp) {
    // The count rises before the label is made, so the first turnpoint is numbered 1.
    if (w.wpKind == wkTurnpointEC) ++turnpoints;
    std::string place = w.wpPlNr > 0 ? places.GetPlaceText(w.wpPlNr, 0, 1) : std::string();
    if (place.empty()) place = PositionToStr(false, w.wpLon, w.wpLat);
    std::vector<std::string> row{TaskPointLabel(w.wpKind, turnpoints),
                                 DayTimeToStrDays(f.flSTime - wp.front().wpTime + w.wpTime, true), place};
    if (legs) {
      row.push_back(DistToStr(w.wpLegDist, true, false));
      row.push_back(DurationToStr(w.wpLegTime, true));
      row.push_back(SpeedToStr(w.wpLegSpeed / 1000.0, true, false));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

int TaskFactorPercent(double factor) { return RoundEven(factor * 100); }

std::string TaskPointsText(int distMetres, int factorPercent) {
  // Metres / 100 × percent / 1000 equals kilometres × factor: 123456 m at 150 gives 185.184,
  // written as 185.18.
  return SafeFormat("%.2f", {distMetres / 100.0 * factorPercent / 1000.0}, GetCnvLocale().DecimalSeparator);
}
