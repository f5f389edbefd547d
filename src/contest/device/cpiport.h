// The contest tool's own serial channel for the download of GPS tracks:
// the abstract channel Cpi_Port, its termios implementation Cpi_SerialPort,
// and three variants that differ only in how they gather one reply. Every
// call and every byte can be traced into a dump file.
//
// Reads wait on poll() for a bounded slice of time and never spin; the idle
// time-out counts whole seconds of the port's clock, which tests replace.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pwexception.h"

namespace hm {

// The last status of a channel.
enum PortStatus : int {
  kPortOk = 0,
  kPortMissing = -500,      // the device does not exist
  kPortBusy = -501,         // another program holds the device
  kPortOpenFailed = -502,   // the device cannot be opened for another reason
  kPortGetState = -503,     // the line settings cannot be read
  kPortSetState = -504,     // the line settings cannot be set
  kPortReadFailed = -508,
  kPortNoMemory = -509,
  kPortBreakSet = -510,
  kPortBreakClear = -511,
  kPortWriteFailed = -513,
  kPortOutOfSync = -514,    // more than kMostReplyBytes without the expected end
  kPortTimeout = -515,      // the idle time-out elapsed
};

// Parity codes of SetParameters.
enum PortParity : int { kParityNone = 0, kParityOdd = 1, kParityEven = 2 };
// Stop-bit codes of SetParameters: 1 one, 2 two, 5 one and a half (taken as one).
enum PortStopBits : int { kOneStopBit = 1, kTwoStopBits = 2, kOneAndHalfStopBits = 5 };

// The most bytes the reply gatherers of the variants take without finding
// the end of a reply.
inline constexpr std::size_t kMostReplyBytes = 10000;

// The time base of a channel: a clock that counts whole seconds, the bounded
// wait for the device, and pauses. Tests give a channel a clock of their own.
class PortClock {
 public:
  virtual ~PortClock() = default;
  // Seconds of a clock that ticks once a second.
  virtual long long NowSeconds() = 0;
  // Waits until `fd` is ready for `events` (poll() events) or `maxMs`
  // milliseconds passed, whichever comes first.
  virtual void WaitReady(int fd, short events, int maxMs) = 0;
  // Waits `ms` milliseconds.
  virtual void Pause(int ms) = 0;
};

// The monotonic system clock and poll().
PortClock &SystemPortClock();

class Cpi_Port {
 public:
  Cpi_Port();
  virtual ~Cpi_Port();
  Cpi_Port(const Cpi_Port &) = delete;
  Cpi_Port &operator=(const Cpi_Port &) = delete;

  // CloseDevice and OpenDevice. Opening drops whatever the device sent
  // before (DiscardInput).
  virtual bool Close();
  virtual bool Open();
  // Reads what has arrived, up to `count` bytes, after a bounded wait.
  // Returns the number of bytes read (0: nothing came).
  virtual int Read(unsigned char *buffer, int count);
  // One reply ending with `terminator` (the terminator included); empty when
  // the channel cannot gather replies.
  virtual std::optional<std::string> ReadTerminated(std::string_view terminator);
  // One framed packet with its stuffing removed; empty when the channel has
  // no framing.
  virtual std::optional<std::string> ReadRecord();
  virtual bool SendBreak();
  virtual bool Cancel();
  // Writes the bytes; returns how many went out.
  virtual int Write(const void *buffer, int count);
  // Stores the software-flow flag; it takes effect at the next OpenDevice.
  virtual void SetXonXoff(bool on);
  // Stores the line parameters; they take effect at the next OpenDevice.
  virtual void SetParameters(int baud, int parity, int dataBits, int stopBits, bool hardwareFlow);
  // Switches an open line to `baud`; `secondBaud` is only traced.
  virtual bool SetBaudRate(int baud, int secondBaud);
  // Reads and traces whatever comes until the idle time-out passes.
  virtual void WaitForTimeOut();
  // Drops what the device sent before now: the bytes read ahead and those
  // waiting in the driver, so that the next reply read is the answer to the
  // next request and never the late answer to an abandoned one. Does not
  // wait for the line to fall silent. Returns the number of bytes dropped.
  virtual std::size_t DiscardInput();
  // Reads until `pattern` has arrived (true) or the idle time-out passed.
  virtual bool WaitFor(std::string_view pattern);
  // Starts the dump: a new file at `path`, traced into while `flag` is
  // set. The traces are kept until CloseDump (or the channel's end), which
  // writes them in place of the file there at once (filesave.h): a named
  // pipe or device under the name stays as it is and gets nothing, and a
  // dump that cannot be written leaves the old one as it was.
  virtual void OpenDump(bool flag, const std::string &path);
  virtual void CloseDump();
  virtual bool CloseDevice();
  virtual bool OpenDevice();

  // One trace line into the dump.
  void Trace(std::string_view text);
  // A block of bytes into the dump: a line of hexadecimal pairs and a line
  // of the characters ("." for what is not printable).
  void TraceHex(const void *bytes, std::size_t count);

  // The device path ("/dev/ttyUSB0").
  void SetDevicePath(std::string path) { devicePath_ = std::move(path); }
  const std::string &DevicePath() const { return devicePath_; }
  int Status() const { return status_; }
  bool IsOpen() const { return open_; }
  int BaudRate() const { return baud_; }
  bool XonXoff() const { return xonXoff_; }
  int IdleTimeoutTenths() const { return idleTenths_; }
  void SetIdleTimeoutTenths(int tenths) { idleTenths_ = tenths; }
  // The clock must outlive the channel.
  void SetClock(PortClock &clock) { clock_ = &clock; }
  PortClock &Clock() const { return *clock_; }
  // Bytes taken from the line and handed to the line since construction.
  std::uint64_t BytesRead() const { return bytesRead_; }
  std::uint64_t BytesWritten() const { return bytesWritten_; }

 protected:
  int baud_ = 0;
  int parity_ = kParityNone;
  int dataBits_ = 8;
  int stopBits_ = kOneStopBit;
  bool hardwareFlow_ = false;
  bool xonXoff_ = false;
  bool open_ = false;
  bool dumpFlag_ = false;
  // Writes the open dump's traces to its file and ends it.
  void WriteDump();

  std::optional<std::string> dump_;  // the traces of the open dump
  std::string dumpPath_;
  std::string devicePath_;
  int status_ = kPortOk;
  int idleTenths_ = 30;
  PortClock *clock_;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t bytesWritten_ = 0;
};

class Cpi_SerialPort : public Cpi_Port {
 public:
  Cpi_SerialPort();
  ~Cpi_SerialPort() override;

  bool Close() override;
  bool Open() override;
  int Read(unsigned char *buffer, int count) override;
  std::optional<std::string> ReadTerminated(std::string_view terminator) override;
  bool SendBreak() override;
  bool Cancel() override;
  int Write(const void *buffer, int count) override;
  bool SetBaudRate(int baud, int secondBaud) override;
  void WaitForTimeOut() override;
  bool WaitFor(std::string_view pattern) override;
  std::size_t DiscardInput() override;
  bool CloseDevice() override;
  bool OpenDevice() override;

 protected:
  // Waits one slice for the next byte. True with the byte; false when none
  // came in the slice. Throws pw_exception (status -508, `readCode`) when the
  // read fails.
  bool NextByte(unsigned char &byte, int readCode, const char *failText);
  // Throws the idle time-out (status -515) when more than the idle time-out
  // has passed since `noted`, counted in whole seconds against tenths.
  void CheckIdle(long long noted, int code, const char *text) const;
  // Marks `status`, traces `text` and throws pw_exception.
  [[noreturn]] void Fail(int status, int code, const std::string &text, int systemError = 0);
  // Drops the modem control lines in `lines` (TIOCM_DTR, TIOCM_RTS) of the
  // open device. A device without such lines (a pseudo-terminal) keeps
  // what it has; that is no failure.
  virtual void LowerModemLines(int lines);

  int fd_ = -1;

 private:
  std::vector<unsigned char> input_;  // bytes read from the line and not yet taken
  std::size_t inputPos_ = 0;
};

// The maker's instruments: keeps only printable characters and line ends,
// counts the idle time-out per line; software flow on.
class Cpi_Velmar_Serialport : public Cpi_SerialPort {
 public:
  Cpi_Velmar_Serialport();
  ~Cpi_Velmar_Serialport() override;
  std::optional<std::string> ReadTerminated(std::string_view terminator) override;
};

// Garmin receivers: DLE-framed packets.
class Cpi_Garmin_Serialport : public Cpi_SerialPort {
 public:
  Cpi_Garmin_Serialport();
  ~Cpi_Garmin_Serialport() override;
  // One packet as leading DLE, id, size, data and checksum, with doubled
  // DLEs made single and the closing DLE ETX removed.
  std::optional<std::string> ReadRecord() override;
};

// MLR and RUAG loggers: binary track blocks whose data may hold CR LF.
class Cpi_RUAG_Serialport : public Cpi_SerialPort {
 public:
  Cpi_RUAG_Serialport();
  ~Cpi_RUAG_Serialport() override;
  std::optional<std::string> ReadTerminated(std::string_view terminator) override;
};

// Layout of an MLR/RUAG track block: 0x8B at 0, "T" at 2, the point count at
// 5, point k (1 to N) at 18k - 12, 18 bytes each; complete with its CR LF
// at 18N + 9 bytes.
inline constexpr unsigned char kTrackBlockMark = 0x8B;
inline constexpr std::size_t kTrackPointSize = 18;
inline constexpr std::size_t TrackPointOffset(std::size_t k) { return kTrackPointSize * k - 12; }
inline constexpr std::size_t TrackBlockSize(std::size_t n) { return kTrackPointSize * n + 9; }

// True when `block` opens with 0x8B and "T" at byte 2.
bool IsTrackBlock(std::string_view block);
// True when `block` holds `text` at `pos`.
bool HasTextAt(std::string_view block, std::size_t pos, std::string_view text);

}  // namespace hm
