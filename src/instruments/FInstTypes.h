// Instrument type numbers and what they select: one row per type byte
// (name, family, GPS or memory, IGC text, settings files and form, the
// families serving it) with the slots its families' routines register
// into, the picker list, file extensions and file names; the record that
// carries a memory image between the routines (instMemRecT), the flight
// directory (flDirListT) and the memory-image file (".qbm").
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flight/QBGlobal.h"

class wxWindow;

// ---- The type table ------------------------------------------------------------
//
// Everything a type byte selects is one row of the table below; every
// predicate and every dispatch of the suite reads its row. Type numbers
// appear nowhere else (besides the instrument families' own folders).

// Names of the type numbers 0 to 30 ("K060" for 1); index 0 is empty.
constexpr int kInstTypeCount = 31;
extern const std::array<const char *, kInstTypeCount> InstTypeNames;

// The type byte of "no instrument".
constexpr int kNoInstType = 0;

// The instrument families: whose download, directory reader and decoder
// serve a type. The IGC reader counts as the family of type 12 (a plain IGC
// file) and reads the IGC text of the GPS types.
enum class InstFamilyET {
  ifL000EC,         // 0, 2 to 7, 26 and above
  ifK060EC,         // 1
  ifNvDumpEC,       // 10, 11 (the second brand's memory dump)
  ifN000EC,         // 15, 16, 17
  ifN079EC,         // 23, 24
  ifM000EC,         // 8, 9, 13, 14, 18 to 22, 25
  ifIgcFileEC,      // 12: a plain IGC file
};

// The settings forms of the instrument families.
enum class InstSetupEntryET {
  iseVarioL0EC,        // the L000 series; every type without a form of its own
  iseVarioM0EC,        // the M000 family
  iseVarioN0EC,        // the N000 series with a form (16, 17)
  iseInstSetupN079EC,  // the settings dialog hosting the N079 frame
};

// One row: what a type byte is and which routines serve it.
struct instTypeRowT {
  const char *name;      // "" for 0 and for bytes above 30
  InstFamilyET family;   // the family it belongs to
  bool gps;              // a GPS instrument (else a memory one or none)
  bool deliversIgc;      // its flights are IGC texts, read by the IGC decoder
  const char *settingsExt;  // extension of its settings files, without dot
  bool secondBrand;      // a model of the second brand
  bool hasSettings;      // the settings command is offered for it
  InstSetupEntryET settingsForm;  // the form the settings command opens
  InstFamilyET download;   // whose download runs when it is configured
  InstFamilyET directory;  // whose directory reader lists a memory image of it
  InstFamilyET decoder;    // whose decoder turns a listed flight into a flight
};

// The row of a type; every int has one: bytes above 30 (and anything
// outside 0..255) share the row of an unknown L000-series type.
const instTypeRowT &InstTypeRow(int instType);

// The name of a type number; empty for 0 and for numbers above 30.
std::string InstTypeName(int instType);
// The family a type belongs to.
InstFamilyET InstFamilyOf(int instType);
// GPS types (8, 9, 12 to 14, 18 to 30).
bool IsGpsInstType(int instType);
// Types whose flights are IGC texts: the contest options and the IGC
// decoder apply to them.
bool InstTypeDeliversIgc(int instType);
// Models of the second brand (9, 10, 11, 14, 17, 19, 21, 24, 25, 29, 30).
bool IsSecondBrandInstType(int instType);
// False for "no instrument" (type 0).
bool InstTypeChosen(int instType);
// Types whose settings command is offered (2 to 5, 7 to 9, 13, 14, 16 to 25).
bool InstTypeHasSettings(int instType);
// The form the settings command opens for a type.
InstSetupEntryET InstSetupEntryFor(int instType);

// One entry of the instrument picker: display name and type number.
struct InstListItemT {
  std::string name;
  int instType = 0;
};

// Appends the picker list to `items` (what it held stays): text 1001 for
// "no instrument" (type 0), then the offered models in their fixed order.
void FillInstrumentList(std::vector<InstListItemT> &items);

// Fresh downloads of the types whose instruments may report no start time
// (13, 14): the list hides its start column while every start lies in the
// first minute of the day.
bool InstListHidesStartAtMidnight(int instType);
// GPS families whose flights the list stores one by one as IGC files (8, 9,
// 13, 14, 18 to 25); the others store the memory image.
bool InstStoresIgcFlights(int instType);

// Extension of a type's settings files, without dot (its row): "qb5" for 8
// to 14, "qb6" for 16 to 22 and 25, "qbfg" for 23 and 24, else "qbv".
std::string GetInstFileExt(int instType);
// "Default <name>.<ext>" with every "/" replaced by "-" ("Default L040-73.qbv").
std::string GetInstDefaultFileName(int instType);
// Settings value name of the type's last settings file: "CfgFile" + name.
std::string GetInstCfgKey(int instType);
// Name of the raw copy of a download: "qb" + name with blanks as "_" + ".qbm"
// ("qbN079_GPS.qbm").
std::string GetInstRawFileName(int instType);
// Name of the stored copy of a download: "qbYYMMDD.qbm" ("nvYYMMDD.qbm" for
// the second brand's memory dumps, types 10 and 11), year modulo 100.
std::string GetInstMemFileName(int instType, int year, int month, int day);

// A memory image downloaded from an instrument or read from a file. The
// record owns its block: Size() bytes, zero-filled when allocated, of which
// the first Used() hold data, followed by two zero guard bytes so that text
// readers always find a terminator. Moved, never copied: one owner at a
// time.
class instMemRecT {
 public:
  instMemRecT() = default;
  instMemRecT(instMemRecT &&other) noexcept;
  instMemRecT &operator=(instMemRecT &&other) noexcept;
  instMemRecT(const instMemRecT &) = delete;
  instMemRecT &operator=(const instMemRecT &) = delete;

  uint8_t imType = 0;     // instrument type of the image
  uint16_t imSerial = 0;  // serial number; 0 when the family reports none

  // True when a block is held.
  bool HasBlock() const { return !block_.empty(); }
  // Bytes allocated and bytes holding data.
  uint32_t Size() const { return size_; }
  uint32_t Used() const { return used_; }
  // Sets the bytes holding data; throws std::out_of_range above Size().
  void SetUsed(uint32_t used);

  // Replaces the block by a zero-filled one of `size` bytes; Used() 0.
  void Allocate(uint32_t size);
  // Frees the block; Size() and Used() 0.
  void Free();
  // Type and serial 0, no block.
  void Clear();
  // Keeps the first `size` bytes of the block (no change when larger);
  // Used() is cut to the new size.
  void Shrink(uint32_t size);
  // Puts a text into a new block: Used() = its length, Size() = length + 1,
  // a zero byte after the text.
  void SetText(std::string_view text);

  // The whole block (Size() bytes) and the used part.
  uint8_t *Data() { return block_.data(); }
  const uint8_t *Data() const { return block_.data(); }
  std::span<uint8_t> Block() { return {block_.data(), size_}; }
  std::span<const uint8_t> Block() const { return {block_.data(), size_}; }
  std::span<const uint8_t> UsedBytes() const { return {block_.data(), used_}; }
  std::string_view UsedText() const {
    return {reinterpret_cast<const char *>(block_.data()), used_};
  }

 private:
  std::vector<uint8_t> block_;  // size_ bytes + 2 guard bytes, or empty
  uint32_t size_ = 0;
  uint32_t used_ = 0;
};

// A list of flight-directory entries (flDirRecT, flight/QBGlobal.h):
// numbered from 1, entry n at index n - 1.
constexpr int kFlDirCount = 100;
using flDirListT = std::array<flDirRecT, kFlDirCount>;

// Zero-fills every entry of a directory.
void ClearFlightDir(flDirListT &dir);

// Contents of a memory-image file, by their recognising features.
// IGC text of a GPS flight: begins with the maker's "VOVU" or the second
// brand's "ATRM" manufacturer code.
bool MemImageIsMakersIgc(std::span<const uint8_t> image);
// Second-brand memory dump: begins with "012345".
bool MemImageIsNvDump(std::span<const uint8_t> image);
// K060 memory dump: exactly 8198 bytes, bytes 0 and 5 "N".
bool MemImageIsK060Dump(std::span<const uint8_t> image);
// L000 memory: a 512-byte system block and the data memory whose size the
// memory code in byte 404 names.
bool MemImageIsL000(std::span<const uint8_t> image);
// N000 memory: a 1280-byte settings image and the flight memory whose size
// the high nibble of byte 128 names.
bool MemImageIsN000(std::span<const uint8_t> image);

// The IGC text of a memory image from where its records begin: a UTF-8
// byte order mark that a text editor put in front, and what a memory read
// leaves before a log (0xFF bytes of erased memory, zero bytes, a Ctrl-Z,
// blanks) dropped; the bytes as they are when they begin with none of them.
std::string_view IgcTextOfImage(std::span<const uint8_t> image);

// What the IGC text of a memory image (IgcTextOfImage) holds of a log, as
// the IGC reader reads it. Lines are taken without the blanks and control
// bytes around them (a NUL, a Ctrl-Z); what follows the first fix the
// reader counts (a B record whose time and position read, validity "A") is
// not looked at: 0xFF padding of a memory read past the log, a line of text
// after the records.
enum class IgcTextET {
  // No IGC text: neither a fix nor an IGC record, or before the first fix a
  // line with a control byte other than a tab (the bytes of a memory image
  // or of a program; a NUL or a Ctrl-Z only inside it).
  itNoneEC,
  // IGC records (a header "HFDTE...", "HPPLT...", a B record's time
  // "B101112") and no fix the reader counts: every fix "V", garbled or cut.
  itRecordsEC,
  // A fix, every line before it an IGC record (a line that begins with one
  // of the record letters A to L).
  itLogEC,
  // A fix after lines the reader passes over ("Saved by logger tool 2.1",
  // "# comment", a date, "hfdte160624").
  itLogAfterTextEC,
};
IgcTextET MemImageIgcText(std::span<const uint8_t> image);

// The type of a memory-image file by its content alone (the open dialog's
// filter plays no part); the first rule that matches wins: the maker's IGC
// text 12, the second brand's dump 10, K060 dump 1, a log of IGC records
// 12 (MemImageIgcText itLogEC), L000 memory 4, N000 memory 16, a log after
// lines of text or IGC records without a fix 12 (which the IGC reader then
// refuses in its own words), text beginning with "0" 23 (an N079 flight
// list). 0 when none matches. A log of records is tested before the two
// memories that are known by their size alone, which a text of such a size
// would otherwise pass for; the looser forms of IGC text after them, whose
// skipped lines the bytes of such a memory could make.
int RecognizeMemImage(std::span<const uint8_t> image);

// Data-memory size of an L000 memory code (bits 0 to 2: 0, 8, 16, 24, 32,
// 40, 48 or 60 KB).
uint32_t L000DataMemorySize(uint8_t memoryCode);
// Flight-memory size of an N000 by byte 128 (high nibble 0, 1, 3, 7, 15
// give 2816, 6912, 15104, 31488, 64256 bytes; any other nibble 0).
uint32_t N000FlightMemorySize(uint8_t byte128);

// Reads a whole memory-image file into a new block of file size + 2 zero
// bytes: Size() = file size, Used() = bytes read (less only when the file
// shrank meanwhile), type and serial 0. Throws std::runtime_error when it
// cannot be read, is no regular file or is larger than kMaxMemImageFile,
// naming the file and the reason in the program's language
// (platform/langmod/FileReadText.h).
instMemRecT ReadMemImageFile(const std::string &path);
constexpr uint32_t kMaxMemImageFile = 256u << 20;

// Writes exactly the used bytes of the image to `path`, replacing any file
// of that name only when the write succeeds. Throws std::system_error.
void WriteMemImageFile(const std::string &path, const instMemRecT &image);

// ---- Routines the families register into the rows ------------------------------

// A family's routines. An empty function: the family has none of that kind
// in the program (yet), and what would call it stays disabled.
struct instRoutinesT {
  // Downloads the configured instrument's memory into memRec; 0 on success,
  // any other value on failure or cancel (the family has told the user).
  std::function<int(instMemRecT &memRec)> download;
  // Fills the directory of a memory image (all 100 entries zero-filled
  // first); returns the number of entries filled.
  std::function<int(instMemRecT &memRec, flDirListT &dir)> readDir;
  // Turns the listed flight `entry` of a memory image into flight; fileName
  // is the file the image came from or was stored in (empty: none yet).
  std::function<void(const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight,
                     const std::string &fileName)>
      decode;
  // GPS families: fetches flight `flightNr` of the instrument (its IGC
  // text) into memRec; 0 on success, any other value on failure or cancel
  // (the family has told the user).
  std::function<int(instMemRecT &memRec, int flightNr)> fetch;
};

// A settings form, run modally over `owner`; returns its modal result
// (wxID_OK, wxID_CANCEL, ...).
using instSetupFormT = std::function<int(wxWindow *owner)>;

// The routines in the slots of one type. The download family's directory
// reader also lists a fresh download (readDownloadDir): the M000 family
// lists its instrument's flights itself, while its files are IGC text.
struct instSlotsT : instRoutinesT {
  std::function<int(instMemRecT &memRec, flDirListT &dir)> readDownloadDir;
  instSetupFormT settingsForm;
};

// Puts a family's routines into the slots of every type whose row names the
// family for that slot (download with the fetcher and the reader of a fresh
// download, directory, decoder); an empty routine empties those slots
// again. Every directory reader fills at most kFlDirCount entries.
void RegisterInstFamily(InstFamilyET family, const instRoutinesT &routines);
// Puts a settings form into the slots of every type whose row opens `form`;
// an empty function takes it out again.
void RegisterInstSetupForm(InstSetupEntryET form, instSetupFormT run);
// The slots of a type; all empty for a number outside 0..255.
const instSlotsT &InstSlots(int instType);

// Reads (send false) or writes (send true) polar table polarNr (1..4) of the
// configured instrument; on success polar holds the table read back and the
// result is true; on failure or cancel the family has told the user, the
// result is false and polar keeps its values.
using instPolarTransferT =
    std::function<bool(wxWindow *owner, std::int16_t polarNr, bool send, instPolarRecT &polar)>;
// Puts the family's polar transfer in place; an empty function takes it out.
void RegisterInstPolarTransfer(instPolarTransferT run);
// True while a polar transfer is registered (the polar window's instrument
// buttons stay disabled otherwise).
bool InstPolarTransferAvailable();
// Runs the registered polar transfer; false (polar unchanged) when none is.
bool TransferInstPolar(wxWindow *owner, std::int16_t polarNr, bool send, instPolarRecT &polar);
