#include "cpiport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>

#include "filesave.h"

namespace hm {

namespace {

// How long one wait for the device lasts before the idle time-out is
// checked again.
constexpr int kWaitSliceMs = 100;
constexpr unsigned char kXon = 17;
constexpr unsigned char kXoff = 19;
constexpr unsigned char kDle = 16;
constexpr unsigned char kEtx = 3;
// The most bytes one DiscardInput drops.
constexpr std::size_t kMostDiscardBytes = std::size_t{1} << 20;

class MonotonicPortClock : public PortClock {
 public:
  long long NowSeconds() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec);
  }
  void WaitReady(int fd, short events, int maxMs) override {
    pollfd p{fd, events, 0};
    (void)poll(&p, 1, maxMs);
  }
  void Pause(int ms) override {
    timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
  }
};

speed_t SpeedOf(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

// Sets the rate; false for a rate the line does not know.
bool SetSpeed(termios &t, int baud) {
  speed_t speed = SpeedOf(baud);
  if (speed == B0) return false;
  return cfsetispeed(&t, speed) == 0 && cfsetospeed(&t, speed) == 0;
}

bool EndsWith(const std::string &text, std::string_view tail) {
  return text.size() >= tail.size() && std::string_view(text).substr(text.size() - tail.size()) == tail;
}

std::string PrintableChar(unsigned char c) { return std::isprint(c) ? std::string(1, static_cast<char>(c)) : "."; }

}  // namespace

PortClock &SystemPortClock() {
  static MonotonicPortClock clock;
  return clock;
}

bool HasTextAt(std::string_view block, std::size_t pos, std::string_view text) {
  return block.size() >= pos + text.size() && block.substr(pos, text.size()) == text;
}

bool IsTrackBlock(std::string_view block) {
  return block.size() > 2 && static_cast<unsigned char>(block[0]) == kTrackBlockMark && block[2] == 'T';
}

// ---------------------------------------------------------------------------

Cpi_Port::Cpi_Port() : clock_(&SystemPortClock()) {}
Cpi_Port::~Cpi_Port() { WriteDump(); }

bool Cpi_Port::Close() { return CloseDevice(); }
bool Cpi_Port::Open() { return OpenDevice(); }
int Cpi_Port::Read(unsigned char *, int) { return 0; }
std::optional<std::string> Cpi_Port::ReadTerminated(std::string_view) { return std::nullopt; }
std::optional<std::string> Cpi_Port::ReadRecord() { return std::nullopt; }
bool Cpi_Port::SendBreak() { return true; }
bool Cpi_Port::Cancel() { return false; }
int Cpi_Port::Write(const void *, int) { return 0; }
void Cpi_Port::SetXonXoff(bool on) { xonXoff_ = on; }

void Cpi_Port::SetParameters(int baud, int parity, int dataBits, int stopBits, bool hardwareFlow) {
  baud_ = baud;
  parity_ = parity;
  dataBits_ = dataBits;
  stopBits_ = stopBits;
  hardwareFlow_ = hardwareFlow;
}

bool Cpi_Port::SetBaudRate(int, int) { return true; }
void Cpi_Port::WaitForTimeOut() {}
std::size_t Cpi_Port::DiscardInput() { return 0; }
bool Cpi_Port::WaitFor(std::string_view) { return true; }

void Cpi_Port::OpenDump(bool flag, const std::string &path) {
  WriteDump();
  dumpFlag_ = flag;
  dump_.emplace();
  dumpPath_ = path;
}

void Cpi_Port::CloseDump() {
  dumpFlag_ = false;
  WriteDump();
}

void Cpi_Port::WriteDump() {
  if (!dump_) return;
  // A debug aid of no window's own: a dump that cannot be written is not
  // told, and the transfer goes on as without it.
  (void)ReplaceFileContents(dumpPath_, *dump_);
  dump_.reset();
}

bool Cpi_Port::CloseDevice() { return false; }
bool Cpi_Port::OpenDevice() { return false; }

void Cpi_Port::Trace(std::string_view text) {
  if (!dumpFlag_ || !dump_) return;
  *dump_ += text;
  if (text.empty() || text.back() != '\n') *dump_ += '\n';
}

void Cpi_Port::TraceHex(const void *bytes, std::size_t count) {
  if (!dumpFlag_ || !dump_) return;
  static const char kDigits[] = "0123456789abcdef";
  const auto *p = static_cast<const unsigned char *>(bytes);
  std::string hex, chars;
  for (std::size_t i = 0; i < count; ++i) {
    hex += kDigits[p[i] >> 4];
    hex += kDigits[p[i] & 15];
    hex += ' ';
    chars += PrintableChar(p[i]) + "  ";
  }
  *dump_ += hex + '\n' + chars + '\n';
}

// ---------------------------------------------------------------------------

Cpi_SerialPort::Cpi_SerialPort() { Trace("Cpi_SerialPort::Cpi_SerialPort()"); }

Cpi_SerialPort::~Cpi_SerialPort() {
  Trace("Cpi_SerialPort::~Cpi_SerialPort()");
  Cancel();
  CloseDevice();
}

bool Cpi_SerialPort::Close() { return CloseDevice(); }
bool Cpi_SerialPort::Open() { return OpenDevice(); }

void Cpi_SerialPort::Fail(int status, int code, const std::string &text, int systemError) {
  status_ = status;
  Trace(text);
  throw pw_exception(code, text, systemError);
}

bool Cpi_SerialPort::OpenDevice() {
  Trace("Cpi_SerialPort::OpenDevice()");
  if (open_ || fd_ >= 0) Close();
  status_ = kPortOk;
  const char *path = devicePath_.c_str();
  int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) Fail(kPortMissing, -2004, FormatText("Open COM port failed; %s does not exist (%d)", path, err));
    if (err == EBUSY)
      Fail(kPortBusy, -2005, FormatText("Open COM port failed; %s is in use by another program (%d)", path, err));
    Fail(kPortOpenFailed, -2006, FormatText("Open COM port (%s) failed; Unknown problem (%d)", path, err));
  }
  // A lock that other programs of ours honour, and the terminal's own
  // exclusive mode against everybody else.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK)
      Fail(kPortBusy, -2005, FormatText("Open COM port failed; %s is in use by another program (%d)", path, err));
    Fail(kPortOpenFailed, -2006, FormatText("Open COM port (%s) failed; Unknown problem (%d)", path, err));
  }
  if (ioctl(fd, TIOCEXCL) != 0) {
    const int err = errno;
    ::close(fd);
    Fail(kPortOpenFailed, -2006, FormatText("Open COM port (%s) failed; Unknown problem (%d)", path, err));
  }
  fd_ = fd;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) {
    const int err = errno;
    Fail(kPortGetState, -2007, FormatText("Access to COM port failed; Can not retrieve status (%d)", err), err);
  }
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  switch (dataBits_) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  if (parity_ == kParityOdd) t.c_cflag |= PARENB | PARODD;
  if (parity_ == kParityEven) t.c_cflag |= PARENB;
  if (stopBits_ == kTwoStopBits) t.c_cflag |= CSTOPB;
  if (hardwareFlow_) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (xonXoff_) {
    Trace("XOnXoff");
    t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = kXon;
    t.c_cc[VSTOP] = kXoff;
  }
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (!SetSpeed(t, baud_) || tcsetattr(fd_, TCSANOW, &t) != 0) {
    const int err = errno;
    Fail(kPortSetState, -2008, FormatText("Access to COM port failed; Can not set status (%d)", err));
  }
  // The system raises DTR and RTS on open; the device sees DTR low, and RTS
  // low unless it carries the hardware handshake (a logger powered from the
  // lines or reading them as a handshake relies on that).
  LowerModemLines(hardwareFlow_ ? TIOCM_DTR : TIOCM_DTR | TIOCM_RTS);
  input_.clear();
  inputPos_ = 0;
  open_ = true;
  // The device keeps its line when we let go of it: what it sent to an
  // earlier opening (the late reply to an abandoned request) still waits in
  // the driver.
  DiscardInput();
  return true;
}

void Cpi_SerialPort::LowerModemLines(int lines) { (void)ioctl(fd_, TIOCMBIC, &lines); }

bool Cpi_SerialPort::CloseDevice() {
  Trace("Cpi_SerialPort::CloseDevice()");
  if (fd_ >= 0) {
    // Output held back by the device's XOFF would make the close wait.
    (void)tcflow(fd_, TCOON);
    (void)ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
  }
  open_ = false;
  input_.clear();
  inputPos_ = 0;
  return true;
}

bool Cpi_SerialPort::NextByte(unsigned char &byte, int readCode, const char *failText) {
  if (inputPos_ >= input_.size()) {
    clock_->WaitReady(fd_, POLLIN, kWaitSliceMs);
    unsigned char buffer[4096];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) {
      const int err = errno;
      if (err == EAGAIN || err == EINTR) return false;
      Fail(kPortReadFailed, readCode, FormatText(failText, err), err);
    }
    if (n == 0) return false;
    bytesRead_ += static_cast<std::uint64_t>(n);
    input_.assign(buffer, buffer + n);
    inputPos_ = 0;
  }
  byte = input_[inputPos_++];
  return true;
}

void Cpi_SerialPort::CheckIdle(long long noted, int code, const char *text) const {
  const long long now = clock_->NowSeconds();
  if ((now - noted) * 10 <= idleTenths_) return;
  const std::string message = FormatText(text, idleTenths_, static_cast<int>(now), static_cast<int>(noted), 1000);
  const_cast<Cpi_SerialPort *>(this)->Fail(kPortTimeout, code, message);
}

int Cpi_SerialPort::Read(unsigned char *buffer, int count) {
  Trace("Cpi_SerialPort::Read()");
  status_ = kPortOk;
  int got = 0;
  unsigned char byte;
  if (count > 0 && NextByte(byte, -2014, "Reading from serial port failed; (%d)")) {
    buffer[got++] = byte;
    while (got < count && inputPos_ < input_.size()) buffer[got++] = input_[inputPos_++];
  }
  TraceHex(buffer, static_cast<std::size_t>(got));
  return got;
}

std::optional<std::string> Cpi_SerialPort::ReadTerminated(std::string_view terminator) {
  Trace("Cpi_SerialPort::ReadTerninated()");
  status_ = kPortOk;
  std::string reply;
  long long noted = clock_->NowSeconds();
  for (;;) {
    unsigned char b;
    if (!NextByte(b, -2016, "Reading from serial port failed; (%d)")) {
      CheckIdle(noted, 2018, "Timeout while waiting for serial port to respond; (%d 1/10:%d-%d,%d)");
      continue;
    }
    reply.push_back(static_cast<char>(b));
    TraceHex(&b, 1);
    if (!terminator.empty() && b == static_cast<unsigned char>(terminator.back()) && EndsWith(reply, terminator)) {
      Trace("terminated buffer found\n");
      return reply;
    }
    noted = clock_->NowSeconds();
  }
}

bool Cpi_SerialPort::SendBreak() {
  Trace("Cpi_SerialPort::SendBreak()");
  status_ = kPortOk;
  if (ioctl(fd_, TIOCSBRK) != 0) {
    const int err = errno;
    Fail(kPortBreakSet, -2020, FormatText("Access to COM port failed; Can not set communication break (%d)", err));
  }
  if (ioctl(fd_, TIOCCBRK) != 0) {
    const int err = errno;
    Fail(kPortBreakClear, -2021, FormatText("Access to COM port failed; Can not clear communication break (%d)", err));
  }
  return true;
}

bool Cpi_SerialPort::Cancel() {
  Trace("Cpi_SerialPort::Cancel()");
  // Reads never stay pending; what is dropped is the input read ahead and
  // what waits in the driver.
  input_.clear();
  inputPos_ = 0;
  return fd_ >= 0 && tcflush(fd_, TCIFLUSH) == 0;
}

int Cpi_SerialPort::Write(const void *buffer, int count) {
  Trace("Cpi_SerialPort::Write()");
  status_ = kPortOk;
  if (count <= 0) return 0;
  TraceHex(buffer, static_cast<std::size_t>(count));
  const auto *bytes = static_cast<const unsigned char *>(buffer);
  int done = 0;
  long long lastProgress = clock_->NowSeconds();
  while (done < count) {
    ssize_t n = ::write(fd_, bytes + done, static_cast<std::size_t>(count - done));
    if (n > 0) {
      // A partial write goes on with the rest, never repeats what went out.
      done += static_cast<int>(n);
      bytesWritten_ += static_cast<std::uint64_t>(n);
      lastProgress = clock_->NowSeconds();
      continue;
    }
    const int err = n < 0 ? errno : EAGAIN;
    if (err != EAGAIN && err != EINTR) {
      status_ = kPortWriteFailed;
      Trace(FormatText("Writing to serial port failed; (%d)", err));
      return done;
    }
    // The line is full or held by the device's XOFF: wait, but not for
    // longer than the idle time-out without progress.
    if ((clock_->NowSeconds() - lastProgress) * 10 > idleTenths_) {
      status_ = kPortWriteFailed;
      Trace("Writing to serial port failed; timeout");
      return done;
    }
    clock_->WaitReady(fd_, POLLOUT, kWaitSliceMs);
  }
  return done;
}

bool Cpi_SerialPort::SetBaudRate(int baud, int secondBaud) {
  Trace(FormatText("Cpi_SerialPort::SetBaudRate(%d,%d)", baud, secondBaud ? secondBaud : baud));
  status_ = kPortOk;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) {
    const int err = errno;
    Fail(kPortGetState, -2022, FormatText("Access to COM port failed; Can not get communication status (%d)", err));
  }
  if (!SetSpeed(t, baud) || tcsetattr(fd_, TCSADRAIN, &t) != 0) {
    const int err = errno;
    Fail(kPortSetState, -2023, FormatText("Access to COM port failed; Can not set communication status (%d)", err));
  }
  baud_ = baud;
  return true;
}

void Cpi_SerialPort::WaitForTimeOut() {
  Trace("Cpi_SerialPort::WaitForTimeOut()");
  status_ = kPortOk;
  long long noted = clock_->NowSeconds();
  for (;;) {
    unsigned char b;
    if (NextByte(b, -2030, "Reading from serial port failed; (%d)")) {
      Trace(FormatText("Received '%c' %02x\n", std::isprint(b) ? b : '.', b));
      noted = clock_->NowSeconds();
      continue;
    }
    if ((clock_->NowSeconds() - noted) * 10 > idleTenths_) {
      Trace("timeout\n");
      return;
    }
  }
}

std::size_t Cpi_SerialPort::DiscardInput() {
  Trace("Cpi_SerialPort::DiscardInput()");
  std::size_t dropped = input_.size() - inputPos_;
  input_.clear();
  inputPos_ = 0;
  if (fd_ < 0) return dropped;
  // Read and dropped rather than flushed by the driver, so that the count of
  // bytes read stays the count of bytes that came. A device that streams
  // without pause cannot keep this loop going: the bound ends it.
  unsigned char buffer[4096];
  while (dropped < kMostDiscardBytes) {
    clock_->WaitReady(fd_, POLLIN, 0);
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytesRead_ += static_cast<std::uint64_t>(n);
    dropped += static_cast<std::size_t>(n);
    TraceHex(buffer, static_cast<std::size_t>(n));
  }
  return dropped;
}

bool Cpi_SerialPort::WaitFor(std::string_view pattern) {
  Trace("Cpi_SerialPort::WaitFor()");
  status_ = kPortOk;
  constexpr std::size_t kWindow = 256;
  std::string seen;
  long long noted = clock_->NowSeconds();
  for (;;) {
    unsigned char b;
    if (NextByte(b, -2030, "Reading from serial port failed; (%d)")) {
      Trace(FormatText("Received '%c' %02x\n", std::isprint(b) ? b : '.', b));
      seen.push_back(static_cast<char>(b));
      if (seen.size() > kWindow) seen.erase(0, seen.size() - kWindow);
      if (!pattern.empty() && EndsWith(seen, pattern)) {
        Trace("WaitFor returns true");
        return true;
      }
      noted = clock_->NowSeconds();
      continue;
    }
    if ((clock_->NowSeconds() - noted) * 10 > idleTenths_) {
      Trace("timeout\n");
      return false;
    }
  }
}

// ---------------------------------------------------------------------------

Cpi_Velmar_Serialport::Cpi_Velmar_Serialport() {
  Trace("Cpi_Velmar_Serialport::Cpi_Velmar_Serialport()");
  xonXoff_ = true;
}

Cpi_Velmar_Serialport::~Cpi_Velmar_Serialport() { Trace("Cpi_Velmar_Serialport::~Cpi_Velmar_Serialport()"); }

std::optional<std::string> Cpi_Velmar_Serialport::ReadTerminated(std::string_view terminator) {
  Trace("Cpi_Velmar_Serialport::ReadTerminated()");
  status_ = kPortOk;
  std::string line;
  long long noted = clock_->NowSeconds();
  for (;;) {
    unsigned char b;
    if (!NextByte(b, -2502, "Das Lesen via COM Schnittstelle schlug fehl; (%d)")) {
      CheckIdle(noted, -2505,
                "'Timeout' w\xC3\xA4hrend die Applikation auf eine Antwort der COM Schnittstelle wartete; "
                "(%d 1/10:%d-%d,%d)");
      continue;
    }
    TraceHex(&b, 1);
    // Line ends and printable characters only: XON, XOFF, control bytes and
    // bytes above 126 are line noise here.
    if (b != '\n' && b != '\r' && (b < 32 || b > 126)) continue;
    line.push_back(static_cast<char>(b));
    if (!terminator.empty() && b == static_cast<unsigned char>(terminator.back())) {
      if (EndsWith(line, terminator)) {
        Trace("terminated buffer found\n");
        return line;
      }
      noted = clock_->NowSeconds();
    }
    if (line.size() > kMostReplyBytes) {
      status_ = kPortOutOfSync;
      Trace("Serial port received out-of-sync; Buffer unusable (>1000)");
      throw pw_exception(-2504,
                         "COM Schnittstelle nicht synchronisiert; Puffer kann nicht weiter verwendet werden (>1000)");
    }
  }
}

// ---------------------------------------------------------------------------

Cpi_Garmin_Serialport::Cpi_Garmin_Serialport() { Trace("Cpi_Garmin_Serialport::Cpi_Garmin_Serialport()"); }

Cpi_Garmin_Serialport::~Cpi_Garmin_Serialport() { Trace("Cpi_Garmin_Serialport::~Cpi_Garmin_Serialport()"); }

std::optional<std::string> Cpi_Garmin_Serialport::ReadRecord() {
  Trace("Cpi_Garmin_Serialport::ReadRecord()");
  status_ = kPortOk;
  std::string raw;
  long long noted = clock_->NowSeconds();
  for (;;) {
    unsigned char b;
    if (!NextByte(b, -2402, "Reading from serial port failed; (%d)")) {
      CheckIdle(noted, 2405, "Timeout while waiting for serial port to respond; (%d 1/10:%d-%d,%d)");
      continue;
    }
    TraceHex(&b, 1);
    const bool afterDle = !raw.empty() && static_cast<unsigned char>(raw.back()) == kDle;
    raw.push_back(static_cast<char>(b));
    noted = clock_->NowSeconds();
    if (b == kEtx && afterDle) {
      // "... 10 10 10 03": a stuffed DLE, then the closing DLE ETX. An odd
      // run of DLEs before the ETX closes the packet.
      std::size_t dles = 0;
      for (std::size_t i = raw.size() - 1; i-- > 0 && static_cast<unsigned char>(raw[i]) == kDle;) ++dles;
      if (dles % 2 == 1) break;
    }
    if (raw.size() > kMostReplyBytes) {
      Fail(kPortOutOfSync, -2404, "Serial port received out-of-sync; Buffer unusable (>1000)");
    }
  }
  raw.resize(raw.size() - 2);
  std::string packet;
  packet.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    packet.push_back(raw[i]);
    if (i > 0 && static_cast<unsigned char>(raw[i]) == kDle && i + 1 < raw.size() &&
        static_cast<unsigned char>(raw[i + 1]) == kDle)
      ++i;
  }
  TraceHex(packet.data(), packet.size());
  Trace("Cpi_Garmin_Serialport::ReadRecord() exit");
  return packet;
}

// ---------------------------------------------------------------------------

Cpi_RUAG_Serialport::Cpi_RUAG_Serialport() { Trace("Cpi_RUAG_Serialport::Cpi_RUAG_Serialport()"); }

Cpi_RUAG_Serialport::~Cpi_RUAG_Serialport() { Trace("Cpi_RUAG_Serialport::~Cpi_RUAG_Serialport()"); }

namespace {

// True when a reply that ends with its terminator is whole: a text line, an
// opening or closing block, or a track block holding all its points (also
// after noise in front of it).
bool BlockComplete(std::string_view reply) {
  // Line noise before a block: the block starts at its mark.
  std::size_t start = 0;
  while (start < reply.size() && !IsTrackBlock(reply.substr(start))) ++start;
  if (start == reply.size()) return true;
  const std::string_view block = reply.substr(start);
  if (HasTextAt(block, 4, "DEBUT") || HasTextAt(block, 4, "FIN")) return true;
  if (block.size() < 6) return false;
  const std::size_t points = static_cast<unsigned char>(block[5]);
  return block.size() >= TrackBlockSize(points);
}

}  // namespace

std::optional<std::string> Cpi_RUAG_Serialport::ReadTerminated(std::string_view terminator) {
  Trace("Cpi_RUAG_Serialport::ReadTerminated()");
  status_ = kPortOk;
  std::string reply;
  long long noted = clock_->NowSeconds();
  for (;;) {
    unsigned char b;
    if (!NextByte(b, -2102, "Das Lesen via COM Schnittstelle schlug fehl; (%d)")) {
      CheckIdle(noted, -2105,
                "'Timeout' w\xC3\xA4hrend die Applikation auf eine Antwort der COM Schnittstelle wartete; "
                "(%d 1/10:%d-%d,%d)");
      continue;
    }
    reply.push_back(static_cast<char>(b));
    if (!terminator.empty() && b == static_cast<unsigned char>(terminator.back()) && EndsWith(reply, terminator)) {
      if (BlockComplete(reply)) {
        TraceHex(reply.data(), reply.size());
        return reply;
      }
      // CR LF inside the point data of a binary block.
      Trace("   no expected Match");
      noted = clock_->NowSeconds();
    }
    if (reply.size() > kMostReplyBytes) {
      status_ = kPortOutOfSync;
      Trace("Serial port received out-of-sync; Buffer unusable (>1000)");
      throw pw_exception(-2104,
                         "COM Schnittstelle nicht synchronisiert; Puffer kann nicht weiter verwendet werden (>1000)");
    }
  }
}

}  // namespace hm
