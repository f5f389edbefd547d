// Waypoints, routes and airspaces of the M000 GPS instruments, sent and
// received as sentences.
//
// A waypoint line (positions from 1):
//   $PTLWPS,4700.849,N,00818.478,E,VELMAR,Velmar           ,0450*hh
//   9-16 latitude, 20-28 longitude, 32-37 identifier, 39-55 name, 57-60
//   altitude.
// A route line: 9-10 route, 12-13 entries (points + 1), 15-16 entry (00 the
// header, its name at 18-34; points: identifier 18-23, name 25-41).
// An airspace: records 000 (name, warning distance), 001 (description),
// then P, C, X/T/Z items, each record announcing the airspace's count.
//
// A receive builds new lists and takes them only when every line came
// framed, with a valid checksum, long enough, and routes and airspaces with
// the entries and records they announced; otherwise the error line names
// the stage and the line, and the document stays as it was.
#pragma once

#include <string>

#include "instruments/FInstWaypointDocs.h"

class TDlgInstM0Com;

// DDMM.mmm,N (latitude) or DDDMM.mmm,E (longitude); the minutes rounded to
// three decimals with the carry into the degrees (46°59.9997' gives
// "4700.000,N").
void DegToSentenceCoord(bool isLongitude, std::string &text, double value);
// Decimal degrees of such a text; negative for S and W.
double SentenceCoordToDeg(const std::string &text);

class InstM0WaypointsCT : public InstWaypointsCT {
 public:
  // Reads the instrument's waypoints, then its routes. True when both came
  // whole and the user did not cancel.
  bool ReceiveFromInstrument(const std::string &portName) override;
  // Without Merge first clears the instrument (and writes its placeholder
  // waypoint and route); then every waypoint and route, the route named
  // "COMPETITION-ROUTE" first. True when identified and not cancelled.
  bool SendToInstrument(const std::string &portName) override;
};

class InstM0AirspacesCT : public InstAirspacesCT {
 public:
  bool ReceiveFromInstrument(const std::string &portName) override;
  // Replaces the instrument's airspaces by the selected ones. False only
  // when cancelled; refusals and errors show on the error line.
  bool SendToInstrument(const std::string &portName) override;
  // Whether the identified model and firmware hold airspaces; on refusal
  // with a minimum version the message shows the model and the error line
  // the minimum (text 1633).
  static bool CheckFirmware(TDlgInstM0Com &dlg);
};
