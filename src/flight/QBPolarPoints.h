// The measured points of a polar as tab-separated text ("QBPolDat.txt") and
// the points taken from a flight: the writer, the reader and the choice of
// points from a flight's samples.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/QBSetup.h"
#include "flight/QBGlobal.h"

inline constexpr const char *kPolarPointsFileName = "QBPolDat.txt";

// The clipboard format of a flight as its component stream (WriteComponent).
inline constexpr const char *kFlightComponentFormat = "application/x-quillbar-flight";

// The text file of `points`: the header "Vair\tVsink\tOff\t", then one line
// per point (airspeed and sink in the user's units with two decimals, 1 for
// a switched-off point, 0 for an active one), each line ended by CR LF.
std::string WritePolarPointsText(const paValListT &points);

// What reading a point text gave.
struct polarImportT {
  enum statusET { piOkEC, piNoHeaderEC, piStoppedEC, piBadLineEC } Status = piOkEC;
  int DataLines = 0;    // data lines read
  std::string Message;  // piBadLineEC: the file, line number and text
};

// The largest point file read: a day of points at one a second takes
// about 2 MB.
constexpr std::uint64_t kMaxPolarPointsFileBytes = std::uint64_t{16} << 20;

// Reads the point text `text` of file `fileName` and appends the points the
// sequence rule of `filter` takes to `points` (active when their Off field
// is 0; a file without an "Off" column gives active points). Blanks, CR and
// LF are ignored anywhere in a line; empty lines are skipped. The header
// names the columns "Vair", "Vsink" and "Off" in any order and case among
// its first three fields; without "Vair" or "Vsink": piNoHeaderEC and
// nothing read. `confirm` runs after a good header (the filter dialog);
// false ends with piStoppedEC. A data line whose numbers do not read ends
// the import with piBadLineEC; the points of the lines before it are kept.
polarImportT ReadPolarPointsText(std::string_view text, const std::string &fileName, const polarFilterT &filter,
                                 paValListT &points, const std::function<bool()> &confirm = {});

// The points a flight gives between take-off and landing by the sequence
// rule of `filter`, all active. Returns 0 and appends them to `points`, or
// the number of the text that tells why none were taken: 5007 when the
// flight records no airspeed with climb or altitude, 5008 when fewer than
// five points were taken.
int ChoosePolarPointsFromFlight(const flDataT &flight, const polarFilterT &filter, paValListT &points);

// The point editor's list: a copy of a polar's points that the table edits
// (rows count from 1 as in the table).
class polarPointEditT {
 public:
  explicit polarPointEditT(const paValListT &points);
  paValListT &Points() { return points_; }
  const paValListT &Points() const { return points_; }
  // A typed airspeed in the user's unit; never negative ("-40" is 40).
  void SetSpeedText(std::size_t row, std::string_view text);
  // A typed sink in the user's unit; never climbing ("1.2" is −1.2).
  void SetSinkText(std::size_t row, std::string_view text);
  // Switches each point of rows top..bottom on or off.
  void ToggleRows(std::size_t top, std::size_t bottom);
  // A new point (active, 0, 0) before row `row` (after the last for a row
  // beyond it); false for row 0.
  bool InsertBefore(std::size_t row);
  // Deletes the points of rows top..bottom.
  void DeleteRows(std::size_t top, std::size_t bottom);
  // Every point active again.
  void ResetFilter();
  // True when the list differs from `original` in count or, in order, in
  // any V, S or Active.
  bool DiffersFrom(const paValListT &original) const;
  // The six cells of row `row`: number, airspeed, sink, horizontal speed,
  // glide ratio, off mark.
  std::array<std::string, 6> RowTexts(std::size_t row) const;

 private:
  paValListT points_;
};
