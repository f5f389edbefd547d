// Adding a file format: copy the shape of this unit.
//
//  1. One unit src/formats/QB<Name>Format.{h,cpp} with a class derived from
//     ModelFormatIntf<the model it fills> (QBFileFormat.h): Data(), Caps(),
//     Sniff(), Read(), and Write() when Caps() says fcWriteEC.
//  2. Read() takes the bytes and a source name and fills the model the
//     caller has just created, or raises one EParseError (util/UParseError.h)
//     with the source, the 1-based line and the raw line, leaving the model
//     unchanged. Inside: one small function per record kind that refuses
//     what it does not recognise and never reads past the end of its line.
//     Single-byte texts are decoded to UTF-8 here, at the edge; numbers are
//     read without the process locale.
//  3. Sniff() decides from the first kFormatHeadBytes bytes alone: Yes only
//     for a mark of this format (a root element, a first record), Maybe for
//     text that could be it, No otherwise. Never Yes for plain text.
//  4. Write() returns the whole file; the caller saves it so that a failed
//     save leaves the old file byte-identical (util/UFileReplace.h).
//  5. Long work reports its steps on the OperationIntf it is given and stops
//     at the next record when IsCancelled() says so.
//  6. One row in the table of QBFormatRegistry.cpp: name, extensions
//     (lower case, no dot, ";" between them), factory.
//  7. Fixtures in tests/formats/data/<name>/: small hand-made files named
//     after their case with exact expected values, one "not this format"
//     file; real files only through qbtest::SharedDataFiles, as smoke tests.
//  8. Tests in tests/formats/<Name>FormatTest.cpp: one table per behaviour,
//     rejects first (with the line each error names); writers get a golden
//     file and a round trip with the clock fixed. A harness in tests/fuzz.
#include "formats/QBIgcFormat.h"

#include <algorithm>

namespace {

// The line from `at` up to its end, and where the next line begins.
std::string_view LineAt(std::string_view text, std::size_t &at) {
  const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
  std::string_view line = text.substr(at, end - at);
  at = end;
  while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
  return line;
}

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "AXCT053a7b1e..." : A, then a manufacturer code of three letters or digits.
bool IsARecord(std::string_view line) { return line.size() >= 4 && line[0] == 'A' && std::all_of(line.begin() + 1, line.begin() + 4, IsAlnum); }
// "HFDTE310503", "HFDTEDATE:050624,01"
bool IsDateHeader(std::string_view line) { return line.size() >= 5 && line[0] == 'H' && line.substr(2, 3) == "DTE"; }
// "B0747164521888N00633473EA..." : time, latitude with hemisphere.
bool IsFixStart(std::string_view line) {
  return line.size() >= 15 && line[0] == 'B' && IsDigits(line.substr(1, 13)) && (line[14] == 'N' || line[14] == 'S');
}

}  // namespace

SniffET IgcFormatCT::Sniff(std::string_view head) const {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  std::size_t at = 0;
  while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n')) ++at;
  const bool aRecord = IsARecord(LineAt(head, at));
  bool records = false;
  at = 0;
  while (at < head.size() && !records) {
    const std::string_view line = LineAt(head, at);
    records = IsDateHeader(line) || IsFixStart(line);
  }
  if (aRecord && records) return SniffET::snYesEC;
  return records ? SniffET::snMaybeEC : SniffET::snNoEC;
}

void IgcFormatCT::Read(std::string_view bytes, const std::string &source, flDataT &flight, OperationIntf &op) const {
  IgcDataCT igc(bytes);
  igc.FileName = source;
  igc.FillFlData(flight, op);
}
