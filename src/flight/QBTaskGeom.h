// The task graphic's geometry without a window: the waypoints of a flight
// on a small map (one scale for longitude and latitude), the task's legs
// flown or not by its state, the partial leg where the task stopped, the
// sectors at start and turnpoints and the finish mark. The drawing
// (flight/gui/QBFlightDraw.h) paints what TaskGraphic gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flight/QBBaroGeom.h"
#include "flight/QBGlobal.h"
#include "flight/QBScaleAxis.h"

struct tgLegT {
  flPointT A, B;
  bool Flown = true;
  bool operator==(const tgLegT &) const = default;
};

// An arc or sector about Centre from StartDeg over SweepDeg (degrees, 0 to
// the right, counter-clockwise as on paper with y up).
struct tgArcT {
  flPointT Centre;
  int Radius = 0;
  double StartDeg = 0, SweepDeg = 0;
};

// A 90 degree sector; Finish sectors are the blue ones of the finish mark.
struct tgSectorT {
  flPointT Centre;
  int Radius = 0;
  double DirDeg = 0;  // the bisector, pointing into the sector
  bool Finish = false;
};

// A waypoint of the flight on the graphic.
struct tgPointT {
  std::size_t Index = 0;  // into the flight's waypoints
  flPointT At;
  bool LineFromPrevious = false;
  flPointT Previous;      // the waypoint the black line comes from
  std::string Label;      // TaskPointLabel, empty for kind 0
  std::int32_t Kind = 0;
};

struct taskGraphicT {
  bool Empty = true;       // no waypoint with a position: nothing to draw
  double Scale = 0;        // pixels per degree
  int MarginPx = 0;        // the margin m in pixels (sector radius)
  std::vector<tgLegT> Legs;
  std::vector<tgArcT> Arcs;            // dotted teal: how far a partial leg reached
  std::vector<tgSectorT> Sectors;
  std::vector<std::pair<flPointT, flPointT>> FinishLines;  // blue, across the last leg
  std::vector<tgPointT> Points;
};

// The graphic of `f`'s waypoints and task (task block and state) in
// `rect`.
taskGraphicT TaskGraphic(const flDataT &f, const flRectT &rect);
