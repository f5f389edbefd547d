// Simulator of the M000 GPS instruments. It checks every sentence it
// receives with its own framing code, answers each as the instrument does
// (XOFF, the sentence, CR LF, XON; the bare acknowledgement XOFF XON) and
// keeps what it was sent: the settings memory, the waypoint, route and
// airspace stores.
//
// Timing without clocks: in the default mode the answers wait in a queue
// and go on the line at the port's next idle look (PortIdle, called from
// the port's event pump), after the simulator has taken in every sentence
// the port wrote so far. A test therefore never depends on how the threads
// are scheduled. The paced mode (benchmarks) answers at once from the
// simulator's thread at the speed of a 57,600 baud line.
#pragma once

#include "sim/SimPty.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qbsim {

// Frames a body as the instrument does: "$", body, "*", two hex digits
// (upper case when asked), CR LF.
std::string M0SimFrame(const std::string &body, bool upperCase = false);

// Who the instrument is: the answer to "PTLSNP," and a settings image that
// agrees with it (model text at 129, brand byte at 186, firmware at 159,
// serial at 98).
struct M0ProfileT {
  int type = 20;
  std::string modelWord = "N060";
  std::string firmware = "3.23";
  int serial = 4711;
};
// The profile of a type with a firmware text ("3.23").
M0ProfileT M0Profile(int type, const std::string &firmware);
// A 453-byte image of that profile; other bytes follow a fixed pattern.
std::array<uint8_t, 453> M0ProfileImage(const M0ProfileT &profile);

// What goes wrong with an answer. A fault applies to the answers of
// requests whose body begins with `on` (empty: any request), `times` times
// (-1: always), after `skip` such answers went out cleanly. For list
// answers `line` picks the line (-1: every line).
struct M0FaultT {
  enum class KindET {
    wrongChecksumEC,   // checksum digits off by one
    upperChecksumEC,   // checksum in upper case (the program must accept it)
    garbleEC,          // one byte of the body changed
    dropEC,            // the answer (or the line) is left out
    cutEC,             // only the first half goes out
    nulEC,             // a NUL inside the body
    xonEC,             // an XON inside the body
    xoffEC,            // an XOFF inside the body
    noXonEC,           // no trailing XON
    silenceEC,         // nothing at all
    lateEC,            // goes out only after `looks` idle looks
  };
  KindET kind = KindET::wrongChecksumEC;
  std::string on;
  int times = 1;
  int skip = 0;
  int line = -1;
  int looks = 0;
};

struct M0WaypointT {
  std::string lat, lon, name;  // as sent ("4700.849,N"), name with its blanks
  int altitude = 0;
};
struct M0RouteT {
  std::string name;
  int entries = 0;                  // as announced
  std::vector<std::string> points;  // names as sent
};
struct M0AirspaceT {
  int records = 0;                  // as announced
  std::vector<std::string> bodies;  // the records as received
};

class M000Sim : public SimInstrument {
 public:
  explicit M000Sim(M0ProfileT profile = {});
  ~M000Sim() override;

  // ---- set up before the transfer (or between looks) --------------------
  void SetProfile(const M0ProfileT &profile);
  void SetMemory(uint32_t address, const std::vector<uint8_t> &bytes);
  void SetUtcOffset(int hours) { SetMemory(92, {static_cast<uint8_t>(static_cast<int8_t>(hours))}); }
  void AddFault(const M0FaultT &fault);
  // The first k identification requests get an unknown model word.
  void SetUnknownModelTries(int k);
  // Answer lines without framing: a flight list line as the instrument
  // sends it, and flights (their IGC lines).
  std::vector<std::string> flightList;
  std::vector<std::vector<std::string>> flights;
  // Lines of the answers to "PTLWPS,", "PTLRTS," and "PTLCTR," (bodies; the
  // simulator frames them).
  std::vector<std::string> waypointLines, routeLines, airspaceLines;
  // Airspace memory: capacity (airspaces), free records, and the code of
  // the "PTLANS" after each airspace.
  int airspaceCapacity = 50;
  int freeRecords = 2000;
  int answerCode = 1;
  // Paced mode: answers at once, at 5760 bytes a second.
  void SetPaced(bool paced) { paced_ = paced; }
  // Paced mode: when the first byte of the answer to the first request
  // beginning with `prefix` went out; empty before.
  std::optional<std::chrono::steady_clock::time_point> AnswerStart(const std::string &prefix) const;

  // ---- the port's idle look (its event pump) -----------------------------
  // portWrites: the sentences the port wrote so far. Waits until they all
  // came in, then puts the answers that are due on the line.
  void PortIdle(int portWrites);

  // ---- what the instrument was sent --------------------------------------
  std::vector<uint8_t> Memory(uint32_t address, uint32_t count) const;
  std::vector<std::string> Bodies() const;  // every well-framed sentence received
  std::vector<std::string> FramingErrors() const;
  std::vector<M0WaypointT> Waypoints() const;
  std::vector<M0RouteT> Routes() const;
  std::vector<M0AirspaceT> Airspaces() const;
  int ConfCount() const;
  int IdentifyCount() const;

 protected:
  void OnBytes(std::string_view bytes) override;

 private:
  struct OutT {
    std::string bytes;
    int looks = 0;  // idle looks still to wait
  };
  void Handle(const std::string &body);
  // Frames one answer and applies the faults of the request.
  void Answer(const std::string &request, const std::string &body, int line = -1, bool ackOnly = false);
  void AnswerLines(const std::string &request, const std::vector<std::string> &bodies, bool framed);
  void Emit(std::string bytes, int looks);
  M0FaultT *FaultFor(const std::string &request, int line);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  M0ProfileT profile_;
  std::vector<uint8_t> memory_;
  std::vector<M0FaultT> faults_;
  std::map<size_t, int> faultUses_;
  int unknownModelTries_ = 0;
  bool paced_ = false;
  std::string pending_;
  int linesIn_ = 0;
  std::vector<OutT> out_;
  std::vector<std::string> bodies_, framingErrors_;
  std::vector<M0WaypointT> waypoints_;
  std::vector<M0RouteT> routes_;
  std::vector<M0AirspaceT> airspaces_;
  int confs_ = 0, identifies_ = 0;
  std::string request_;  // the request being answered
  std::chrono::steady_clock::time_point paceNext_{};
  std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> answerStarts_;
};

}  // namespace qbsim
