// The sentence protocol of the M000 GPS instruments (types 8, 9, 13, 14, 18
// to 22 and 25): checksummed sentences "$" body "*" two hex digits CR LF,
// every body beginning with "PTL". The instrument wraps each answer in the
// flow-control bytes XOFF ... XON; a bare acknowledgement is XOFF XON alone.
//
// TDlgInstM0Com runs one transfer (the transfer window in the program, the
// headless stand-in in tests, both from MakeInstTransfer): it identifies the
// instrument, reads and writes its settings memory and fetches its flight
// list and flights. Every wait goes through the port's clock and the
// M000 values of InstTimings().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "instruments/FInstTransfer.h"

constexpr char kM0Xon = 0x11;
constexpr char kM0Xoff = 0x13;

// The XOR of every byte of a sentence body.
uint8_t M0Checksum(std::string_view body);
// "$" + body + "*" + the checksum as two lower-case hex digits + CR LF.
std::string M0Frame(std::string_view body);
// The verified body of the first sentence in `text`: empty when there is no
// "$", the "*" does not come at least two characters after it, or the two
// characters after "*" (either case) differ from the body's checksum.
std::string M0SentenceBody(std::string_view text);

// The type number of an identification reply's model word and firmware
// ("M060" with "1.99" gives 13); 0 for a word no model answers with.
uint8_t M0TypeOfModelWord(std::string_view word, std::string_view firmware);
// True for the types of the family.
bool IsM0InstType(int instType);

class TDlgInstM0Com {
 public:
  // A transfer on the port (MakeInstTransfer) set to 57600 baud, 8N1, RTS
  // and DTR off and the M000 idle time-out.
  explicit TDlgInstM0Com(const std::string &portName);
  ~TDlgInstM0Com();
  TDlgInstM0Com(const TDlgInstM0Com &) = delete;
  TDlgInstM0Com &operator=(const TDlgInstM0Com &) = delete;

  uint8_t InstType = 0;  // identified type; 0 until Identify succeeded
  int32_t SerialNr = 0;
  std::string Firmware;            // "3.23"
  std::vector<std::string> Lines;  // what ReceiveFlight(List) collected
  // The address of the request that ReadMemory or WriteMemory failed on.
  uint32_t FailedAddress = 0;

  InstTransferCT &Transfer() { return *transfer_; }
  TComPort &Port() { return transfer_->Port(); }
  bool IsCancelled() const { return transfer_->IsCancelled(); }

  // The instrument text "<type name> Vers.<firmware>, #<serial>".
  std::string ModelText() const;

  // Frames and writes one sentence, then pauses (m0SendPauseMs).
  void SendSentence(std::string_view body);
  // Collects the bytes of one reply (terminator 0: none; it ends at the
  // read that brings nothing). byteCount: bytes received, NUL counted as
  // blank; text: the bytes with NUL as blank and XON/XOFF removed.
  void ReadReply(char terminator, int &byteCount, std::string &text);
  // ReadReply, then the verified body of its first sentence, or empty.
  std::string ReadSentence(char terminator);
  // SendSentence, a pause of delayMs (none for 0), ReadSentence.
  std::string SendAndRead(std::string_view body, char terminator, uint32_t delayMs);
  // Sends and waits for any answer sentence or the bare acknowledgement,
  // at most m0AckWaitMs after the last byte. True when one came.
  bool SendAndWaitAck(std::string_view body);
  // Reads count bytes from the settings memory into buffer; the number
  // stored, or -1 when a reply was missing or wrong, or on cancel.
  int ReadMemory(uint32_t address, uint8_t *buffer, int count);
  // Writes count bytes in chunks of up to 8; count on success, minus the
  // bytes walked up to and including the unanswered chunk on failure.
  int WriteMemory(uint32_t address, const uint8_t *buffer, int count);
  // Asks "PTLSNP," until a known model answers or the user cancels (no
  // attempt limit). True with InstType set; a second call returns at once.
  bool Identify();
  // Fetches the flight list into Lines; false when nothing came or on
  // cancel.
  bool ReceiveFlightList();
  // Fetches flight n (from 1) into Lines and adds the time-zone header
  // record when the flight lacks one. False for 10 lines or fewer.
  bool ReceiveFlight(int n);

  // Waits ms (scaled) on the port's clock.
  void Sleep(uint32_t ms);
  // Lets the user interface run (the cancel button).
  void ProcessMessages();
  // Milliseconds on the port's clock.
  uint64_t NowMs();

 private:
  // The lines of every reply until a read brings nothing.
  void CollectLines();

  std::unique_ptr<InstTransferCT> transfer_;
};

// Splits a text into lines at LF, each without its CR; a trailing line
// break adds no empty line.
std::vector<std::string> M0SplitLines(std::string_view text);
