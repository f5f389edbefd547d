// Every airspace reader on arbitrary bytes: a parse error or airspaces
// whose numbers lie within the own file's bounds (longitude -180..180,
// latitude -90..90, radius 0..285 km); what one reads, the own file
// writes, and it comes back with as many airspaces of the same names and
// descriptions. The own file refusing what a reader took is a finding,
// named with the reader's and the own file's words before the harness
// stops.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "formats/QBAirspaceFormats.h"
#include "util/UParseError.h"

namespace {

bool OnTheGlobe(const InstBoundItemCT &p) { return std::fabs(p.Lon) <= 180 && std::fabs(p.Lat) <= 90; }

// Whether every number of the item lies within the own file's bounds.
bool WithinBounds(const InstBoundItemCT &item) {
  if (!OnTheGlobe(item)) return false;
  if (const auto *c = dynamic_cast<const InstBoundCircleCT *>(&item)) return IsCircleRadius(c->RadiusKm);
  if (const auto *a = dynamic_cast<const InstBoundArcCT *>(&item))
    return OnTheGlobe(a->StartPoint) && OnTheGlobe(a->EndPoint);
  return true;
}

}  // namespace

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
    for (std::size_t a = 0; a < list.size(); ++a)
      for (const auto &item : list[a]->Bounds)
        if (!WithinBounds(*item)) {
          std::fprintf(stderr, "Airspace %zu of the %s reader holds a number beyond the own file's bounds\n", a + 1,
                       names[f]);
          std::abort();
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
