/*
 * Holds the single registered export routine in a function-local static that the three functions
 * share.
 */
#include "app/QBCourseExport.h"

namespace {

CourseExportFn &Registered() {
  static CourseExportFn fn;
  return fn;
}

}  // namespace

void SetCourseExport(CourseExportFn fn) { Registered() = std::move(fn); }

bool CourseExportAvailable() { return static_cast<bool>(Registered()); }

bool ExportCourse(const std::vector<CoursePointT> &course, bool closed) {
  // Calls a copy, so a routine that re-registers during the call does not destroy itself mid-call.
  const CourseExportFn fn = Registered();
  return fn ? fn(course, closed) : false;
}
