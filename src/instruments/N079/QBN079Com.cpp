/*
 * Carries out the N079 line protocol over an InstTransferCT's port: the constructor sets the line
 * parameters, Connect repeats the identify action until a known model answers, and ReadParam,
 * WriteParam and the list and flight reads each write one request and read the reply in LF-bounded
 * chunks. Model, serial and firmware are cached and reset on each connect. RunN079Transfer puts
 * these in one order: caption, message, Connect, then the caller's steps inside a catch that
 * routes errors to the error line, then Finish.
 */
#include "instruments/N079/QBN079Com.h"

#include "app/QBIdentity.h"
#include "formats/QBFormatText.h"
#include "instruments/FInstTimings.h"
#include "instruments/FInstTypes.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"

#include <cctype>
#include <exception>
#include <memory>

namespace {

// Byte limits of one answer chunk and of one write echo.
constexpr uint32_t kAnswerMax = 255;
constexpr uint32_t kEchoMax = 128;
// The end character handed to Read, so that a chunk stops after an LF.
const char kLf = '\n';

// The bytes of a value text: two hex digits each, an odd last digit
// dropped ("5802" gives 58 02).
TBytes HexBytes(std::string_view text) {
  TBytes bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(HexStrToInt(text.substr(i, 2))));
  return bytes;
}

// Low byte first; callers ensure two bytes.
uint16_t Word(const TBytes &v) { return static_cast<uint16_t>(v[0] | (v[1] << 8)); }

// True when line answers a parameter read other than `request` ("RPA_01"):
// it begins "R", two letters, "_", two hex digits and "_" like every such
// answer, but not with the request.
bool AnswersAnotherRead(std::string_view line, std::string_view request) {
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  const bool shaped = line.size() > 7 && line[0] == 'R' && std::isalpha(static_cast<unsigned char>(line[1])) &&
                      std::isalpha(static_cast<unsigned char>(line[2])) && line[3] == '_' && hex(line[4]) &&
                      hex(line[5]) && line[6] == '_';
  return shaped && !SameTextAscii(line.substr(0, request.size()), request);
}

}  // namespace

std::string FirmwareToStr(uint16_t value) {
  return SafeFormat("%d.%d.%.2d", {value / 1000, value % 1000 / 100, value % 100});
}

TDlgInstN079Com::TDlgInstN079Com(InstTransferCT &transfer) : transfer_(transfer) {
  TComPort &port = transfer_.Port();
  port.Settings().SetBaudRate(br57600);
  port.Settings().SetDataBits(db8);
  port.Settings().SetStopBits(sbOne);
  port.Settings().SetParity(ptNone);
  port.FlowCtrl().SetRxRtsControl(rtsDisable);
  port.FlowCtrl().SetRxDtrControl(dtrDisable);
  port.Timeouts().ReadTotalMultiplier = InstTimings().Ms(InstTimings().n079IdleMs);
}

void TDlgInstN079Com::Pause(uint32_t ms) {
  if (ms > 0 && !Cancelled()) transfer_.Port().Clock()->Wait(-1, 0, InstTimings().Ms(ms));
}

// Sized to max, then cut to the bytes actually read; empty when nothing came.
std::string TDlgInstN079Com::ReadChunk(uint32_t max) {
  std::string buf(max, '\0');
  const uint32_t n = transfer_.Port().Read(buf.data(), max, &kLf);
  buf.resize(n);
  return buf;
}

void TDlgInstN079Com::WriteLine(std::string_view line) {
  std::string bytes(line);
  bytes += "\r\n";
  transfer_.Port().WriteStr(bytes);
}

bool TDlgInstN079Com::SendAction(uint8_t action, uint8_t param, uint32_t delayMs) {
  TComPort &port = transfer_.Port();
  // Both queues are cleared so the next read sees only this action's answer.
  port.PurgeRx();
  port.PurgeTx();
  WriteLine(SafeFormat("ACT_%.2X_%.2X", {action, param}));
  Pause(delayMs);
  return !Cancelled();
}

bool TDlgInstN079Com::ReadParam(uint8_t table, uint8_t nr, TBytes &value) {
  value.clear();
  // Table PA and nr 1 give "RPA_01".
  const std::string request = SafeFormat("R%s_%.2X", {table == kN079TablePA ? "PA" : "FA", nr});
  WriteLine(request);
  Pause(InstTimings().n079ShortMs);
  if (Cancelled() || !transfer_.OpenPort()) return false;
  std::string answer = ReadChunk(kAnswerMax);
  // The answers to other parameters ("RFA_06_0A0B" before this one's
  // "RFA_08_5802") are late ones to reads that gave up; the instrument
  // answers in turn, so this read's answer follows them.
  for (;;) {
    if (answer.empty() || Cancelled()) return false;
    const std::size_t lf = answer.find('\n');
    if (!AnswersAnotherRead(std::string_view(answer).substr(0, lf), request)) break;
    // Drops the skipped line with its LF, or the whole buffer when it has no LF, reading the next
    // chunk when nothing is left.
    answer.erase(0, lf == std::string::npos ? answer.size() : lf + 1);
    if (answer.empty()) answer = ReadChunk(kAnswerMax);
  }
  // Compared with CR LF because the chunk stops just after the LF.
  if (answer == "No Par\r\n") return false;
  // "RFA_1C_5802\r\n": the third field.
  value = HexBytes(ExtractWord("_\r\n", answer, 2));
  return true;
}

bool TDlgInstN079Com::WriteParam(uint16_t nr, std::span<const uint8_t> value) {
  // Parameter 8 with 0x58 0x02 gives "WFA_08_5802\r\n".
  std::string line = SafeFormat("WFA_%.2X_", {nr});
  for (uint8_t b : value) line += SafeFormat("%.2X", {b});
  line += "\r\n";
  transfer_.Port().WriteStr(line);
  Pause(InstTimings().n079ShortMs);
  if (Cancelled() || !transfer_.OpenPort()) return false;
  return ReadChunk(kEchoMax) == line && !Cancelled();
}

bool TDlgInstN079Com::Connect() {
  transfer_.SetMessage(GetLangStr(1551) + "...");
  TComPort &port = transfer_.Port();
  // Port errors of the attempts do not reach the error line.
  TComPort::ErrorEvent onError = std::move(port.OnError);
  port.OnError = nullptr;
  struct Restore {
    TComPort &port;
    TComPort::ErrorEvent &saved;
    ~Restore() { port.OnError = std::move(saved); }
  } restore{port, onError};
  // Cleared so the getters ask again after a new connect.
  model_ = 0;
  serial_ = -1;
  firmware_.clear();
  transfer_.SetProgressFollowsReads(false);
  transfer_.SetMarquee(false);
  while (model_ == 0 && !Cancelled()) {
    // A port that cannot be opened does not open by waiting: the wait
    // ends, the port's error in the error line.
    if (!transfer_.OpenPort()) break;
    port.ResetLines();
    if (!SendAction(n079act::kIdentify, 0, InstTimings().n079ShortMs)) break;
    std::string answer = ReadChunk(kAnswerMax);
    // Only the first CR LF is removed before comparing with the identity strings.
    if (const std::size_t crlf = answer.find("\r\n"); crlf != std::string::npos) answer.erase(crlf, 2);
    if (answer == kN079IdentN079)
      model_ = 23;
    else if (answer == kN079IdentPlain)
      model_ = 24;
    // An instrument that keeps answering something else leaves the read
    // no idle look: the cancel button is served between the attempts.
    if (model_ == 0)
      if (const auto &pump = port.EventPump()) pump->ProcessEvents();
  }
  // After the attempts the owner window is raised and pending events are served.
  if (const auto &pump = port.EventPump()) {
    pump->RaiseOwner(port.ParentWnd);
    pump->ProcessEvents();
  }
  // Only a model found by this connect counts; success also clears errors left by earlier
  // attempts.
  const bool ok = (model_ == 23 || model_ == 24) && !Cancelled();
  if (ok) transfer_.SetError("");
  return ok;
}

// An empty chunk, the line silent for the idle time, ends the read; progress is the total bytes so
// far, capped to the int range, and silent skips progress and event pumping.
bool TDlgInstN079Com::ReadLines(bool silent) {
  lines_.clear();
  std::string text;
  TComPort &port = transfer_.Port();
  for (;;) {
    const std::string chunk = ReadChunk(kAnswerMax);
    text += chunk;
    if (!silent) {
      transfer_.SetProgress(static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX)));
      if (const auto &pump = port.EventPump()) pump->ProcessEvents();
    }
    if (chunk.empty() || Cancelled()) break;
  }
  for (const TextLineT &line : SplitTextLines(text)) lines_.emplace_back(line.text);
  return !lines_.empty() && !Cancelled();
}

bool TDlgInstN079Com::ReadFlight(int index) {
  if (!SendAction(n079act::kFlight, static_cast<uint8_t>(index), InstTimings().n079FlightMs)) return false;
  return ReadLines(false);
}

bool TDlgInstN079Com::ReadFlightList() {
  if (!SendAction(n079act::kFlightList, 0, InstTimings().n079FlightMs)) return false;
  const bool ok = ReadLines(false);
  // Set when any line starts with "Done"; that line and the "Flight;" header are left out.
  listEnded_ = false;
  std::vector<std::string> kept;
  for (const std::string &line : lines_) {
    std::string t = TrimStr(line);
    listEnded_ = listEnded_ || t.starts_with("Done");
    if (t.starts_with("Flight;") || t.starts_with("Done")) continue;
    kept.push_back(std::move(t));
  }
  lines_ = std::move(kept);
  return ok;
}

uint8_t TDlgInstN079Com::GetModel() {
  TBytes v;
  // PA 1's first byte 0 means 23 and 1 means 24; any other value leaves 0, so the next call asks
  // again.
  if (model_ == 0 && ReadParam(kN079TablePA, 1, v) && !v.empty()) {
    if (v[0] == 0) model_ = 23;
    if (v[0] == 1) model_ = 24;
  }
  return model_;
}

int32_t TDlgInstN079Com::GetSerial() {
  TBytes v;
  // Four bytes, low first: 0x39 0x30 0x00 0x00 give 12345.
  if (serial_ < 0 && ReadParam(kN079TablePA, 0, v) && v.size() >= 4)
    serial_ = static_cast<int32_t>(static_cast<uint32_t>(v[0]) | static_cast<uint32_t>(v[1]) << 8 |
                                   static_cast<uint32_t>(v[2]) << 16 | static_cast<uint32_t>(v[3]) << 24);
  return serial_;
}

std::string TDlgInstN079Com::GetFirmware() {
  TBytes v;
  if (firmware_.empty() && ReadParam(kN079TablePA, 2, v) && v.size() >= 2) firmware_ = FirmwareToStr(Word(v));
  return firmware_;
}

// The port number comes from the settings; a failed connect skips the steps but still yields
// cancel state and error.
N079TransferResultT RunN079Transfer(const N079TransferPlanT &plan, const std::function<void(TDlgInstN079Com &)> &steps) {
  const std::string port = std::to_string(GetVarioPort());
  std::unique_ptr<InstTransferCT> transfer = MakeInstTransfer("COM" + port);
  TDlgInstN079Com dlg(*transfer);
  transfer->SetCaption(SafeFormat("%s (COM%s)", {GetLangStr(plan.captionText), port}));
  transfer->SetMessage(SafeFormat("%s...\r\r%s", {GetLangStr(1528), GetLangStr(plan.hintText)}));
  transfer->ShowTransfer();
  N079TransferResultT result;
  result.connected = dlg.Connect();
  if (result.connected) {
    if (plan.marquee) transfer->SetMarquee(true);
    // Errors raised by afterConnect, instrumentText and the steps alike end here.
    try {
      if (plan.afterConnect) plan.afterConnect(dlg);
      const std::string instrument = plan.instrumentText ? plan.instrumentText(dlg) : InstTypeName(dlg.GetModel());
      transfer->SetMessage(
          SafeFormat("%s: %s\r%s...", {GetLangStr(plan.labelText), instrument, GetLangStr(plan.actionText)}));
      steps(dlg);
    } catch (const std::exception &e) {
      // The steps' own errors in the loaded language, a failed write of the
      // flight's copy too.
      transfer->SetError(WriteErrorText(e));
    }
  }
  // Taken before Finish, as the result reports them.
  result.cancelled = transfer->IsCancelled();
  result.error = transfer->GetError();
  transfer->Finish();
  return result;
}
