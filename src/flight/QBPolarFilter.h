// Which measured polar points are used: the sort order of a point list, the
// static limits on one point, the dynamic limits between consecutive
// measurements, the cut of the extreme sinks of each airspeed, and the
// sequence rule that picks points from a run of measurements.
#pragma once

#include <cstddef>
#include <vector>

#include "app/QBSetup.h"
#include "flight/QBGlobal.h"

// Airspeed ascending; equal airspeeds by sink descending (least sinking
// first). Stable: equal points keep their order.
void SortPolarPoints(paValListT &points);

// The static limits: only a sinking point whose sink is less than its
// airspeed, and within the switched-on limits of `f`.
bool PolarPointAccepted(double v, double s, const polarFilterT &f);
// The dynamic limits between two consecutive measurements (V in m/s).
bool PolarPairAccepted(const paValT &a, const paValT &b, const polarFilterT &f);
// Switches off the points outside the static limits (never switches one
// on), then CutExtremePoints. The list is expected sorted.
void ApplyPolarFilter(paValListT &points, const polarFilterT &f);
// With ElimOn and ElimCount > 0: switches off the ElimCount least and most
// sinking active points of each airspeed group, with their exact duplicates.
void CutExtremePoints(paValListT &points, const polarFilterT &f);

// The sequence rule: of the measurements in order, the indexes of those
// taken, each once, in order. A measurement is taken together with its
// neighbour when the pair passes the dynamic limits and both pass the
// static ones.
std::vector<std::size_t> ChooseSequencePoints(const paValListT &measurements, const polarFilterT &f);

// The filter dialog's modes: 0 points from a pasted flight, 1 the point
// editor's filter button, 2 the text import. The copy the dialog starts
// with: the dynamic limits on in mode 0 only, speed and sink limits on in
// mode 0, the cut of extremes off; the rest as in `f`.
polarFilterT PresetPolarFilter(const polarFilterT &f, int mode);
// Which groups the dialog lets the user set in `mode`.
struct polarFilterGroupsT {
  bool Dynamic = false;
  bool Statistic = false;
};
polarFilterGroupsT PolarFilterGroups(int mode);
// True when two filter settings differ in a limit or a switch.
bool PolarFilterDiffers(const polarFilterT &a, const polarFilterT &b);
