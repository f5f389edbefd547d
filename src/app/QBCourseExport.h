// Where the place map hands a planned course to be saved as a route file.
// The map knows nothing of the waypoint files: the shell registers the
// routine that does it, and the map's export item is enabled exactly while
// one is registered.
#pragma once

#include <functional>
#include <string>
#include <vector>

// One point of a planned course.
struct CoursePointT {
  std::string name;
  int altitude = 0;  // metres
  double lon = 0, lat = 0;
  std::string id;  // the waypoint's short id; empty: the waypoint makes its own
};

// Saves the course (closed: it returns to its first point); false when the
// user cancelled. Errors are raised.
using CourseExportFn = std::function<bool(const std::vector<CoursePointT> &course, bool closed)>;

// Registers the routine (an empty one removes it).
void SetCourseExport(CourseExportFn fn);
// True while a routine is registered.
bool CourseExportAvailable();
// Runs the registered routine; false when none is registered or the user
// cancelled.
bool ExportCourse(const std::vector<CoursePointT> &course, bool closed);
