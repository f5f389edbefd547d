// The IGC reader: an IGC flight file held as lines, its header pass (the
// flight-list entry of a GPS download), the conversion into a flight,
// the resampling of irregular fixes onto the recording interval, and the
// short IGC file name. The flight list and decoder of GPS instruments whose
// memory holds IGC text are in instruments/FInstIgc.h.
//
// Columns are 1-based and count on the trimmed line, as the IGC records
// define them: "B" HHMMSS DDMMmmm N DDDMMmmm E V PPPPP GGGGG [extensions].
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flight/QBGlobal.h"
#include "util/UOperation.h"
#include "util/UParseError.h"

// A text that cannot become a flight: a file that cannot be read, or a text
// without one usable fix. Source() is the file name ("IGC text" for a text
// without one); Line() and RawLine() the B record that was refused when the
// text holds no usable fix, line 0 when there was none. ShownReason() says
// why in the program's language (ParseErrorText, platform/langmod/
// FileReadText.h, makes the box's text).
// The largest IGC file read: a day's log at one fix a second takes about
// 4 MB; a million fixes with extensions still fit.
inline constexpr std::uint64_t kMaxIgcFileBytes = std::uint64_t{128} << 20;

class EIgcError : public EParseError {
 public:
  using EParseError::EParseError;
  // An error without source and line.
  explicit EIgcError(const std::string &message) : EParseError(std::string(), message) {}
};

// What the reader asks of the windows around it. Every member may be empty.
struct IgcHooksT {
  // Asks the pilot for the UTC offset of a text that has no time zone
  // header (caption text 4066, prompt 4067). proposal is the system's offset
  // with daylight saving as "h:mm". Returns the answer as "h:mm" (the
  // display locale's decimal separator already turned into ":"), or nothing
  // when the pilot cancels. Empty: the question counts as cancelled.
  std::function<std::optional<std::string>(const std::string &proposal)> AskUtcOffset;
  // Reads the contest claim file beside an IGC file into the flight's task
  // points; returns true when it did. Empty: task times come from the
  // declared task alone.
  std::function<bool(flDataT &flight, const std::filesystem::path &claimFile)> ReadClaim;
  // The operation that shows the conversion's steps (text 1531) when the
  // caller gives none: the main window's busy indicator. Empty: nothing
  // shows.
  std::function<std::unique_ptr<OperationIntf>()> Busy;
};

// Installs the hooks for every later reader (the windows do it at start).
void SetIgcHooks(IgcHooksT hooks);
// The hooks installed now.
const IgcHooksT &CurrentIgcHooks();

// One channel of values per fix: the computed GPS altitude ("GPA") and
// ground speed ("GSP"), or an extension of the B records declared in the
// I record.
class IgcExtDataCT {
 public:
  // Source, Kind and Label come from the code (GPA, GSP, TAS, WSP, OAT;
  // others: source 0, kind 0, no label).
  IgcExtDataCT(std::string code, std::int32_t firstCol, std::int32_t lastCol);

  // "label (code)", or the code alone when the channel has no label.
  std::string GetDisplayName() const;
  // Stores a value, growing the channel to index + 1 when needed.
  void SetValue(std::size_t index, std::int16_t value);
  std::int16_t GetValue(std::size_t index) const { return Values[index]; }
  void SetCount(std::size_t count) { Values.resize(count); }

  std::string Code;           // three letters
  std::int32_t FirstCol = -1;  // columns of the value in a B record; -1: computed
  std::int32_t LastCol = -1;
  std::uint8_t Source = 0;     // the bit it sets in IgcDataCT::Sources
  flIntArrayT Values;          // one per fix
  std::uint8_t Kind = 0;       // kind of the extra channel it becomes
  std::string Label;           // language placeholder
};

// One IGC text and its conversion into a flight.
class IgcDataCT {
 public:
  // An empty object: no lines, no channels, a zero header.
  IgcDataCT();
  // Takes text as lines (CR LF, CR or LF end a line; a last line without a
  // line end counts too) and runs the header pass, which may ask the UTC
  // offset and then inserts the line "HPTZNUTCOFFSET:h:mm".
  //
  // A file holds one log, and a log ends only where another begins, run
  // into the file (two logs joined into one, a logger that appends its
  // next flight): after the log's first fix with GPS, at an A record, or at
  // a date record ("HFDTE...") of another date whose fixes do not go on
  // from the log's. Neither the header pass nor the conversion reads from
  // there on (the lines stay in the text). A date record written late or
  // again is part of the log: one of the log's date; the first of a log
  // without one, which dates the log wherever it stands; one, whatever its
  // date, whose first fix after it goes on from the log's fixes within 5
  // minutes of their times ("B235000", "HFDTE" of the next day, "B235001");
  // one whose first fix after it, read on its date, lies where the times
  // of the log's fixes continued put it (the next day's after the flight
  // crossed 00:00 UTC: "B235959", "HFDTE" of the next day, "B000000"). Such
  // a record moves no fix to another day.
  explicit IgcDataCT(std::string_view text);
  // Reads a file the same way and sets FileName. Raises EIgcError naming
  // the file and the reason when it cannot be read, is no regular file (a
  // folder, FIFO or device is refused before it is opened) or holds more
  // than kMaxIgcFileBytes.
  static std::unique_ptr<IgcDataCT> CreateFromFile(const std::filesystem::path &fileName);
  ~IgcDataCT();
  IgcDataCT(const IgcDataCT &) = delete;
  IgcDataCT &operator=(const IgcDataCT &) = delete;

  // Converts the whole text into data, a flight the caller has just created:
  // header, samples, track, declared task, marks and extra channels. Raises
  // EIgcError, leaving data as it was, when the text holds no usable fix:
  // it names FileName and the first B record that was refused.
  // With fewer than 5 fixes the flight keeps record mode rmNoneEC.
  // op shows the steps: text 1531 and the step digit, progress 1 to 5 of 5
  // as the steps begin, and progress 0 when the conversion ends on any path.
  void FillFlData(flDataT &data, OperationIntf &op);
  void FillFlData(flDataT &data);
  // Raises the EIgcError of FillFlData when the text holds no usable fix
  // (naming FileName and the first B record refused, or saying that the
  // text holds no B record); nothing when a fix counted.
  void RequireFix() const;

  // Sets data's sample count and sizes every channel of Channels to it.
  void SetSampleCount(flDataT &data, std::int32_t count);
  // Puts a flight whose fixes are not on the grid of its record interval
  // onto it, flRTime div RecInt + 1 samples at 0, RecInt, 2 RecInt, ... s,
  // by fitting curves through the fixes; marks, take-off and landing indexes
  // move with their times. Across a gap of many intervals the curves run as
  // good as straight from the fix before it to the fix after it, since the
  // gap's long chord outweighs the short ones in the tangents at both ends:
  // positions and altitudes there are interpolated between those two fixes
  // (the real logs at hand: within 6 m of the line and 4 m of the straight
  // climb over gaps of 36 s to 10 min, the longest 7.5 km).
  // Does nothing when the interval is below 1 s or there are fewer than 2 fixes.
  void Resample(flDataT &data);
  // Appends every channel of the given kinds, in that order of kinds, to
  // data as an extra channel named by its display name.
  void AddExtChannels(flDataT &data, std::initializer_list<std::uint8_t> kinds);

  // The lines joined, each ended by CR LF.
  std::string Text() const;
  // Fixes the header pass kept; unlike Header.drLast it does not stop at
  // 65,535. The fixes are those CleanIgcFixes (QBIgcClean.h) keeps of the
  // B records, and the interval is the one it chooses; the conversion
  // takes the same fixes.
  //
  // Samples lie on the grid of the record interval: a log whose fixes are
  // not each on it, with none missing, is cleared drRegular and resampled.
  std::int32_t FixCount() const { return fixCount_; }

  IgcExtDataCT *GpaChannel = nullptr;  // computed GPS altitude, m
  IgcExtDataCT *TasChannel = nullptr;  // I-record channel "TAS", or none
  IgcExtDataCT *GspChannel = nullptr;  // computed ground speed, km/h (-9999: none)
  std::vector<std::unique_ptr<IgcExtDataCT>> Channels;  // GPA, GSP, then the I-record channels
  // The lines without their ends: views into the text this object keeps
  // (and into the offset line the header pass may insert). A line put in
  // from outside must outlive the object.
  std::vector<std::string_view> Lines;
  flDirRecT Header;
  std::uint8_t Sources = 0;  // bit 2: the barometric altitude varies
  std::string FileName;      // used to find the claim file beside it

 private:
  // A B record the header pass took as a fix; the conversion takes the same.
  struct FixT {
    std::size_t line = 0;            // index into Lines
    std::int32_t time = 0;           // s after the start's local midnight, continued past it
    std::int32_t baro = 0, gps = 0;  // the altitude columns as they stand
    std::uint32_t lat = 0, lon = 0;  // thousandths of a minute from the equator and the meridian
    bool south = false, west = false;
    char valid = 'A';                // column 25
  };

  // What the conversion's walk over the records found besides the samples.
  struct RecordsReadT {
    std::int32_t fixes = 0;                                   // samples filled
    std::vector<std::int32_t> validityChanges;                // track times where the validity changes
    std::vector<std::pair<std::int32_t, std::uint8_t>> events;  // index of the fix after each event, and its mark flags
  };

  void ReadHeader();
  // The header's figures in the flight, with a sample per fix.
  void StartFlight(flDataT &data);
  // The samples of the kept fixes, the declared task, the instrument
  // serial, the start from an STA event.
  RecordsReadT ReadRecords(flDataT &data);
  // The task's times from the claim file beside the log, else from the
  // declared task (SetTaskTimes).
  void ReadTaskTimes(flDataT &data);
  // Puts the fixes of a log whose fixes each lie on the grid of its
  // interval, some grid points without one, onto the grid: each fix at its
  // point, the points between two fixes on the straight line between them.
  void FillGrid(flDataT &data);
  // Marks at the ends of the stretches without a GPS fix, and the speed
  // inside them from the speeds around them.
  void MarkStretchesWithoutFix(flDataT &data, const std::vector<std::int32_t> &validityChanges);
  // The local time of day of the first fix from its UTC seconds; moves the
  // date when the offset takes it across local midnight.
  std::int32_t StartTime(std::int32_t utcSeconds);
  // The time of an E record's columns 2-7 on the clock of the fixes: s
  // after the start's local midnight, continued past it.
  std::int32_t EventTime(std::string_view line) const;
  void ShiftDate(int days);
  void SetDate(int year, int month, int day);

  // The name errors give the text: FileName, or "IGC text".
  std::string SourceName() const;

  // Takes text as the object's own and splits it into Lines.
  void TakeText(std::string text);

  std::string text_;        // the text Lines point into
  std::string offsetLine_;  // "HPTZNUTCOFFSET:h:mm" once asked
  std::int32_t fixCount_ = 0;
  std::vector<FixT> fixes_;  // in line order; fixCount_ of them
  std::size_t logEnd_ = 0;   // index into Lines of the line after the log: the next log's first, or the end
  int year_ = 0, month_ = 0, day_ = 0;
  // The first B record refused while no fix was counted, and why.
  enum class RefusedET { Cut, Validity, Garbled, WithoutGps };
  std::ptrdiff_t refusedLine_ = -1;
  RefusedET refusedWhy_ = RefusedET::Cut;
};

// Task type and point times from the flight's waypoints: type by the number
// of points (2 none, 3 out-and-return, 4 FAI triangle, else OLC), first and
// last point at the take-off and landing samples, every point between at the
// time of its nearest fix. Nothing without waypoints. Returns true.
bool SetTaskTimes(flDataT &data);

// Index of the manufacturer code an A record holds ("VOVU", "ATRM",
// "AXVL", "AXXXDORvex", searched anywhere in the line in that order), or -1.
int IgcManufacturer(std::string_view aRecord);
// True when the text's first line is an A record of the maker or its second
// brand ("VOVU" or "ATRM" anywhere in it).
bool IsMakerIgcText(std::string_view text);

// Three base-35 digits (0-9, A-Z for 10..35, other characters 0) as a
// 16-bit value; the inverse of EncodeIgcSerial.
std::uint16_t DecodeIgcSerial(std::string_view chars);
// The serial as a 16-bit value modulo 42875 in three base-35 digits
// "0"-"9", "A"-"Y", most significant first.
std::string EncodeIgcSerial(std::int32_t serial);
// Year mod 10, then month and day as one character of "0".."9", "A".."V".
std::string IgcDateCode(int day, int month, int year);
// The eight-character name of a stored IGC flight: the date code, the
// instrument code (olcCode when it is 4 characters after trimming, else
// "A" + EncodeIgcSerial(serial)) and the flight of the day ("1"-"9",
// "A"-"Z" for 10-35, "0" otherwise).
std::string MakeIgcFileName(std::int32_t serial, std::int32_t flightOfDay, std::chrono::year_month_day date,
                            std::string_view olcCode);
