// The command engine of the memory instruments (L000 and N000 series): the
// instrument's memory is read and written byte by byte through short text
// commands, and whole areas come as one block with a check byte. One engine,
// two personalities:
//
//                 L000                                N000
//   read byte     "R", pause, "00aaaa\r\n"            "R00aaaa\r\n"
//   write byte    "W", pause pumping, "vvaaaa\r\n"    "Wvvaaaa\r\n", pause
//   action        "A", delay, "0000cc\r\n"            "Appoocc\r\n" (pp param), delay
//   connect       probe 0xFF94 until an answer        wake 0xBD until a CR comes
//   check byte    every block                         blocks up to 1280 bytes
//
// Answers to a byte read are two hex digits and CR LF. Every wait comes from
// InstTimings(); sleeps go through the port's clock, so test clocks see them.
#pragma once

#include <cstdint>

#include "instruments/FInstTransfer.h"

enum class MemSeriesET { msL0EC, msN0EC };

class InstMemComCT {
 public:
  InstMemComCT(MemSeriesET series, InstTransferCT &transfer) : series_(series), transfer_(transfer) {}

  MemSeriesET Series() const { return series_; }
  InstTransferCT &Transfer() { return transfer_; }
  bool IsCancelled() const { return transfer_.IsCancelled(); }

  // Waits for the instrument until it answers or the user cancels; true
  // unless cancelled. Sets the port's idle time-out for the session.
  bool Connect();
  // One byte of the instrument's memory; 255 when no valid answer came.
  uint8_t ReadByte(uint16_t addr);
  // Writes one byte; no answer is read.
  void WriteByte(uint8_t value, uint16_t addr);
  // Sends an action code (param: N000 only) and waits delayMs (scaled);
  // true unless cancelled.
  bool SendAction(uint8_t code, uint8_t param, uint32_t delayMs);
  // Reads count bytes and the check byte. True only when all count bytes
  // came, the check byte (where the series compares it) matches and the
  // user did not cancel; a short or damaged block shows texts 1508 and 1506
  // in the error line.
  bool ReadBlock(uint8_t *buf, uint32_t count);
  // Message text `msgText` + "...", the action `code` that makes the
  // instrument send an area, then ReadBlock of count bytes.
  bool ReadArea(int msgText, uint8_t code, uint8_t *buf, uint32_t count);

  // Sleeps ms (scaled) on the port's clock.
  void Sleep(uint32_t ms);
  // Waits ms (scaled) processing window events.
  void Pump(uint32_t ms);

 private:
  uint32_t ActionDelay() const;
  void Raise();

  MemSeriesET series_;
  InstTransferCT &transfer_;
};
