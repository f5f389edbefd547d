// Simulators of the instruments and receivers that the contest tool reads,
// each on the master end of a pseudo-terminal pair and on its own thread;
// the tool opens the slave end by its path. Every simulator frames its
// answers with its own code.
//
// SimPortClock runs the port's clock on virtual time: it moves on only when
// nothing is in flight between the port and the simulator (every byte sent
// was read on the other side and the simulator is not working), so an idle
// time-out fires exactly when the line has really fallen silent.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/cpiport.h"
#include "device/gpsdevice.h"

namespace hmsim {

class DeviceSim {
 public:
  DeviceSim();
  virtual ~DeviceSim();
  DeviceSim(const DeviceSim &) = delete;
  DeviceSim &operator=(const DeviceSim &) = delete;

  // Starts the simulator thread; derived constructors call it last.
  void Start();
  // Stops and joins the thread; derived destructors call it first.
  void Stop();

  const std::string &Device() const { return slavePath_; }
  // The line rate the tool has set on its end (read back from the slave).
  int SlaveBaud() const;
  // Software flow flags of the tool's end.
  bool SlaveXonXoff() const;

  // Everything received so far, and its count.
  std::string Received() const;
  // Waits (real time, with a generous cap) until `count` bytes have come.
  bool WaitReceived(std::size_t count) const;
  // Waits (real time, with a generous cap) until `text` has come.
  bool WaitReceivedText(std::string_view text) const;
  std::uint64_t BytesReceived() const { return received_; }
  // Bytes sent that the port is meant to read (control bytes the line
  // discipline swallows are not counted).
  std::uint64_t BytesSent() const { return sent_; }
  // True while the simulator neither works on input nor sends.
  bool Idle() const { return busy_ == 0; }

  // Sends bytes (simulator thread or test thread). With a pace set, at most
  // that many bytes per second of real time.
  void Send(std::string_view bytes);
  // Sends a byte that the tool's line discipline takes for itself (XOFF).
  void SendControl(char byte);
  void SetPace(int bytesPerSecond) { pace_ = bytesPerSecond; }
  // Waits (real time, with a cap) until the tool's end runs at `baud`.
  bool WaitForSlaveBaud(int baud) const;

 protected:
  virtual void OnBytes(std::string_view bytes) = 0;

 private:
  void Run();
  void WriteAll(std::string_view bytes);

  int master_ = -1;
  int slave_ = -1;
  int wake_ = -1;
  std::string slavePath_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int> busy_{0};
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<int> pace_{0};
  std::chrono::steady_clock::time_point paceDue_{};  // when the paced line is free again
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string log_;
};

// The port's clock on virtual time (see above). Single thread: the port's.
class SimPortClock : public hm::PortClock {
 public:
  SimPortClock(const DeviceSim &sim, const hm::Cpi_Port &port) : sim_(sim), port_(port) {}
  long long NowSeconds() override { return static_cast<long long>(nowMs_ / 1000); }
  void WaitReady(int fd, short events, int maxMs) override;
  void Pause(int ms) override { nowMs_ += static_cast<std::uint64_t>(ms); }
  std::uint64_t NowMs() const { return nowMs_; }

 private:
  bool Quiet() const;
  const DeviceSim &sim_;
  const hm::Cpi_Port &port_;
  std::uint64_t nowMs_ = 1000500;
};

// ---------------------------------------------------------------------------

// The maker's instrument: "$PTLSNP," answers the identity, "$PTLIGC," the
// stored IGC text line by line; then it falls silent.
class SentenceSim : public DeviceSim {
 public:
  struct Setup {
    std::string model = "VIREO+", name = "Hans", serial = "12345", version = "2.41";
    std::string igcText{};         // CR LF lines
    bool noiseBetweenLines = false;  // 0x00 and 0xFF before each line
    bool xoffFirst = false;          // an XOFF before the identity reply
    bool answerIdentity = true;
  };
  explicit SentenceSim(Setup setup);
  ~SentenceSim() override;

 protected:
  void OnBytes(std::string_view bytes) override;

 private:
  Setup setup_;
  std::string pending_;
};

// A Garmin receiver: product data, then on the track command the track
// header, the points and the transfer-complete packet, one packet per
// acknowledgement; a refusal brings the packet again.
class GarminSim : public DeviceSim {
 public:
  struct Setup {
    int productId = 97, software = 330;
    std::string description{};           // empty: no description bytes
    std::vector<std::string> trackData{};  // data of each id-34 packet
    bool sendHeader = true;
    bool sendComplete = true;
    int refuseRequests = 0;              // refusals before acknowledging a request
    std::map<int, int> corruptCopies{};  // packet number (0 first) -> copies sent with a bad checksum
  };
  explicit GarminSim(Setup setup);
  ~GarminSim() override;

  // The data of a track point packet of `size` bytes (13, 24 or 28).
  static std::string PointData(int size, double lat, double lon, std::uint32_t time, float altitude,
                               bool newTrack);
  // Garmin time of a calendar date (seconds since 1989-12-31).
  static std::uint32_t GarminTime(int year, int month, int day, int hour, int minute, int second);

 protected:
  void OnBytes(std::string_view bytes) override;

 private:
  void HandlePacket(const std::string &packet);
  void SendCurrent();
  Setup setup_;
  std::string pending_;
  std::vector<std::pair<unsigned char, std::string>> queue_;
  std::size_t next_ = 0;
  std::map<int, int> corruptLeft_;
  int refusalsLeft_;
};

// An MLR or RUAG logger: the identity line, then on a start sentence (once
// the tool's end runs at the expected rate) the opening block, the track
// blocks and the closing block.
class PmlrSim : public DeviceSim {
 public:
  struct Point {
    std::uint32_t time;
    double lat, lon;
    std::uint32_t decimetres;
    unsigned char status;
  };
  struct Setup {
    std::string identity{};             // the IDGPS line with CR LF
    std::vector<std::string> linesBeforeIdentity{};
    // The identity line comes only after the tool's end sentence: the late
    // answer of a logger whose request the tool had given up.
    bool identityAfterEnd = false;
    std::vector<Point> points{};
    int pointsPerBlock = 10;
    int expectedBaud = 38400;            // rate of the blocks; 0: any
    std::string noiseBeforeFirstBlock{};  // bytes before the first track block
    bool sendDebut = true;
    bool sendFin = true;
  };
  explicit PmlrSim(Setup setup);
  ~PmlrSim() override;

  // An identity line with the fields at their columns.
  static std::string IdentityLine(const std::string &model1, const std::string &name, const std::string &serial,
                                  const std::string &version, const std::string &options,
                                  const std::string &revision, const std::string &model2);
  // The logger's time value of a date (GPS seconds since 1980-01-06).
  static std::uint32_t LoggerTime(int year, int month, int day, int hour, int minute, int second);
  // One track block of the points.
  static std::string Block(const std::vector<Point> &points);

  // The start sentence that came, and the tool's rate when the blocks went out.
  std::string StartSentence() const;
  int BaudAtBlocks() const { return baudAtBlocks_; }

 protected:
  void OnBytes(std::string_view bytes) override;

 private:
  Setup setup_;
  std::string pending_;
  mutable std::mutex mutex_;
  std::string start_;
  std::atomic<int> baudAtBlocks_{0};
  bool identityOwed_ = false;
};

}  // namespace hmsim
