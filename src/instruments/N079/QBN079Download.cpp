/*
 * Fetches an N079 instrument's flight list or one flight's IGC text into a memory-image record,
 * and turns the stored list into the flight directory. DownloadN079Memory runs RunN079Transfer
 * with a callback that reads through the dialog and joins the answer lines. ReadN079FlightDir
 * splits the text that the download stored into lines and ";" fields, checks each date and time
 * with the small parsers here, and saturates numbers to the record's field widths.
 * RegisterN079InstRoutines binds both to the family's download, directory and fetch slots; readDir
 * reads only what a download left in the record.
 */
#include "instruments/N079/QBN079Download.h"

#include "app/QBIdentity.h"
#include "formats/QBFormatText.h"
#include "instruments/FInstBase.h"
#include "instruments/N079/QBN079Com.h"
#include "util/UCnvLib.h"
#include "util/UFileReplace.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// Digits only, at most `maxLen` of them.
std::optional<int> Digits(std::string_view s, std::size_t maxLen) {
  // Empty or over-long input fails; maxLen 2 keeps v at most 99, so it cannot overflow. "07" gives
  // 7, "7a" gives empty.
  if (s.empty() || s.size() > maxLen) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Three numbers separated by `sep` ("26.07.14", "10:31:05"); two digits
// each, the first of a time may have one.
std::optional<std::array<int, 3>> Triple(std::string_view s, char sep) {
  std::array<int, 3> parts{};
  for (int i = 0; i < 3; ++i) {
    // The first two parts end at the next separator and the last part takes the rest. For
    // "10:31:05" the parts are "10", "31" and "05"; in "1:2:3:4" the last part is "3:4", which
    // Digits refuses.
    const std::size_t end = i < 2 ? s.find(sep) : s.size();
    if (end == std::string_view::npos) return std::nullopt;
    const auto v = Digits(s.substr(0, end), 2);
    if (!v) return std::nullopt;
    parts[static_cast<std::size_t>(i)] = *v;
    s.remove_prefix(i < 2 ? end + 1 : end);
  }
  return parts;
}

// "hh:nn:ss" as a time of day: seconds, or empty for 24 h and more.
std::optional<int> TimeOfDay(std::string_view s) {
  const auto t = Triple(s, ':');
  // Hours over 23 fail, so "25:10:00" is empty here and the caller falls back to its own sum.
  if (!t || (*t)[0] > 23 || (*t)[1] > 59 || (*t)[2] > 59) return std::nullopt;
  return (*t)[0] * 3600 + (*t)[1] * 60 + (*t)[2];
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; ListDate checks the month before it calls this.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// "yy.mm.dd" as "yyyy.mm.dd"; empty for a date that does not exist.
std::optional<std::string> ListDate(std::string_view s, const qbDateT &today) {
  const auto d = Triple(s, '.');
  if (!d) return std::nullopt;
  // The two-digit year is placed by ExpandTwoDigitYear relative to today's year.
  const int year = ExpandTwoDigitYear((*d)[0], today.Year);
  const int month = (*d)[1], day = (*d)[2];
  // The month check comes first, so DaysInMonth never indexes out of range; "14.02.30" is refused
  // because February never has 30 days.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  // With year 2014, month 7 and day 26 this gives "2014.07.26".
  return SafeFormat("%.4d.%.2d.%.2d", {year, month, day});
}

// Saturates instead of wrapping: 40000 gives 32767.
int16_t ClampShort(long long v) { return static_cast<int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX)); }

// A climb text in 0.1 m/s, rounded half to even.
int16_t Tenths(const std::string &text) { return ClampShort(std::llrint(StrToDouble(text) * 10.0)); }

// Every line, the last included, gets CR LF; no lines give "".
std::string JoinLines(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

std::string GetListField(std::string_view line, int index) { return TrimStr(ExtractWord(";", line, index)); }

void InsertN079ProgramLines(std::vector<std::string> &lines, const std::string &product, const std::string &version) {
  std::size_t at = lines.size();
  while (at > 0 && lines[at - 1].starts_with("G")) --at;
  // at 0 means the lines are all G lines or there are none; at == size means there is no trailing
  // G line. For A, B, G1, G2, at is 2 and the two L lines go between B and G1.
  if (at == 0 || at == lines.size()) return;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), {"L   " + product, "L   " + version});
}

int DownloadN079Memory(instMemRecT &memRec, int flightNr) {
  // Cleared first, so nothing from an earlier download remains.
  memRec.Clear();
  int result = -1;
  N079TransferPlanT plan;
  plan.captionText = 81;
  plan.hintText = 1529;
  plan.actionText = 1531;
  plan.marquee = true;
  uint8_t type = 0;
  int32_t serial = 0;
  std::optional<std::string> text;
  // A return from the callback without setting text leaves result at -1.
  const N079TransferResultT r = RunN079Transfer(plan, [&](TDlgInstN079Com &dlg) {
    type = dlg.GetModel();
    serial = dlg.GetSerial();
    if (flightNr < 1) {
      if (!dlg.ReadFlightList()) return;
      if (!dlg.ListEnded()) throw EInstError(TranslateStr("{1862:0}"));
      text = JoinLines(dlg.Lines());
      return;
    }
    // The instrument counts flights from 0, so flight 1 is index 0.
    if (!dlg.ReadFlight(flightNr - 1)) return;
    std::vector<std::string> lines = dlg.Lines();
    InsertN079ProgramLines(lines, Utf8ToCp1252(qbIdentity.ProductName), Utf8ToCp1252(qbIdentity.VersionText));
    const std::string igc = JoinLines(lines);
    // A copy of the IGC text is also written as a file in the data folder.
    WriteFileReplacing(qbPaths.DataDir + "qbN079.igc", igc);
    text = igc;
  });
  // Type and serial are recorded whenever a connection was made, even when the read then failed.
  if (r.connected) {
    memRec.imType = type;
    // A negative serial gives 0; otherwise only the low 16 bits are kept, so 70000 gives 4464.
    memRec.imSerial = static_cast<uint16_t>(serial < 0 ? 0 : serial & 0xFFFF);
  }
  if (text && r.error.empty()) {
    memRec.SetText(*text);
    result = 0;
  }
  // A cancel overrides success.
  if (r.cancelled) result = -2;
  if (result != 0) memRec.Free();
  // On a cancel the record is also cleared, as at the start.
  if (result == -2) memRec.Clear();
  return result;
}

int ReadN079FlightDir(const instMemRecT &memRec, flDirListT &dir, const qbDateT &today) {
  ClearFlightDir(dir);
  const std::vector<TextLineT> lines = SplitTextLines(memRec.UsedText());
  int count = 0;
  for (const TextLineT &l : lines) {
    // The directory has room for kFlDirCount flights; later lines are left.
    if (count >= kFlDirCount) break;
    // The slot is taken and counted before the fields are checked, so a line with a bad date or
    // start still has a flight number.
    flDirRecT &d = dir[static_cast<std::size_t>(count++)];
    // List index 0 becomes flight number 1, which fetch turns back into index 0.
    d.drFlightNr = static_cast<uint8_t>(StrToInteger(GetListField(l.text, 0)) + 1);
    const auto date = ListDate(GetListField(l.text, 1), today);
    const auto start = TimeOfDay(GetListField(l.text, 2));
    // The rest of the entry stays as ClearFlightDir left it.
    if (!date || !start) continue;
    d.drDate = *date;
    d.drStart = *start;
    d.drUtcOffset = StrToInteger(GetListField(l.text, 3));
    const std::string duration = GetListField(l.text, 4);
    // "01:12:40" gives 4360 s.
    if (const auto t = TimeOfDay(duration)) {
      d.drDuration = *t;
    } else {
      // 24 h and more: "25:10:00".
      const long long secs = 3600LL * StrToInteger(ExtractWord(":", duration, 0)) +
                             60LL * StrToInteger(ExtractWord(":", duration, 1)) + StrToInteger(ExtractWord(":", duration, 2));
      // "25:10:00" gives 90000 + 600 + 0 = 90600 s.
      d.drDuration = static_cast<int32_t>(std::clamp<long long>(secs, INT32_MIN, INT32_MAX));
    }
    // Field 5 is not read.
    d.drAltMax = ClampShort(StrToInteger(GetListField(l.text, 6)));
    d.drAltMin = ClampShort(StrToInteger(GetListField(l.text, 7)));
    // "4.6" gives 46, and "-1.26" gives -12.6, which rounds to -13.
    d.drVarioMax = Tenths(GetListField(l.text, 8));
    d.drVarioMin = Tenths(GetListField(l.text, 9));
    d.drRecMode = 2;  // altitude and speed
    d.drRecInt = 0;
  }
  return count;
}

void RegisterN079InstRoutines() {
  instRoutinesT routines;
  // download reads the list (flightNr 0), and fetch reads the given flight; readDir uses today's
  // date.
  routines.download = [](instMemRecT &memRec) { return DownloadN079Memory(memRec, 0); };
  routines.readDir = [](instMemRecT &memRec, flDirListT &dir) { return ReadN079FlightDir(memRec, dir); };
  routines.fetch = [](instMemRecT &memRec, int flightNr) { return DownloadN079Memory(memRec, flightNr); };
  RegisterInstFamily(InstFamilyET::ifN079EC, routines);
}
