#include "platform/serial/UComPort.h"
#include "util/UStrLib.h"

#include "platform/serial/UComBaud.h"
#include "platform/serial/UComPortTable.h"
#include "platform/serial/UComTermios.h"
#include "util/UNumText.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace {

constexpr uint32_t kRates[] = {110,   300,   600,    1200,  2400,   4800,   9600,  14400,
                               19200, 38400, 56000,  57600, 115200, 128000, 256000};
constexpr int kRateCount = sizeof(kRates) / sizeof(kRates[0]);

// Longest wait between two looks at the input queue while a read idles;
// poll() returns earlier as soon as a byte arrives.
constexpr unsigned kPollWaitMs = 10;

const char *const kCreateFileError = "OpenPort.CreateFile Error";

void SetModemLine(int fd, int line, bool on) {
  // Pseudo-terminals and some adapters have no modem lines; the request then
  // fails, which changes nothing for the transfer.
  (void)ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

// Opens a device as the port does and closes it again: true when it is a
// terminal that nobody else holds.
bool CanOpen(const std::string &device) {
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = isatty(fd) && flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return ok;
}

// Runs a function when the scope ends, also when an exception leaves it.
template <typename F>
class Finally {
 public:
  explicit Finally(F f) : f_(std::move(f)) {}
  ~Finally() { f_(); }
  Finally(const Finally &) = delete;
  Finally &operator=(const Finally &) = delete;

 private:
  F f_;
};

class SystemClock : public TComClock {
 public:
  uint64_t NowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void Wait(int fd, short events, unsigned maxMs) override {
    pollfd p{fd, events, 0};
    (void)poll(&p, 1, static_cast<int>(maxMs));
  }
};

}  // namespace

uint32_t BaudRateValue(int index) { return index >= 0 && index < kRateCount ? kRates[index] : 0; }

// ---------------------------------------------------------------------------

TComSettings::TComSettings() {
  dcb_.BaudRate = 9600;
  dcb_.ByteSize = 8;
  dcb_.StopBits = sbOne;
  dcb_.Parity = ptNone;
  dcb_.XonChar = 17;
  dcb_.XoffChar = 19;
}

int TComSettings::BaudRate() const {
  for (int i = 0; i < kRateCount; ++i)
    if (kRates[i] == dcb_.BaudRate) return i;
  return kRateCount;
}

void TComSettings::SetBaudRate(int rate) {
  if (rate >= 0 && rate < kRateCount) dcb_.BaudRate = kRates[rate];
}

// ---------------------------------------------------------------------------

TFlowCtrl::TFlowCtrl(TComSettings &settings) : settings_(settings) { Publish(); }

void TFlowCtrl::SetBits(uint32_t mask, bool on) {
  if (on)
    flags_ |= mask;
  else
    flags_ &= ~mask;
}

void TFlowCtrl::Publish() { settings_.Dcb().Flags = flags_; }

void TFlowCtrl::SetSwitch(bool &field, bool value, uint32_t mask) {
  if (value == field) return;
  field = value;
  SetBits(mask, value);
  Publish();
}

void TFlowCtrl::SetRxDsrSensivity(bool v) { SetSwitch(rxDsrSensivity_, v, comflag::kDsrSensitivity); }

void TFlowCtrl::SetRxDtrControl(TDtrControl v) {
  if (v == rxDtrControl_) return;
  rxDtrControl_ = v;
  flags_ &= ~comflag::kDtrMask;
  if (v == dtrEnable) flags_ |= comflag::kDtrEnable;
  if (v == dtrHandshake) flags_ |= comflag::kDtrHandshake;
  Publish();
}

void TFlowCtrl::SetRxRtsControl(TRtsControl v) {
  if (v == rxRtsControl_) return;
  rxRtsControl_ = v;
  flags_ &= ~comflag::kRtsMask;
  if (v == rtsEnable) flags_ |= comflag::kRtsEnable;
  if (v == rtsHandshake) flags_ |= comflag::kRtsHandshake;
  if (v == rtsToggle) flags_ |= comflag::kRtsMask;
  Publish();
}

void TFlowCtrl::SetTxContinueXoff(bool v) { SetSwitch(txContinueXoff_, v, comflag::kTxContinueOnXoff); }

void TFlowCtrl::SetTxCtsFlow(bool v) { SetSwitch(txCtsFlow_, v, comflag::kOutCtsFlow); }

void TFlowCtrl::SetTxDsrFlow(bool v) { SetSwitch(txDsrFlow_, v, comflag::kOutDsrFlow); }

void TFlowCtrl::SetXonXoff(bool v) { SetSwitch(xonXoff_, v, comflag::kOutX | comflag::kInX); }

// ---------------------------------------------------------------------------

EComPort::EComPort(const std::string &text, int code)
    : EComPort(text, code, std::system_category().message(code)) {}

EComPort::EComPort(const std::string &text, int code, const std::string &reason)
    : std::runtime_error(text + " " + std::to_string(code) + ": " + reason), code_(code) {}

std::shared_ptr<TComClock> SystemComClock() {
  static auto clock = std::make_shared<SystemClock>();
  return clock;
}

// ---------------------------------------------------------------------------

TComPort::TComPort() : flowCtrl_(std::make_unique<TFlowCtrl>(settings_)), clock_(SystemComClock()) {
  timeouts_.ReadTotalMultiplier = 500;
  timeouts_.WriteTotalMultiplier = 500;
}

TComPort::~TComPort() { Close(); }

void TComPort::SetClock(std::shared_ptr<TComClock> clock) {
  clock_ = clock ? std::move(clock) : SystemComClock();
}

void TComPort::SetPort(int n) {
  port_ = n;
  portName_ = "COM" + std::to_string(n);
}

void TComPort::SetPortName(const std::string &name) {
  portName_ = name;
  std::string upper = name;
  for (auto &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto pos = upper.find("COM");
  if (pos == std::string::npos) return;
  std::string rest = name.substr(pos + 3);
  auto n = ParseIntDot(rest);
  if (!n || *n < INT32_MIN || *n > INT32_MAX)
    throw std::invalid_argument("'" + rest + "' is not a valid integer value");
  port_ = static_cast<int>(*n);
}

void TComPort::SetSettings(const TComSettings &s) {
  settings_ = s;
  // The flow-control object owns the flag word of the block.
  settings_.Dcb().Flags = flowCtrl_->Flags();
  if (IsOpen()) ApplySettings();
}

void TComPort::Open() {
  bool openedHere = false;
  if (fd_ < 0) {
    devicePath_ = ComPortTableT::Instance().DeviceOfPortName(portName_);
    if (devicePath_.empty()) throw EComPort(kCreateFileError, ENOENT);
    int fd = ::open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw EComPort(kCreateFileError, errno);
    if (!isatty(fd)) {
      ::close(fd);
      throw EComPort(kCreateFileError, ENOTTY);
    }
    // Not shared: a second port on the same device (ours or another
    // program's that locks the same way) is refused.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int e = errno == EWOULDBLOCK ? EBUSY : errno;
      ::close(fd);
      throw EComPort(kCreateFileError, e);
    }
    (void)ioctl(fd, TIOCEXCL);
    fd_ = fd;
    openedHere = true;
    (void)FetchLineErrors();  // start counting line errors from now
  }
  // The time-outs need no driver call (the port times itself) and the
  // driver's queues have fixed sizes; the block takes the flow control and
  // the XON/XOFF limits derived from the input queue size.
  TComDcb &dcb = settings_.Dcb();
  dcb.Flags = flowCtrl_->Flags();
  dcb.XoffLim = static_cast<uint16_t>(std::min<uint32_t>(RxBuffer / 2, 0xFFFF));
  dcb.XonLim = static_cast<uint16_t>(std::min<uint32_t>(RxBuffer / 4 * 3, 0xFFFF));
  try {
    ApplySettings();
  } catch (...) {
    if (openedHere) Close();
    throw;
  }
}

void TComPort::ApplySettings() {
  const TComDcb &d = settings_.Dcb();
  termios t{};
  if (tcgetattr(fd_, &t) != 0) throw EComPort(kComStateError, errno);
  DcbToTermios(d, t);
  speed_t speed = StandardSpeed(d.BaudRate);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) throw EComPort(kComStateError, errno);
  if (!speed) {
    if (int e = SetArbitraryBaud(fd_, d.BaudRate)) throw EComPort(kComStateError, e);
  }
  SetModemLine(fd_, TIOCM_DTR, (d.Flags & comflag::kDtrMask) == comflag::kDtrEnable);
  uint32_t rts = d.Flags & comflag::kRtsMask;
  SetModemLine(fd_, TIOCM_RTS, rts == comflag::kRtsEnable || rts == comflag::kRtsHandshake);
}

void TComPort::Close() {
  if (fd_ < 0) return;
  (void)ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

uint32_t TComPort::FetchLineErrors() {
  serial_icounter_struct ic{};
  // Pseudo-terminals and some adapters keep no counts: no errors then.
  if (fd_ < 0 || ioctl(fd_, TIOCGICOUNT, &ic) != 0) return 0;
  uint32_t bits = 0;
  if (ic.buf_overrun != counts_.bufOverrun) bits |= comerr::kRxOver;
  if (ic.overrun != counts_.overrun) bits |= comerr::kOverrun;
  if (ic.parity != counts_.parity) bits |= comerr::kRxParity;
  if (ic.frame != counts_.frame) bits |= comerr::kFrame;
  if (ic.brk != counts_.brk) bits |= comerr::kBreak;
  counts_ = {ic.frame, ic.overrun, ic.parity, ic.brk, ic.buf_overrun};
  return bits;
}

uint32_t TComPort::InputQueueLength() {
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<uint32_t>(n);
}

void TComPort::ReportErrors(uint32_t bits) {
  if (bits && OnError) OnError(*this, bits);
}

uint32_t TComPort::Write(const void *buffer, uint32_t count) {
  if (fd_ < 0) return 0;
  if (OnTx) OnTx(*this, false);
  Finally txDone([this] {
    if (OnTx) OnTx(*this, true);
  });
  const auto *bytes = static_cast<const uint8_t *>(buffer);
  const bool toggle = (settings_.Dcb().Flags & comflag::kRtsMask) == comflag::kRtsMask;
  if (toggle) SetModemLine(fd_, TIOCM_RTS, true);
  const uint64_t limit = uint64_t(timeouts_.WriteTotalMultiplier) * count + timeouts_.WriteTotalConstant;
  const bool limited = limit > 0;
  const uint64_t start = clock_->NowMs();
  auto timeLeft = [&]() -> uint64_t {
    uint64_t spent = clock_->NowMs() - start;
    return spent >= limit ? 0 : limit - spent;
  };
  uint32_t written = 0;
  while (written < count) {
    ssize_t n = ::write(fd_, bytes + written, count - written);
    if (n > 0) {
      written += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;  // a failed write is reported as a short one
    if (limited && timeLeft() == 0) break;
    clock_->Wait(fd_, POLLOUT, static_cast<unsigned>(limited ? std::min<uint64_t>(timeLeft(), 50) : 50));
  }
  // The write is synchronous: it ends when the driver has sent the bytes,
  // within the same time limit.
  for (int pending = 1; pending > 0;) {
    if (ioctl(fd_, TIOCOUTQ, &pending) != 0) break;
    if (pending > 0) {
      if (limited && timeLeft() == 0) break;
      clock_->Wait(fd_, 0, 2);
    }
  }
  if (toggle) SetModemLine(fd_, TIOCM_RTS, false);
  uint32_t errors = FetchLineErrors();
  if (written < count) errors |= comerr::kTxError;
  ReportErrors(errors);
  return written;
}

uint32_t TComPort::Read(void *buffer, uint32_t count, const char *terminator) {
  if (fd_ < 0) return 0;
  auto *bytes = static_cast<uint8_t *>(buffer);
  uint32_t received = 0;
  uint64_t idleStart = clock_->NowMs();
  bool ownerRaised = false;
  while (received < count) {
    uint32_t errors = FetchLineErrors();
    uint32_t queued = InputQueueLength();
    ReportErrors(errors);
    if (queued > 0) {
      if (OnRx) OnRx(*this, count, received, queued);
      uint32_t want = std::min(queued, count - received);
      ssize_t n = ::read(fd_, bytes + received, want);
      if (n > 0) {
        received += static_cast<uint32_t>(n);
        // Only the last byte of the chunk counts: "OK\r" ends a read for
        // terminator '\r', "OK\rNEXT" does not.
        if (terminator && bytes[received - 1] == static_cast<uint8_t>(*terminator)) break;
      }
      idleStart = clock_->NowMs();
    } else {
      uint64_t idle = clock_->NowMs() - idleStart;
      if (idle > timeouts_.ReadTotalMultiplier) break;
      if (pump_) {
        if (!ownerRaised && ParentWnd) pump_->RaiseOwner(ParentWnd);
        ownerRaised = true;
        pump_->ProcessEvents();
      }
      // Wait for the next byte instead of spinning, but look again at least
      // every few milliseconds for the cancel flag and the idle limit.
      uint64_t rest = timeouts_.ReadTotalMultiplier - idle + 1;
      if (!cancelled_) clock_->Wait(fd_, POLLIN, static_cast<unsigned>(std::min<uint64_t>(rest, kPollWaitMs)));
    }
    if (cancelled_) break;
  }
  if (OnRx) OnRx(*this, count, received, 0);
  return received;
}

void TComPort::PurgeRx() {
  if (fd_ >= 0) (void)tcflush(fd_, TCIFLUSH);
}

void TComPort::PurgeTx() {
  if (fd_ >= 0) (void)tcflush(fd_, TCOFLUSH);
}

void TComPort::ResetLines() {
  if (fd_ < 0) return;
  (void)tcflow(fd_, TCOON);
  // Lines under handshake or toggle control belong to the driver; a request
  // to clear RTS then fails and is ignored, as every failure here.
  uint32_t rts = settings_.Dcb().Flags & comflag::kRtsMask;
  if (rts == 0 || rts == comflag::kRtsEnable) SetModemLine(fd_, TIOCM_RTS, false);
  SetModemLine(fd_, TIOCM_DTR, true);
  (void)ioctl(fd_, TIOCCBRK);
  (void)FetchLineErrors();
  (void)tcflush(fd_, TCIOFLUSH);
}

// ---------------------------------------------------------------------------

std::vector<std::string> EnumComPorts(bool probe) {
  const auto &table = ComPortTableT::Instance();
  std::vector<std::string> list;
  for (const auto &dev : table.ListDevices()) {
    if (LowerAscii(dev.driver).find("modem") != std::string::npos) continue;
    if (probe && !CanOpen(dev.device)) continue;
    list.push_back("COM" + std::to_string(dev.number) + "=" + dev.friendlyName);
  }
  auto lessNoCase = [](const std::string &a, const std::string &b) { return LowerAscii(a) < LowerAscii(b); };
  std::sort(list.begin(), list.end(), lessNoCase);
  list.erase(std::unique(list.begin(), list.end(),
                         [](const std::string &a, const std::string &b) { return LowerAscii(a) == LowerAscii(b); }),
             list.end());
  if (!list.empty()) return list;
  // No device listed: fall back to probing the numbers in order.
  for (int n = 1; n <= 46; ++n) {
    std::string device = table.DeviceOf(n);
    if (device.empty() || !CanOpen(device)) continue;
    std::string com = "COM" + std::to_string(n);
    list.push_back(com + "=" + PortKindName(portKindET::pkProbedEC) + " (" + com + ")");
  }
  return list;
}

void GetComPortList(std::vector<ComPortItemT> &items, bool withNames) {
  for (const auto &entry : EnumComPorts(false)) {
    std::string name = entry.substr(0, entry.find('='));
    std::string upper = name;
    for (auto &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (auto pos = upper.find("COM"); pos != std::string::npos) name.erase(pos, 3);
    auto n = ParseIntDot(name);
    if (!n) continue;
    int port = static_cast<int>(*n);
    items.push_back({withNames ? entry : std::to_string(port), port});
  }
}
