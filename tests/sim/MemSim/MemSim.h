// A simulator of the memory instruments (L000 and N000 series) on a
// pseudo-terminal: it holds the instrument's memory, parses the line
// commands with code of its own, answers byte reads and area requests,
// applies byte writes (the L000 when its writes are closed by 0x81), and
// logs every command with the time it arrived. A fault injector damages one
// answer: a byte dropped, garbled or held back, or a block cut short.
#pragma once

#include "sim/SimPty.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qbsim {

enum class MemSimSeriesET { L0, N0 };

// One command the simulator received.
struct MemCmdT {
  char kind = 0;          // 'R', 'W', 'A'
  uint16_t addr = 0;      // R, W
  uint8_t value = 0;      // W: the value; A: the code
  uint8_t param = 0;      // A (N000): the parameter
  double letterMs = 0;    // L000: when the letter alone came (ms since start)
  double lineMs = 0;      // when the line was complete
};

// What kind of answer a fault hits.
enum class MemAnswerET { ByteRead, Image, Memory, Wake };
enum class MemFaultET { None, Drop, Garble, Stall, Cut };

struct MemFaultT {
  MemFaultET what = MemFaultET::None;
  MemAnswerET on = MemAnswerET::ByteRead;
  int nth = 1;          // the nth answer of that kind from now (1: the next)
  size_t pos = 0;       // byte of the answer (the check byte is the last)
  std::chrono::milliseconds stall{0};
};

class MemSim : public SimInstrument {
 public:
  // The L000 memory covers 0..0xFFFF (system image at 0xFE00, polars at
  // 0xF800), the N000 memory 0..1279; dataMem is the recording ring.
  MemSim(MemSimSeriesET series, std::vector<uint8_t> image, std::vector<uint8_t> dataMem);
  ~MemSim() override { Stop(); }

  MemSimSeriesET Series() const { return series_; }

  // The memory as the instrument holds it now.
  uint8_t Byte(uint16_t addr) const;
  void SetByte(uint16_t addr, uint8_t value);
  std::vector<uint8_t> Image() const;
  // The wake-up answer of the N000 (default "V1.0\r\n"); empty: silent.
  void SetWakeAnswer(std::string answer);
  // A byte that keeps its value whatever is written to it (-1: none).
  void SetReadOnly(int addr);
  // Damages one answer (replaces a fault not yet applied).
  void Fault(const MemFaultT &fault);

  // Areas go out at the line's pace (960 bytes a second, in 96-byte
  // steps) instead of at once.
  void SetPaced(bool paced) { paced_ = paced; }
  // When the first byte of an area went out; empty before.
  std::optional<std::chrono::steady_clock::time_point> FirstAreaByteTime() const;

  std::vector<MemCmdT> Log() const;
  // Waits until the log holds n commands, or an action `code`: a routine
  // may return before the simulator has read its last command. False after
  // the cap.
  bool WaitLogSize(size_t n, std::chrono::milliseconds cap = std::chrono::seconds(10)) const;
  bool WaitAction(uint8_t code, std::chrono::milliseconds cap = std::chrono::seconds(10)) const;
  // The action codes in order, and the written addresses in order.
  std::vector<uint8_t> Actions() const;
  std::vector<std::pair<uint8_t, uint8_t>> ActionsWithParam() const;
  std::vector<uint16_t> Writes() const;
  void ClearLog();

 protected:
  void OnBytes(std::string_view bytes) override;

 private:
  void Execute(char kind, const std::string &line, double letterMs);
  void Answer(MemAnswerET kind, std::string bytes);
  void SendArea(MemAnswerET kind, const std::vector<uint8_t> &bytes);
  double NowMs() const;

  MemSimSeriesET series_;
  mutable std::mutex mutex_;
  mutable std::condition_variable logged_;
  std::vector<uint8_t> mem_;      // addressable memory
  std::vector<uint8_t> dataMem_;  // the ring
  std::vector<std::pair<uint16_t, uint8_t>> pendingWrites_;
  std::string wake_ = "V1.0\r\n";
  int readOnly_ = -1;
  std::atomic<bool> paced_{false};
  std::optional<std::chrono::steady_clock::time_point> firstAreaByte_;
  MemFaultT fault_;
  int seen_[4] = {};
  std::vector<MemCmdT> log_;
  char letter_ = 0;
  double letterMs_ = 0;
  std::string line_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace qbsim
