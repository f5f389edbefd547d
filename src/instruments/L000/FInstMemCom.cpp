/*
 * Implements the serial command protocol of the memory instruments for both series through one
 * transfer object, whose port, clock, cancel flag, progress bar and error line all methods share.
 * Connect must succeed before anything else is sent. ReadByte, WriteByte and SendAction each send
 * one command, and ReadArea pairs an action with ReadBlock to fetch a whole area checked against
 * its sum byte. Sleep and Pump run every pause on the port's clock, and Pump also handles window
 * events while it waits.
 */
#include "instruments/L000/FInstMemCom.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "instruments/FInstTimings.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UStrLib.h"

namespace {

// N000 blocks longer than this are accepted without comparing the check byte.
constexpr uint32_t kN0CheckedBlock = 1280;
constexpr uint16_t kL0ProbeAddr = 0xFF94;
// The N000 wake action code; up to kN0WakeAnswer bytes of its answer are read.
constexpr uint8_t kN0Wake = 0xBD;
constexpr uint32_t kN0WakeAnswer = 20;

std::string Hex(const char *fmt, unsigned a, unsigned b = 0) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

}  // namespace

// A scaled wait of 0 returns at once. Otherwise the loop re-checks the clock after each Wait, so a
// Wait that returns early is followed by another until the end time passes.
void InstMemComCT::Sleep(uint32_t ms) {
  const uint32_t wait = InstTimings().Ms(ms);
  if (wait == 0) return;
  TComClock &clock = *transfer_.Port().Clock();
  const uint64_t end = clock.NowMs() + wait;
  for (uint64_t now = clock.NowMs(); now < end; now = clock.NowMs())
    clock.Wait(-1, 0, static_cast<unsigned>(end - now));
}

// Events are processed at least once, even for 0 ms, and the loop then waits in steps of at least
// 1 ms until the end time.
void InstMemComCT::Pump(uint32_t ms) {
  TComPort &port = transfer_.Port();
  TComClock &clock = *port.Clock();
  const uint64_t end = clock.NowMs() + InstTimings().Ms(ms);
  const uint32_t step = std::max<uint32_t>(1, InstTimings().Ms(InstTimings().memPumpStepMs));
  for (;;) {
    if (const auto &pump = port.EventPump()) pump->ProcessEvents();
    const uint64_t now = clock.NowMs();
    if (now >= end) break;
    clock.Wait(-1, 0, static_cast<unsigned>(std::min<uint64_t>(end - now, step)));
  }
}

// Brings the owner window forward, then gives the interface one pump step while the connect loop
// keeps retrying.
void InstMemComCT::Raise() {
  TComPort &port = transfer_.Port();
  if (const auto &pump = port.EventPump()) {
    if (port.ParentWnd) pump->RaiseOwner(port.ParentWnd);
  }
  Pump(InstTimings().memPumpStepMs);
}

uint32_t InstMemComCT::ActionDelay() const {
  return series_ == MemSeriesET::msL0EC ? InstTimings().memL0ActionMs : InstTimings().memN0ActionMs;
}

// Only the input queue is cleared before a command: every write waits until
// the driver has sent its bytes, so the output queue is empty anyway, and on
// a line that hands bytes straight to the peer (a pseudo-terminal) clearing
// it would take back a command the peer has not read yet.
uint8_t InstMemComCT::ReadByte(uint16_t addr) {
  TComPort &port = transfer_.Port();
  // The L000 command is split, with a pause after "R", while the N000 command goes as one string.
  port.PurgeRx();
  if (series_ == MemSeriesET::msL0EC) {
    port.WriteStr("R");
    Sleep(InstTimings().memCmdPauseMs);
    port.WriteStr(Hex("00%.4x\r\n", addr));
  } else {
    port.WriteStr(Hex("R00%.4x\r\n", addr));
  }
  char answer[4] = {};
  const uint32_t got = port.Read(answer, 4);
  // Any answer that is short or does not end in LF gives 255; a stored 255 therefore reads the
  // same as no answer.
  if (got != 4 || answer[3] != '\n') return 255;
  return static_cast<uint8_t>(HexStrToInt(std::string_view(answer, 4)) & 0xFF);
}

void InstMemComCT::WriteByte(uint8_t value, uint16_t addr) {
  TComPort &port = transfer_.Port();
  if (series_ == MemSeriesET::msL0EC) {
    port.WriteStr("W");
    // L000 pauses between the letter and the data while handling events; N000 sleeps after the
    // whole command.
    Pump(InstTimings().memL0WritePauseMs);
    port.WriteStr(Hex("%.2x%.4x\r\n", value, addr));
  } else {
    port.WriteStr(Hex("W%.2x%.4x\r\n", value, addr));
    Sleep(InstTimings().memN0WritePauseMs);
  }
}

bool InstMemComCT::SendAction(uint8_t code, uint8_t param, uint32_t delayMs) {
  TComPort &port = transfer_.Port();
  // Stale input is dropped first, so a following read sees only the answer to this action.
  port.PurgeRx();
  if (series_ == MemSeriesET::msL0EC) {
    port.WriteStr("A");
    Sleep(delayMs);
    port.WriteStr(Hex("0000%.2x\r\n", code));
  } else {
    port.WriteStr(Hex("A%.2x00%.2x\r\n", param, code));
    Sleep(delayMs);
  }
  return !transfer_.IsCancelled();
}

bool InstMemComCT::ReadBlock(uint8_t *buf, uint32_t count) {
  TComPort &port = transfer_.Port();
  transfer_.SetProgressMax(static_cast<int>(count));
  transfer_.SetProgress(0);
  const uint32_t got = count ? port.Read(buf, count) : 0;
  if (transfer_.IsCancelled()) return false;
  uint8_t check = 0;
  // The check byte is read only when the whole block arrived.
  const uint32_t gotCheck = got == count ? port.Read(&check, 1) : 0;
  bool ok = got == count;
  const bool compared = series_ == MemSeriesET::msL0EC || count <= kN0CheckedBlock;
  if (ok && compared) {
    uint8_t sum = 0;
    // The sum is taken mod 256. Example: bytes 0x80 and 0x90 give 0x10.
    for (uint32_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + buf[i]);
    ok = gotCheck == 1 && sum == check;
  }
  // No error is shown after a cancel; the result is false either way.
  if (!ok && !transfer_.IsCancelled()) transfer_.ShowError(GetLangStr(1508) + "\r" + RemoveChars(GetLangStr(1506), "&"));
  return ok && !transfer_.IsCancelled();
}

bool InstMemComCT::ReadArea(int msgText, uint8_t code, uint8_t *buf, uint32_t count) {
  transfer_.SetMessage(GetLangStr(msgText) + "...");
  if (!SendAction(code, 0, ActionDelay())) return false;
  return ReadBlock(buf, count);
}

bool InstMemComCT::Connect() {
  TComPort &port = transfer_.Port();
  const InstTimingsT &t = InstTimings();
  // Only an answer or the user ends the wait for the instrument; a port that
  // cannot be opened ends it at once, its error in the error line.
  bool portOpen = port.IsOpen() || transfer_.OpenPort();
  // The port's idle time-out is set per series. L000 repeats the probe read while it answers 255,
  // raising the window and reopening the port between tries. N000 reopens the port after each wake
  // action and stops once a CR appears in the answer, which is read up to LF.
  if (series_ == MemSeriesET::msL0EC) {
    transfer_.SetMessage(GetLangStr(1502) + "...");
    port.Timeouts().ReadTotalMultiplier = t.Ms(t.memL0ProbeIdleMs);
    while (portOpen && !transfer_.IsCancelled() && ReadByte(kL0ProbeAddr) == 255) {
      Raise();
      portOpen = port.IsOpen() || transfer_.OpenPort();
    }
  } else {
    transfer_.SetMessage(GetLangStr(1551) + "...");
    port.Timeouts().ReadTotalMultiplier = t.Ms(t.memN0WakeIdleMs);
    while (portOpen && SendAction(kN0Wake, 0, t.memN0ActionMs)) {
      portOpen = transfer_.OpenPort();
      if (!portOpen) break;
      char answer[kN0WakeAnswer];
      const uint32_t got = port.Read(answer, kN0WakeAnswer, "\n");
      if (std::find(answer, answer + got, '\r') != answer + got) break;
      Raise();
    }
  }
  transfer_.SetMessage("");
  return portOpen && !transfer_.IsCancelled();
}
