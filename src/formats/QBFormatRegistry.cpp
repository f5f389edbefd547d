// The registry of file formats: one row per format (see QBFileFormat.h; how
// to add one: QBIgcFormat.cpp). Names are unique; DetectFormat prefers the
// earlier row where two formats fit a file equally well.
#include "formats/QBFileFormat.h"
#include "formats/QBAirspaceFormats.h"
#include "formats/QBIgcFormat.h"
#include "formats/QBLegacyFormat.h"
#include "formats/QBWaypointFormats.h"

namespace {

const FormatEntryT kFormats[] = {
    {"IGC flight", "igc", &IgcFormatCT::Create},
    // Waypoints and routes: the filters of the waypoint documents' dialogs.
    {"Quillbar waypoints", "vw5", &OwnWaypointFormatCT::Create, 1, 1},
    {"CompeGPS waypoints", "rte;wpt", &CompeGpsFormatCT::Create, 2, 2},
    {"SeeYou waypoints", "cup", &SeeYouFormatCT::Create, 3, 3},
    {"GPS eXchange", "gpx", &GpxFormatCT::Create, 4, 4},
    {"SwissMap 50 waypoints", "smo", &SwissMapWaypointFormatCT::Create, 5, 5},
    {"Google Earth waypoints", "kml", &KmlFormatCT::Create, 6, 6},
    // Airspaces: chosen by extension; OpenAir reads every other one.
    {"OpenAir airspaces", "vas;txt;vaf", &OpenAirFormatCT::Create, 4, 0},
    {"Quillbar airspaces", "va5", &OwnAirspaceFormatCT::Create, 2, 1},
    {"SwissMap 50 airspaces", "smo", &SwissMapAirspaceFormatCT::Create, 5, 0},
    // The previous generation's flights, read by the log book's import.
    {"Old flight file", "flt", &LegacyObjectFormatCT::Create},
    {"Old flight text", "txt", &LegacyFlightTextFormatCT::Create},
    {"Old flight list", "txt", &LegacyFlightListFormatCT::Create},
};

}  // namespace

std::span<const FormatEntryT> FileFormats() { return kFormats; }
