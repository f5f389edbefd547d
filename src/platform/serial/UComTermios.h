// The terminal settings that a port's control block stands for.
#pragma once

#include "platform/serial/UComPort.h"

#include <termios.h>

// The classic rate constant of a rate in baud; 0 when there is none and the
// rate must be set through SetArbitraryBaud.
speed_t StandardSpeed(uint32_t baud);

// Turns `t` into fully raw settings with the block's rate, framing and flow
// control (polling reads: VMIN and VTIME 0). A rate without classic constant
// leaves B38400 in `t`. Raises EComPort ("OpenPort.SetCommState Error",
// EINVAL) for what the terminal interface cannot do: 4 data bits, 1.5 stop
// bits, DTR handshake, DSR flow control or sensitivity, an error
// replacement character, or values outside the enumerations.
void DcbToTermios(const TComDcb &d, termios &t);

// The caption of setting failures.
extern const char *const kComStateError;
