// The serial port of the instrument transfers: a synchronous port on the
// POSIX terminal interface, fully raw, read by polling with our own idle
// time-out and cancel flag, and the list of the machine's serial ports under
// their "COMn" numbers (see UComPortTable.h for how numbers map to devices).
//
// The port is used on the GUI thread only. A waiting read keeps the user
// interface alive through an injectable event pump; time comes from an
// injectable clock, so tests can run the idle time-outs on a virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Rates of the rate table, in this order (110 to 256000 baud).
enum TBaudRate : uint8_t {
  br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200,
  br38400, br56000, br57600, br115200, br128000, br256000
};
// The rate of a table entry in baud; 0 for an index outside the table.
uint32_t BaudRateValue(int index);

enum TDataBits : uint8_t { db4, db5, db6, db7, db8 };
enum TStopBits : uint8_t { sbOne, sbOne_5, sbTwo };
enum TParity : uint8_t { ptNone, ptOdd, ptEven, ptMark, ptSpace };
enum TDtrControl : uint8_t { dtrDisable, dtrEnable, dtrHandshake };
enum TRtsControl : uint8_t { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum TPortOption : uint8_t { EventCtsDsr };
// A set of TPortOption values, one bit per value.
using TPortOptions = uint32_t;

// Flag bits of the control block (the classic serial device-control layout).
namespace comflag {
constexpr uint32_t kBinary = 0x1;
constexpr uint32_t kParity = 0x2;
constexpr uint32_t kOutCtsFlow = 0x4;
constexpr uint32_t kOutDsrFlow = 0x8;
constexpr uint32_t kDtrEnable = 0x10;
constexpr uint32_t kDtrHandshake = 0x20;
constexpr uint32_t kDtrMask = 0x30;
constexpr uint32_t kDsrSensitivity = 0x40;
constexpr uint32_t kTxContinueOnXoff = 0x80;
constexpr uint32_t kOutX = 0x100;
constexpr uint32_t kInX = 0x200;
constexpr uint32_t kErrorChar = 0x400;
constexpr uint32_t kRtsEnable = 0x1000;
constexpr uint32_t kRtsHandshake = 0x2000;
constexpr uint32_t kRtsMask = 0x3000;
}  // namespace comflag

// Line-error bits as the port reports them to OnError.
namespace comerr {
constexpr uint32_t kRxOver = 0x1;
constexpr uint32_t kOverrun = 0x2;
constexpr uint32_t kRxParity = 0x4;
constexpr uint32_t kFrame = 0x8;
constexpr uint32_t kBreak = 0x10;
constexpr uint32_t kTxError = 0x20;  // a write sent fewer bytes than asked
constexpr uint32_t kTxFull = 0x100;
}  // namespace comerr

// The device-control block of a port: rate, framing, flow-control flags and
// the special characters.
struct TComDcb {
  uint32_t BaudRate = 0;
  uint32_t Flags = 0;
  uint16_t XonLim = 0;
  uint16_t XoffLim = 0;
  uint8_t ByteSize = 0;
  uint8_t Parity = 0;
  uint8_t StopBits = 0;
  char XonChar = 0;
  char XoffChar = 0;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
};

// Line settings of a port. A new object holds 9600 baud, 8 data bits, one
// stop bit, no parity, XON 17 and XOFF 19.
class TComSettings {
 public:
  TComSettings();

  // The index of the block's rate in the rate table; 15 when the block holds
  // a rate that is not in the table.
  int BaudRate() const;
  // Sets the block's rate to the table's rate; an index outside the table
  // changes nothing.
  void SetBaudRate(int rate);
  TDataBits DataBits() const { return static_cast<TDataBits>(dcb_.ByteSize - 4); }
  void SetDataBits(TDataBits bits) { dcb_.ByteSize = static_cast<uint8_t>(bits + 4); }
  TParity Parity() const { return static_cast<TParity>(dcb_.Parity); }
  void SetParity(TParity p) { dcb_.Parity = p; }
  TStopBits StopBits() const { return static_cast<TStopBits>(dcb_.StopBits); }
  void SetStopBits(TStopBits s) { dcb_.StopBits = s; }
  char XonChar() const { return dcb_.XonChar; }
  void SetXonChar(char c) { dcb_.XonChar = c; }
  char XoffChar() const { return dcb_.XoffChar; }
  void SetXoffChar(char c) { dcb_.XoffChar = c; }
  char ErrorChar() const { return dcb_.ErrorChar; }
  void SetErrorChar(char c) { dcb_.ErrorChar = c; }
  char EofChar() const { return dcb_.EofChar; }
  void SetEofChar(char c) { dcb_.EofChar = c; }
  char EvtChar() const { return dcb_.EvtChar; }
  void SetEvtChar(char c) { dcb_.EvtChar = c; }

  // The block itself, for what the properties do not reach.
  TComDcb &Dcb() { return dcb_; }
  const TComDcb &Dcb() const { return dcb_; }

 private:
  TComDcb dcb_;
};

// Flow control of a port. Each setter keeps a flag word and copies it into
// the settings block of its port at once; setting the current value changes
// nothing. A new object has DTR and RTS enabled and nothing else (0x1011).
class TFlowCtrl {
 public:
  explicit TFlowCtrl(TComSettings &settings);

  uint32_t Flags() const { return flags_; }
  bool RxDsrSensivity() const { return rxDsrSensivity_; }
  void SetRxDsrSensivity(bool v);
  TDtrControl RxDtrControl() const { return rxDtrControl_; }
  void SetRxDtrControl(TDtrControl v);
  TRtsControl RxRtsControl() const { return rxRtsControl_; }
  void SetRxRtsControl(TRtsControl v);
  bool TxContinueXoff() const { return txContinueXoff_; }
  void SetTxContinueXoff(bool v);
  bool TxCtsFlow() const { return txCtsFlow_; }
  void SetTxCtsFlow(bool v);
  bool TxDsrFlow() const { return txDsrFlow_; }
  void SetTxDsrFlow(bool v);
  bool XonXoff() const { return xonXoff_; }
  void SetXonXoff(bool v);

 private:
  void SetBits(uint32_t mask, bool on);
  // Stores a switch and its bits, unless it has that value already.
  void SetSwitch(bool &field, bool value, uint32_t mask);
  void Publish();

  TComSettings &settings_;
  uint32_t flags_ = 0x1011;
  bool rxDsrSensivity_ = false;
  TDtrControl rxDtrControl_ = dtrEnable;
  TRtsControl rxRtsControl_ = rtsEnable;
  bool txContinueXoff_ = false;
  bool txCtsFlow_ = false;
  bool txDsrFlow_ = false;
  bool xonXoff_ = false;
};

// Time-outs of a port in milliseconds. ReadTotalMultiplier is the idle
// time-out of TComPort::Read: a read ends when no byte came for longer than
// that. A write may take WriteTotalMultiplier per byte plus
// WriteTotalConstant; both 0 means no limit.
struct TComTimeouts {
  uint32_t ReadInterval = 0;
  uint32_t ReadTotalMultiplier = 0;
  uint32_t ReadTotalConstant = 0;
  uint32_t WriteTotalMultiplier = 0;
  uint32_t WriteTotalConstant = 0;
};

// Failure of the serial port: "<text> <code>: <system text>"; Code() is the
// system error number.
class EComPort : public std::runtime_error {
 public:
  EComPort(const std::string &text, int code);
  // With a reason of our own in place of the system's text for the code.
  EComPort(const std::string &text, int code, const std::string &reason);
  int Code() const { return code_; }

 private:
  int code_;
};

// Time as a waiting port sees it. The system clock waits on the device with
// poll(); a test clock may advance virtual time instead.
class TComClock {
 public:
  virtual ~TComClock() = default;
  // Milliseconds on a monotonic clock.
  virtual uint64_t NowMs() = 0;
  // Waits at most maxMs for the descriptor to become ready for `events`
  // (POLLIN or POLLOUT); returns early when it is ready.
  virtual void Wait(int fd, short events, unsigned maxMs) = 0;
};

// The steady clock and poll(); shared by every port that is given no clock.
std::shared_ptr<TComClock> SystemComClock();

// What a waiting read does for the user interface: bring the owner window to
// the top (once per read) and process pending events (on every idle poll).
class TComEventPump {
 public:
  virtual ~TComEventPump() = default;
  virtual void RaiseOwner(void *parentWnd) = 0;
  virtual void ProcessEvents() = 0;
};

// The serial port. Closed when created; Open() opens the device that the
// port name maps to ("COM3" through the port table, or a device path).
class TComPort {
 public:
  using ErrorEvent = std::function<void(TComPort &, uint32_t error)>;
  using LineEvent = std::function<void(TComPort &, bool state)>;
  using TxStateEvent = std::function<void(TComPort &, bool txEmpty)>;
  using RxStateEvent =
      std::function<void(TComPort &, uint32_t requested, uint32_t received, uint32_t available)>;

  TComPort();
  ~TComPort();
  TComPort(const TComPort &) = delete;
  TComPort &operator=(const TComPort &) = delete;

  // Opens the port, or only reconfigures it when it is open. Raises EComPort
  // with "OpenPort.CreateFile Error" (device missing, busy or no terminal) or
  // "OpenPort.SetCommState Error" (settings the device refuses, or that this
  // system cannot do: 4 data bits, 1.5 stop bits, DTR handshake, DSR flow
  // control or sensitivity, an error character).
  void Open();
  // Closes the device when open.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Writes Count bytes; returns the bytes written, 0 on a closed port.
  // Raises OnTx (false) before and OnTx (true) after, and OnError with the
  // line-error bits (0x20 when fewer bytes went out than asked).
  uint32_t Write(const void *buffer, uint32_t count);
  uint32_t WriteStr(std::string_view s) {
    return Write(s.data(), static_cast<uint32_t>(s.size()));
  }

  // Reads up to Count bytes into Buffer and returns how many were read; 0
  // on a closed port. The read ends when Count bytes are in, when the last
  // byte of a chunk equals *terminator (when one is given), when no byte
  // came for longer than Timeouts().ReadTotalMultiplier ms, or when the
  // port was cancelled. A short result is no error of the port.
  uint32_t Read(void *buffer, uint32_t count, const char *terminator = nullptr);

  // Sets the cancel flag for good: a running read ends at its next check,
  // every later read after at most one chunk.
  void Cancel() { cancelled_ = true; }
  bool IsCancelled() const { return cancelled_; }

  // Discard the input or the output queue; nothing on a closed port.
  void PurgeRx();
  void PurgeTx();
  // Output resumed, RTS cleared (unless RTS is under handshake or toggle
  // control), DTR set, break cleared, error counts taken, both queues
  // discarded. Failures are ignored.
  void ResetLines();

  // The port number; setting it names the port "COM<n>".
  int Port() const { return port_; }
  void SetPort(int n);
  const std::string &PortName() const { return portName_; }
  // Stores the name; when it contains "COM" (any case), Port() becomes the
  // number after it. Raises std::invalid_argument when that rest is no
  // number.
  void SetPortName(const std::string &name);

  TComSettings &Settings() { return settings_; }
  // Takes the settings over; applied at once when the port is open.
  void SetSettings(const TComSettings &s);
  TFlowCtrl &FlowCtrl() { return *flowCtrl_; }
  TComTimeouts &Timeouts() { return timeouts_; }
  // Takes the time-outs over (nothing to apply: the port times itself).
  void SetTimeouts(const TComTimeouts &t) { timeouts_ = t; }

  uint32_t RxBuffer = 65536;
  uint32_t TxBuffer = 8192;
  TPortOptions PortOptions = 0;
  // Window brought to the top while a read waits; opaque to the port.
  void *ParentWnd = nullptr;

  ErrorEvent OnError;
  LineEvent OnCtsChanged;  // never raised
  LineEvent OnDsrChanged;  // never raised
  TxStateEvent OnTx;
  RxStateEvent OnRx;

  void SetClock(std::shared_ptr<TComClock> clock);
  void SetEventPump(std::shared_ptr<TComEventPump> pump) { pump_ = std::move(pump); }
  const std::shared_ptr<TComClock> &Clock() const { return clock_; }
  const std::shared_ptr<TComEventPump> &EventPump() const { return pump_; }

  // The device path that Open() uses or used; empty before.
  const std::string &DevicePath() const { return devicePath_; }
  // The descriptor of the open device, -1 when closed (for tests that read
  // back the line settings).
  int Handle() const { return fd_; }

 private:
  void ApplySettings();
  uint32_t FetchLineErrors();
  uint32_t InputQueueLength();
  void ReportErrors(uint32_t bits);

  int fd_ = -1;
  int port_ = 0;
  std::string portName_;
  std::string devicePath_;
  bool cancelled_ = false;
  TComSettings settings_;
  std::unique_ptr<TFlowCtrl> flowCtrl_;
  TComTimeouts timeouts_;
  std::shared_ptr<TComClock> clock_;
  std::shared_ptr<TComEventPump> pump_;
  // Line-error counts of the driver at the last look.
  struct Counts {
    int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
  } counts_;
};

// Lists the machine's serial ports as "COMn=friendly name" entries, sorted by
// text without regard to case, duplicates left out. Devices whose driver is
// a modem's are skipped; with probe, so are devices that cannot be opened
// now. When no device is found, COM1 to COM46 are probed instead and each
// one that opens is listed as "COMn=<serial port> (COMn)". Empty when the
// machine has no port.
std::vector<std::string> EnumComPorts(bool probe);

// One port of GetComPortList: the text shown and the port number.
struct ComPortItemT {
  std::string text;
  int port = 0;
};

// Appends one item per port of EnumComPorts (without probing): the whole
// entry when withNames, else the number as text. Adds nothing when there is
// no port.
void GetComPortList(std::vector<ComPortItemT> &items, bool withNames);
