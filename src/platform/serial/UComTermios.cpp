#include "platform/serial/UComTermios.h"

#include <cerrno>
#include <string>

const char *const kComStateError = "OpenPort.SetCommState Error";

// The classic rate constant of a rate, or 0 when the terminal interface has
// none for it.
speed_t StandardSpeed(uint32_t baud) {
  switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return 0;
  }
}

void DcbToTermios(const TComDcb &d, termios &t) {
  auto refuse = [](const std::string &reason) { throw EComPort(kComStateError, EINVAL, reason); };
  if (d.ByteSize == 4) refuse("4 data bits cannot be set on this system");
  if (d.ByteSize < 5 || d.ByteSize > 8) refuse("invalid number of data bits");
  if (d.StopBits == sbOne_5) refuse("1.5 stop bits cannot be set on this system");
  if (d.StopBits > sbTwo) refuse("invalid stop bits");
  if (d.Parity > ptSpace) refuse("invalid parity");
  if (d.BaudRate == 0) refuse("invalid baud rate 0");
  if (d.Flags & comflag::kDtrHandshake) refuse("DTR handshake cannot be set on this system");
  if (d.Flags & comflag::kOutDsrFlow) refuse("DSR output flow control cannot be set on this system");
  if (d.Flags & comflag::kDsrSensitivity) refuse("DSR sensitivity cannot be set on this system");
  if (d.ErrorChar != 0 || (d.Flags & comflag::kErrorChar))
    refuse("an error replacement character cannot be set on this system");

  cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  if (d.Flags & comflag::kParity) t.c_iflag |= INPCK;
  if (d.Flags & comflag::kOutX) t.c_iflag |= IXON;
  if (d.Flags & comflag::kInX) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = static_cast<cc_t>(d.XonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(d.XoffChar);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= sizes[d.ByteSize - 5];
  switch (d.Parity) {
    case ptOdd: t.c_cflag |= PARENB | PARODD; break;
    case ptEven: t.c_cflag |= PARENB; break;
    case ptMark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case ptSpace: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (d.StopBits == sbTwo) t.c_cflag |= CSTOPB;
  // The terminal interface has one switch for both directions of hardware
  // flow control; it is set when output waits for CTS. RTS handshake alone
  // keeps RTS raised, which is what the instruments need to talk.
  if (d.Flags & comflag::kOutCtsFlow) t.c_cflag |= CRTSCTS;
  speed_t speed = StandardSpeed(d.BaudRate);
  cfsetispeed(&t, speed ? speed : B38400);
  cfsetospeed(&t, speed ? speed : B38400);
}
