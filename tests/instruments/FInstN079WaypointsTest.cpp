// The N079 waypoints and competition route: names as the instrument takes
// them, the point lines, and both transfers against the simulator (the
// send as a byte-exact transcript).
#include "instruments/FInstTimings.h"
#include "instruments/N079/QBN079Waypoints.h"
#include "sim/N079Sim/N079Rig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

using qbsim::N079Rig;

namespace {

// Each row gives an input name, the maxLen passed and the expected result. A maxLen of 0 leaves
// the length alone, as the 19-character Zürich row shows; 16 and 10 cut after cleaning. Accented
// letters lose the accent, and marks such as #, * and the apostrophe vanish. Runs of spaces shrink
// to two, and a name made only of dropped characters, such as "###" or "日本", becomes empty.
TEST(N079WaypointName, CleanedAsTheInstrumentTakesIt) {
  const struct {
    const char *name;
    int maxLen;
    const char *clean;
  } rows[] = {
      {"  Base  ", 16, "Base"},
      {"Zürich-Kloten (ZRH)", 0, "Zurich-Kloten (ZRH)"},
      // 18 characters with one accented letter: 16 with the plain letter.
      {"Château-d'Oex Nord", 16, "Chateau-dOex Nor"},
      {"A#B*C", 16, "ABC"},
      {"###", 16, ""},
      {"a   b    c", 0, "a  b  c"},
      {"Niesen Kulm 2362m", 10, "Niesen Kul"},
      {"日本", 16, ""},
  };
  // The raw name is streamed with each failure so the failing row can be told apart.
  for (const auto &r : rows) EXPECT_EQ(CleanWaypointName(r.name, r.maxLen), r.clean) << r.name;
}

// Builds a shared waypoint holding the five fields the line format carries; FillDoc uses it too,
// so the document's list and its route hold the same pointers.
InstWaypointPtr Point(const char *name, double lat, double lon, int alt, int radius) {
  auto w = std::make_shared<InstWaypointCT>();
  w->name = name;
  w->lat = lat;
  w->lon = lon;
  w->altitude = alt;
  w->radius = radius;
  return w;
}

// The expected lines show the columns: the name padded or cut to 16, then a hemisphere letter and
// degrees right-aligned in three places, then minutes to three decimals, then altitude and radius
// each right-aligned in six, all split by semicolons; east is written O. Example: 46.5 gives 46
// degrees and 0.5 × 60 = 30.000 minutes, and 47.0125 gives 0.0125 × 60 = 00.750. In the Far row
// the four-character "-179" fills the column, so no space follows the W. The "###" row shows an
// empty name as 16 spaces and a radius of 5 written as 20.
TEST(N079WaypointLine, FixedColumns) {
  const struct {
    InstWaypointPtr point;
    const char *line;
  } rows[] = {
      {Point("Base", 46.5, 7.25, 1250, 400), "Base            ;N  46'30.000;O   7'15.000;  1250;   400"},
      {Point("###", 0, 0, 0, 5), "                ;N   0'00.000;O   0'00.000;     0;    20"},
      // South and west: the letter and the minus sign of the degrees.
      {Point("Rio", -22.9, -43.2, -3, 1000), "Rio             ;S -22'54.000;W -43'12.000;    -3;  1000"},
      {Point("Null", -0.5, -0.25, 0, 400), "Null            ;S  -0'30.000;W  -0'15.000;     0;   400"},
      {Point("Far", -89.99, -179.99, 0, 400), "Far             ;S -89'59.400;W-179'59.400;     0;   400"},
      {Point("Long name over sixteen", 47.0125, 8.308333, 436, 400),
       "Long name over s;N  47'00.750;O   8'18.500;   436;   400"},
  };
  for (const auto &r : rows) EXPECT_EQ(InstN079WaypointsCT::FormatWaypointLine(*r.point), r.line);
}

// One parse case. For a rejected case only the line matters; the other fields stay zero.
struct ParseCaseT {
  const char *name;
  const char *line;
  const char *pointName;
  double lat, lon;
  int alt, radius;
  bool rejected;
};
// gtest calls this PrintTo to show a case by its name instead of its raw bytes.
void PrintTo(const ParseCaseT &c, std::ostream *os) { *os << c.name; }

class N079WaypointParse : public ::testing::TestWithParam<ParseCaseT> {};

// A rejected line must throw EInstError. Any other line must parse into the listed name,
// coordinates within 1e-9, altitude and radius.
TEST_P(N079WaypointParse, FieldsOfALine) {
  const ParseCaseT &c = GetParam();
  InstWaypointCT w;
  if (c.rejected) {
    EXPECT_THROW(InstN079WaypointsCT::ParseWaypointLine(c.line, w), EInstError);
    return;
  }
  InstN079WaypointsCT::ParseWaypointLine(c.line, w);
  EXPECT_EQ(w.name, c.pointName);
  EXPECT_NEAR(w.lat, c.lat, 1e-9);
  EXPECT_NEAR(w.lon, c.lon, 1e-9);
  EXPECT_EQ(w.altitude, c.alt);
  EXPECT_EQ(w.radius, c.radius);
}

// The cases show that parsing is looser than formatting. Padding is trimmed and E is taken like O.
// S and W negate the value whether or not the degrees already carry a minus, and names longer than
// 16 are kept whole. A letter other than these four, or an empty coordinate, is refused. The
// lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, N079WaypointParse,
    ::testing::Values(
        ParseCaseT{"UnknownLetter", "Base;X 46'30.000;O 7'15.000;1;2", "", 0, 0, 0, 0, true},
        ParseCaseT{"EmptyLatitude", "Base;;O 7'15.000;1;2", "", 0, 0, 0, 0, true},
        ParseCaseT{"OurLine", "Base            ;N  46'30.000;O   7'15.000;  1250;   400", "Base", 46.5, 7.25, 1250, 400,
                   false},
        ParseCaseT{"EastLetter", "Base;N 46'30.000;E 7'15.000;1;2", "Base", 46.5, 7.25, 1, 2, false},
        ParseCaseT{"SouthWest", "Rio;S  22'54.000;W  43'12.000;-3;1000", "Rio", -22.9, -43.2, -3, 1000, false},
        // A minus sign of the degrees does not turn south into north.
        ParseCaseT{"SignedSouth", "Rio;S -22'54.000;W -43'12.000;-3;1000", "Rio", -22.9, -43.2, -3, 1000, false},
        ParseCaseT{"NameOver16Kept", "A name longer than sixteen;N 1'00.000;O 2'00.000;3;4", "A name longer than sixteen",
                   1, 2, 3, 4, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- transfers

void FillDoc(InstN079WaypointsCT &doc) {
  // Clears first so the document holds exactly these three points, whatever it held before.
  doc.Waypoints.clear();
  for (auto w : {Point("Base", 46.5, 7.25, 1250, 400), Point("Niesen", 46.645, 7.651, 2362, 200),
                 Point("Zürich", 47.3769, 8.5417, 408, 1000)})
    doc.Waypoints.push_back(w);
  // The route takes Niesen then Base by pointer, the reverse of the list order, under
  // kN079RouteName.
  auto route = std::make_shared<InstRouteCT>();
  route->Name = kN079RouteName;
  route->Points.push_back(doc.Waypoints[1]);
  route->Points.push_back(doc.Waypoints[0]);
  doc.Routes = {route};
}

// Collects names in list order so whole lists can be compared in one assertion.
std::vector<std::string> PointNames(const InstWaypointListCT &list) {
  std::vector<std::string> names;
  for (const auto &w : list) names.push_back(w->name);
  return names;
}

// Counts exact matches of one request string among everything the simulator received.
int Count(const std::vector<std::string> &requests, const std::string &line) {
  return static_cast<int>(std::count(requests.begin(), requests.end(), line));
}

// The simulator starts with one foreign point, which the non-merge send must not leave behind. The
// bytes it receives must equal the golden file exactly.
TEST(N079WaypointSend, TranscriptIsGolden) {
  N079Rig rig;
  rig.sim.SetWaypoints({"Old;N 1'00.000;O 1'00.000;1;20"});
  rig.sim.Start();
  InstN079WaypointsCT doc;
  FillDoc(doc);
  ASSERT_TRUE(doc.SendToInstrument("COM1"));
  EXPECT_EQ(rig.sim.Received(),
            qbtest::ReadFileBytes(qbtest::SourceDir() / "tests/instruments/golden/N079WaypointsSend.txt"));
  // Last waypoint first; route points in order.
  EXPECT_EQ(rig.sim.Waypoints(), (std::vector<std::string>{InstN079WaypointsCT::FormatWaypointLine(*doc.Waypoints[2]),
                                                           InstN079WaypointsCT::FormatWaypointLine(*doc.Waypoints[1]),
                                                           InstN079WaypointsCT::FormatWaypointLine(*doc.Waypoints[0])}));
  // Progress 5 is the three waypoints plus the two route points.
  EXPECT_EQ(rig.sim.Route().size(), 2u);
  EXPECT_EQ(rig.seen.progressMax, 5);
  EXPECT_EQ(rig.seen.progress, 5);
  EXPECT_EQ(rig.seen.caption, "Sending data (COM79)");
  EXPECT_EQ(rig.seen.messages.back(), "Connected: N079 GPS\rWriting waypoints...");
  // The send shows counted progress, not a marquee.
  EXPECT_FALSE(rig.seen.marquee);
  // identify, the delete, three points, the delete, two points
  EXPECT_EQ(rig.seen.pauses, (std::vector<unsigned>{40, 1000, 40, 40, 40, 1000, 40, 40}));
}

// South and west go out signed, and the receive takes both forms back: the
// signed lines of a send and unsigned lines as older lists hold them.
TEST(N079WaypointSend, SouthAndWestGoOutSignedAndComeBackFromEitherForm) {
  // Sets a timing scale of 0.01 for the scope of this test, unlike the transcript test, whose
  // pauses are checked at full length.
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.Start();
  InstN079WaypointsCT doc;
  doc.Waypoints.push_back(Point("Rio", -22.9, -43.2, 11, 400));
  doc.Waypoints.push_back(Point("Null", -0.5, -0.25, 0, 400));
  ASSERT_TRUE(doc.SendToInstrument("COM1"));
  // The instrument list holds the last-sent point first. Both negative coordinates go out with S
  // or W and a minus on the degrees.
  ASSERT_EQ(rig.sim.Waypoints(), (std::vector<std::string>{"Null            ;S  -0'30.000;W  -0'15.000;     0;   400",
                                                            "Rio             ;S -22'54.000;W -43'12.000;    11;   400"}));
  std::vector<std::string> lines = rig.sim.Waypoints();
  // An unsigned south-west line is appended; it must read back to the same negative values as the
  // signed Rio.
  lines.push_back("Old;S 22'54.000;W 43'12.000;11;400");
  rig.sim.SetWaypoints(lines);
  InstN079WaypointsCT back;
  ASSERT_TRUE(back.ReceiveFromInstrument("COM1"));
  // The receive keeps the instrument's order, so the appended point comes last.
  ASSERT_EQ(PointNames(back.Waypoints), (std::vector<std::string>{"Null", "Rio", "Old"}));
  const double expected[][2] = {{-0.5, -0.25}, {-22.9, -43.2}, {-22.9, -43.2}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(back.Waypoints[i]->lat, expected[i][0], 1e-9) << i;
    EXPECT_NEAR(back.Waypoints[i]->lon, expected[i][1], 1e-9) << i;
  }
}

// With Merge set and the route removed, the send must leave "Old" in place. The two request
// strings counted first must not appear, and ACT_32_00 must appear three times, once per FillDoc
// waypoint.
TEST(N079WaypointSend, MergeSendsNoDelete) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.SetWaypoints({"Old"});
  rig.sim.Start();
  InstN079WaypointsCT doc;
  FillDoc(doc);
  doc.Routes.clear();
  doc.Merge = true;
  ASSERT_TRUE(doc.SendToInstrument("COM1"));
  const std::vector<std::string> requests = rig.sim.Requests();
  EXPECT_EQ(Count(requests, "ACT_30_00"), 0);
  EXPECT_EQ(Count(requests, "ACT_40_00"), 0);
  EXPECT_EQ(Count(requests, "ACT_32_00"), 3);
  // There are four points: the kept "Old" at index 0, then the three new ones, last first. Zürich,
  // cleaned to "Zurich", sits at index 1.
  ASSERT_EQ(rig.sim.Waypoints().size(), 4u);
  EXPECT_EQ(rig.sim.Waypoints()[1].substr(0, 6), "Zurich");
}

// refusePoint = 1 makes the simulator refuse a point after one has been stored. The send stops
// there and reports the instrument's answer. It never sends ACT_42_00 and leaves the document's
// three waypoints untouched.
TEST(N079WaypointSend, RefusedPointStopsWithTheAnswer) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.faults.refusePoint = 1;
  rig.sim.Start();
  InstN079WaypointsCT doc;
  FillDoc(doc);
  EXPECT_FALSE(doc.SendToInstrument("COM1"));
  EXPECT_EQ(rig.seen.errors, std::vector<std::string>{"Error: point refused"});
  EXPECT_EQ(rig.sim.Waypoints().size(), 1u);  // the point before it
  EXPECT_EQ(Count(rig.sim.Requests(), "ACT_42_00"), 0);
  EXPECT_EQ(doc.Waypoints.size(), 3u);
}

// Only one waypoint remains. rawAnswers maps its formatted line to an empty answer, which the send
// reports as "No answer".
TEST(N079WaypointSend, NoAnswerToAPointIsReported) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.Start();
  InstN079WaypointsCT doc;
  FillDoc(doc);
  doc.Waypoints.resize(1);
  rig.sim.rawAnswers[InstN079WaypointsCT::FormatWaypointLine(*doc.Waypoints[0])] = "";
  EXPECT_FALSE(doc.SendToInstrument("COM1"));
  EXPECT_EQ(rig.seen.errors, std::vector<std::string>{"No answer"});
}

// The document is filled first so the test shows the receive replacing both lists. The waypoint
// lines mix the padded send form with the E letter. The route lines come back, in instrument
// order, as a route named "COMPETITION-ROUTE", with 7'30.000 read as 7.5.
TEST(N079WaypointReceive, ListsAndTheCompetitionRoute) {
  N079Rig rig;
  rig.sim.SetWaypoints({"Base            ;N  46'30.000;O   7'15.000;  1250;   400", "Top;N 46'40.000;E 7'30.000;2000;50"});
  rig.sim.SetRoute({"Top;N 46'40.000;O 7'30.000;2000;50", "Base;N 46'30.000;O 7'15.000;1250;400"});
  rig.sim.Start();
  InstN079WaypointsCT doc;
  FillDoc(doc);
  ASSERT_TRUE(doc.ReceiveFromInstrument("COM1"));
  EXPECT_EQ(PointNames(doc.Waypoints), (std::vector<std::string>{"Base", "Top"}));
  ASSERT_EQ(doc.Routes.size(), 1u);
  EXPECT_EQ(doc.Routes[0]->Name, "COMPETITION-ROUTE");
  EXPECT_EQ(PointNames(doc.Routes[0]->Points), (std::vector<std::string>{"Top", "Base"}));
  EXPECT_NEAR(doc.Routes[0]->Points[0]->lon, 7.5, 1e-9);
  EXPECT_EQ(rig.seen.messages.back(), "Connected: N079 GPS\rReading waypoints...");
  // Unlike the send, the receive shows marquee progress.
  EXPECT_TRUE(rig.seen.marquee);
  // identify, waypoints, route
  EXPECT_EQ(rig.seen.pauses, (std::vector<unsigned>{40, 40, 40}));
}

// Runs once without and once with Merge. No route is set in the simulator, so the route answer
// brings none. Without merge, the three points give way to the single received one and the route
// is dropped. With merge, the three points and the route stay and "Top" is added.
TEST(N079WaypointReceive, MergeKeepsAndEmptyRouteRemovesWithoutMerge) {
  ScopedInstTimingScale fast(0.01);
  for (bool merge : {false, true}) {
    N079Rig rig;
    rig.sim.SetWaypoints({"Top;N 46'40.000;O 7'30.000;2000;50"});
    rig.sim.Start();
    InstN079WaypointsCT doc;
    FillDoc(doc);
    doc.Merge = merge;
    ASSERT_TRUE(doc.ReceiveFromInstrument("COM1"));
    EXPECT_EQ(doc.Waypoints.size(), merge ? 4u : 1u) << merge;
    // The route answer is "No Data": no new route.
    EXPECT_EQ(doc.Routes.size(), merge ? 1u : 0u) << merge;
  }
}

// One receive case: a name, a change made to the simulator before it starts, and the one error
// expected, or an empty string for none.
struct ReceiveFaultT {
  const char *name;
  std::function<void(qbsim::N079Sim &)> fault;
  const char *error;
};
void PrintTo(const ReceiveFaultT &c, std::ostream *os) { *os << c.name; }

class N079WaypointReceiveFault : public ::testing::TestWithParam<ReceiveFaultT> {};

// Every case must make the receive fail and leave FillDoc's waypoints and two-point route as they
// were, so a failed receive never half-replaces the lists.
TEST_P(N079WaypointReceiveFault, LeavesTheLists) {
  const ReceiveFaultT &c = GetParam();
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.SetWaypoints({"Top;N 46'40.000;O 7'30.000;2000;50"});
  rig.sim.SetRoute({"Top;N 46'40.000;O 7'30.000;2000;50"});
  c.fault(rig.sim);
  rig.sim.Start();
  InstN079WaypointsCT doc;
  FillDoc(doc);
  EXPECT_FALSE(doc.ReceiveFromInstrument("COM1"));
  EXPECT_EQ(PointNames(doc.Waypoints), (std::vector<std::string>{"Base", "Niesen", "Zürich"}));
  ASSERT_EQ(doc.Routes.size(), 1u);
  EXPECT_EQ(doc.Routes[0]->Points.size(), 2u);
  // *c.error tests for an empty string, which expects no error at all.
  EXPECT_EQ(rig.seen.errors, *c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
}

// CutRouteOnly gives a route answer with one line but without the closing "Done" line that the
// GarbledLine answer ends with. GarbledLine gives a waypoint line with unknown letters, which is
// reported with the line itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, N079WaypointReceiveFault,
    ::testing::Values(
        ReceiveFaultT{"CutAnswer", [](qbsim::N079Sim &s) { s.faults.cutAnswers = true; }, "Incomplete answer"},
        ReceiveFaultT{"CutRouteOnly",
                      [](qbsim::N079Sim &s) { s.rawAnswers["ACT_41_00"] = "Top;N 46'40.000;O 7'30.000;2000;50\r\n"; },
                      "Incomplete answer"},
        ReceiveFaultT{"GarbledLine", [](qbsim::N079Sim &s) { s.rawAnswers["ACT_31_00"] = "Top;Q;Z;1;1\r\nDone\r\n"; },
                      "Bad waypoint line: Top;Q;Z;1;1"}),
    [](const auto &info) { return std::string(info.param.name); });

// A silent simulator, with cancelAtLook set to 3, cancels the receive before anything answers; the
// lists must stay as FillDoc left them.
TEST(N079WaypointReceive, CancelLeavesTheLists) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.faults.silent = true;
  rig.sim.Start();
  rig.cancelAtLook = 3;
  InstN079WaypointsCT doc;
  FillDoc(doc);
  EXPECT_FALSE(doc.ReceiveFromInstrument("COM1"));
  EXPECT_EQ(doc.Waypoints.size(), 3u);
  EXPECT_EQ(doc.Routes.size(), 1u);
}

// These document types have no transfer: each call returns false with no rig or simulator set up.
TEST(N079OtherDocuments, TransferNothing) {
  InstN079AirspacesCT airspaces;
  InstN079ServiceDataCT service;
  EXPECT_FALSE(airspaces.SendToInstrument("COM1"));
  EXPECT_FALSE(airspaces.ReceiveFromInstrument("COM1"));
  EXPECT_FALSE(service.SendToInstrument("COM1"));
}

}  // namespace
