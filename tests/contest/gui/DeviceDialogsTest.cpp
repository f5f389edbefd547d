// The device dialogs against the simulators and the fake vario library:
// receive, list, select, write, merge, cancel and close during a transfer,
// the places they keep, and the track export command.
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

#include "HollowmapGuiSupport.h"
#include "contest/sim/DeviceSim.h"
#include "contestapp.h"
#include "device/igcwriter.h"
#include "gui/configdlg.h"
#include "gui/contestframe.h"
#include "gui/exporttrack.h"
#include "gui/gpsdlg.h"
#include "gui/toolseams.h"
#include "gui/trackview.h"
#include "gui/variodlg.h"
#include "igcfile.h"
#include "support/GtkFileChooser.h"
#include "support/GuiTest.h"
#include "support/FileNodes.h"
#include "support/TestSupport.h"
#include "toolconfig.h"

namespace {

// Returns "(absent)" for a key that was never stored, so the tests can tell a missing key from a
// stored value.
std::string Stored(const std::string &key) { return hm::ToolConfig().Read(key, "(absent)"); }

// The lambda captures sim by reference, so sim must outlive every clock the dialog builds with
// this factory.
hm::GpsDlg::ClockFactory SimClock(const hmsim::DeviceSim &sim) {
  return [&sim](const hm::Cpi_Port &port) { return std::make_unique<hmsim::SimPortClock>(sim, port); };
}

void SelectRows(wxListCtrl &list, const std::vector<long> &rows) {
  for (long row : rows) list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Returns the cell text as UTF-8 so it can be compared with the std::string literals below.
std::string Cell(wxListCtrl &list, long row, int column) { return list.GetItemText(row, column).utf8_string(); }

// Garmin points of 2007-06-15: `count` fixes from `hour`:`minute`, 20 s apart.
void AddFlight(std::vector<std::string> &data, int hour, int minute, int count, int year = 2007, int second = 0) {
  for (int i = 0; i < count; ++i) {
    // This is seconds since midnight. For example, AddFlight(10, 11, 3, 2007, 59) at i = 2 gives
    // 36000 + 660 + 59 + 40 = 36759, which is 10:12:39, the end time expected for the first listed
    // flight.
    const int s = hour * 3600 + minute * 60 + second + 20 * i;
    // Altitude climbs by 1 m per fix, and the last argument is true only for the first fix of each
    // call.
    data.push_back(hmsim::GarminSim::PointData(24, 47.0 + 0.002 * i, 8.0 + 0.003 * i,
                                               hmsim::GarminSim::GarminTime(year, 6, 15, s / 3600, s / 60 % 60, s % 60),
                                               1000.0f + static_cast<float>(i), i == 0));
  }
}

class DeviceDialogTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The dialogs write temp.igc into this folder (see TempIgc), and WithFolderSeparator gives the
    // folder path a trailing separator.
    app_.outputFolder = hm::WithFolderSeparator(out_.path().string());
    app_.result.name = "Meier";
    app_.result.firstName = "Hans";
    app_.result.glider = "Mentor 2";
    app_.result.callsign = "HB-123";
    app_.result.classText = "3";
    app_.result.startPlace = "Fiesch";
  }
  std::string TempIgc() const { return (out_.path() / "temp.igc").string(); }

  qbtest::TempHome home_;
  qbtest::TempDir out_;
  hm::ContestApp app_;
  hmgui::RecordingBoxes boxes_;
  // Declared after boxes_, so it is built after the recorder and torn down before it, while boxes_
  // still exists.
  hm::ScopedBoxes scoped_{boxes_};
};

TEST_F(DeviceDialogTest, GarminTrackIsListedByFlightAndTheSelectionWrittenSigned) {
  std::vector<std::string> data;
  AddFlight(data, 10, 0, 4);   // 10:00:00 - 10:01:00
  AddFlight(data, 10, 11, 3, 2007, 59);  // 10 min 59 s after the last fix: same flight
  AddFlight(data, 10, 27, 5);  // 15 minutes later: a new flight
  AddFlight(data, 12, 0, 2, 1999);  // dropped by its year
  hmsim::GarminSim sim({.trackData = data});
  hm::GpsDlg dlg(nullptr, app_, {sim.Device()}, {"Standard"}, SimClock(sim), [] { return 2030; });
  dlg.DeviceChoice().SetSelection(0);
  dlg.ReceiveTrack();
  EXPECT_EQ(dlg.StatusText(), "...fertig");
  EXPECT_EQ(dlg.ModelText(), "Garmin GPS II Plus (97) 3.30");
  // 12 = 4 + 3 + 5: the two fixes of 1999 are not among the points.
  ASSERT_EQ(dlg.Points().size(), 12u);
  wxListCtrl &list = dlg.FlightList();
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(Cell(list, 0, 0), "1");
  EXPECT_EQ(Cell(list, 0, 1), "15.06.2007");
  EXPECT_EQ(Cell(list, 0, 2), "10:00:00");
  EXPECT_EQ(Cell(list, 0, 3), "10:12:39");
  EXPECT_EQ(Cell(list, 0, 4), "7");
  // Column 0 holds the 1-based number of the flight's first point: the first flight has 7 points,
  // so the second starts at 8.
  EXPECT_EQ(Cell(list, 1, 0), "8");
  EXPECT_EQ(Cell(list, 1, 4), "5");
  // The points go to the list; the raw text of this device is empty.
  EXPECT_EQ(qbtest::ReadFileBytes(TempIgc()), "");
  EXPECT_EQ(Stored("gps"), "0 0");

  SelectRows(list, {1});
  dlg.MakeIgcFromSelection();
  EXPECT_EQ(dlg.GetReturnCode(), hm::kGpsDlgWritten);
  hm::IgcRecordParser parser;
  hm::ResultRecord record;
  std::string pilot;
  std::unique_ptr<hm::geoline> track;
  // The written file holds only the selected second flight, 5 fixes, with a G record that checks
  // as good.
  ASSERT_EQ(hm::ReadIgcTrack(TempIgc(), parser, record, pilot, track, boxes_), 0);
  EXPECT_EQ(record.gRecordState, hm::kGoodGRecord);
  EXPECT_EQ(track->size(), 5u);
  EXPECT_EQ(app_.result.igcPath, TempIgc());
  // The result record takes the IGC path and the day 15 from the written flight.
  EXPECT_EQ(app_.result.flightDay, 15);
}

TEST_F(DeviceDialogTest, SentenceProtocolSavesTheInstrumentsTextForBothEntries) {
  const std::string igc =
      "AXVMVIREO+ 12345\r\nHFDTE150607\r\nB1000004730000N00800000EA0100001050\r\n"
      "B1000204730500N00800500EA0101001060\r\nG0123\r\n";
  // Entries 3 and 4 of the device choice both use the sentence protocol, and noise is sent between
  // the IGC lines.
  for (int entry : {3, 4}) {
    SCOPED_TRACE(entry);
    hmsim::SentenceSim sim({.igcText = igc, .noiseBetweenLines = true});
    hm::GpsDlg dlg(nullptr, app_, {sim.Device()}, {"Standard"}, SimClock(sim), [] { return 2030; });
    dlg.DeviceChoice().SetSelection(entry);
    dlg.ReceiveTrack();
    EXPECT_EQ(dlg.FlightList().GetItemCount(), 1);
    // After receiving, temp.igc holds the instrument's text byte for byte, noise left out.
    EXPECT_EQ(qbtest::ReadFileBytes(TempIgc()), igc);
    SelectRows(dlg.FlightList(), {0});
    dlg.MakeIgcFromSelection();
    // The instrument's own file stays as it came.
    EXPECT_EQ(qbtest::ReadFileBytes(TempIgc()), igc);
    EXPECT_EQ(dlg.GetReturnCode(), hm::kGpsDlgWritten);
  }
}

TEST_F(DeviceDialogTest, SelectionMustBeContiguous) {
  std::vector<std::string> data;
  AddFlight(data, 9, 0, 2);
  AddFlight(data, 10, 0, 2);
  AddFlight(data, 11, 0, 2);
  hmsim::GarminSim sim({.trackData = data});
  hm::GpsDlg dlg(nullptr, app_, {sim.Device()}, {"Standard"}, SimClock(sim), [] { return 2030; });
  dlg.ReceiveTrack();
  ASSERT_EQ(dlg.FlightList().GetItemCount(), 3);
  // Nothing is selected yet, which gives the first box; rows 0 and 2 then leave a gap, which gives
  // the second.
  dlg.MakeIgcFromSelection();
  SelectRows(dlg.FlightList(), {0, 2});
  dlg.MakeIgcFromSelection();
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[0].text, "Es wurde nichts selektiert!");
  EXPECT_EQ(boxes_.boxes[1].text.rfind("Es dürfen keine Lücken entstehen!", 0), 0u);
  EXPECT_NE(dlg.GetReturnCode(), hm::kGpsDlgWritten);

  // Rows 2 and 3 run to the last point.
  dlg.FlightList().SetItemState(0, 0, wxLIST_STATE_SELECTED);
  SelectRows(dlg.FlightList(), {1, 2});
  dlg.MakeIgcFromSelection();
  EXPECT_EQ(dlg.GetReturnCode(), hm::kGpsDlgWritten);
  hm::IgcRecordParser parser;
  hm::ResultRecord record;
  std::string pilot;
  std::unique_ptr<hm::geoline> track;
  ASSERT_EQ(hm::ReadIgcTrack(TempIgc(), parser, record, pilot, track, boxes_), 4);
  // Rows 2 and 3 span the first fix at 10:00:00 to the last at 11:00:20, and the time text shows
  // them to the minute.
  EXPECT_EQ(record.timeText, "10:00 - 11:00");
}

TEST_F(DeviceDialogTest, ReceiverThatDoesNotAnswerIsNoConnection) {
  // The simulator stays silent to the identity query, so the receive must end with the
  // no-connection status and no longer be busy.
  hmsim::SentenceSim sim({.answerIdentity = false});
  hm::GpsDlg dlg(nullptr, app_, {sim.Device()}, {"Standard"}, SimClock(sim), [] { return 2030; });
  dlg.DeviceChoice().SetSelection(3);
  dlg.ReceiveTrack();
  EXPECT_EQ(dlg.StatusText(), "Keine Verbindung zum GPS");
  EXPECT_EQ(dlg.FlightList().GetItemCount(), 0);
  EXPECT_FALSE(dlg.Busy());
}

TEST_F(DeviceDialogTest, CancelDuringTheTransferEndsItAndThenTheDialog) {
  std::vector<std::string> data;
  AddFlight(data, 10, 0, 50);
  hmsim::GarminSim sim({.trackData = data});
  hm::GpsDlg dlg(nullptr, app_, {sim.Device()}, {"Standard"}, SimClock(sim), [] { return 2030; });
  // Runs at the first record, while the transfer is under way.
  dlg.CallAfter([&dlg] {
    ASSERT_TRUE(dlg.Busy());
    dlg.CancelTransfer();
  });
  dlg.ReceiveTrack();
  // Once cancelled, the dialog is no longer busy, returns the cancelled code and holds fewer than
  // the 50 points sent.
  EXPECT_FALSE(dlg.Busy());
  EXPECT_EQ(dlg.GetReturnCode(), hm::kGpsDlgCancelled);
  EXPECT_LT(dlg.Points().size(), 50u);
  // The transfer was ended at the receiver: the abort command went out.
  EXPECT_TRUE(sim.WaitReceivedText(std::string("\x10\x0A\x02\x00\x00\xF4\x10\x03", 8)));
}

TEST_F(DeviceDialogTest, ClosingDuringTheTransferClosesAfterIt) {
  std::vector<std::string> data;
  AddFlight(data, 10, 0, 50);
  hmsim::GarminSim sim({.trackData = data});
  bool destroyed = false;
  // Made with new because Close destroys the dialog; the wxEVT_DESTROY handler records that, and
  // Skip keeps the default handling running.
  auto *dlg = new hm::GpsDlg(nullptr, app_, {sim.Device()}, {"Standard"}, SimClock(sim), [] { return 2030; });
  dlg->Bind(wxEVT_DESTROY, [&destroyed](wxWindowDestroyEvent &event) {
    destroyed = true;
    event.Skip();
  });
  // The queued Close runs while ReceiveTrack is still transferring; the destruction happens only
  // once the pending events are run below.
  dlg->CallAfter([dlg] { dlg->Close(); });
  dlg->ReceiveTrack();
  hmgui::RunPendingEvents();
  EXPECT_TRUE(destroyed);
  // Closing stores the dialog's place under "GPSdlg".
  EXPECT_NE(Stored("GPSdlg"), "(absent)");
}

TEST_F(DeviceDialogTest, DialogPlacesSitBesideTheLogBookProgramsValues) {
  const std::vector<std::pair<std::string, std::string>> logBookValues = {
      {"position", "11 12 400 300"}, {"tskposition", "21 22 300 200"}, {"optiondlg", "31 32"}, {"paramdlg", "41 42"}};
  // Values under these keys are written first; each dialog below must store its place under its
  // own key and leave these four untouched.
  for (const auto &[key, value] : logBookValues) hm::ToolConfig().Write(key, value);
  (new hm::ConfigDlg(nullptr))->Close();
  {
    hmsim::SentenceSim sim({});
    (new hm::GpsDlg(nullptr, app_, {sim.Device()}, {"Standard"}))->Close();
  }
  (new hm::VarioDlg(nullptr, app_, {}, "", nullptr, HM_FAKE_VARIO_LIBRARY))->Close();
  hmgui::RunPendingEvents();
  // ConfigDlg, GpsDlg and VarioDlg store their places under these three keys.
  for (const char *key : {"ConfigDlg", "GPSdlg", "VelmarDlg"}) EXPECT_NE(Stored(key), "(absent)") << key;
  for (const auto &[key, value] : logBookValues) EXPECT_EQ(Stored(key), value) << key;
}

// ---------------------------------------------------------------------------

class VarioDlgTest : public DeviceDialogTest {
 protected:
  void SetUp() override {
    DeviceDialogTest::SetUp();
    // Stop when the base fixture has skipped this test, so no flight is written.
    if (IsSkipped()) return;
    // The loaded flight: written by the tool, without pressure altitudes.
    std::vector<hm::GpsTrackPoint> points;
    for (int i = 0; i < 30; ++i) {
      hm::GpsTrackPoint p;
      // Fix i falls at 10:(i/3):(20·(i%3)), so fix 29 is 10:09:40, 20 s after fix 28.
      p.year = 2007, p.month = 6, p.day = 15, p.hour = 10, p.minute = i / 3, p.second = 20 * (i % 3);
      p.latitude = 47 + 0.002 * i, p.longitude = 8 + 0.003 * i, p.gpsAltitude = 1000 + i;
      p.baroAltitude = hm::kNoBaroAltitude;
      points.push_back(p);
    }
    igc_ = (out_.path() / "flight.igc").string();
    // All 30 points, from index 0 to 29, are written with no pressure altitude, so every B record
    // starts with 00000 there.
    ASSERT_EQ(hm::WriteIgcFile(igc_, points, 0, 29, {}, boxes_), 0);
    hm::IgcRecordParser parser;
    std::string pilot;
    ASSERT_EQ(hm::ReadIgcTrack(igc_, parser, record_, pilot, track_, boxes_), 0);
    // Cleared so each test counts only the boxes it causes itself.
    boxes_.boxes.clear();
    // 2007-06-15 from 10:00:00, one sample every 20 s; and another day.
    vario_ = hmgui::WriteFile(out_.path(), "vario.txt",
                               "2007.06.14 36000 600 800 0 20 2 800 810\n"
                               "2007.06.15 36000 600 900 0 20 4 900 920 940 960\n")
                               .string();
  }
  std::vector<std::string> Fixes() {
    std::vector<std::string> out;
    std::string text = qbtest::ReadFileBytes(igc_);
    // Moving by 2 skips the CRLF, so the next search starts after the matched B. Each kept text is
    // the 35 characters of a B record from its 'B'.
    for (std::size_t at = 0; (at = text.find("\r\nB", at)) != std::string::npos; at += 2)
      out.push_back(text.substr(at + 2, 35));
    return out;
  }

  std::string igc_, vario_;
  hm::ResultRecord record_;
  std::unique_ptr<hm::geoline> track_;
};

TEST_F(VarioDlgTest, ListsTheVariosFlightsNewestFirst) {
  hm::VarioDlg dlg(nullptr, app_, {vario_}, igc_, track_.get(), HM_FAKE_VARIO_LIBRARY);
  dlg.ListFlights();
  wxListCtrl &list = dlg.FlightList();
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(Cell(list, 0, 0), "2007.06.15");
  EXPECT_EQ(Cell(list, 0, 1), "10:00:00");
  // The end is the start plus the 600 s duration: 36000 + 600 = 36600 s, which is 10:10:00, and
  // the duration shows as 0:10:00.
  EXPECT_EQ(Cell(list, 0, 2), "10:10:00");
  EXPECT_EQ(Cell(list, 0, 3), "0:10:00");
  EXPECT_EQ(Cell(list, 1, 0), "2007.06.14");
  // The dialog keeps the device path it read as the application's port name.
  EXPECT_EQ(app_.portName, vario_);
}

TEST_F(VarioDlgTest, MergeChecksDateAndStartGapThenMerges) {
  hm::VarioDlg dlg(nullptr, app_, {vario_}, igc_, track_.get(), HM_FAKE_VARIO_LIBRARY);
  dlg.ListFlights();
  const std::string before = qbtest::ReadFileBytes(igc_);

  SelectRows(dlg.FlightList(), {1});
  // Row 1 is the vario flight of 2007.06.14, not the day of the loaded flight (15), so the merge
  // is refused with an error and the file stays as it was.
  dlg.MergeSelected();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, "Fehler !");
  EXPECT_EQ(qbtest::ReadFileBytes(igc_), before);

  dlg.FlightList().SetItemState(1, 0, wxLIST_STATE_SELECTED);
  SelectRows(dlg.FlightList(), {0});
  // 901 seconds apart after the correction: asked, and Cancel keeps the file.
  dlg.OffsetControl().SetValue(901);
  // The next question box will be answered with Cancel.
  boxes_.answer = hm::MessageAnswer::Cancel;
  dlg.MergeSelected();
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[1].caption, "Warnung !");
  EXPECT_NE(boxes_.boxes[1].text.find("mehr als 15 Minuten"), std::string::npos);
  EXPECT_EQ(qbtest::ReadFileBytes(igc_), before);

  // 900 seconds merge without a question.
  boxes_.answer = hm::MessageAnswer::Ok;
  dlg.OffsetControl().SetValue(900);
  // At 900 s the merge runs without a question and ends with an information box.
  dlg.MergeSelected();
  ASSERT_EQ(boxes_.boxes.size(), 3u);
  EXPECT_EQ(boxes_.boxes[2].caption, "Information");
  // The vario's clock 900 s behind: no sample before 10:15:00, which the
  // track does not reach.
  for (const std::string &fix : Fixes()) EXPECT_EQ(fix.substr(25, 5), "00000") << fix;

  dlg.AutomaticBox().SetValue(true);
  dlg.ToggleAutomatic();
  // Automatic alignment disables the manual offset.
  EXPECT_FALSE(dlg.OffsetControl().IsEnabled());
}

TEST_F(VarioDlgTest, AutomaticAlignmentPutsTheBarogramIntoTheFile) {
  hm::VarioDlg dlg(nullptr, app_, {vario_}, igc_, track_.get(), HM_FAKE_VARIO_LIBRARY);
  dlg.ListFlights();
  SelectRows(dlg.FlightList(), {0});
  dlg.AutomaticBox().SetValue(true);
  dlg.ToggleAutomatic();
  dlg.MergeSelected();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, "Information");
  // The barogram's last sample (10:01:00) meets the last fix (10:09:40): its
  // first one (10:00:00) lands on the fix of 10:08:40.
  const std::vector<std::string> fixes = Fixes();
  ASSERT_EQ(fixes.size(), 30u);
  // Fix 26 lies 26 × 20 = 520 s after 10:00:00, which is 10:08:40.
  EXPECT_EQ(fixes[26].substr(0, 7), "B100840");
  // In a B record, characters 25 to 29 hold the pressure altitude and 30 to 34 the GPS altitude:
  // the first sample 900 sits beside 1026, which is 1000 + 26.
  EXPECT_EQ(fixes[26].substr(25, 10), "0090001026");
  EXPECT_EQ(fixes[29].substr(25, 10), "0096001029");
  // Fix 25 lies before the barogram's first sample and keeps no pressure altitude.
  EXPECT_EQ(fixes[25].substr(25, 5), "00000");
}

TEST_F(VarioDlgTest, MissingLibraryGetsItsBox) {
  // No library exists at this path in the output folder, so listing fails at loading.
  hm::VarioDlg dlg(nullptr, app_, {vario_}, igc_, track_.get(), (out_.path() / "VL000DLL.so").string());
  dlg.ListFlights();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text.substr(0, 20), "Das DLL 'VL000DLL.dl");
  EXPECT_EQ(dlg.FlightList().GetItemCount(), 0);
}

// ---------------------------------------------------------------------------

class ExportTest : public DeviceDialogTest {};

TEST_F(ExportTest, CommandSixWritesKmlOrHtmlAndOpensOnlyTheKml) {
  hm::ContestFrame frame(app_);
  hm::TrackData &data = frame.View().Data();
  // A path with backslash separators still gives "flug" as the save dialog's start name.
  data.fileName = "C:\\flights\\flug.igc";
  data.parser.year = 2007, data.parser.month = 6, data.parser.day = 15;
  data.track = std::make_unique<hm::geoline>();
  for (int i = 0; i < 3; ++i) {
    auto p = std::make_shared<hm::geopoint>(47 + 0.01 * i, 8 + 0.01 * i);
    p->SetAltitudes(1000 + i, hm::kUnitMetres, hm::kNoSecondAltitude);
    data.track->AddPoint(p);
  }
  std::vector<std::string> opened;
  // Records the paths the export would open instead of opening them.
  hm::ScopedFileLauncher launcher([&opened](const std::string &path) { opened.push_back(path); });
  struct Row {
    std::string name;
    int answer;
    bool written, html;
  };
  for (const Row &row : {Row{"track.kml", wxID_OK, true, false}, Row{"track.html.txt", wxID_OK, true, true},
                         Row{"never.kml", wxID_CANCEL, false, false}}) {
    SCOPED_TRACE(row.name);
    const std::string target = (out_.path() / row.name).string();
    std::string title, startName;
    // Records the question's title and start name, then answers with the target, or with nullopt
    // for the cancelled row.
    hm::ScopedSaveFileAsker asker([&](wxWindow *, const hm::SaveFileQuestion &question) -> std::optional<std::string> {
      title = question.title;
      startName = question.name;
      if (row.answer != wxID_OK) return std::nullopt;
      return target;
    });
    opened.clear();
    wxCommandEvent command(wxEVT_MENU, hm::kCmdExport);
    frame.ProcessWindowEvent(command);
    EXPECT_EQ(title, "Exportiere Track...");
    EXPECT_EQ(startName, "flug");
    ASSERT_EQ(std::filesystem::exists(target), row.written);
    if (!row.written) continue;
    const std::string text = qbtest::ReadFileBytes(target);
    EXPECT_EQ(text.find("<script") != std::string::npos, row.html);
    // The middle point with altitude 1001 appears as a coordinates line only in the KML form.
    EXPECT_EQ(text.find("  8.010000,47.010000,1001\n") != std::string::npos, !row.html);
    // Only a KML export is opened after it is written; HTML exports and cancelled ones open
    // nothing.
    EXPECT_EQ(opened, row.html ? std::vector<std::string>{} : std::vector<std::string>{target});
  }
  // Without a loaded track nothing is written.
  data.track.reset();
  const std::string target = (out_.path() / "empty.kml").string();
  hm::ScopedSaveFileAsker asker([&](wxWindow *, const hm::SaveFileQuestion &) { return std::optional(target); });
  wxCommandEvent command(wxEVT_MENU, hm::kCmdExport);
  frame.ProcessWindowEvent(command);
  EXPECT_FALSE(std::filesystem::exists(target));
  frame.Abandon();
}

// An export onto a file that cannot be written: one box names the file and
// says why, what stood there is as it was, and nothing is opened. The file
// made read-only is chosen in the toolkit's own save dialog as a user
// chooses it (its path typed, Save, Replace); the other ways an export
// fails are chosen through the dialog's stand-in: a folder, links in a
// circle, a named pipe, a link to a device, a file larger than the disk
// takes (the process's file size limit, which fails the write as a full
// disk does).
TEST_F(ExportTest, AnExportThatCannotBeWrittenIsToldWithTheFileAndWhy) {
  namespace fs = std::filesystem;
  hm::ContestFrame frame(app_);
  hm::TrackData &data = frame.View().Data();
  data.fileName = (out_.path() / "flug.igc").string();
  data.parser.year = 2007, data.parser.month = 6, data.parser.day = 15;
  data.track = std::make_unique<hm::geoline>();
  // The 50 coordinate lines alone take 50 × 26 = 1300 bytes, more than the 1024-byte file size
  // limit the last row sets.
  for (int i = 0; i < 50; ++i) {
    auto p = std::make_shared<hm::geopoint>(47 + 0.01 * i, 8 + 0.01 * i);
    p->SetAltitudes(1000 + i, hm::kUnitMetres, hm::kNoSecondAltitude);
    data.track->AddPoint(p);
  }
  std::vector<std::string> opened;
  hm::ScopedFileLauncher launcher([&opened](const std::string &path) { opened.push_back(path); });
  const fs::path folder = out_.path() / "exports";
  fs::create_directory(folder);
  const struct {
    const char *name;
    const char *file;
    std::function<void(const fs::path &)> make;  // what stands there before
    const char *why;
    bool throughDialog = false;
    bool sizeLimit = false;
  } rows[] = {
      {"a file made read-only", "flug.kml",
       [](const fs::path &f) {
         qbtest::WriteFileBytes(f, "kept");
         // Read permission only, for owner, group and others.
         fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "Sie ist schreibgeschützt.", true},
      {"a folder", "flug.kml", [](const fs::path &f) { fs::create_directory(f); }, "Sie ist ein Ordner, keine Datei."},
      {"links in a circle", "flug.kml", [](const fs::path &f) { fs::create_symlink(f.filename(), f); },
       "Ihre Verweise führen im Kreis."},
      {"a named pipe", "flug.html", [](const fs::path &f) { ASSERT_EQ(::mkfifo(f.c_str(), 0666), 0); },
       "Sie ist eine FIFO (benannte Pipe), keine gewöhnliche Datei."},
      {"a link to a device", "flug.kml", [](const fs::path &f) { fs::create_symlink("../device", f); },
       "Sie ist ein Gerät, keine gewöhnliche Datei."},
      {"larger than the disk takes", "flug.kml", [](const fs::path &) {}, "Die Datei ist zu groß.", false, true},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    // This row's reason text is the system's own wording, which needs the German locale, so
    // without it the row is skipped.
    if (r.sizeLimit && !qbtest::HaveLocale("de_DE.UTF-8")) {
      std::printf("%s: skipped, no German locale for the system's words\n", r.name);
      continue;
    }
    const fs::path target = folder / r.file;
    // Made by the test in its own folder, where the system lets it (root).
    std::optional<qbtest::SpecialNodeT> device;
    if (std::string(r.name) == "a link to a device") {
      device.emplace(out_.path() / "device", qbtest::SpecialNodeT::KindET::kDevice);
      if (!device->MadeOrSaySkipped()) continue;
    }
    r.make(target);
    // The type before the export, link or not, is recorded so the check after it can show nothing
    // was replaced.
    const auto type = fs::symlink_status(target).type();
    opened.clear();
    boxes_.boxes.clear();
    const auto run = [&frame] {
      wxCommandEvent command(wxEVT_MENU, hm::kCmdExport);
      frame.ProcessWindowEvent(command);
    };
    if (r.throughDialog) {
      // The target goes through the toolkit's own save dialog, so no answer is set up through
      // ScopedSaveFileAsker for this row.
      EXPECT_TRUE(qbtest::SaveThroughPlatformDialog(run, {target, 0}));
    } else {
      hm::ScopedSaveFileAsker asker([&](wxWindow *, const hm::SaveFileQuestion &) { return std::optional(target.string()); });
      rlimit saved{};
      ::getrlimit(RLIMIT_FSIZE, &saved);
      // With SIGXFSZ ignored, going past the file size limit makes the write fail with an error
      // instead of ending the test process.
      const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
      if (r.sizeLimit) {
        // The soft limit drops to 1024 bytes while the hard limit stays, so the saved limit can be
        // put back after the run.
        const rlimit small{1024, saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
      }
      run();
      ::setrlimit(RLIMIT_FSIZE, &saved);
      std::signal(SIGXFSZ, oldSignal);
    }
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    // One box names the target and then gives the reason on a second line.
    EXPECT_EQ(boxes_.boxes[0].text, "Die Datei " + target.string() + " kann nicht geschrieben werden!\n" + r.why);
    EXPECT_EQ(boxes_.boxes[0].caption, "Fehler !");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(fs::symlink_status(target).type(), type);
    if (type == fs::file_type::regular) {
      EXPECT_EQ(qbtest::ReadFileBytes(target), "kept");
    }
    if (device) {
      EXPECT_TRUE(device->Unchanged());
    }
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Afterwards the folder holds the target alone, or nothing when none was there, so no working
    // file is left behind.
    EXPECT_EQ(names, (type == fs::file_type::not_found ? std::vector<std::string>{} : std::vector<std::string>{r.file}))
        << "a working file stays";
    fs::permissions(folder, fs::perms::owner_all);
    fs::remove_all(target);
  }
  frame.Abandon();
}

}  // namespace
