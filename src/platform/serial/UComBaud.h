// Rates that the classic rate constants of the terminal interface lack
// (14400, 56000, 1000 ...), set and read through the kernel's arbitrary-rate
// interface. Kept apart because its header clashes with <termios.h>.
#pragma once

#include <cstdint>

// Sets input and output rate of the terminal to `baud`; returns 0 or the
// error number.
int SetArbitraryBaud(int fd, uint32_t baud);
// The output rate of the terminal in baud; 0 when it cannot be read.
uint32_t GetArbitraryBaud(int fd);
