// The old object-stream flight files (both variants) on arbitrary bytes:
// a file is read, refused or raises the reader's own error; what is read
// gives samples that the sample blob holds and reads back.
#include <cstdlib>

#include "FuzzSupport.h"
#include "flight/QBFlightBlob.h"
#include "formats/QBLegacyImport.h"
#include "logbook/QBLegacyWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  legacyFileT out;
  try {
    if (!ImportLegacyObjectFile(qbfuzz::AsText(data, size), "fuzz.vtk", out)) return 0;
  } catch (const ELegacyFileError &) {
    return 0;
  }
  if (out.samples.size() > static_cast<std::size_t>(kMaxCollectionSize)) std::abort();
  const std::string blob = LegacySamplesBlob(out.samples);
  if (!blob.empty()) {
    flDataT flight;
    FlightDataFromBlob(blob, flight);
    if (flight.ValCnt() != static_cast<std::int32_t>(out.samples.size())) std::abort();
  }
  return 0;
}
