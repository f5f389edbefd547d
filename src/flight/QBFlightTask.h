// The legs of a flight's waypoints, its distance, and the task: the task
// block built from the waypoints, its scoring by the task scorer, and the
// rows and hint of the task details and waypoint grids.
#pragma once

#include <string>
#include <vector>

#include "flight/QBFlightLinks.h"
#include "flight/QBGlobal.h"

// The first waypoint from index *next on whose kind matches `kind` (kind 1
// also takes -1), its position refreshed from its place; *next becomes the
// index after it. When none matches (or next is null): a copy of *def with
// kind `kind`, or an all-zero record without def.
flWPRecT FindTaskPoint(flDataT &flight, flPlacesIntf &places, int kind, int *next, const flWPRecT *def);

// Makes the first waypoint the take-off and the last the landing, computes
// the legs (distance, time, speed) of the waypoints and flDist: the sum of
// the legs, or the track length from take-off to landing for a GPS flight
// with no more than two waypoints. With a task type it fills the task
// block, scores it and takes back flDist, TaskRes, TaskVal, flTaNr,
// flTaSucc and the legs of the task block. A flight of fewer than two
// waypoints gets two.
void ScoreTask(flDataT &flight, flPlacesIntf &places);

// The rows of a grid, the header first.
using flGridRowsT = std::vector<std::vector<std::string>>;

// The task details: a header (leg, distance, time, speed) and one row per
// leg of the task block, in the user's units. Only the header without a
// task type.
flGridRowsT TaskDetailsRows(const flDataT &flight);

// The hint of the task details and task graphic: the course and its
// validity (types 3 to 7), the course via the turnpoint (types 2 and 4),
// the shares of the triangle's legs (types 6 and 7), ended by "|".
std::string TaskHint(const flDataT &flight);

// The waypoint grid: label, time of day, place (or position); without a
// task type also leg distance, time and speed.
flGridRowsT WaypointRows(const flDataT &flight, flPlacesIntf &places);

// The task factor in percent for a factor as typed (1.5 -> 150).
int TaskFactorPercent(double factor);
// The points of a flight: distance in km times the factor, two decimals.
std::string TaskPointsText(int distMetres, int factorPercent);
