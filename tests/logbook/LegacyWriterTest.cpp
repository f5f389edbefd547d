// Old flights written into a log book: the flight row's columns and blob,
// the pilot, glider and places, the points, the duplicate test, refused
// files and errors that end the import, over files of all three old
// formats written by the test-side writers.
#include <gtest/gtest.h>

#include <filesystem>

#include "LogBookTestEnv.h"
#include "formats/QBLegacyStream.h"
#include "logbook/QBLegacyWriter.h"
#include "platform/geodesy/Geoframe.h"
#include "support/LegacyWriters.h"
#include "support/LogBookFixture.h"
#include "support/RecordingDialogs.h"
#include "util/UCnvLib.h"

namespace fs = std::filesystem;
namespace lw = qbtest::legacy;

namespace {

class CancelledOperationT : public NullOperationCT {
 public:
  bool IsCancelled() const override { return true; }
};

class LegacyWriter : public EmptyLogBookTest {
 protected:
  std::string Write(const std::string &name, const std::string &bytes) {
    const fs::path p = dir_.path() / name;
    qbtest::WriteFileBytes(p, bytes);
    return p.string();
  }
  bool Import(int type, const std::string &bytes, OperationIntf *op = nullptr) {
    NullOperationCT none;
    return ImportLegacyFile(type, Write("f" + std::to_string(++files_), bytes), ctx_, op ? *op : none);
  }
  long long Number(const std::string &sql) {
    db::Query q(lb_.db);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? -1 : q.FieldAt(0).AsInteger();
  }
  std::string Text(const std::string &sql) {
    db::Query q(lb_.db);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() || q.FieldAt(0).IsNull() ? std::string("<null>") : q.FieldAt(0).AsString();
  }
  std::vector<std::string> Points() {
    db::Query q(lb_.db);
    q.SetSQL("SELECT POKEY, POTYPE, POPLNR FROM QBPOINT ORDER BY POKEY, POTYPE");
    q.Open();
    std::vector<std::string> out;
    for (q.First(); !q.Eof(); q.Next())
      out.push_back(q.FieldAt(0).AsString() + " " + std::to_string(q.FieldAt(1).AsInteger()) + " " +
                    std::to_string(q.FieldAt(2).AsInteger()));
    return out;
  }

  dbImportContextT ctx_{lb_};
  qbtest::ScopedRecordingDialogs boxes_;
  int files_ = 0;
};

lw::FlightW Flight() {
  lw::FlightW f;
  f.number = 42;
  f.pilot = "Hans Peter M\xFCller";
  f.licence = "CH-1234";
  f.date = "12.06.95";
  f.recStart = "10:15:00";
  f.recDuration = "1:00:00";
  f.instrument = "4711 K060";
  f.climbMaxStored = 0.25;  // x 10 = 2.5: to the even 2
  f.memo = "  Gute Thermik  ";
  f.start = lw::PlaceW{"Fiesch", 2200.5, 46.40625, 8.125};
  f.land = lw::PlaceW{"Brig", 700, 46.3125, 7.984375};
  f.glider = lw::GliderW{"Sport 2", 2};
  f.distance = 12.5;
  return f;
}

std::vector<lw::PointW> Samples(std::initializer_list<double> alts) {
  std::vector<lw::PointW> p;
  double t = 0;
  for (double a : alts) {
    p.push_back({t, a, 0, 0});
    t += 0.25;
  }
  return p;
}

TEST(LegacyDate, TwoDigitYearsAreOfThe1900s) {
  const std::pair<const char *, const char *> cases[] = {
      {"12.06.95", "1995.06.12"}, {"01.01.05", "1905.01.01"}, {"xx.06.95", "1995.06.00"}, {"", "1900.00.00"}};
  for (const auto &[date, text] : cases) EXPECT_EQ(LegacyDateText(date), text) << date;
}

TEST_F(LegacyWriter, AnObjectFileBecomesAFlightRowWithItsBlobAndPoints) {
  const std::vector<lw::TimedPlaceW> wps = {{20.5, lw::PlaceW{"Eggishorn", 2900, 46.4375, 8.09375}},
                                            {30.25, std::nullopt}};
  ASSERT_TRUE(Import(1, lw::ObjectFile(6, Flight(), Samples({1000, 1000, 1100, 1150, 1150}), wps)));
  ASSERT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 1);
  const long long nr = Number("SELECT FLNR FROM QBFLIGHT WHERE FLNR > 0");
  const std::string where = " FROM QBFLIGHT WHERE FLNR = " + std::to_string(nr);
  EXPECT_EQ(Number("SELECT FLNUM" + where), 42);
  EXPECT_EQ(Text("SELECT FLDATE" + where), "1995.06.12");
  EXPECT_EQ(Text("SELECT FLSTIME" + where), "10:15:15");  // the recording start + the first change
  EXPECT_EQ(Number("SELECT FLTIME" + where), 45);
  EXPECT_EQ(Text("SELECT FLRSTART" + where), "10:15:00");
  EXPECT_EQ(Text("SELECT FLRTIME" + where), "1:00:00");
  EXPECT_EQ(Number("SELECT FLAMAX" + where), 1150);
  EXPECT_EQ(Number("SELECT FLAGAIN" + where), 150);
  EXPECT_EQ(Number("SELECT FLADIFF" + where), 1500);  // 1500.5 to the even 1500
  EXPECT_EQ(Number("SELECT FLVMIN" + where), 0);
  EXPECT_EQ(Number("SELECT FLVMAX" + where), 2);
  EXPECT_EQ(Number("SELECT FLDIST" + where), 12500);
  EXPECT_EQ(Number("SELECT FLINST" + where), 4711);
  EXPECT_EQ(Number("SELECT FLTANR" + where), 0);
  EXPECT_EQ(Text("SELECT FLMEMO" + where), "Gute Thermik");
  // Pilot: first word the first name; the licence as read.
  const long long pilot = Number("SELECT FLPINR" + where);
  EXPECT_EQ(Text("SELECT PIFNAME FROM QBPILOT WHERE PINR = " + std::to_string(pilot)), "Hans");
  EXPECT_EQ(Text("SELECT PILNAME FROM QBPILOT WHERE PINR = " + std::to_string(pilot)), "Peter M\xC3\xBCller");
  EXPECT_EQ(Text("SELECT PILICNR FROM QBPILOT WHERE PINR = " + std::to_string(pilot)), "CH-1234");
  const long long glider = Number("SELECT FLGLNR" + where);
  EXPECT_EQ(Text("SELECT GLNAME FROM QBGLIDER WHERE GLNR = " + std::to_string(glider)), "Sport 2");
  EXPECT_EQ(Number("SELECT GLGTNR FROM QBGLIDER WHERE GLNR = " + std::to_string(glider)), 3);
  // Places with their rounded elevations and positions.
  const long long start = Number("SELECT FLSPLNR" + where), land = Number("SELECT FLLPLNR" + where);
  EXPECT_EQ(Text("SELECT PLNAME FROM QBPLACE WHERE PLNR = " + std::to_string(start)), "Fiesch");
  EXPECT_EQ(Number("SELECT PLELEV FROM QBPLACE WHERE PLNR = " + std::to_string(start)), 2200);
  EXPECT_EQ(Text("SELECT PLLATI FROM QBPLACE WHERE PLNR = " + std::to_string(start)), "46.40625");
  EXPECT_EQ(Number("SELECT PLSTART FROM QBPLACE WHERE PLNR = " + std::to_string(start)), 1);
  EXPECT_EQ(Text("SELECT PLNAME FROM QBPLACE WHERE PLNR = " + std::to_string(land)), "Brig");
  EXPECT_EQ(Number("SELECT PLLAND FROM QBPLACE WHERE PLNR = " + std::to_string(land)), 1);
  const long long egg = Number("SELECT PLNR FROM QBPLACE WHERE PLNAME = 'Eggishorn'");
  // Points: take-off at 1 s, the waypoints at minutes x 60, the landing at the duration.
  char key[16];
  auto k = [&](int t) {
    std::snprintf(key, sizeof key, "%.5lld%.7d", nr, t);
    return std::string(key);
  };
  EXPECT_EQ(Points(), (std::vector<std::string>{k(1) + " 4 " + std::to_string(start),
                                                 k(1230) + " 1 " + std::to_string(egg), k(1815) + " 1 0",
                                                 k(3600) + " 5 " + std::to_string(land)}));
  // The blob byte for byte: record mode 1, 15 s, 5 altitudes, marks of the
  // first (4) and last (8) sample of the flight, 4 zero bytes.
  std::string blob = std::string("\x20\0\0\0\x01\0", 6) + lw::U16(15) + lw::U16(5) + lw::U16(2);
  for (int a : {1000, 1000, 1100, 1150, 1150}) blob += lw::U16(static_cast<std::uint16_t>(a));
  blob += lw::U16(1) + '\x04' + lw::U16(4) + '\x08' + std::string(4, '\0');
  EXPECT_EQ(Text("SELECT FLDATA" + where), blob);
  EXPECT_TRUE(ctx_.changed);
}

TEST_F(LegacyWriter, TheSameFileTwiceAddsNoFlightAndNoPoints) {
  const std::string bytes = lw::ObjectFile(6, Flight(), Samples({1000, 1100}), {{20.5, lw::PlaceW{"W", 1, 46, 8}}});
  ASSERT_TRUE(Import(2, bytes));
  const auto points = Points();
  ASSERT_EQ(points.size(), 3u);
  ASSERT_TRUE(Import(2, bytes));
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 1);
  EXPECT_EQ(Points(), points);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBPLACE WHERE PLNR > 0"), 3);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBPILOT WHERE PINR > 0"), 1);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBGLIDER WHERE GLNR > 0"), 1);
}

TEST_F(LegacyWriter, TwoStoredFlightsOfOneNumberTheMatchingOneIsTaken) {
  qbtest::FixtureFlightT a;
  a.nr = 1;
  a.num = 42;
  a.date = "1995.06.11";
  a.stime = "10:15:15";
  qbtest::AddFlight(lb_.db, a);
  qbtest::FixtureFlightT b = a;
  b.nr = 2;
  b.date = "1995.06.12";
  qbtest::AddFlight(lb_.db, b);
  ASSERT_TRUE(Import(1, lw::ObjectFile(6, Flight(), Samples({1000, 1000, 1100, 1150, 1150}))));
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 2);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBPOINT WHERE POKEY LIKE '00002%'"), 2);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBPOINT WHERE POKEY LIKE '00001%'"), 0);
  // Another start time is another flight.
  auto later = Flight();
  later.recStart = "11:00:00";
  ASSERT_TRUE(Import(1, lw::ObjectFile(6, later, Samples({1000, 1000, 1100, 1150, 1150}))));
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 3);
  EXPECT_EQ(Number("SELECT FLNR FROM QBFLIGHT WHERE FLSTIME = '11:00:15'"), 3);
}

TEST_F(LegacyWriter, GliderKindsGiveGliderTypes) {
  const std::pair<int, int> cases[] = {{0, 1}, {2, 3}, {3, 4}, {4, 0}, {7, 0}};
  int number = 1;
  for (const auto &[kind, type] : cases) {
    auto f = Flight();
    f.number = static_cast<std::uint16_t>(number++);
    f.glider = lw::GliderW{" Glider " + std::to_string(kind) + "\t", static_cast<std::uint16_t>(kind)};
    ASSERT_TRUE(Import(1, lw::ObjectFile(6, f, Samples({1000}))));
    EXPECT_EQ(Number("SELECT GLGTNR FROM QBGLIDER WHERE GLNAME = 'Glider " + std::to_string(kind) + "'"), type)
        << kind;
  }
  // A glider of that name is taken as it is.
  auto f = Flight();
  f.number = 99;
  f.glider = lw::GliderW{"Glider 2", 0};
  ASSERT_TRUE(Import(1, lw::ObjectFile(6, f, Samples({1000}))));
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBGLIDER WHERE GLNAME = 'Glider 2'"), 1);
  EXPECT_EQ(Number("SELECT FLGLNR FROM QBFLIGHT WHERE FLNUM = 99"),
            Number("SELECT GLNR FROM QBGLIDER WHERE GLNAME = 'Glider 2'"));
}

TEST_F(LegacyWriter, AReportNamesNobody) {
  lw::ReportW rep;
  rep.date = "03.04.05";
  rep.altitudes = {1000, 1012.5, 1025};
  ASSERT_TRUE(Import(1, lw::ReportFile(5, lw::ReportLines(rep))));
  EXPECT_EQ(Text("SELECT FLDATE FROM QBFLIGHT WHERE FLNR > 0"), "1905.04.03");
  EXPECT_EQ(Text("SELECT PILNAME FROM QBPILOT WHERE PINR > 0"), "unknown");
  EXPECT_EQ(Text("SELECT PILICNR FROM QBPILOT WHERE PINR > 0"), "unknown");
  EXPECT_EQ(Number("SELECT FLGLNR FROM QBFLIGHT WHERE FLNR > 0"), 0);
  EXPECT_EQ(Number("SELECT FLSPLNR FROM QBFLIGHT WHERE FLNR > 0"), 0);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBPLACE WHERE PLNR > 0"), 0);
  EXPECT_EQ(Number("SELECT FLINST FROM QBFLIGHT WHERE FLNR > 0"), 4711);
  // 8 samples of a bit-image line; the drift of 1 m/min adds 1.75 m at the last.
  EXPECT_EQ(Text("SELECT FLDATA FROM QBFLIGHT WHERE FLNR > 0").size(), 16u + 2 * 8 + 3 * 2);
}

TEST_F(LegacyWriter, AFlightListKeepsItsBlobAndAFlightTextItsSamples) {
  lw::FlightListW l;
  for (int i = 0; i < 240; ++i) l.samples.push_back({1000 - i, 30});
  l.header = lw::FlightListHeader("5", "6", "1995", 15);
  ASSERT_TRUE(Import(4, lw::FlightList(l)));
  const std::string where = " FROM QBFLIGHT WHERE FLNR > 0";
  EXPECT_EQ(Text("SELECT FLDATE" + where), "1995.06.05");
  EXPECT_EQ(Text("SELECT FLSTIME" + where), "10:30:00");
  EXPECT_EQ(Number("SELECT FLTIME" + where), 3600);
  EXPECT_EQ(Text("SELECT FLRTIME" + where), "01:00:00");
  EXPECT_EQ(Number("SELECT FLADIFF" + where), 239);
  EXPECT_EQ(Number("SELECT FLAMAX" + where), 0);
  EXPECT_EQ(Number("SELECT FLVMAX" + where), 0);
  EXPECT_EQ(Number("SELECT FLNUM" + where), 0);
  EXPECT_EQ(Number("SELECT FLDIST" + where), 25000);
  EXPECT_EQ(Text("SELECT FLMEMO" + where), "Erster Teil\rZweiter Teil");
  const std::string blob = Text("SELECT FLDATA" + where);
  ASSERT_EQ(blob.size(), 16u + 3 * 240);
  EXPECT_EQ(blob[4], 2);
  EXPECT_EQ(Number("SELECT PLELEV FROM QBPLACE WHERE PLNAME = 'Fiesch'"), 1000);
  EXPECT_EQ(Number("SELECT PLELEV FROM QBPLACE WHERE PLNAME = 'Brig'"), 761);
  EXPECT_EQ(Text("SELECT PILNAME FROM QBPILOT WHERE PINR > 0"), "Muster");

  // A flight text: its samples make the blob; a pilot of three words keeps them.
  lw::FlightTextW t;
  t.lines = lw::FlightTextHeader();
  t.lines[1] = "Jan van Dijk";
  t.plainSamples = {"40", "40", "44"};
  ASSERT_TRUE(Import(3, lw::FlightText(t)));
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 2);
  EXPECT_EQ(Text("SELECT PILNAME FROM QBPILOT WHERE PIFNAME = 'Jan'"), "van Dijk");
  EXPECT_EQ(Text("SELECT FLDATA FROM QBFLIGHT WHERE FLNUM = 0 AND FLDATE = '1995.06.12'").size(), 16u + 2 * 3 + 3 * 2);
}

TEST_F(LegacyWriter, AnIntervalOfZeroStoresNoBlob) {
  lw::FlightListW l;
  l.samples = {{1000, 30}, {900, 30}};
  l.header = lw::FlightListHeader("5", "6", "95", 0);
  ASSERT_TRUE(Import(4, lw::FlightList(l)));
  EXPECT_EQ(Text("SELECT FLDATA FROM QBFLIGHT WHERE FLNR > 0"), "<null>");
  EXPECT_EQ(Text("SELECT FLRTIME FROM QBFLIGHT WHERE FLNR > 0"), "0");
}

TEST_F(LegacyWriter, RefusedFilesAndErrorsKeepEarlierFilesAndRollBackTheirOwn) {
  ASSERT_TRUE(Import(1, lw::ObjectFile(6, Flight(), Samples({1000, 1100}))));
  // A waypoint time beyond the point key: refused, named, nothing written.
  auto f = Flight();
  f.number = 7;
  f.pilot = "Neue Pilotin";
  ASSERT_TRUE(Import(1, lw::ObjectFile(6, f, Samples({1000}), {{200000, lw::PlaceW{"Far", 1, 46, 8}}})));
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_NE(boxes_->boxes[0].text.find("point time"), std::string::npos) << boxes_->boxes[0].text;
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 1);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBPILOT WHERE PILNAME = 'Pilotin'"), 0);
  // A file that ends inside an object ends the import; the first file stays.
  const std::string cut = lw::ObjectFile(6, f, Samples({1000, 1100}));
  EXPECT_THROW(Import(1, cut.substr(0, cut.size() - 5)), ELegacyFileError);
  // A malformed number in a flight text too.
  lw::FlightTextW t;
  t.lines = lw::FlightTextHeader();
  t.lines[10] = "viel";
  EXPECT_THROW(Import(3, lw::FlightText(t)), ELegacyFileError);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 1);
  // Files of another kind are passed over without a word.
  EXPECT_TRUE(Import(1, "no flight file"));
  EXPECT_TRUE(Import(4, "1000 20\r\n"));
  EXPECT_TRUE(Import(5, lw::ObjectFile(6, f, Samples({1000}))));
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 1);
  EXPECT_EQ(boxes_->boxes.size(), 1u);
}

TEST_F(LegacyWriter, AListValueOutOfRangeRefusesItsFileNamingTheLine) {
  lw::FlightListW l;
  l.samples = {{1000, 20}, {900, 30}};
  l.header = lw::FlightListHeader("5", "6", "95", 15);
  l.header[3] = "24";
  EXPECT_TRUE(Import(4, lw::FlightList(l))) << "the import goes on";
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_NE(boxes_->boxes[0].text.find("f1, line 9: the hour 24 lies outside 0 to 23"), std::string::npos)
      << boxes_->boxes[0].text;
  EXPECT_NE(boxes_->boxes[0].text.find("was not imported"), std::string::npos) << boxes_->boxes[0].text;
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 0);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBPLACE WHERE PLNR > 0"), 0);
  l.header[3] = "23";
  EXPECT_TRUE(Import(4, lw::FlightList(l)));
  EXPECT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(Text("SELECT FLRSTART FROM QBFLIGHT WHERE FLNR > 0"), "23:30:00");
}

TEST_F(LegacyWriter, APlaceTheLogBookCannotHoldRefusesItsFile) {
  struct Row {
    const char *label;
    lw::PlaceW place;
    const char *reason;
  };
  const Row rows[] = {
      {"longitude of 200", lw::PlaceW{"Far east", 500, 46, 200}, "outside -180 to 180"},
      {"latitude of 95", lw::PlaceW{"Far north", 500, 95, 8}, "outside -180 to 180"},
      {"elevation beyond 32 bits", lw::PlaceW{"High", 1e12, 46, 8}, "elevation 1e+12 m"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.label);
    boxes_->boxes.clear();
    auto f = Flight();
    f.land = r.place;
    EXPECT_TRUE(Import(1, lw::ObjectFile(6, f, Samples({1000, 1100}))));
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_NE(boxes_->boxes[0].text.find(std::string("the place \"") + r.place.name + "\""), std::string::npos)
        << boxes_->boxes[0].text;
    EXPECT_NE(boxes_->boxes[0].text.find(r.reason), std::string::npos) << boxes_->boxes[0].text;
    EXPECT_NE(boxes_->boxes[0].text.find("f" + std::to_string(files_)), std::string::npos) << "the file is named";
    EXPECT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 0);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM QBPLACE WHERE PLNR > 0"), 0) << "the take-off place goes back too";
    EXPECT_EQ(Number("SELECT COUNT(*) FROM QBPILOT WHERE PINR > 0"), 0);
  }
}

TEST_F(LegacyWriter, AbortStopsTheWaypointsAndTheImport) {
  CancelledOperationT cancelled;
  const std::vector<lw::TimedPlaceW> wps = {{20.5, lw::PlaceW{"W1", 1, 46, 8}}, {21, lw::PlaceW{"W2", 1, 46.1, 8}}};
  EXPECT_FALSE(Import(1, lw::ObjectFile(6, Flight(), Samples({1000}), wps), &cancelled));
  // The flight is written with its take-off and landing, no waypoint.
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 1);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBPOINT WHERE POTYPE = 1"), 0);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBPOINT"), 2);
}

TEST_F(LegacyWriter, TheImportCommandsFileTypesAreRegistered) {
  RegisterLegacyImports();
  NullOperationCT op;
  for (int type = 1; type <= 4; ++type) ASSERT_TRUE(LegacyImportReader(type)) << type;
  EXPECT_FALSE(LegacyImportReader(5));
  EXPECT_TRUE(LegacyImportReader(2)(Write("r.vtk", lw::ObjectFile(3, Flight(), Samples({1000}))), ctx_, op));
  EXPECT_EQ(Number("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR > 0"), 1);
}

}  // namespace
