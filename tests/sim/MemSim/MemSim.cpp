/*
 * Simulates an L000 or N000 memory instrument on the line. OnBytes assembles command lines, and
 * Execute parses each into a MemCmdT, logs it, applies writes and picks an answer while holding
 * mutex_, then sends the answer after releasing it. Byte reads and the N000 wake answer go through
 * Answer. Areas go through SendArea, which appends an 8-bit sum and then either uses Answer or,
 * when paced, sends 96-byte pieces. Answer applies a one-shot fault that is counted per answer
 * kind. The log, memory and fault state are touched under mutex_, and logged_ wakes WaitLogSize
 * and WaitAction.
 */
#include "sim/MemSim/MemSim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qbsim {

namespace {

// Parses len hex digits from position from. strtoul stops at the first non-hex character and
// yields 0 when nothing parses.
unsigned HexOf(const std::string &s, size_t from, size_t len) {
  return static_cast<unsigned>(std::strtoul(s.substr(from, len).c_str(), nullptr, 16));
}

}  // namespace

MemSim::MemSim(MemSimSeriesET series, std::vector<uint8_t> image, std::vector<uint8_t> dataMem)
    : series_(series), dataMem_(std::move(dataMem)) {
  // L000: a 64 KB space filled with 0xFF, with at most 512 image bytes at 0xFE00..0xFFFF. N000:
  // the image cut or zero-padded to 1280 bytes.
  if (series == MemSimSeriesET::L0) {
    mem_.assign(0x10000, 0xFF);
    for (size_t i = 0; i < image.size() && i < 512; ++i) mem_[0xFE00 + i] = image[i];
  } else {
    mem_ = std::move(image);
    mem_.resize(1280);
  }
  // Start is called last, after the memory is in place.
  Start();
}

double MemSim::NowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

uint8_t MemSim::Byte(uint16_t addr) const {
  std::lock_guard lock(mutex_);
  // Addresses beyond the memory read as 0xFF, such as N000 address 2000.
  return addr < mem_.size() ? mem_[addr] : 0xFF;
}

void MemSim::SetByte(uint16_t addr, uint8_t value) {
  std::lock_guard lock(mutex_);
  if (addr < mem_.size()) mem_[addr] = value;
}

std::vector<uint8_t> MemSim::Image() const {
  std::lock_guard lock(mutex_);
  if (series_ == MemSimSeriesET::L0) return {mem_.begin() + 0xFE00, mem_.end()};
  return mem_;
}

void MemSim::SetReadOnly(int addr) {
  std::lock_guard lock(mutex_);
  readOnly_ = addr;
}

void MemSim::SetWakeAnswer(std::string answer) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(answer);
}

void MemSim::Fault(const MemFaultT &fault) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
  // Clears the per-kind counters, so nth counts answers from this call on.
  for (int &n : seen_) n = 0;
}

std::vector<MemCmdT> MemSim::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

bool MemSim::WaitLogSize(size_t n, std::chrono::milliseconds cap) const {
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wakeups. False means the cap passed with fewer than n
  // entries.
  return logged_.wait_for(lock, cap, [&] { return log_.size() >= n; });
}

bool MemSim::WaitAction(uint8_t code, std::chrono::milliseconds cap) const {
  std::unique_lock lock(mutex_);
  return logged_.wait_for(lock, cap, [&] {
    return std::any_of(log_.begin(), log_.end(), [&](const MemCmdT &c) { return c.kind == 'A' && c.value == code; });
  });
}

std::vector<uint8_t> MemSim::Actions() const {
  std::vector<uint8_t> out;
  // Log copies the log under the lock, so this filtering runs unlocked.
  for (const MemCmdT &c : Log())
    if (c.kind == 'A') out.push_back(c.value);
  return out;
}

std::vector<std::pair<uint8_t, uint8_t>> MemSim::ActionsWithParam() const {
  std::vector<std::pair<uint8_t, uint8_t>> out;
  for (const MemCmdT &c : Log())
    if (c.kind == 'A') out.emplace_back(c.value, c.param);
  return out;
}

std::vector<uint16_t> MemSim::Writes() const {
  std::vector<uint16_t> out;
  for (const MemCmdT &c : Log())
    if (c.kind == 'W') out.push_back(c.addr);
  return out;
}

void MemSim::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void MemSim::OnBytes(std::string_view bytes) {
  for (char c : bytes) {
    if (series_ == MemSimSeriesET::L0) {
      // "R" alone, a pause, then "00aaaa\r\n".
      if (letter_ == 0) {
        if (c == 'R' || c == 'W' || c == 'A') {
          letter_ = c;
          letterMs_ = NowMs();
          line_.clear();
        }
        continue;
      }
      if (c == '\n') {
        // A trailing CR is stripped. letter_ is cleared before Execute so the next byte starts a
        // new command.
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        const char kind = letter_;
        letter_ = 0;
        Execute(kind, line_, letterMs_);
      } else {
        line_ += c;
      }
    } else {
      // "R00aaaa\r\n" in one line.
      if (c == '\n') {
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        std::string line;
        // Swapping leaves line_ empty for the next command before Execute runs. Empty lines are
        // skipped.
        line.swap(line_);
        if (!line.empty()) Execute(line[0], line.substr(1), 0);
      } else {
        line_ += c;
      }
    }
  }
}

void MemSim::Execute(char kind, const std::string &line, double letterMs) {
  MemCmdT cmd;
  cmd.kind = kind;
  cmd.letterMs = letterMs;
  cmd.lineMs = NowMs();
  // A line that is not exactly six characters returns here without a log entry, which also keeps
  // the substr calls below in range.
  if (line.size() != 6) return;  // not a command of ours: ignored
  const bool l0 = series_ == MemSimSeriesET::L0;
  switch (kind) {
    // Only digits 2..5 count: "00FE80" reads address 0xFE80.
    case 'R': cmd.addr = static_cast<uint16_t>(HexOf(line, 2, 4)); break;
    case 'W':
      // Value first, then address: "41FFEB" writes 0x41 to 0xFFEB.
      cmd.value = static_cast<uint8_t>(HexOf(line, 0, 2));
      cmd.addr = static_cast<uint16_t>(HexOf(line, 2, 4));
      break;
    case 'A':
      // The code is in digits 4..5 and the N000 parameter in digits 0..1, so "030085" is code 0x85
      // with parameter 3. The L000 parameter stays 0.
      cmd.value = static_cast<uint8_t>(HexOf(line, 4, 2));
      cmd.param = l0 ? 0 : static_cast<uint8_t>(HexOf(line, 0, 2));
      break;
    default: return;
  }
  std::vector<uint8_t> area;
  MemAnswerET areaKind = MemAnswerET::Image;
  std::string reply;
  MemAnswerET replyKind = MemAnswerET::ByteRead;
  {
    std::lock_guard lock(mutex_);
    log_.push_back(cmd);
    logged_.notify_all();
    if (kind == 'R') {
      char text[8];
      // Two lower-case hex digits and CR LF: 0xAB reads back as "ab\r\n".
      std::snprintf(text, sizeof text, "%.2x\r\n", cmd.addr < mem_.size() ? mem_[cmd.addr] : 0xFF);
      reply = text;
    } else if (kind == 'W') {
      // The N000 writes at once, ignoring addresses past 1279 and the read-only byte. The L000
      // queues its writes until 0x81.
      if (l0)
        pendingWrites_.emplace_back(cmd.addr, cmd.value);
      else if (cmd.addr < mem_.size() && cmd.addr != readOnly_)
        mem_[cmd.addr] = cmd.value;
    } else {
      switch (cmd.value) {
        case 0x85:
          // Copies are taken under the lock and sent after it.
          area = l0 ? std::vector<uint8_t>(mem_.begin() + 0xFE00, mem_.end()) : mem_;
          areaKind = MemAnswerET::Image;
          break;
        case 0x86:
          area = dataMem_;
          areaKind = MemAnswerET::Memory;
          break;
        case 0x81:
          // The L000 takes the written bytes when the writes are closed; a
          // sequence closed by 0x91 without 0x81 loses them.
          if (l0) {
            for (auto [a, v] : pendingWrites_)
              if (a != readOnly_) mem_[a] = v;
            pendingWrites_.clear();
          }
          break;
        case 0x82:
        case 0x90:
        // Discards the queued L000 writes. On the N000 the queue is always empty.
        case 0x91: pendingWrites_.clear(); break;
        case 0xBD:
          if (!l0) {
            // An empty wake answer sends nothing, because the reply check below skips empty
            // replies.
            reply = wake_;
            replyKind = MemAnswerET::Wake;
          }
          break;
        default: break;
      }
    }
  }
  if (!reply.empty()) Answer(replyKind, reply);
  // An empty ring still sends its check byte, 0.
  if (kind == 'A' && (cmd.value == 0x85 || cmd.value == 0x86)) SendArea(areaKind, area);
}

void MemSim::SendArea(MemAnswerET kind, const std::vector<uint8_t> &bytes) {
  std::string out(bytes.begin(), bytes.end());
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  // The check byte is the sum modulo 256: 0xF0 and 0x20 give 0x10.
  out += static_cast<char>(sum);
  {
    std::lock_guard lock(mutex_);
    // Only the first area of either kind sets the time, and it is taken before any byte is sent.
    if (!firstAreaByte_) firstAreaByte_ = std::chrono::steady_clock::now();
  }
  if (!paced_) {
    // Unpaced areas pass through Answer, so faults can hit them. The paced pieces below go
    // straight to Send and no fault is applied to them.
    Answer(kind, std::move(out));
    return;
  }
  // 96 bytes every 100 ms: 960 bytes a second, as a 9600-baud line.
  const auto start = std::chrono::steady_clock::now();
  // Each piece waits for an absolute time, so delays do not add up: a 513-byte image goes in six
  // pieces, the last at 500 ms.
  for (size_t at = 0, step = 0; at < out.size(); at += 96, ++step) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * step));
    Send(std::string_view(out).substr(at, 96));
  }
}

std::optional<std::chrono::steady_clock::time_point> MemSim::FirstAreaByteTime() const {
  std::lock_guard lock(mutex_);
  return firstAreaByte_;
}

void MemSim::Answer(MemAnswerET kind, std::string bytes) {
  MemFaultT fault;
  {
    std::lock_guard lock(mutex_);
    // The counter moves only while a fault waits, and only for that fault's kind. The matching
    // answer takes the fault and clears it, so each fault hits once.
    if (fault_.what != MemFaultET::None && fault_.on == kind && ++seen_[static_cast<int>(kind)] == fault_.nth) {
      fault = fault_;
      fault_.what = MemFaultET::None;
    }
  }
  const size_t k = fault.pos;
  // A pos past the answer's end lets the answer out intact, yet the fault is used up.
  if (fault.what == MemFaultET::None || k >= bytes.size()) {
    Send(bytes);
    return;
  }
  switch (fault.what) {
    case MemFaultET::Drop: bytes.erase(k, 1); break;
    case MemFaultET::Garble: bytes[k] = static_cast<char>(bytes[k] ^ 0x5A); break;
    case MemFaultET::Cut: bytes.resize(k); break;
    // Sends the first k bytes, sleeps in the calling thread, then sends the rest, so the commands
    // that follow are handled only after the stall.
    case MemFaultET::Stall:
      Send(bytes.substr(0, k));
      std::this_thread::sleep_for(fault.stall);
      bytes.erase(0, k);
      break;
    default: break;
  }
  Send(bytes);
}

}  // namespace qbsim
