// The waypoint and route document and the airspace document of the
// instrument settings windows: their lists, their files through the format
// registry, and the place map's course saved as a route.
//
// Loads read into new lists and take them only when the file was read
// whole: a file that cannot be read raises EInstError with the reader's
// message (file, line, the line itself) and leaves lists, file name and
// modified state as they were. Saves write the whole file to a temporary
// name first, so a failed save leaves the old file byte-identical.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/QBCourseExport.h"
#include "formats/FInstWaypoints.h"
#include "instruments/FInstBase.h"

class InstWaypointsCT : public InstBaseCT {
 public:
  InstWaypointsCT();
  ~InstWaypointsCT() override;

  InstWaypointListCT Waypoints;
  InstRouteListCT Routes;
  // The waypoint or route an editor copied last; empty after every load.
  std::weak_ptr<InstWaypointItemCT> Clipboard;
  // Loads append to the lists instead of replacing them.
  bool Merge = false;

  // Reads the file with the format of the open dialog's filter (the own
  // format for a ".vw5" file, whatever the filter). True when the file held
  // waypoints or routes; false when the filter has no format. Raises
  // EInstError when the file cannot be read.
  bool LoadFromFile(const std::string &fileName) override;
  // Writes the file with the format of the save dialog's filter (the own
  // format for a ".vw5" name). A format without writer writes nothing,
  // shows text 1886 (the format cannot be written) and raises
  // EInstNotSaved. Raises EInstError when the file cannot be written.
  void SaveToFile(const std::string &fileName) override;
  // The dialogs' type change: the file name takes the extension of the
  // chosen filter, without its folder.
  void DoOnFileTypeChange(InstFileDialogT &dialog);
};

class InstAirspacesCT : public InstBaseCT {
 public:
  InstAirspacesCT();
  ~InstAirspacesCT() override;

  InstAirspaceListCT Airspaces;
  // Set while the lists change (creation, destruction, load, receive): the
  // settings pages draw nothing then.
  bool Busy = true;
  bool Merge = false;

  // Reads the file with the format of its extension (OpenAir for any
  // extension that no format lists). True when it held an airspace.
  // Raises EInstError when the file cannot be read.
  bool LoadFromFile(const std::string &fileName) override;
  // Writes the selected airspaces in the own format to fileName with the
  // extension ".va5". Raises EInstError when the file cannot be written.
  void SaveToFile(const std::string &fileName) override;
};

// The place map's course as the route "Route" of a new waypoint document
// (each point a waypoint in the list and the route; a closed course ends
// on its first point again), saved through the save dialog as
// "Waypoints.vw5". False when the dialog was cancelled or the chosen
// format writes nothing.
bool SaveCourseAsWaypoints(const std::vector<CoursePointT> &course, bool closed);
