/*
 * Fetches either the flight list or one flight from the instrument through a transfer dialog, and
 * turns a fetched list into the flight directory. DownloadM0Memory identifies the instrument on
 * the vario port and receives the sentence lines. For a flight it also inserts product and version
 * lines and writes a copy to the data folder; the joined text is then stored in the memory record.
 * ReadM0FlightDir parses that stored text by fixed column positions. RegisterM0InstRoutines hands
 * both to the family registry, and the plain download there is the list fetch (flight number 0).
 */
#include "instruments/M000/FInstM0Download.h"

#include "app/QBIdentity.h"
#include "formats/QBFormatText.h"
#include "instruments/M000/FInstM0Com.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UFileReplace.h"
#include "util/USafeFormat.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Every line, the last one included, ends with CR LF; an empty list gives empty text.
std::string JoinLines(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\r\n";
  return text;
}

// Writes the flight copy whole or not at all (where a link of its name
// points, the link kept); empty, else why it failed, naming the file.
std::string WriteFlightCopy(const std::string &text) {
  try {
    // A failed write is caught here and only returned as text, so the download itself still
    // succeeds with the flight in memory.
    WriteFileReplacing((std::filesystem::path(qbPaths.DataDir) / kM0FlightCopyName).string(), text);
    return {};
  } catch (const std::system_error &e) {
    return WriteErrorText(e);
  }
}

// The product and version lines go just before the trailing run of G
// (signature) lines; a flight without them gets none.
void InsertSignatureLines(std::vector<std::string> &lines) {
  // Walks back over the trailing lines that start with 'G'. Example: A, B, G1, G2 gives first = 2;
  // the version line goes in at 2, then the product line at 2, giving A, B, product, version, G1,
  // G2. first == size means there are no G lines, and first == 0 means every line is a G line.
  size_t first = lines.size();
  while (first > 0 && !lines[first - 1].empty() && lines[first - 1][0] == 'G') --first;
  if (first == lines.size() || first == 0) return;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first), "L   " + Utf8ToCp1252(qbIdentity.VersionText));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first), "L   " + Utf8ToCp1252(qbIdentity.ProductName));
}

// The two decimal digits at position pos (from 1); -1 when they are not.
int Digits2(const std::string &line, size_t pos) {
  // pos counts from 1, so the second digit sits at index pos and the line needs pos + 1
  // characters.
  if (line.size() < pos + 1) return -1;
  const char a = line[pos - 1], b = line[pos];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// Seconds of "hh?mm?ss" at position pos; -1 when a part is no number.
int TimeAt(const std::string &line, size_t pos) {
  // Example: "11:00:00" at 23 reads 11, 00 and 00 at 23, 26 and 29, giving 39600 s; the separators
  // themselves are not checked.
  const int h = Digits2(line, pos), m = Digits2(line, pos + 3), s = Digits2(line, pos + 6);
  if (h < 0 || m < 0 || s < 0) return -1;
  return h * 3600 + m * 60 + s;
}

bool ValidDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  // Gregorian rule: 2016 is a leap year, 2100 is not, 2000 is.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool ListedType(int type) { return type == 12 || IsM0InstType(type); }

}  // namespace

int DownloadM0Memory(instMemRecT &memRec, int flightNr) {
  memRec.Clear();
  int result = -1;
  bool listFailed = false;
  const int port = GetVarioPort();
  TDlgInstM0Com com(SafeFormat("COM%d", {port}));
  InstTransferCT &t = com.Transfer();
  t.SetCaption(SafeFormat("%s (COM%d)", {GetLangStr(81), port}));
  t.SetMessage(SafeFormat("%s...\r\r%s", {GetLangStr(1528), GetLangStr(1529)}));
  t.ShowTransfer();
  t.SetMarquee(false);
  // When identification fails, nothing is received and result stays -1.
  if (com.Identify()) {
    t.SetMarquee(true);
    t.SetMessage(SafeFormat("%s: %s\r%s...", {GetLangStr(1530), com.ModelText(), GetLangStr(1531)}));
    memRec.imType = com.InstType;
    // Only the low 16 bits of the serial number are kept in the record.
    memRec.imSerial = static_cast<uint16_t>(com.SerialNr & 0xFFFF);
    if (flightNr >= 1) {
      if (com.ReceiveFlight(flightNr)) {
        InsertSignatureLines(com.Lines);
        const std::string text = JoinLines(com.Lines);
        if (const std::string error = WriteFlightCopy(text); !error.empty()) t.SetError(error);
        memRec.SetText(text);
        result = 0;
      } else if (!com.IsCancelled()) {
        // The sentence numbers flights from zero, so flight 1 is reported as ",00".
        t.SetError(GetLangStr(88) + "\r" + GetLangStr(1531) +
                   SafeFormat(": %d lines (PTLTR,%.2d)", {static_cast<int>(com.Lines.size()), flightNr - 1}));
      }
    } else {
      if (com.ReceiveFlightList()) {
        memRec.SetText(JoinLines(com.Lines));
      } else if (!com.IsCancelled()) {
        listFailed = true;
        t.SetError(GetLangStr(88) + "\r" + GetLangStr(1531) + ": PTLTL");
      }
      result = 0;
    }
  }
  t.SetMarquee(false);
  // Taken before Finish so that a cancel during the transfer can be told apart from closing the
  // dialog after an error.
  const bool cancelledBefore = com.IsCancelled();
  t.Finish();
  // Closing the dialog after a failed list read still reports the list
  // read as done (with no block); every other close is the user's end.
  if (com.IsCancelled() && !(listFailed && !cancelledBefore)) result = -2;
  // Any result other than 0 drops whatever the record holds.
  if (result != 0) memRec.Free();
  return result;
}

int ReadM0FlightDir(instMemRecT &memRec, flDirListT &dir) {
  ClearFlightDir(dir);
  // No block, an empty block or a type outside the family gives an empty directory.
  if (!memRec.HasBlock() || memRec.Used() == 0 || !ListedType(memRec.imType)) return 0;
  const std::vector<std::string> lines = M0SplitLines(memRec.UsedText());
  const bool shortType = memRec.imType == 13 || memRec.imType == 14;
  int count = 0;
  for (const std::string &line : lines) {
    if (count >= kFlDirCount) break;
    // A short line, shorter than 40 characters and sent by types 13 or 14, holds the duration at
    // 23 and no start time.
    const bool shortLine = shortType && line.size() < 40;
    const int number = Digits2(line, 11), day = Digits2(line, 14), month = Digits2(line, 17),
              year = Digits2(line, 20), first = TimeAt(line, 23);
    // A short line has no second time, so it takes 0, which passes the check below.
    const int second = shortLine ? 0 : TimeAt(line, 32);
    if (number < 0 || day < 0 || month < 0 || year < 0 || first < 0 || second < 0) continue;
    flDirRecT &d = dir[static_cast<size_t>(count)];
    d = flDirRecT{};
    d.drFlightNr = static_cast<uint8_t>(count + 1);
    // drFirst is one above the list number, so list number 03 gives 4.
    d.drFirst = static_cast<uint16_t>(number + 1);
    d.drRecMode = rmAltiSpeedEC;
    // The two-digit year is taken as 20yy; an impossible date such as 31.02 gets the placeholder
    // date instead.
    d.drDate = ValidDate(year + 2000, month, day) ? SafeFormat("%.4d.%.2d.%.2d", {year + 2000, month, day})
                                                  : std::string("1111.11.11");
    if (shortLine) {
      d.drStart = count + 1;
      d.drDuration = first;
    } else {
      d.drStart = first;
      d.drDuration = second;
    }
    // A zero start time, as on "00:00:00", gets the same placeholder time.
    if (d.drStart <= 0) d.drStart = 40271;  // 11:11:11
    ++count;
  }
  return count;
}

void RegisterM0InstRoutines() {
  instRoutinesT routines;
  // The plain download passes flight number 0, which fetches the list.
  routines.download = [](instMemRecT &memRec) { return DownloadM0Memory(memRec, 0); };
  routines.fetch = DownloadM0Memory;
  routines.readDir = ReadM0FlightDir;
  RegisterInstFamily(InstFamilyET::ifM000EC, routines);
}
