#include "instruments/FInstIgc.h"

#include <string_view>

int ReadIgcFlightDir(instMemRecT &memRec, flDirListT &dir) {
  dir.fill(flDirRecT{});
  if (memRec.Used() == 0 || InstTypeRow(memRec.imType).directory != InstFamilyET::ifIgcFileEC) return 0;
  // A byte order mark or the 0xFF bytes of erased memory in front of the log
  // would hide its first record (the A record, which names the instrument).
  IgcDataCT igc(IgcTextOfImage(memRec.UsedBytes()));
  igc.RequireFix();
  std::string normalised = igc.Text();
  memRec.SetText(normalised);
  dir[0] = igc.Header;
  return 1;
}

void RefuseIgcTextWithoutFix(const instMemRecT &memRec, const std::string &fileName) {
  // Read only when the type test found no fix: the reader asks the UTC
  // offset of a log without a time zone at its first fix, which the list
  // would then ask a second time.
  if (MemImageIgcText(memRec.UsedBytes()) != IgcTextET::itRecordsEC) return;
  IgcDataCT igc(IgcTextOfImage(memRec.UsedBytes()));
  igc.FileName = fileName;
  igc.RequireFix();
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
