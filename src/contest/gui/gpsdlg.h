// The download of a track from a flight instrument, GPS logger or hand-held
// receiver: the received flights are listed, and the selected ones become
// the IGC file "temp.igc" in the output folder for the tool to load.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contestapp.h"
#include "device/gpstransfer.h"
#include "forms/GpsDlg.h"

namespace hm {

// Return codes of the dialog.
inline constexpr int kGpsDlgWritten = 5100;
inline constexpr int kGpsDlgCancelled = 5101;

class GpsDlg : public GpsDlgBase {
 public:
  // Makes the channel's clock (tests); null gives the system clock.
  using ClockFactory = std::function<std::unique_ptr<PortClock>(const Cpi_Port &)>;

  // `ports`: device paths for the port choice; `profiles`: profile names.
  // `currentYear` gives the year of the date filter (the UTC year when empty).
  GpsDlg(wxWindow *parent, ContestApp &app, const std::vector<std::string> &ports,
         const std::vector<std::string> &profiles, ClockFactory clock = {}, std::function<int()> currentYear = {});
  ~GpsDlg() override;

  // The handlers of the buttons, the profile choice and the close box.
  void ReceiveTrack();
  void MakeIgcFromSelection();
  void CancelTransfer();
  void SelectProfile();

  bool Busy() const { return busy_; }
  const std::vector<GpsTrackPoint> &Points() const { return points_; }
  const std::vector<FlightRow> &Rows() const { return rows_; }
  std::string StatusText() const;
  std::string ModelText() const;
  wxListCtrl &FlightList() { return *m_flights; }
  wxChoice &DeviceChoice() { return *m_device; }
  wxChoice &PortChoice() { return *m_port; }
  wxCheckBox &DumpBox() { return *m_dump; }

 private:
  void OnClose(wxCloseEvent &event);
  void SetStatus(const std::string &text);
  void LetEventsRun();
  void EnableButtons(bool enable);
  // Ends the device's transfer (when `finish`), then deletes device and channel.
  void ReleaseDevice(bool finish);
  // After a transfer that a cancel or close request stopped.
  void EndAfterStop();
  // The end of a transfer that failed or was stopped: device and channel
  // go (finished first with `finish`), the buttons come back.
  void Abandon(bool finish);
  // The end of ReceiveTrack: status, buttons, the stored choices.
  void Done();
  void FillList();

  ContestApp &app_;
  ClockFactory clockFactory_;
  std::function<int()> currentYear_;
  std::unique_ptr<PortClock> clock_;
  std::optional<DeviceSetup> setup_;
  std::vector<GpsTrackPoint> points_;
  std::vector<FlightRow> rows_;
  std::string model_, version_;
  int kind_ = kKindPoints;
  bool busy_ = false;
  bool cancel_ = false;
  bool endAfterStop_ = false;
  bool closeAfterStop_ = false;
};

}  // namespace hm
