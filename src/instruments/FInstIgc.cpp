#include "instruments/FInstIgc.h"

#include <algorithm>
#include <iterator>
#include <string_view>


int ReadIgcFlightDir(instMemRecT &memRec, flDirListT &dir) {
  dir.fill(flDirRecT{});
  static constexpr std::uint8_t kTypes[] = {8, 9, 12, 13, 14, 18, 19, 20, 21, 22, 25};
  const std::string_view text = memRec.UsedText();
  if (text.empty() || std::find(std::begin(kTypes), std::end(kTypes), memRec.imType) == std::end(kTypes)) return 0;
  IgcDataCT igc(text);
  if (igc.FixCount() == 0) throw EIgcError("The IGC text holds no usable fix (B record).");
  std::string normalised = igc.Text();
  memRec.SetText(normalised);
  dir[0] = igc.Header;
  return 1;
}

void DecodeIgcFlight(const instMemRecT &memRec, flDataT &flight, const std::string &fileName) {
  const std::uint8_t t = memRec.imType;
  const bool igcType = t == 8 || t == 9 || t == 12 || t == 13 || t == 14 || (t >= 18 && t <= 30);
  const std::string_view text = memRec.UsedText();
  if (!igcType || text.empty()) return;
  IgcDataCT igc(text);
  igc.FileName = fileName;
  igc.FillFlData(flight);
}
