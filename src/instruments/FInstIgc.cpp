#include "instruments/FInstIgc.h"

#include <string_view>

int ReadIgcFlightDir(instMemRecT &memRec, flDirListT &dir) {
  dir.fill(flDirRecT{});
  std::string_view text = memRec.UsedText();
  if (text.empty() || InstTypeRow(memRec.imType).directory != InstFamilyET::ifIgcFileEC) return 0;
  // A byte order mark that a text editor put in front of the log would hide
  // its first record (the A record, which names the instrument).
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  IgcDataCT igc(text);
  if (igc.FixCount() == 0) throw EIgcError("The IGC text holds no usable fix (B record).");
  std::string normalised = igc.Text();
  memRec.SetText(normalised);
  dir[0] = igc.Header;
  return 1;
}

void DecodeIgcFlight(const instMemRecT &memRec, flDataT &flight, const std::string &fileName) {
  const std::string_view text = memRec.UsedText();
  if (!InstTypeDeliversIgc(memRec.imType) || text.empty()) return;
  IgcDataCT igc(text);
  igc.FileName = fileName;
  igc.FillFlData(flight);
}

void RegisterIgcInstRoutines() {
  instRoutinesT routines;
  routines.readDir = ReadIgcFlightDir;
  routines.decode = [](const flDirRecT &, const instMemRecT &memRec, flDataT &flight, const std::string &fileName) {
    DecodeIgcFlight(memRec, flight, fileName);
  };
  RegisterInstFamily(InstFamilyET::ifIgcFileEC, routines);
}
