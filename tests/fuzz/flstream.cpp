// The flight's component stream (clipboard) and the extra-channel blob of
// the flight table on arbitrary bytes; what reads writes back in a form
// that reads and writes the same again.
// The first byte chooses the reader.
#include <cstdlib>

#include "FuzzSupport.h"
#include "flight/QBGlobal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes = qbfuzz::AsText(data + 1, size - 1);
  if (data[0] & 1) {
    std::unique_ptr<flDataT> flight;
    try {
      flight = ReadComponent(bytes);
    } catch (const EFlDataError &) {
      return 0;
    }
    auto again = ReadComponent(WriteComponent(*flight));
    if (WriteComponent(*again) != WriteComponent(*flight)) std::abort();
  } else {
    flDataT flight;
    try {
      flight.LoadExtData(bytes);
    } catch (const EFlDataError &) {
      return 0;
    }
    std::string out, again;
    flight.SaveExtData(out);
    flDataT copy;
    copy.LoadExtData(out);
    copy.SaveExtData(again);
    if (again != out) std::abort();
  }
  return 0;
}
