// The device protocols end to end against the simulators: identification,
// the track transfer, and the edge cases of each protocol.
#include <gtest/gtest.h>

#include "contest/sim/DeviceSim.h"
#include "device/garmingps.h"
#include "device/gpstransfer.h"
#include "device/pmlrgps.h"
#include "device/velmargps.h"

namespace {

using hm::GpsTrackPoint;

// A channel on a simulator's device with the simulator's virtual clock.
template <class Port>
struct Line {
  explicit Line(const hmsim::DeviceSim &sim) : clock(sim, port) {
    port.SetDevicePath(sim.Device());
    port.SetClock(clock);
  }
  Port port;
  hmsim::SimPortClock clock;
};

std::vector<GpsTrackPoint> Receive(hm::Cpi_GpsDevice &device, hm::ReceiveStatus &status) {
  std::vector<GpsTrackPoint> points;
  status = hm::ReceiveTrack(device, points, 2030, {});
  return points;
}

// ---------------------------------------------------------------------------
// Sentence protocol

const std::string kIgcText =
    "AXVMVIREO+ 12345\r\n"
    "HFDTE150607\r\n"
    "HFPLTPILOT:Hans Meier\r\n"
    "HFGTYGLIDERTYPE:Mentor 2\r\n"
    "B1000004730000N00800000EA0100001050\r\n"
    "B1000204730500S00800500WA0101001060\r\n"
    "B1000404731000N00801000EV0102001070\r\n"
    "B10006\r\n"
    "LXVM end\r\n"
    "G0123456789ABCDEF\r\n";

TEST(SentenceProtocol, IdentityTakesFourFieldsAndNamesTheSecondBrand) {
  struct Row {
    std::string model;
    bool xoffFirst;
    std::string shownModel;
  };
  for (const Row &row : {Row{"VIREO+", false, "Tormalind NV-VIREO"}, Row{"TL-PRO", true, "TL-PRO"}}) {
    SCOPED_TRACE(row.model);
    hmsim::SentenceSim sim({.model = row.model, .xoffFirst = row.xoffFirst});
    Line<hm::Cpi_Velmar_Serialport> line(sim);
    hm::Cpi_Velmar_Gps device(line.port);
    std::string model, version;
    ASSERT_EQ(hm::Identify(device, model, version), hm::ReceiveStatus::Done);
    EXPECT_EQ(model, row.shownModel);
    EXPECT_EQ(version, "2.41");
    EXPECT_FALSE(line.port.IsOpen());
  }
}

TEST(SentenceProtocol, SilentInstrumentIsNoConnection) {
  hmsim::SentenceSim sim({.answerIdentity = false});
  Line<hm::Cpi_Velmar_Serialport> line(sim);
  hm::Cpi_Velmar_Gps device(line.port);
  std::string model = "unchanged", version;
  EXPECT_EQ(hm::Identify(device, model, version), hm::ReceiveStatus::NoConnection);
  EXPECT_EQ(model, "unchanged");
  EXPECT_FALSE(device.GetInfo("VERSION"));
  EXPECT_FALSE(device.GetInfo("NOSUCHKEY"));
}

TEST(SentenceProtocol, FlightArrivesByteForByteAndValidFixesBecomePoints) {
  hmsim::SentenceSim sim({.igcText = kIgcText, .noiseBetweenLines = true});
  Line<hm::Cpi_Velmar_Serialport> line(sim);
  hm::Cpi_Velmar_Gps device(line.port);
  hm::ReceiveStatus status;
  std::vector<GpsTrackPoint> points = Receive(device, status);
  EXPECT_EQ(status, hm::ReceiveStatus::Done);
  EXPECT_EQ(device.ErrorCode(), 0);
  // The noise bytes are gone, everything else is the instrument's text.
  EXPECT_EQ(device.GetRawData(), kIgcText);
  EXPECT_EQ(device.GetHeaderText(), "HFDTE150607\r\nHFPLTPILOT:Hans Meier\r\nHFGTYGLIDERTYPE:Mentor 2\r\nLXVM end\r\n");
  EXPECT_EQ(device.PilotName(), "Hans Meier");
  EXPECT_EQ(device.GliderType(), "Mentor 2");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].year, 2007);
  EXPECT_EQ(points[0].month, 6);
  EXPECT_EQ(points[0].day, 15);
  EXPECT_EQ(points[0].hour, 10);
  EXPECT_DOUBLE_EQ(points[0].latitude, 47.5);
  EXPECT_DOUBLE_EQ(points[0].longitude, 8.0);
  EXPECT_DOUBLE_EQ(points[0].baroAltitude, 1000);
  EXPECT_DOUBLE_EQ(points[0].gpsAltitude, 1050);
  EXPECT_NEAR(points[1].latitude, -(47 + 30.5 / 60), 1e-9);
  EXPECT_NEAR(points[1].longitude, -(8 + 0.5 / 60), 1e-9);
  EXPECT_EQ(points[1].second, 20);
  EXPECT_EQ(sim.Received(), hm::NmeaSentence("$PTLIGC,"));
}

// ---------------------------------------------------------------------------
// Garmin protocol

TEST(GarminProtocol, ProductDataNamesTheModel) {
  struct Row {
    int product;
    std::string description;
    int refusals;
    std::string model, version;
  };
  const Row rows[] = {
      {97, "", 0, "Garmin GPS II Plus (97)", "3.30"},
      // Data of 6 bytes: a packet of exactly 10 bytes keeps the table's text.
      {76, "X", 0, "Garmin GPSMAP 130(ch),  (76)", "3.30"},
      {500, "eTrex Legend", 0, "eTrex Legend", "3.30"},
      {500, "", 3, "Garmin unknown (500)", "3.30"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.model);
    hmsim::GarminSim sim({.productId = row.product, .description = row.description, .refuseRequests = row.refusals});
    Line<hm::Cpi_Garmin_Serialport> line(sim);
    hm::Cpi_Garmin_Gps device(line.port);
    std::string model = "Garmin", version;
    ASSERT_EQ(hm::Identify(device, model, version), hm::ReceiveStatus::Done);
    EXPECT_EQ(model, row.model);
    EXPECT_EQ(version, row.version);
  }
}

TEST(GarminProtocol, TrackOfAllPointSizesWithStuffedBytes) {
  const std::uint32_t t0 = hmsim::GarminSim::GarminTime(2007, 6, 15, 10, 0, 0);
  hmsim::GarminSim::Setup setup;
  // The altitude 2.25 holds a 0x10 byte that goes doubled on the line.
  setup.trackData = {
      hmsim::GarminSim::PointData(13, 47.5, 8.0, t0, 0, true),
      hmsim::GarminSim::PointData(24, 47.5001, 8.0001, t0 + 16, 2.25f, false),  // 0x40100000
      hmsim::GarminSim::PointData(28, 47.5002, 8.0002, t0 + 0x1010, 1.0e25f, false),
  };
  setup.corruptCopies = {{2, 3}};  // the second point arrives right at the fourth copy
  hmsim::GarminSim sim(setup);
  Line<hm::Cpi_Garmin_Serialport> line(sim);
  hm::Cpi_Garmin_Gps device(line.port);
  hm::ReceiveStatus status;
  std::vector<GpsTrackPoint> points = Receive(device, status);
  EXPECT_EQ(status, hm::ReceiveStatus::Done);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_TRUE(points[0].newSegment);
  EXPECT_EQ(points[0].gpsAltitude, hm::kNoGpsAltitude);
  EXPECT_EQ(points[0].flags, 0);
  EXPECT_NEAR(points[0].latitude, 47.5, 1e-7);
  EXPECT_EQ(points[0].hour, 10);
  EXPECT_EQ(points[1].gpsAltitude, 2.25);
  EXPECT_EQ(points[1].flags, 1);
  EXPECT_EQ(points[1].second, 16);
  EXPECT_EQ(points[2].gpsAltitude, hm::kNoGpsAltitude);
  EXPECT_EQ(points[2].hour, 11);
  EXPECT_EQ(points[2].minute, 8);
  EXPECT_EQ(points[2].second, 32);
}

TEST(GarminProtocol, ChecksumThatStaysWrongEndsTheRead) {
  const std::uint32_t t0 = hmsim::GarminSim::GarminTime(2007, 6, 15, 10, 0, 0);
  hmsim::GarminSim sim({.trackData = {hmsim::GarminSim::PointData(13, 47.5, 8.0, t0, 0, false)},
                        .corruptCopies = {{1, 4}}});
  Line<hm::Cpi_Garmin_Serialport> line(sim);
  hm::Cpi_Garmin_Gps device(line.port);
  GpsTrackPoint point;
  EXPECT_EQ(device.ReadTrack(point), hm::kTrackSkipped);  // the command's acknowledgement
  EXPECT_EQ(device.ReadTrack(point), hm::kTrackSkipped);  // the track header
  EXPECT_EQ(device.ReadTrack(point), hm::kTrackBadRecord);
  EXPECT_EQ(device.ErrorCode(), hm::kDeviceBadRecord);
}

TEST(GarminProtocol, DecodeEdgeCases) {
  hmsim::GarminSim sim({});
  hm::Cpi_Garmin_Serialport port;
  hm::Cpi_Garmin_Gps device(port);
  auto packet = [](unsigned char id, const std::string &data) {
    std::string p = "\x10";
    p += static_cast<char>(id);
    p += static_cast<char>(data.size());
    return p + data + "\x00";
  };
  GpsTrackPoint point;
  EXPECT_EQ(device.DecodeRecord(packet(99, "hdr"), point), 4);
  ASSERT_EQ(device.DecodeRecord(packet(34, hmsim::GarminSim::PointData(13, 1, 2, 0xFFFFFFFFu, 0, false)), point), 0);
  EXPECT_EQ(point.year, 1990);
  EXPECT_EQ(point.month, 1);
  EXPECT_EQ(point.day, 1);
  EXPECT_EQ(point.hour, 0);
  // A size byte that promises more data than came.
  std::string shortPacket = packet(34, hmsim::GarminSim::PointData(13, 1, 2, 5, 0, false));
  shortPacket[2] = 24;
  EXPECT_THROW(device.DecodeRecord(shortPacket, point), hm::pw_gps_exception);
  try {
    device.DecodeRecord(packet(34, hmsim::GarminSim::PointData(13, 95, 2, 86400, 0, false)), point);
    FAIL();
  } catch (const hm::pw_gps_exception &e) {
    EXPECT_EQ(e.Code(), 2202);
    EXPECT_EQ(device.ErrorCode(), hm::kDeviceBadData);
  }
}

// ---------------------------------------------------------------------------
// MLR and RUAG protocols

std::vector<hmsim::PmlrSim::Point> FlightPoints(int count, unsigned char status) {
  std::vector<hmsim::PmlrSim::Point> points;
  for (int i = 0; i < count; ++i)
    points.push_back({hmsim::PmlrSim::LoggerTime(2007, 6, 15, 10, 0, i), 47.0 + i * 0.001, -8.0 - i * 0.001,
                      static_cast<std::uint32_t>(10000 + i), status});
  return points;
}

TEST(PmlrProtocol, TimeValuesBecomeCalendarDates) {
  struct Row {
    std::uint32_t value;
    hm::PmlrTime expected;
  };
  const Row rows[] = {
      {0, {1980, 1, 5, 0, 0, 0}},
      {hmsim::PmlrSim::LoggerTime(2008, 1, 1, 0, 0, 0), {2008, 1, 1, 0, 0, 0}},
      {hmsim::PmlrSim::LoggerTime(2008, 2, 29, 23, 59, 59), {2008, 2, 29, 23, 59, 59}},
      // 55 days after 1980-01-06 (February 1980 has 29 days).
      {55 * 86400 + 43201, {1980, 3, 1, 12, 0, 1}},
  };
  for (const Row &row : rows) {
    const hm::PmlrTime t = hm::PmlrDate(row.value);
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
              std::vector<int>({row.expected.year, row.expected.month, row.expected.day, row.expected.hour,
                                row.expected.minute, row.expected.second}))
        << row.value;
  }
}

TEST(PmlrProtocol, IdentityOfBothLoggers) {
  const std::string identity =
      hmsim::PmlrSim::IdentityLine("GPS24", "HANS", "0012345678", "1.23", "OPT1", "R4", "XL");
  {
    hmsim::PmlrSim sim({.identity = identity, .linesBeforeIdentity = {"$PMLR,OTHER\r\n"}});
    Line<hm::Cpi_RUAG_Serialport> line(sim);
    hm::Cpi_MLR_Gps device(line.port);
    std::string model = "MLR24", version;
    ASSERT_EQ(hm::Identify(device, model, version), hm::ReceiveStatus::Done);
    EXPECT_EQ(model, "MLR GPS24 XL         ");
    EXPECT_EQ(version, "1.23 rev.R4      ");
    EXPECT_EQ(device.GetInfo("NAME").value_or("?"), "HANS     ");
    EXPECT_EQ(device.GetInfo("SERIAL").value_or("?"), "0012345678");
  }
  {
    hmsim::PmlrSim sim({.identity = identity});
    Line<hm::Cpi_RUAG_Serialport> line(sim);
    hm::Cpi_RUAG_Gps device(line.port);
    std::string model, version;
    ASSERT_EQ(hm::Identify(device, model, version), hm::ReceiveStatus::Done);
    EXPECT_EQ(model, "RUAG Log-It ");
    EXPECT_FALSE(line.port.IsOpen());
    const std::string exchange = std::string(hm::pmlr::kIdentityRequest) + std::string(hm::pmlr::kEndSentence);
    ASSERT_TRUE(sim.WaitReceived(exchange.size()));
    EXPECT_EQ(sim.Received(), exchange);
  }
}

TEST(PmlrProtocol, MlrIdentificationGivesUpOnALoggerThatOnlyStreamsSentences) {
  const std::string identity =
      hmsim::PmlrSim::IdentityLine("GPS24", "HANS", "0012345678", "1.23", "OPT1", "R4", "XL");
  const std::string sentence = "$GPGGA,101010,4700.000,N,00800.000,E,1,08,0.9,500.0,M,,,,*47\r\n";
  struct Row {
    int sentencesBefore;
    bool lateReply;  // the identity comes only after the tool's end sentence
    bool identified;
  };
  // A reply among a few streamed sentences is found; past the bound the
  // identification ends without one instead of reading on for good. A
  // failed identification is tried once more (for the version after the
  // model): the reply that the first request still had on the line must
  // not pass for the answer to the second.
  for (const Row row : {Row{3, false, true}, Row{hm::pmlr::kMostLinesBeforeIdentity - 1, false, true},
                        Row{hm::pmlr::kMostLinesBeforeIdentity, false, false}, Row{200, false, false},
                        Row{hm::pmlr::kMostLinesBeforeIdentity, true, false}}) {
    SCOPED_TRACE(testing::Message() << row.sentencesBefore << (row.lateReply ? " late" : ""));
    hmsim::PmlrSim sim({.identity = identity,
                        .linesBeforeIdentity = std::vector<std::string>(row.sentencesBefore, sentence),
                        .identityAfterEnd = row.lateReply});
    Line<hm::Cpi_RUAG_Serialport> line(sim);
    hm::Cpi_MLR_Gps device(line.port);
    std::string model = "MLR24", version;
    EXPECT_EQ(hm::Identify(device, model, version),
              row.identified ? hm::ReceiveStatus::Done : hm::ReceiveStatus::NoConnection);
    EXPECT_EQ(version.empty(), !row.identified);
    if (!row.identified) {
      // Two whole exchanges, each given up on its own.
      const std::string exchange = std::string(hm::pmlr::kIdentityRequest) + std::string(hm::pmlr::kEndSentence);
      ASSERT_TRUE(sim.WaitReceived(2 * exchange.size()));
      EXPECT_EQ(sim.Received(), exchange + exchange);
    }
  }
}

TEST(PmlrProtocol, TrackAtTheChosenRateEndsWithTheClosingBlock) {
  struct Row {
    bool mlr;
    int highBaud;
    std::string_view start;
    int blockBaud;
  };
  const Row rows[] = {
      {true, 38400, hm::pmlr::kStart38400, 38400},
      {true, 19200, hm::pmlr::kStart19200, 19200},
      {false, 57600, hm::pmlr::kStart57600, 57600},
      {false, 9600, hm::pmlr::kStartOther, 4800},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.start);
    hmsim::PmlrSim sim({.points = FlightPoints(25, 0x40), .pointsPerBlock = 10, .expectedBaud = row.blockBaud});
    Line<hm::Cpi_RUAG_Serialport> line(sim);
    std::unique_ptr<hm::Cpi_GpsDevice> device;
    if (row.mlr)
      device = std::make_unique<hm::Cpi_MLR_Gps>(line.port);
    else
      device = std::make_unique<hm::Cpi_RUAG_Gps>(line.port);
    device->SetHighBaud(row.highBaud);
    hm::ReceiveStatus status;
    std::vector<GpsTrackPoint> points = Receive(*device, status);
    EXPECT_EQ(status, hm::ReceiveStatus::Done);
    EXPECT_EQ(sim.StartSentence(), row.start);
    EXPECT_EQ(sim.BaudAtBlocks(), row.blockBaud);
    ASSERT_EQ(points.size(), 25u);
    // The opening block marks the first point; the MLR logger's segment
    // switch takes each point's status bit (0 here) instead.
    EXPECT_EQ(points[0].newSegment, !row.mlr);
    EXPECT_FALSE(points[1].newSegment);
    EXPECT_NEAR(points[24].latitude, 47.024, 1e-6);
    EXPECT_NEAR(points[24].longitude, -8.024, 1e-6);
    EXPECT_NEAR(points[24].gpsAltitude, 1002.4, 1e-9);
    EXPECT_EQ(points[24].baroAltitude, hm::kNoBaroAltitude);
    EXPECT_EQ(points[24].second, 24);
    EXPECT_EQ(points[24].satellites, row.mlr ? -1 : 4);
    // The closing block brings the line back to the low rate and ends the exchange.
    EXPECT_FALSE(line.port.IsOpen());
    EXPECT_EQ(sim.SlaveBaud(), 4800);
    const std::string before = sim.StartSentence();
    ASSERT_TRUE(sim.WaitReceived(sim.Received().find(before) + before.size() + hm::pmlr::kEndSentence.size()));
    const std::string received = sim.Received();
    EXPECT_EQ(received.substr(received.size() - hm::pmlr::kEndSentence.size()), hm::pmlr::kEndSentence);
  }
}

TEST(PmlrProtocol, BlockWithCrLfInItsDataAndNoiseBeforeItIsReadWhole) {
  auto points = FlightPoints(3, 0x40);
  // Latitude raw value 0x0D0A0D0A: CR LF twice inside the point.
  points[1].lat = 0x0D0A0D0A * (180.0 / 2147483648.0);
  hmsim::PmlrSim sim({.points = points, .pointsPerBlock = 3, .noiseBeforeFirstBlock = "\x01\x02",
                      .sendDebut = false});
  Line<hm::Cpi_RUAG_Serialport> line(sim);
  hm::Cpi_MLR_Gps device(line.port);
  hm::ReceiveStatus status;
  std::vector<GpsTrackPoint> got = Receive(device, status);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NEAR(got[1].latitude, points[1].lat, 1e-6);
  EXPECT_EQ(got[2].second, 2);
}

TEST(PmlrProtocol, RuagStatusByteDecidesWhetherAPointCounts) {
  struct Row {
    unsigned char status;
    bool kept;
    bool newSegment;
  };
  const Row rows[] = {{0x21, false, false}, {0x31, true, true}, {0x30, true, false}, {0x32, false, false},
                      {0x4F, true, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(static_cast<int>(row.status));
    hmsim::PmlrSim sim({.points = FlightPoints(1, row.status), .expectedBaud = 57600, .sendDebut = false});
    Line<hm::Cpi_RUAG_Serialport> line(sim);
    hm::Cpi_RUAG_Gps device(line.port);
    device.SetSegmentSwitch(true);
    hm::ReceiveStatus status;
    std::vector<GpsTrackPoint> got = Receive(device, status);
    ASSERT_EQ(got.size(), row.kept ? 1u : 0u);
    if (row.kept) {
      EXPECT_EQ(got[0].newSegment, row.newSegment);
    }
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The download model

TEST(DownloadModel, ReceiverWithoutTrackEndsAfterTheFailureLimit) {
  hmsim::GarminSim sim({.sendHeader = false, .sendComplete = false});
  Line<hm::Cpi_Garmin_Serialport> line(sim);
  hm::Cpi_Garmin_Gps device(line.port);
  int records = 0;
  std::vector<GpsTrackPoint> points(3);
  const hm::ReceiveStatus status = hm::ReceiveTrack(device, points, 2030, [&](int received) {
    records = received;
    return true;
  });
  EXPECT_EQ(status, hm::ReceiveStatus::Done);
  EXPECT_TRUE(points.empty());
  // The command's acknowledgement and 500 records that timed out were
  // counted; the 501st failure ended the transfer.
  EXPECT_EQ(records, 501);
}

TEST(DownloadModel, DateFilterGroupingAndSelection) {
  auto point = [](int year, int month, int day, int hour, int minute, int second) {
    GpsTrackPoint p;
    p.year = year, p.month = month, p.day = day, p.hour = hour, p.minute = minute, p.second = second;
    return p;
  };
  struct Keep {
    GpsTrackPoint p;
    bool kept;
  };
  for (const Keep &k : {Keep{point(1999, 12, 31, 0, 0, 0), false}, Keep{point(2000, 1, 1, 0, 0, 0), true},
                        Keep{point(2030, 12, 31, 0, 0, 0), true}, Keep{point(2031, 1, 1, 0, 0, 0), false},
                        Keep{point(2007, 13, 1, 0, 0, 0), false}, Keep{point(2007, 6, 0, 0, 0, 0), false}})
    EXPECT_EQ(hm::KeepPoint(k.p, 2030), k.kept) << k.p.year << "-" << k.p.month << "-" << k.p.day;

  const std::vector<GpsTrackPoint> points = {
      point(2007, 6, 15, 10, 0, 0),  point(2007, 6, 15, 10, 10, 59),  // 10 min 59 s: one flight
      point(2007, 6, 15, 10, 26, 0),                                 // 15 min 1 s later: a new one
      point(2007, 6, 15, 10, 25, 0),                                 // earlier than the one before: new
      point(2007, 6, 16, 8, 0, 0),   point(2007, 6, 16, 8, 0, 1)};
  const std::vector<hm::FlightRow> rows = hm::GroupFlights(points);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(std::vector<std::string>({rows[0].number, rows[0].date, rows[0].start, rows[0].end, rows[0].count}),
            std::vector<std::string>({"1", "15.06.2007", "10:00:00", "10:10:59", "2"}));
  EXPECT_EQ(rows[1].firstPoint, 2u);
  EXPECT_EQ(rows[2].firstPoint, 3u);
  EXPECT_EQ(rows[3].number, "5");

  EXPECT_EQ(hm::CheckSelection({}), hm::SelectionCheck::Nothing);
  EXPECT_EQ(hm::CheckSelection({0, 2}), hm::SelectionCheck::Gap);
  EXPECT_EQ(hm::CheckSelection({1, 2}), hm::SelectionCheck::Ok);
  EXPECT_EQ(hm::SelectedPoints(rows, {1, 2}, points.size()), std::make_pair(std::size_t{2}, std::size_t{3}));
  EXPECT_EQ(hm::SelectedPoints(rows, {3}, points.size()), std::make_pair(std::size_t{4}, std::size_t{5}));
}

}  // namespace
