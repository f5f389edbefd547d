// Every airspace reader on arbitrary bytes: a parse error or airspaces;
// what one reads, the own file writes, and it comes back with as many
// airspaces.
#include <cstdlib>

#include "FuzzSupport.h"
#include "formats/QBAirspaceFormats.h"
#include "util/UParseError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes = qbfuzz::AsText(data, size);
  const std::unique_ptr<AirspaceFormatCT> formats[] = {std::make_unique<OpenAirFormatCT>(),
                                                       std::make_unique<OwnAirspaceFormatCT>(),
                                                       std::make_unique<SwissMapAirspaceFormatCT>()};
  NullOperationCT op;
  for (const auto &format : formats) {
    InstAirspaceListCT list;
    try {
      format->Read(bytes, "fuzz", list, op);
    } catch (const EParseError &) {
      continue;
    }
    InstAirspaceListCT back;
    ReadAirspaceXml(WriteAirspaceXml(list), "fuzz.va5", back);
    if (back.size() != list.size()) std::abort();
    for (const auto &a : list) (void)a->GetPolygon();
  }
  return 0;
}
