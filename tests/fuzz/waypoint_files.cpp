// Every waypoint reader on arbitrary bytes: a parse error or lists; what one
// reads, the GPX and SeeYou writers write, and the GPX comes back with as
// many waypoints as were written.
#include <cstdlib>

#include "FuzzSupport.h"
#include "formats/QBWaypointFormats.h"
#include "util/UParseError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes = qbfuzz::AsText(data, size);
  const std::unique_ptr<WaypointFormatCT> formats[] = {
      std::make_unique<OwnWaypointFormatCT>(), std::make_unique<CompeGpsFormatCT>(),
      std::make_unique<SeeYouFormatCT>(),      std::make_unique<GpxFormatCT>(),
      std::make_unique<SwissMapWaypointFormatCT>(), std::make_unique<KmlFormatCT>()};
  NullOperationCT op;
  for (const auto &format : formats) {
    InstWaypointDataT lists;
    try {
      format->Read(bytes, "fuzz", lists, op);
    } catch (const EParseError &) {
      continue;
    }
    (void)WriteSeeYou(lists);
    (void)WriteKmlWaypoints(lists);
    InstWaypointDataT back;
    ReadGpxWaypoints(WriteGpxWaypoints(lists), "fuzz.gpx", back);
    // Route points the list lacks come back as waypoints too.
    if (back.Waypoints.size() < lists.Waypoints.size() || back.Routes.size() != lists.Routes.size()) std::abort();
  }
  return 0;
}
