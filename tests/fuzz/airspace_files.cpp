// Every airspace reader on arbitrary bytes: a parse error or airspaces;
// what one reads, the own file writes, and it comes back with as many
// airspaces of the same names and descriptions. The own file refusing what
// a reader took is a finding, named with the reader's and the own file's
// words before the harness stops.
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "formats/QBAirspaceFormats.h"
#include "util/UParseError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes = qbfuzz::AsText(data, size);
  const std::unique_ptr<AirspaceFormatCT> formats[] = {std::make_unique<OpenAirFormatCT>(),
                                                       std::make_unique<OwnAirspaceFormatCT>(),
                                                       std::make_unique<SwissMapAirspaceFormatCT>()};
  const char *const names[] = {"OpenAir", "own file", "SwissMap 50"};
  NullOperationCT op;
  for (std::size_t f = 0; f < std::size(formats); ++f) {
    InstAirspaceListCT list;
    try {
      formats[f]->Read(bytes, "fuzz", list, op);
    } catch (const EParseError &) {
      continue;
    }
    InstAirspaceListCT back;
    try {
      ReadAirspaceXml(WriteAirspaceXml(list), "fuzz.va5", back);
    } catch (const EParseError &e) {
      std::fprintf(stderr, "The %s reader took %zu airspaces that the own file refuses: %s\n", names[f], list.size(),
                   e.what());
      std::abort();
    }
    if (back.size() != list.size()) {
      std::fprintf(stderr, "The %s reader took %zu airspaces, the own file gives back %zu\n", names[f], list.size(),
                   back.size());
      std::abort();
    }
    for (std::size_t a = 0; a < list.size(); ++a)
      if (back[a]->Name != list[a]->Name || back[a]->Description != list[a]->Description) {
        std::fprintf(stderr, "Airspace %zu of the %s reader comes back from the own file with another text\n", a + 1,
                     names[f]);
        std::abort();
      }
    for (const auto &a : list) (void)a->GetPolygon();
  }
  return 0;
}
