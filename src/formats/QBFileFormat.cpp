/*
 * Implements the registry lookups and the whole-file read declared in its header. FormatsFor
 * creates each row's format through its factory to learn its data and caps. DetectFormat and
 * FormatForExtension consider only the rows it returns. FindFormat and FormatForFilter walk the
 * table directly.
 */
#include "formats/QBFileFormat.h"

#include "flight/QBIgcLib.h"
#include "formats/QBLegacyStream.h"
#include "platform/langmod/FileReadText.h"
#include "util/UInputFile.h"
#include "util/UStrLib.h"

// The row's extensions are already lower case, so only the file's is lowered: "Track.IGC" gives
// "igc" and matches the row "igc". A name without an extension gives false.
bool FormatEntryT::HasExtension(const std::filesystem::path &fileName) const {
  std::string ext = fileName.extension().string();
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  if (ext.empty()) return false;
  ext = LowerAscii(ext);
  std::string_view rest = extensions;
  // Walks the ";"-separated list. For "vas;txt;vaf" and "txt", the first piece "vas" fails, the
  // rest becomes "txt;vaf", and its first piece matches.
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    if (rest.substr(0, semi) == ext) return true;
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return false;
}

const FormatEntryT *FindFormat(std::span<const FormatEntryT> table, std::string_view name) {
  for (const FormatEntryT &entry : table)
    if (entry.name == name) return &entry;
  return nullptr;
}

std::vector<const FormatEntryT *> FormatsFor(std::span<const FormatEntryT> table, FormatDataET data, unsigned caps) {
  std::vector<const FormatEntryT *> rows;
  for (const FormatEntryT &entry : table) {
    const std::unique_ptr<FileFormatIntf> format = entry.factory();
    // Every requested bit must be present, so caps 0 takes every format of data. A row whose
    // factory gives null is left out.
    if (format && format->Data() == data && (format->Caps() & caps) == caps) rows.push_back(&entry);
  }
  return rows;
}

const FormatEntryT *DetectFormat(std::span<const FormatEntryT> table, FormatDataET data,
                                 const std::filesystem::path &fileName, std::string_view head) {
  // Yes with the extension 4, Yes 3, Maybe with the extension 2, Maybe 1.
  const FormatEntryT *best = nullptr;
  int bestScore = 0;
  for (const FormatEntryT *entry : FormatsFor(table, data, fcReadEC)) {
    const SniffET sniff = entry->factory()->Sniff(head);
    if (sniff == SniffET::snNoEC) continue;
    // A Yes without the extension (3) still beats a Maybe with it (2). The strict ">" keeps the
    // earlier row when two rows score the same.
    const int score = (sniff == SniffET::snYesEC ? 3 : 1) + (entry->HasExtension(fileName) ? 1 : 0);
    if (score > bestScore) {
      best = entry;
      bestScore = score;
    }
  }
  return best;
}

const FormatEntryT *FormatForFilter(std::span<const FormatEntryT> table, FormatDataET data, int filterIndex,
                                    bool save) {
  // A place of 0 or below means none. The data check separates rows that share a place: open place
  // 2 is CompeGPS for waypoints and Quillbar for airspaces.
  if (filterIndex <= 0) return nullptr;
  for (const FormatEntryT &entry : table) {
    if ((save ? entry.saveFilter : entry.openFilter) != filterIndex) continue;
    const std::unique_ptr<FileFormatIntf> format = entry.factory();
    if (format && format->Data() == data) return &entry;
  }
  return nullptr;
}

const FormatEntryT *FormatForExtension(std::span<const FormatEntryT> table, FormatDataET data,
                                       const std::filesystem::path &fileName) {
  for (const FormatEntryT *entry : FormatsFor(table, data, fcReadEC))
    if (entry->HasExtension(fileName)) return entry;
  return nullptr;
}

std::uint64_t MaxFileBytes(FormatDataET data) {
  switch (data) {
    case FormatDataET::fdFlightEC: return kMaxIgcFileBytes;
    case FormatDataET::fdWaypointsEC: return kMaxWaypointFileBytes;
    case FormatDataET::fdAirspaceEC: return kMaxAirspaceFileBytes;
    case FormatDataET::fdLogBookEC: return kMaxLegacyFileBytes;
  }
  return kMaxLegacyFileBytes;
}

std::string ReadFormatFile(const std::filesystem::path &fileName, std::uint64_t maxBytes) {
  InputFileCT in(fileName.string());
  std::optional<std::string> bytes = in.ReadAll(maxBytes);
  if (!bytes) throw EParseError(fileName.string(), FileReadReason(in.Error()));
  return std::move(*bytes);
}
