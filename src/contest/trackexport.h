// The loaded track as a KML 2.0 document or as an HTML fragment that draws
// it on a web map page. Numbers are written without the process locale.
#pragma once
#include <string>

#include "geo.h"

namespace hm {

// "20070501": year, month and day.
std::string FormatDateText(int year, int month, int day);

// The part of the loaded file's path after its last "\" or "/", without
// its last "." and what follows ("C:\flights\f.igc" gives "f").
std::string ExportBaseName(const std::string &path);

// True when the chosen path gets the HTML fragment (".html" anywhere in it).
bool IsHtmlTarget(const std::string &path);

// The point step of the fragment: 1, or a 300th of the points (whole part)
// for more than 350 points.
std::size_t MapPointStep(std::size_t points);

// The altitude of a map marker in whole metres: the point's altitude, or its
// second altitude when that is below -9900.
int MarkerAltitude(const geopoint &point);

// The KML document of the track, the placemark named by the date
// ("2007-05-01") and the target path.
std::string KmlDocument(int year, int month, int day, const std::string &targetPath, const geoline &track);

// The HTML fragment of a non-empty track.
std::string MapFragment(const geoline &track);

}  // namespace hm
