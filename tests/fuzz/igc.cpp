// The IGC reader on arbitrary text: the header pass, the conversion into a
// flight (with the resampling of irregular logs) and the flight's component
// stream of the result, which must read back.
#include <cstdlib>

#include "FuzzSupport.h"
#include "flight/QBGlobal.h"
#include "flight/QBIgcLib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  IgcDataCT igc(qbfuzz::AsText(data, size));
  (void)igc.Text();
  flDataT flight;
  try {
    igc.FillFlData(flight);
  } catch (const EIgcError &) {
    return 0;
  }
  const std::string stream = WriteComponent(flight);
  auto back = ReadComponent(stream);
  if (!back || back->ValCnt() != flight.ValCnt()) std::abort();
  return 0;
}
