// The old flight texts on arbitrary bytes: read or the reader's own error;
// what is read gives samples that the sample blob holds and reads back.
#include <cstdlib>

#include "FuzzSupport.h"
#include "flight/QBFlightBlob.h"
#include "formats/QBLegacyText.h"
#include "logbook/QBLegacyWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  legacyFileT out;
  try {
    if (!ImportLegacyFlightText(qbfuzz::AsText(data, size), "fuzz.txt", out)) return 0;
  } catch (const ELegacyFileError &) {
    return 0;
  }
  if (!out.blob.empty() || !out.waypoints.empty()) std::abort();
  const std::string blob = LegacySamplesBlob(out.samples);
  if (!blob.empty()) {
    flDataT flight;
    FlightDataFromBlob(blob, flight);
    if (flight.ValCnt() != static_cast<std::int32_t>(out.samples.size())) std::abort();
  }
  return 0;
}
