// The work of the GPS download dialog without its window: the device table,
// the identification, the receive loop with its date filter, the grouping
// of the received points into flights, and the contiguous selection.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/gpsdevice.h"

namespace hm {

// Device kinds: the sentence protocol keeps the instrument's own IGC text.
enum DeviceKind : int { kKindSentence = 0, kKindPoints = 1 };
inline constexpr int kDeviceCount = 6;

// A channel and its device, as the device choice makes them.
struct DeviceSetup {
  std::unique_ptr<Cpi_Port> channel;
  std::unique_ptr<Cpi_GpsDevice> device;  // uses `channel`: destroy it first
  std::string model;                      // the model text before identification
  int kind = kKindPoints;
};

// The channel and device of entry `index` (0 Garmin, 1 MLR, 2 RUAG, 3 and 4
// the maker's instruments, 5 the second RUAG entry); empty for any other
// index. `model` is the stored model text that the entry keeps.
std::optional<DeviceSetup> MakeDevice(int index, const std::string &model);

// How an identification or a transfer ended.
enum class ReceiveStatus { Done, NoConnection, Cancelled };

// Asks the device for its model and version ("MODEL", "VERSION"). A model
// text replaces `model`, a version text `version`. NoConnection when the
// device reports an error or gives no version.
ReceiveStatus Identify(Cpi_GpsDevice &device, std::string &model, std::string &version);

// True when the point's date can be a flight: year 2000 to `currentYear`,
// month 1 to 12, day 1 to 31.
bool KeepPoint(const GpsTrackPoint &point, int currentYear);

// Calls ReadTrack while it gives a point, a skipped record or a failed one;
// appends each point that KeepPoint takes. `received` counts every record.
// After each record `afterRecord(received)` runs (the window lets its events
// run there) and stops the loop with Cancelled when it returns false. More
// than 500 failed records end the loop as the end of data does.
// `points` is emptied first.
ReceiveStatus ReceiveTrack(Cpi_GpsDevice &device, std::vector<GpsTrackPoint> &points, int currentYear,
                           const std::function<bool(int received)> &afterRecord);

// One row of the flight list.
struct FlightRow {
  std::size_t firstPoint = 0;  // index into the points
  std::size_t pointCount = 0;
  std::string number;          // first point counted from 1
  std::string date;            // "15.06.2007"
  std::string start, end;      // "10:00:00"
  std::string count;           // number of points
};

// Splits the points into flights: a point and its successor belong to the
// same flight when the successor is not earlier and at most 10 whole
// minutes later.
std::vector<FlightRow> GroupFlights(const std::vector<GpsTrackPoint> &points);

enum class SelectionCheck { Ok, Nothing, Gap };

// Checks the selected row indexes (ascending).
SelectionCheck CheckSelection(const std::vector<int> &selected);

// The point range of contiguous selected rows: from the first selected row's
// first point to the point before the next row's first point, or to the
// last point when the last selected row is the last row.
std::pair<std::size_t, std::size_t> SelectedPoints(const std::vector<FlightRow> &rows, const std::vector<int> &selected,
                                                   std::size_t pointCount);

}  // namespace hm
