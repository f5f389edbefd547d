// The analysis of a loaded flight: take-off and landing samples, the
// nearest log book places, the altitude correction against the place
// elevations, the statistics and the coordinate format the flight is shown
// in. Every drawing, print, statistic and export of a flight reads its
// altitudes through CorrectedAltitude.
#pragma once

#include "flight/QBFlightLinks.h"
#include "flight/QBGlobal.h"

// Places within this distance of a take-off, landing or waypoint position
// are taken for it.
constexpr double kNearestPlaceKm = 0.4;

// Finds TOIdx and LdIdx: the first sample whose altitude leaves the first
// one's by more than the threshold (15 m in filter mode 1, else 5 m) or
// whose speed exceeds 15 km/h, counted back by one, and the same from the
// end for the landing. A single fix at either end of the log moves neither,
// in every filter mode and at every interval: a movement that fades away
// from the end (the altitude going one way sample by sample, a speed above
// 15 km/h falling; from the start, where the first fix's way shows in the
// next fix's speed, rising to its fastest first), as one fix does over the
// samples up to the next fix and their neighbours in the smoothing
// (SmoothNeighbours), with the samples
// beyond it at rest at least as long and longer than the smoothing reaches,
// is passed over, and the search starts where it came to rest; not where
// the samples that end fix does not reach still move to there (the log
// itself moved). A lasting step of the altitude on the ground (a pressure
// sensor set again: a change beyond AltitudeJumps, spread by the smoothing
// over no more than its neighbours, at ground speed, the ground resting on
// both sides at least as long and longer than the smoothing reaches) is no
// movement: the search goes on beyond it against the ground there. A ground
// speed within 15 km/h and an altitude within the threshold are at rest. A
// start time fixed by the recording (flFlags bit 0) gives the take-off
// sample itself. A take-off in the last two samples or a landing in the
// first two counts as not found (take-off 0, landing the last sample). Sets
// flTime, flRTime, TOAlt, LdAlt, and flSTime unless the start time was
// fixed. Nothing happens without a record mode; a flight without samples
// gets take-off, landing and durations 0.
void DetectTakeoffLanding(flDataT &flight, int filterMode);

// For a flight with a track: take-off place, landing place and every
// waypoint's place that is still 0 become the nearest place within
// kNearestPlaceKm of the take-off fix, the landing fix and the waypoint
// (0 when none is that close).
void AssignNearestPlaces(flDataT &flight, flPlacesIntf &places);

// Sets TOElev, LdElev, AltOffset, AltDrift and flADiff from the elevations
// of the take-off and landing places: the offset makes the take-off (or,
// without its elevation, the landing) altitude match its place; the drift
// spreads the remaining landing error over the samples of the flight.
void CorrectAltitude(flDataT &flight, flPlacesIntf &places);

// The corrected altitude of sample sampleIndex recorded as `altitude`:
// altitude + AltOffset, plus round(AltDrift x sampleIndex) from the
// take-off on, that of the landing sample from the landing on.
int CorrectedAltitude(const flDataT &flight, int sampleIndex, int altitude);

// Extremes of the corrected altitude, climb, speed and temperature from
// take-off to landing, the altitude gain (sum of the rises) and flAMax.
// Returns the coordinate format the flight is shown in: coordSetting (0
// Swiss grid, 1..3 degrees, 4 UTM), except 1 when the setting is the Swiss
// grid and a track fix or waypoint lies outside it. Positions 0/0 (no fix)
// are not tested. Without a record mode only the format is decided;
// without samples every extreme is 0.
int CalcStatistics(flDataT &flight, int coordSetting);

// Longitude and latitude of place placeNr when there is such a place (and
// placeNr > 0); otherwise both stay as they are.
void GetPlacePosition(flPlacesIntf &places, int placeNr, double &lon, double &lat);

// Geodesic distance in km between two positions; 0 when either position is
// 0/0 (no position) or is no valid position.
double PointDistance(double lon1, double lat1, double lon2, double lat2);

// What a recomputation of the flight window works out after a load or a
// changed place: the nearest places, the altitude correction, the
// statistics and the legs and task scoring (flight/QBFlightTask.h).
// Returns the coordinate format of the flight (CalcStatistics).
int RecomputeFlight(flDataT &flight, flPlacesIntf &places, int coordSetting);
