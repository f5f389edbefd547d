/*
 * Runs a download without its window. MakeDevice builds a channel and its device, Identify asks
 * the device for model and version, and ReceiveTrack reads records until the device stops, keeping
 * points with a plausible date. GroupFlights cuts those points into rows at time gaps.
 * SelectedPoints expects rows that GroupFlights made from the same points, and a selection that
 * CheckSelection passed.
 */
#include "gpstransfer.h"

#include "device/garmingps.h"
#include "device/pmlrgps.h"
#include "device/velmargps.h"
#include "geo.h"
#include "numtext.h"

namespace hm {

namespace {

// More failed records than this end ReceiveTrack as Done, and the points taken so far are kept.
constexpr int kMostFailures = 500;
constexpr int kFirstYear = 2000;
constexpr long long kFlightGapMinutes = 10;

std::uint32_t PointTime(const GpsTrackPoint &p) {
  return SecondsSince1990(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

std::string TimeText(const GpsTrackPoint &p) {
  return PadInt(p.hour, 2) + ":" + PadInt(p.minute, 2) + ":" + PadInt(p.second, 2);
}

}  // namespace

std::optional<DeviceSetup> MakeDevice(int index, const std::string &model) {
  DeviceSetup setup;
  setup.model = model;
  // Entries 2 and 5 share the RUAG device, and entries 3 and 4 share the sentence device. Entries
  // 2, 3 and 4 keep the model text passed in; the other entries replace it.
  switch (index) {
    case 0:
      // The channel is made before the device, which keeps a reference to it. DeviceSetup declares
      // the channel first, so the device is destroyed before its channel.
      setup.channel = std::make_unique<Cpi_Garmin_Serialport>();
      setup.device = std::make_unique<Cpi_Garmin_Gps>(*setup.channel);
      setup.model = "Garmin";
      break;
    case 1:
      setup.channel = std::make_unique<Cpi_RUAG_Serialport>();
      setup.device = std::make_unique<Cpi_MLR_Gps>(*setup.channel);
      setup.model = "MLR24";
      break;
    case 2:
    case 5:
      setup.channel = std::make_unique<Cpi_RUAG_Serialport>();
      setup.device = std::make_unique<Cpi_RUAG_Gps>(*setup.channel);
      if (index == 5) setup.model = "RUAG Log-It";
      break;
    case 3:
    case 4:
      setup.channel = std::make_unique<Cpi_Velmar_Serialport>();
      setup.device = std::make_unique<Cpi_Velmar_Gps>(*setup.channel);
      setup.kind = kKindSentence;
      break;
    default:
      return std::nullopt;
  }
  return setup;
}

ReceiveStatus Identify(Cpi_GpsDevice &device, std::string &model, std::string &version) {
  // MODEL is asked before VERSION. An error here stops before VERSION is asked, and a missing text
  // leaves `model` unchanged.
  std::optional<std::string> modelText = device.GetInfo("MODEL");
  if (device.ErrorCode() != kDeviceOk) return ReceiveStatus::NoConnection;
  if (modelText) model = *modelText;
  std::optional<std::string> versionText = device.GetInfo("VERSION");
  // A device that could not be identified answers without a version.
  if (device.ErrorCode() != kDeviceOk || !versionText) return ReceiveStatus::NoConnection;
  version = *versionText;
  return ReceiveStatus::Done;
}

bool KeepPoint(const GpsTrackPoint &point, int currentYear) {
  return point.year >= kFirstYear && point.year <= currentYear && point.month >= 1 && point.month <= 12 &&
         point.day >= 1 && point.day <= 31;
}

ReceiveStatus ReceiveTrack(Cpi_GpsDevice &device, std::vector<GpsTrackPoint> &points, int currentYear,
                           const std::function<bool(int received)> &afterRecord) {
  points.clear();
  int received = 0;
  int failures = 0;
  for (;;) {
    GpsTrackPoint point;
    const int result = device.ReadTrack(point);
    const int error = device.ErrorCode();
    // The device's own codes, from kDeviceBadRecord to kDeviceNoAck (-1002 to -1000), let the loop
    // go on. Any other nonzero code counts as a lost channel.
    if (error != kDeviceOk && (error < kDeviceBadRecord || error > kDeviceNoAck)) return ReceiveStatus::NoConnection;
    ++received;
    if (result == kTrackBadRecord) {
      if (++failures > kMostFailures) return ReceiveStatus::Done;
    } else if (KeepPoint(point, currentYear)) {
      points.push_back(point);
    }
    if (afterRecord && !afterRecord(received)) return ReceiveStatus::Cancelled;
    // kTrackEnd, kTrackStopped and kTrackNoChannel all end the loop as Done.
    if (result != kTrackPoint && result != kTrackSkipped && result != kTrackBadRecord) return ReceiveStatus::Done;
  }
}

std::vector<FlightRow> GroupFlights(const std::vector<GpsTrackPoint> &points) {
  std::vector<FlightRow> rows;
  std::size_t first = 0;
  auto close = [&](std::size_t end) {
    FlightRow row;
    row.firstPoint = first;
    row.pointCount = end - first;
    const GpsTrackPoint &a = points[first];
    row.number = IntText(static_cast<long long>(first + 1));
    row.date = PadInt(a.day, 2) + "." + PadInt(a.month, 2) + "." + IntText(a.year);
    row.start = TimeText(a);
    row.end = TimeText(points[end - 1]);
    row.count = IntText(static_cast<long long>(row.pointCount));
    rows.push_back(std::move(row));
    first = end;
  };
  for (std::size_t i = 1; i < points.size(); ++i) {
    const long long gap = static_cast<long long>(PointTime(points[i])) - PointTime(points[i - 1]);
    // The second point always joins the first. A gap is cut to whole minutes, so 659 s (10) stays
    // in the flight and 660 s (11) starts a new one. A negative gap always starts one.
    const bool sameFlight = i == 1 || (gap >= 0 && gap / 60 <= kFlightGapMinutes);
    if (!sameFlight) close(i);
  }
  if (!points.empty()) close(points.size());
  return rows;
}

SelectionCheck CheckSelection(const std::vector<int> &selected) {
  if (selected.empty()) return SelectionCheck::Nothing;
  // A repeated index such as [2, 2] is a Gap, as is [2, 3, 5].
  for (std::size_t i = 1; i < selected.size(); ++i)
    if (selected[i] != selected[i - 1] + 1) return SelectionCheck::Gap;
  return SelectionCheck::Ok;
}

std::pair<std::size_t, std::size_t> SelectedPoints(const std::vector<FlightRow> &rows, const std::vector<int> &selected,
                                                   std::size_t pointCount) {
  // Example: rows start at points 0, 40 and 90 of 120. Selection [1] gives 40..89, and selection
  // [2] gives 90..119.
  const std::size_t first = rows[static_cast<std::size_t>(selected.front())].firstPoint;
  const std::size_t next = static_cast<std::size_t>(selected.back()) + 1;
  const std::size_t last = next < rows.size() ? rows[next].firstPoint - 1 : pointCount - 1;
  return {first, last};
}

}  // namespace hm
