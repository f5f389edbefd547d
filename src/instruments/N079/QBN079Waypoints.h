// The waypoints and the competition route of the N079 family, one text
// line per point in both directions:
//
//   Base            ;N  46'30.000;O   7'15.000;  1250;   400
//   name (16, blank-padded); latitude "N"/"S" and degrees'minutes right-
//   aligned in 11; longitude "O"/"W" the same; altitude and radius in m
//
// The family transfers no airspaces and no service data: those documents
// exist for the settings pages only.
#pragma once

#include <string>
#include <string_view>

#include "instruments/FInstWaypointDocs.h"
#include "instruments/N079/QBN079Com.h"

// The name of the route that the instrument keeps.
inline constexpr char kN079RouteName[] = "COMPETITION-ROUTE";

// A name as the instrument takes it (UTF-8 in, ASCII out): converted to
// code page 1252, accents folded, blanks and control characters trimmed,
// every character outside blank & ( ) + - . / 0-9 : < = > A-Z _ a-z
// dropped, double blanks made single (one pass), cut to maxLen when above 0.
std::string CleanWaypointName(std::string_view name, int maxLen);

class InstN079WaypointsCT : public InstWaypointsCT {
 public:
  // Reads the waypoints, then the route; the lists change only when both
  // answers came complete (ended by "Done" or "No Data"). True when the
  // transfer ended without error or cancel.
  bool ReceiveFromInstrument(const std::string &portName) override;
  // Deletes the instrument's waypoints and route (unless Merge), then sends
  // the waypoints last first and the first route's points in order.
  bool SendToInstrument(const std::string &portName) override;

  // One point's line, without line end.
  static std::string FormatWaypointLine(const InstWaypointCT &waypoint);
  // Fills waypoint from a line. Raises EInstError naming the line when a
  // hemisphere letter is none of N, S (latitude), O, E, W (longitude).
  static void ParseWaypointLine(std::string_view line, InstWaypointCT &waypoint);

 private:
  // The point lines of a list answer up to "Done" or "No Data"; raises
  // EInstError when the end line is missing.
  static InstWaypointListCT ReceivePoints(TDlgInstN079Com &dlg, uint8_t action);
  void SendPoints(TDlgInstN079Com &dlg, const InstWaypointListCT &list, bool asRoute);
};

class InstN079AirspacesCT : public InstAirspacesCT {
 public:
  bool SendToInstrument(const std::string &portName) override { return InstBaseCT::SendToInstrument(portName); }
  bool ReceiveFromInstrument(const std::string &portName) override {
    return InstBaseCT::ReceiveFromInstrument(portName);
  }
};

class InstN079ServiceDataCT : public InstServiceDataCT {
 public:
  bool SendToInstrument(const std::string &portName) override { return InstBaseCT::SendToInstrument(portName); }
};
