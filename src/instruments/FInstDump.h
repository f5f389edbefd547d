// What the memory dumps share: instruments that send their memory on their
// own once the pilot starts the transfer on the instrument (the K060, the
// second brand's older varios). The program only listens: a transfer on the
// configured port with the dump idle time-out, a wait for the first bytes
// that lasts until they come or the user cancels, and the error line of a
// start that is no dump.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "instruments/FInstTransfer.h"

// Makes and shows the transfer of a dump on the configured port ("COM" +
// GetVarioPort): 9600 baud 8N1, the given handshake lines, the dump idle
// time-out, progress maximum `size`, caption text 81 + " (COM<n>)",
// message text 1501 + "...".
std::unique_ptr<InstTransferCT> OpenDumpTransfer(uint32_t size, TRtsControl rts, TDtrControl dtr);

// Waits for the start of a dump: reads `count` bytes into the start of
// `block` again and again (each read replaces the one before; a read ends
// after the idle time-out) until `count` came, the user cancelled or the
// port is closed (its open failure is in the error line). Returns the bytes
// of the last read.
uint32_t WaitForDumpStart(InstTransferIntf &transfer, std::span<uint8_t> block, uint32_t count);

// The error line of a start that is no dump: text 1505, a line break and
// text 1506 without its "&".
void ShowDumpStartError(InstTransferIntf &transfer);

// The 16-bit word at `offset`, high byte first. The caller checks the size.
inline uint16_t DumpWord(std::span<const uint8_t> bytes, std::size_t offset) {
  return static_cast<uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}
