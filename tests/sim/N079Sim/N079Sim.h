// A simulator of the N079 family's line protocol, written from the
// instrument's side: it parses the program's request lines itself and
// answers from its own tables and stores. Every byte it received stays in
// the transcript (Received()).
//
// Answers can be held back until the port's virtual clock passed a time
// (late answers); N079Rig drives that clock.
#pragma once

#include "sim/SimPty.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qbsim {

struct N079SimFaultsT {
  bool silent = false;          // answers nothing at all
  bool identLfOnly = false;     // identity ended by LF alone
  bool identPadded = false;     // identity with blanks around it
  bool noEcho = false;          // parameter writes get no answer
  bool alteredEcho = false;     // parameter writes are echoed with one digit changed
  bool shortPaValues = false;   // PA values answered with their first byte only
  bool noWriteEnable = false;   // the write permission action gets no answer
  int refusePoint = -1;         // this point line (from 0) is refused
  bool cutAnswers = false;      // list answers end before their end line
};

class N079Sim : public SimInstrument {
 public:
  struct ParamT {
    int listedLen = 1;   // the length the table list gives
    std::string bytes;   // the value
  };

  // Type 23 ("Velmar N079") or 24 ("NV-Plain GPS"); call Start() after the
  // set-up.
  explicit N079Sim(int model = 23);
  ~N079Sim() override { Stop(); }

  // ---- set-up (before Start) and state (read after the transfer)
  N079SimFaultsT faults;
  std::map<int, ParamT> pa, fa;
  std::vector<std::string> flightList;  // list lines without header and end
  std::vector<std::string> flights;     // IGC texts, lines ended by CR LF
  uint32_t bytesPerSecond = 0;          // pacing of answers; 0 full speed
  // Every answer comes this much virtual time late (may change while the
  // simulator runs).
  std::atomic<uint64_t> lateMs{0};
  // The answer to each of these request lines comes this much virtual time
  // late (set before Start). The instrument answers in turn: the answers to
  // the requests after it wait behind a late one.
  std::map<std::string, uint64_t> lateAnswers;
  // Answers that replace the simulator's own for a request line.
  std::map<std::string, std::string> rawAnswers;

  // The stores (any thread).
  std::vector<std::string> Waypoints() const;
  std::vector<std::string> Route() const;
  void SetWaypoints(std::vector<std::string> lines);
  void SetRoute(std::vector<std::string> lines);
  std::map<int, ParamT> FA() const;
  // Request lines received, without their line ends.
  std::vector<std::string> Requests() const;

  // The virtual time of the port's clock; held answers due by then go out.
  void AdvanceTo(uint64_t nowMs);
  // No unread bytes and no answer being made or on its way: an answer
  // counts as made once it is on the port's side, or the port read from it.
  bool Idle() const;
  // Lines received so far.
  std::size_t LinesReceived() const;
  // Counts the port's reads (set by the rig before Start); without it
  // answers are not followed to the port's side.
  std::atomic<uint64_t> *portReads = nullptr;
  // Counts every chunk received and every answer sent.
  uint64_t Activity() const { return activity_; }

  // When the answer to the last flight request began to go out.
  std::optional<std::chrono::steady_clock::time_point> FlightAnswerStart() const;

  // A PA table of serial, model byte and firmware word.
  void SetIdentity(uint32_t serial, uint8_t modelByte, uint16_t firmware);

 protected:
  void OnBytes(std::string_view bytes) override;

 private:
  void Line(const std::string &line);
  void Answer(std::string bytes);
  void ListAnswer(const std::vector<std::string> &lines, const char *endLine);
  // Sends and waits until the bytes are on the port's side.
  void SendFollowed(std::string_view bytes);

  mutable std::mutex mutex_;
  std::string identity_;
  std::string pending_;
  int dataLineFor_ = 0;  // 0x32 or 0x42 while a point line is due
  bool writeEnabled_ = false;
  int pointLines_ = 0;
  std::vector<std::string> waypoints_, route_, requests_;
  struct HeldT {
    uint64_t due;
    std::string bytes;
  };
  std::vector<HeldT> held_;
  uint64_t now_ = 0;
  uint64_t lateNow_ = 0;  // how late the answer to the line being read comes
  std::atomic<bool> busy_{false};
  std::atomic<uint64_t> activity_{0};
  std::optional<std::chrono::steady_clock::time_point> flightStart_;
};

// Hex digits of bytes, upper case ("\x58\x02" gives "5802").
std::string SimHex(std::string_view bytes);
// Little-endian bytes of a number.
std::string SimLE(uint32_t value, int width);

}  // namespace qbsim
