/*
 * Implements the M000 sentence protocol: helpers build and check "$body*hh" sentences, and
 * TDlgInstM0Com runs one transfer with them. Each request goes SendSentence, then an optional
 * pause, then ReadReply, which gathers port bytes and strips XON/XOFF before M0SentenceBody checks
 * the first sentence. Memory reads and writes move through the settings memory eight bytes per
 * sentence and set FailedAddress on the request that got no reply. Identify fills InstType,
 * SerialNr and Firmware. Flight fetches collect lines until a read brings nothing.
 */
#include "instruments/M000/FInstM0Com.h"

#include "instruments/FInstTimings.h"
#include "instruments/FInstTypes.h"
#include "util/UCnvLib.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"

#include <array>

namespace {

// Byte capacity of one Port().Read in ReadReply; longer replies take several reads.
constexpr uint32_t kReadChunk = 100;
// The instrument's UTC offset in whole hours, signed.
constexpr uint32_t kUtcOffsetAddr = 92;

std::string Field(std::string_view body, int n) { return ExtractWord(",", body, n); }

}  // namespace

// An empty body gives 0; "AB" gives 0x41 ^ 0x42 = 0x03.
uint8_t M0Checksum(std::string_view body) {
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  return sum;
}

std::string M0Frame(std::string_view body) {
  // The checksum is always two digits ("03", not "3"); M0SentenceBody accepts this lower case
  // because it upper-cases before parsing.
  return "$" + std::string(body) + "*" + SafeFormat("%.02x", {static_cast<int>(M0Checksum(body))}) + "\r\n";
}

std::string M0SentenceBody(std::string_view text) {
  const size_t dollar = text.find('$');
  const size_t star = text.find('*');
  // Uses the first '*' in the whole text, so a '*' before the '$' fails the size test; "$*" is
  // rejected because its body would be empty.
  if (dollar == std::string_view::npos || star == std::string_view::npos || star < dollar + 2) return {};
  const std::string_view body = text.substr(dollar + 1, star - dollar - 1);
  const std::string_view digits = text.substr(star + 1, 2);
  if (HexStrToInt(UpperAscii(digits)) != M0Checksum(body)) return {};
  return std::string(body);
}

uint8_t M0TypeOfModelWord(std::string_view word, std::string_view firmware) {
  // Firmware versions compare as texts, as the instruments' own tools do.
  const bool old = firmware < std::string_view("2.00");
  // Only M060 and VIREO/KESTRIX depend on the firmware. As text, "10.00" sorts below "2.00" and so
  // counts as old.
  if (word == "M060") return old ? 13 : 8;
  if (word == "M040") return 13;
  if (word == "VIREO" || word == "KESTRIX") return old ? 14 : 9;
  if (word == "LARKSPUR") return 14;
  if (word == "N060") return 20;
  if (word == "N080" || word == "AEROSTAT+") return 22;
  if (word == "VIREO+") return 21;
  if (word == "N040") return 18;
  if (word == "LARKSPU+" || word == "LARKSPUR+") return 19;
  if (word == "ENGINE+") return 25;
  return 0;
}

// Holds exactly the values M0TypeOfModelWord can return, so every non-zero result passes.
bool IsM0InstType(int instType) {
  switch (instType) {
    case 8: case 9: case 13: case 14: case 18: case 19: case 20: case 21: case 22: case 25:
      return true;
    default:
      return false;
  }
}

// "a\r\nb\n" gives {"a","b"}, "a\n\nb" keeps the empty middle line, and an empty text gives no
// lines.
std::vector<std::string> M0SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = last ? text.size() : end + 1;
  }
  return lines;
}

TDlgInstM0Com::TDlgInstM0Com(const std::string &portName) : transfer_(MakeInstTransfer(portName)) {
  TComPort &p = Port();
  p.Settings().SetBaudRate(br57600);
  p.Settings().SetDataBits(db8);
  p.Settings().SetStopBits(sbOne);
  p.Settings().SetParity(ptNone);
  p.FlowCtrl().SetRxRtsControl(rtsDisable);
  p.FlowCtrl().SetRxDtrControl(dtrDisable);
  const InstTimingsT &t = InstTimings();
  p.Timeouts().ReadTotalMultiplier = t.Ms(t.m0IdleMs);
}

TDlgInstM0Com::~TDlgInstM0Com() = default;

std::string TDlgInstM0Com::ModelText() const {
  return SafeFormat("%s Vers.%s, #%d", {InstTypeName(InstType), Firmware, SerialNr});
}

void TDlgInstM0Com::Sleep(uint32_t ms) {
  // A zero pause skips the clock call entirely.
  if (ms == 0) return;
  Port().Clock()->Wait(-1, 0, InstTimings().Ms(ms));
}

void TDlgInstM0Com::ProcessMessages() {
  if (const auto &pump = Port().EventPump()) pump->ProcessEvents();
}

uint64_t TDlgInstM0Com::NowMs() { return Port().Clock()->NowMs(); }

void TDlgInstM0Com::SendSentence(std::string_view body) {
  Port().WriteStr(M0Frame(body));
  Sleep(InstTimings().m0SendPauseMs);
}

void TDlgInstM0Com::ReadReply(char terminator, int &byteCount, std::string &text) {
  std::string raw;
  std::array<char, kReadChunk> buffer{};
  // A null terminator pointer means the port read is not asked to stop at any character.
  const char *term = terminator ? &terminator : nullptr;
  for (;;) {
    const uint32_t n = Port().Read(buffer.data(), kReadChunk, term);
    // NUL becomes a blank before counting, so byteCount still includes XON/XOFF while text drops
    // them; SendAndWaitAck relies on this difference.
    for (uint32_t i = 0; i < n; ++i) raw.push_back(buffer[i] == '\0' ? ' ' : buffer[i]);
    ProcessMessages();
    if (n == 0 || IsCancelled()) break;
    // Only the last received byte is tested, so a terminator inside a chunk that has more bytes
    // after it does not end the reply.
    if (terminator && !raw.empty() && raw.back() == terminator) break;
  }
  byteCount = static_cast<int>(raw.size());
  text.clear();
  for (char c : raw)
    if (c != kM0Xon && c != kM0Xoff) text.push_back(c);
}

std::string TDlgInstM0Com::ReadSentence(char terminator) {
  int count = 0;
  std::string text;
  ReadReply(terminator, count, text);
  // An empty read skips checksum verification.
  return text.empty() ? std::string() : M0SentenceBody(text);
}

std::string TDlgInstM0Com::SendAndRead(std::string_view body, char terminator, uint32_t delayMs) {
  SendSentence(body);
  Sleep(delayMs);
  return ReadSentence(terminator);
}

bool TDlgInstM0Com::SendAndWaitAck(std::string_view body) {
  if (IsCancelled()) return false;
  const InstTimingsT &t = InstTimings();
  SendSentence(body);
  Sleep(t.m0AckPauseMs);
  // The time-out counts from the last byte received, not from the send, so a slow but steady
  // answer is not cut off.
  uint64_t lastByte = NowMs();
  std::string collected;
  int total = 0;
  for (;;) {
    ProcessMessages();
    int count = 0;
    std::string text;
    ReadReply(kM0Xon, count, text);
    collected += text;
    if (count > 0) lastByte = NowMs();
    total += count;
    // A "PTL" and a '*' anywhere in the collected text count as an answer; the checksum is not
    // verified here.
    if (collected.find("PTL") != std::string::npos && collected.find('*') != std::string::npos) return true;
    // The bare acknowledgement: XOFF XON, which the cleaning removes.
    if (collected.empty() && total == 2) return true;
    if (NowMs() - lastByte > t.Ms(t.m0AckWaitMs) || IsCancelled()) return false;
  }
}

int TDlgInstM0Com::ReadMemory(uint32_t address, uint8_t *buffer, int count) {
  int stored = 0;
  // 1 byte takes one request; 20 bytes take three (8 + 8 + 4).
  const int requests = count / 8 + 1;
  for (int r = 0; r < requests; ++r) {
    const std::string reply =
        SendAndRead(SafeFormat("PTLMEMR,%.04X", {static_cast<int>(address)}), kM0Xon, InstTimings().m0MemDelayMs);
    if (reply.empty()) {
      FailedAddress = address;
      return -1;
    }
    // Fields 2 to 9 of the reply carry the eight hex bytes; progress is reported after each byte.
    for (int f = 2; f <= 9 && stored < count; ++f) {
      buffer[stored++] = static_cast<uint8_t>(HexStrToInt(Field(reply, f)));
      transfer_->SetProgress(stored);
    }
    ProcessMessages();
    address += 8;
    if (IsCancelled()) {
      // The address has already moved on, so on cancel FailedAddress is the next request's
      // address.
      FailedAddress = address;
      return -1;
    }
  }
  return stored;
}

int TDlgInstM0Com::WriteMemory(uint32_t address, const uint8_t *buffer, int count) {
  std::string chunk;
  int inChunk = 0;
  for (int i = 0; i < count; ++i) {
    chunk += SafeFormat(",%.02X", {static_cast<int>(buffer[i])});
    ++inChunk;
    // The buffer is flushed at eight bytes or at the last byte. Ten bytes at 0x100 send
    // "PTLMEMW,0100,8,…" then "PTLMEMW,0108,2,…". A count of 0 sends nothing and returns 0.
    if (inChunk == 8 || i == count - 1) {
      const std::string body = SafeFormat("PTLMEMW,%.04X,%d", {static_cast<int>(address), inChunk}) + chunk;
      if (SendAndRead(body, kM0Xon, InstTimings().m0MemDelayMs).empty()) {
        FailedAddress = address;
        // i is the last byte of the failed chunk; if the second chunk of ten fails, the result is
        // -10.
        return -(i + 1);
      }
      address += static_cast<uint32_t>(inChunk);
      chunk.clear();
      inChunk = 0;
    }
  }
  return count;
}

bool TDlgInstM0Com::Identify() {
  // An identified instrument does not touch the port again.
  if (InstType != 0) return IsM0InstType(InstType) && !IsCancelled();
  TComPort &p = Port();
  // Errors of the port are not shown while the instrument is searched.
  TComPort::ErrorEvent onError = std::move(p.OnError);
  p.OnError = nullptr;
  transfer_->SetProgressFollowsReads(false);
  while (InstType == 0 && !IsCancelled()) {
    // A port that cannot be opened does not open by waiting: the search
    // ends, its error in the error line.
    if (!transfer_->OpenPort()) break;
    p.ResetLines();
    const std::string reply = SendAndRead("PTLSNP,", kM0Xon, InstTimings().m0IdentifyDelayMs);
    // An empty reply or an unknown model word leaves InstType 0, so the port is opened and asked
    // again.
    if (reply.empty()) continue;
    (void)TrimStr(Field(reply, 2));
    SerialNr = StrToInteger(Field(reply, 3));
    Firmware = TrimStr(Field(reply, 4));
    InstType = M0TypeOfModelWord(Field(reply, 1), Firmware);
  }
  const bool ok = IsM0InstType(InstType) && !IsCancelled();
  // Clears the error line only on success; after a failed OpenPort its error stays.
  if (ok) transfer_->SetError("");
  p.OnError = std::move(onError);
  return ok;
}

void TDlgInstM0Com::CollectLines() {
  std::string all;
  int total = 0;
  for (;;) {
    int count = 0;
    std::string text;
    ReadReply('\n', count, text);
    if (count == 0 || IsCancelled()) break;
    total += count;
    all += text;
    // Progress counts raw bytes, flow-control bytes included.
    transfer_->SetProgress(total);
  }
  Lines = M0SplitLines(all);
}

bool TDlgInstM0Com::ReceiveFlightList() {
  Lines.clear();
  SendSentence("PTLTL,");
  CollectLines();
  return !Lines.empty() && !IsCancelled();
}

bool TDlgInstM0Com::ReceiveFlight(int n) {
  Lines.clear();
  // Flights are numbered from 0 with two digits: n = 1 sends "PTLTR,00".
  SendSentence(SafeFormat("PTLTR,%.2d", {n - 1}));
  CollectLines();
  if (Lines.size() > 1) {
    int lastH = -1;
    bool hasZone = false;
    // Scans the header only, up to the first B record, remembering the last H record. With no H
    // record lastH stays -1 and the zone line goes first.
    for (size_t i = 0; i < Lines.size(); ++i) {
      const std::string line = TrimStr(Lines[i]);
      if (!line.empty() && line[0] == 'B') break;
      if (!line.empty() && line[0] == 'H') {
        lastH = static_cast<int>(i);
        if (line.size() >= 5 && line.compare(2, 3, "TZN") == 0) {
          hasZone = true;
          break;
        }
      }
    }
    uint8_t offset = 0;
    if (!hasZone && !IsCancelled() && ReadMemory(kUtcOffsetAddr, &offset, 1) == 1) {
      // The byte is signed whole hours: 0xFE gives -2 × 3600 = -7200 seconds.
      const int seconds = static_cast<int8_t>(offset) * 3600;
      Lines.insert(Lines.begin() + (lastH + 1), "HPTZNUTCOFFSET:" + SecToHourMinStr(seconds));
    }
  }
  return Lines.size() > 10 && !IsCancelled();
}
