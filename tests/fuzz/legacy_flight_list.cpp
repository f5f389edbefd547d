// The old text flight lists on arbitrary bytes: read, refused or nothing;
// a blob that is written reads back with the record's interval.
#include <cstdlib>

#include "FuzzSupport.h"
#include "flight/QBFlightBlob.h"
#include "formats/QBLegacyText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  legacyFileT out;
  try {
    if (!ImportLegacyFlightList(qbfuzz::AsText(data, size), "fuzz.txt", out)) return 0;
  } catch (const ELegacyRefused &) {
    return 0;
  }
  if (!out.blob.empty()) {
    flDataT flight;
    FlightDataFromBlob(out.blob, flight);
    if (flight.RecMode() != rmAltiSpeedEC || flight.RecInt < 1) std::abort();
  }
  return 0;
}
