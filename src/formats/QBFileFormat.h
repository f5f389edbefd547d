// File formats behind one interface and one registry: the flight, waypoint,
// route, airspace and legacy log book files that Quillbar reads or writes.
//
// A format says what it holds (Data), whether it reads and writes (Caps),
// and how well the first bytes of a file fit it (Sniff); ModelFormatIntf<M>
// adds reading and writing of its model M. The registry (QBFormatRegistry.cpp)
// is one table of name, file extensions and factory; DetectFormat picks a
// row by content first and by extension second. How to add a format: see
// the checklist in QBIgcFormat.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "util/UOperation.h"
#include "util/UParseError.h"

// What the files of a format hold.
enum class FormatDataET { fdFlightEC, fdWaypointsEC, fdAirspaceEC, fdLogBookEC };

// What a format can do with its files (bits).
enum FormatCapsET : unsigned { fcReadEC = 1, fcWriteEC = 2 };

// How well the first bytes of a file fit a format.
enum class SniffET {
  snNoEC,     // the content is of another kind
  snMaybeEC,  // could be, the content has no mark of its own (text formats)
  snYesEC,    // the content carries the format's mark (a root element, a first record)
};

// The bytes of a file that DetectFormat passes to Sniff: its beginning.
inline constexpr std::size_t kFormatHeadBytes = 4096;

class FileFormatIntf {
 public:
  virtual ~FileFormatIntf() = default;
  virtual FormatDataET Data() const = 0;
  // fcReadEC, fcWriteEC or both.
  virtual unsigned Caps() const = 0;
  // Decides from the first bytes of a file alone (at most kFormatHeadBytes,
  // fewer when the file is shorter; a line may be cut at the end).
  virtual SniffET Sniff(std::string_view head) const = 0;
};

// A format of the model M (flDataT for flights, the waypoint and route
// lists, the airspace list, ...).
template <class M>
class ModelFormatIntf : public FileFormatIntf {
 public:
  using ModelT = M;
  // Reads the whole content of a file or memory image into model, which the
  // caller has just created; source names it in errors (a file name, or a
  // description of the memory image). Raises EParseError (or an error
  // derived from it) naming the source, the line and the raw line, and then
  // leaves model as it was. op gets the stages of long reads.
  virtual void Read(std::string_view bytes, const std::string &source, M &model, OperationIntf &op) const = 0;
  // The whole file of model. Only for formats with fcWriteEC; the others
  // raise std::logic_error.
  virtual std::string Write(const M &model, OperationIntf &op) const {
    (void)model;
    (void)op;
    throw std::logic_error("this file format cannot be written");
  }
};

// One row of the registry.
struct FormatEntryT {
  std::string_view name;        // unique, shown in file dialogs ("IGC flight")
  std::string_view extensions;  // without dots, ";" between them, lower case ("igc")
  std::unique_ptr<FileFormatIntf> (*factory)();
  // The format's place (from 1) in the filter lists of the open and the
  // save dialog of its documents; 0 where it has none.
  int openFilter = 0;
  int saveFilter = 0;

  // True when fileName's extension (any case, with or without the dot) is
  // one of the row's extensions.
  bool HasExtension(const std::filesystem::path &fileName) const;
};

// The registry, in table order.
std::span<const FormatEntryT> FileFormats();

// The row of that name in table (exact match), or null.
const FormatEntryT *FindFormat(std::span<const FormatEntryT> table, std::string_view name);
inline const FormatEntryT *FindFormat(std::string_view name) { return FindFormat(FileFormats(), name); }

// The rows whose format holds `data` and can do all of `caps`, in table
// order (the choices of an open or save dialog).
std::vector<const FormatEntryT *> FormatsFor(std::span<const FormatEntryT> table, FormatDataET data, unsigned caps);
inline std::vector<const FormatEntryT *> FormatsFor(FormatDataET data, unsigned caps) {
  return FormatsFor(FileFormats(), data, caps);
}

// The format that reads a file of `data` with that name and beginning: a
// content mark (Yes) beats the extension, the extension breaks ties, a
// Maybe is taken only where no format says Yes; table order decides the
// rest. Null when every format that reads `data` says No.
const FormatEntryT *DetectFormat(std::span<const FormatEntryT> table, FormatDataET data,
                                 const std::filesystem::path &fileName, std::string_view head);
inline const FormatEntryT *DetectFormat(FormatDataET data, const std::filesystem::path &fileName,
                                        std::string_view head) {
  return DetectFormat(FileFormats(), data, fileName, head);
}

// The row of a format of `data` at that place of the open (save: the
// save) dialog's filter list; null when none stands there.
const FormatEntryT *FormatForFilter(std::span<const FormatEntryT> table, FormatDataET data, int filterIndex,
                                    bool save);
inline const FormatEntryT *FormatForFilter(FormatDataET data, int filterIndex, bool save) {
  return FormatForFilter(FileFormats(), data, filterIndex, save);
}

// The first row of a readable format of `data` that lists fileName's
// extension; null when none does.
const FormatEntryT *FormatForExtension(std::span<const FormatEntryT> table, FormatDataET data,
                                       const std::filesystem::path &fileName);
inline const FormatEntryT *FormatForExtension(FormatDataET data, const std::filesystem::path &fileName) {
  return FormatForExtension(FileFormats(), data, fileName);
}

// The row's format as a format of M; null when it holds another model.
template <class M>
std::unique_ptr<ModelFormatIntf<M>> CreateFormat(const FormatEntryT &entry) {
  std::unique_ptr<FileFormatIntf> format = entry.factory();
  if (auto *typed = dynamic_cast<ModelFormatIntf<M> *>(format.get())) {
    format.release();
    return std::unique_ptr<ModelFormatIntf<M>>(typed);
  }
  return nullptr;
}

// The largest file read for each kind of data, far above any real one: a
// whole continent's airspaces or a world's waypoints take tens of MB. The
// IGC and the old files have their readers' bounds (kMaxIgcFileBytes,
// kMaxLegacyFileBytes).
inline constexpr std::uint64_t kMaxWaypointFileBytes = std::uint64_t{128} << 20;
inline constexpr std::uint64_t kMaxAirspaceFileBytes = std::uint64_t{128} << 20;
std::uint64_t MaxFileBytes(FormatDataET data);

// The whole file as bytes. Raises EParseError naming the file (line 0)
// and the reason when it cannot be opened or read, is no regular file (a
// folder, FIFO or device is refused before it is opened) or holds more
// than maxBytes.
std::string ReadFormatFile(const std::filesystem::path &fileName, std::uint64_t maxBytes = kMaxAirspaceFileBytes);

// Reads the file into model (just created by the caller) with the format of
// `data` that DetectFormat picks from table, and returns its row. Raises
// EParseError naming the file when it cannot be read, when no format of M
// takes it, or when the format refuses it (model then stays as it was).
template <class M>
const FormatEntryT &ReadWithFormat(std::span<const FormatEntryT> table, FormatDataET data,
                                   const std::filesystem::path &fileName, M &model, OperationIntf &op) {
  const std::string bytes = ReadFormatFile(fileName, MaxFileBytes(data));
  const std::string_view head = std::string_view(bytes).substr(0, kFormatHeadBytes);
  const FormatEntryT *entry = DetectFormat(table, data, fileName, head);
  std::unique_ptr<ModelFormatIntf<M>> format = entry ? CreateFormat<M>(*entry) : nullptr;
  if (!format) throw EParseError(fileName.string(), "the file is in none of the formats that can be read here");
  format->Read(bytes, fileName.string(), model, op);
  return *entry;
}
