// The line protocol of the N079 family (types 23 "N079 GPS" and 24 "NV
// Plain GPS") at 57600 baud: every request is one ASCII line ended by CR LF,
// every answer one or more lines ended by LF.
//
//   ACT_21_03        an action (code, parameter), answered by lines or not
//   RFA_1C           a read of parameter 0x1C of the settings table "FA"
//                    ("RPA_.." for the read-only table "PA"); the answer
//                    "RFA_1C_5802" holds the bytes in hex, "No Par" none
//   WFA_08_5802      a write of one FA parameter, echoed exactly
//
// TDlgInstN079Com runs every exchange over a transfer; RunN079Transfer is
// the sequence that every operation of the family shares: caption,
// message, connect, the operation's steps with their error in the error
// line, Finish.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "instruments/FInstTransfer.h"

// A parameter value as the instrument sends it, first byte first; 16-bit
// numbers low byte first.
using TBytes = std::vector<uint8_t>;

// The parameter tables.
inline constexpr uint8_t kN079TablePA = 0;
inline constexpr uint8_t kN079TableFA = 1;

// The action codes.
namespace n079act {
inline constexpr uint8_t kIdentify = 0xBD;
inline constexpr uint8_t kFlightList = 0x20;
inline constexpr uint8_t kFlight = 0x21;
inline constexpr uint8_t kListPA = 0x11;
inline constexpr uint8_t kListFA = 0x10;
inline constexpr uint8_t kWriteEnable = 0x82;
inline constexpr uint8_t kWaypoints = 0x31;
inline constexpr uint8_t kRoute = 0x41;
inline constexpr uint8_t kDeleteWaypoints = 0x30;
inline constexpr uint8_t kDeleteRoute = 0x40;
inline constexpr uint8_t kPutWaypoint = 0x32;
inline constexpr uint8_t kPutRoutePoint = 0x42;
}  // namespace n079act

// The identity answers of the two models (without the line end).
inline constexpr std::string_view kN079IdentN079 = "Velmar N079";
inline constexpr std::string_view kN079IdentPlain = "NV-Plain GPS";

// A firmware word as "%d.%d.%.2d" of (v / 1000, v % 1000 / 100, v % 100):
// 1121 gives "1.1.21", 65535 "65.5.35".
std::string FirmwareToStr(uint16_t value);

class TDlgInstN079Com {
 public:
  // Sets the transfer's port to 57600 baud, 8 data bits, one stop bit, no
  // parity, RTS and DTR off and the family's idle time-out; call before the
  // transfer shows.
  explicit TDlgInstN079Com(InstTransferCT &transfer);

  InstTransferCT &Transfer() { return transfer_; }
  bool Cancelled() const { return transfer_.IsCancelled(); }

  // Sends "ACT_%.2X_%.2X" after clearing both queues, then pauses delayMs.
  // False when the transfer is cancelled.
  bool SendAction(uint8_t action, uint8_t param, uint32_t delayMs);
  // Reads parameter nr of the table (kN079TablePA or kN079TableFA). False,
  // with value empty, when nothing came, when the answer is "No Par" or the
  // transfer is cancelled. Answers to other parameters that come first (late
  // answers to reads that gave up) are passed over.
  bool ReadParam(uint8_t table, uint8_t nr, TBytes &value);
  // Writes one FA parameter; true only when the instrument echoed the line
  // exactly, CR LF included.
  bool WriteParam(uint16_t nr, std::span<const uint8_t> value);
  // Sends the identify action until one of the two models answers; only
  // the user's cancel ends the wait. True when a model answered.
  bool Connect();
  // Reads a multi-line answer until the line stays silent for the idle
  // time-out, into Lines(). True when a line came and not cancelled.
  bool ReadLines(bool silent);
  // The IGC text of flight `index` (from 0) into Lines().
  bool ReadFlight(int index);
  // The flight list into Lines(), without its header and end line, every
  // line trimmed.
  bool ReadFlightList();
  // The last flight list ended with its "Done" line.
  bool ListEnded() const { return listEnded_; }

  // The model (23, 24; 0 unknown), the serial (-1 unknown) and the firmware
  // text (empty unknown); each asks the instrument only while unknown. A PA
  // value shorter than the number needs counts as no answer.
  uint8_t GetModel();
  int32_t GetSerial();
  std::string GetFirmware();

  const std::vector<std::string> &Lines() const { return lines_; }
  // Writes a data line followed by CR LF.
  void WriteLine(std::string_view line);

 private:
  void Pause(uint32_t ms);
  // One read of at most `max` bytes up to an LF.
  std::string ReadChunk(uint32_t max);

  InstTransferCT &transfer_;
  uint8_t model_ = 0;
  int32_t serial_ = -1;
  std::string firmware_;
  std::vector<std::string> lines_;
  bool listEnded_ = false;
};

// What an operation of the family names for its transfer.
struct N079TransferPlanT {
  int captionText = 81;   // 81 receive, 82 send
  int hintText = 1551;    // 1529 for the flight download
  int actionText = 0;     // the step the message names
  bool marquee = true;    // receiving operations run the bar
  // The instrument text of the message after the connect; empty: the
  // model's name.
  std::function<std::string(TDlgInstN079Com &)> instrumentText;
  // The label of that message (text 1530 unless set).
  int labelText = 1530;
  // Runs after the connect, before the message (progress set-up).
  std::function<void(TDlgInstN079Com &)> afterConnect;
};

// How a transfer ended.
struct N079TransferResultT {
  bool connected = false;
  bool cancelled = false;  // by the user, before Finish
  std::string error;       // the error line before Finish
  bool Ok() const { return connected && !cancelled && error.empty(); }
};

// The family's transfer sequence on the configured port: steps run inside
// a protected block after a successful connect; what they raise goes to
// the error line.
N079TransferResultT RunN079Transfer(const N079TransferPlanT &plan, const std::function<void(TDlgInstN079Com &)> &steps);
