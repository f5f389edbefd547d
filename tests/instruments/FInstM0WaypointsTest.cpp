// M000 waypoints, routes, airspaces and factory settings against the
// simulator: coordinates, what the sends write, what the receives take and
// the lists that stay as they were when a line is broken.
#include "formats/QBAirspaceFormats.h"
#include "instruments/FInstTimings.h"
#include "instruments/M000/FInstM0Com.h"
#include "instruments/M000/FInstM0Service.h"
#include "instruments/M000/FInstM0Waypoints.h"
#include "instruments/M0Golden.h"
#include "sim/M000Sim/M000Rig.h"
#include "support/ShippedLanguage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using qbsim::M0FaultT;
using qbsim::M0Rig;
using K = qbsim::M0FaultT::KindET;

namespace {

// Latitude takes two degree digits and longitude three, followed by minutes with three decimals
// and the hemisphere. Minutes that round to 60.000 carry into the degrees: 46 + 59.9997/60 gives
// 4700.000, and 179.99999999 gives 18000.000,E. A negative value keeps S even when its minutes
// round to zero, and 0 gives N.
TEST(M0Coord, ToText) {
  struct RowT {
    bool lon;
    double value;
    const char *text;
  };
  const RowT rows[] = {{false, 46.5, "4630.000,N"},
                       {true, -7.25, "00715.000,W"},
                       {false, 46 + 59.9997 / 60, "4700.000,N"},  // carried, not 4660.000
                       {true, 8 + 18.478 / 60, "00818.478,E"},
                       {false, -(33 + 0.0004 / 60), "3300.000,S"},
                       {false, 0.0, "0000.000,N"},
                       {true, 179.99999999, "18000.000,E"}};
  for (const RowT &r : rows) {
    std::string text;
    DegToSentenceCoord(r.lon, text, r.value);
    EXPECT_EQ(text, r.text) << r.value;
  }
}

// Parsing reverses the layout: 4700.849,N gives 47 + 0.849/60, and S or W makes the value
// negative. An empty or non-numeric text gives 0.
TEST(M0Coord, FromText) {
  struct RowT {
    const char *text;
    double value;
  };
  const RowT rows[] = {{"4630.000,N", 46.5},          {"00715.000,W", -7.25},  {"4700.849,N", 47 + 0.849 / 60},
                       {"3300.000,S", -33},           {"", 0},                  {"abc,N", 0}};
  for (const RowT &r : rows) EXPECT_NEAR(SentenceCoordToDeg(r.text), r.value, 1e-9) << r.text;
}

// Each test gets the instrument texts and timings scaled by 0.1 for as long as the fixture lives.
class M0Docs : public ::testing::Test {
 protected:
  qbsim::ScopedLangTexts texts{qbsim::kM0Texts};
  ScopedInstTimingScale scale{0.1};
};

// Waypoints are shared pointers, so routes and the waypoint list hold the same objects, and the
// tests compare them by pointer.
InstWaypointPtr Wp(const std::string &name, double lat, double lon, int alt) {
  auto w = std::make_shared<InstWaypointCT>();
  w->name = name;
  w->lat = lat;
  w->lon = lon;
  w->altitude = alt;
  return w;
}

// The route holds the very pointers passed in, not copies, so point identity can be checked after
// a receive.
InstRoutePtr Route(const std::string &name, std::vector<InstWaypointPtr> points) {
  auto r = std::make_shared<InstRouteCT>();
  r->Name = name;
  for (auto &p : points) r->Points.push_back(p);
  return r;
}

// An empty document sent without merge gives exactly these bodies in this order: PTLSNP, five
// alternating route and waypoint clears, then one waypoint record and a route of two records.
TEST_F(M0Docs, WaypointSendWithoutMergeClearsFirst) {
  M0Rig rig;
  InstM0WaypointsCT doc;
  EXPECT_TRUE(doc.SendToInstrument(rig.PortName()));
  std::vector<std::string> expected{"PTLSNP,"};
  for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {"PTLRTX,,", "PTLWPX,,"});
  expected.insert(expected.end(), {"PTLWPR,4700.849,N,00818.478,E,,Velmar           ,0450",
                                   "PTLRTR,00,02,00,                 ", "PTLRTR,00,02,01,,Velmar           "});
  EXPECT_EQ(rig.sim.Bodies(), expected);
  EXPECT_TRUE(rig.sim.FramingErrors().empty());
}

// The waypoint 47.458, 8.555 becomes 47°27.480' and 8°33.300', because 0.458 × 60 = 27.48 and
// 0.555 × 60 = 33.3. Without merge the simulator ends with one more waypoint and one more route,
// so indexes shift by one. "Second", which has no points, adds no route.
TEST_F(M0Docs, WaypointAndRouteSend) {
  for (bool merge : {false, true}) {
    M0Rig rig;
    InstM0WaypointsCT doc;
    doc.Merge = merge;
    auto a = Wp("Zürich Kloten Flughafen Ost", 47.458, 8.555, 432);
    auto b = Wp("Bern", 46.9, 7.4, 510);
    doc.Waypoints.assign({a, b});
    doc.Routes = {Route("First", {a}), Route("Second", {}), Route("competition-route", {a, b})};
    EXPECT_TRUE(doc.SendToInstrument(rig.PortName()));
    const auto wps = rig.sim.Waypoints();
    ASSERT_EQ(wps.size(), merge ? 2u : 3u);
    // The first sent waypoint sits second from the end: index 0 with merge, 1 without.
    const auto &z = wps[wps.size() - 2];
    EXPECT_EQ(z.name, "Zurich Kloten Flu");  // folded, cut to 17
    EXPECT_EQ(z.lat, "4727.480,N");
    EXPECT_EQ(z.lon, "00833.300,E");
    EXPECT_EQ(z.altitude, 432);
    const auto routes = rig.sim.Routes();
    ASSERT_EQ(routes.size(), merge ? 3u : 4u);
    // competition-route is at 0 with merge and at 1 without. Its three entries are followed by two
    // names padded to 17.
    const auto &comp = routes[merge ? 0 : 1];
    EXPECT_EQ(comp.name, "competition-route");
    EXPECT_EQ(comp.entries, 3);
    EXPECT_EQ(comp.points, (std::vector<std::string>{"Zurich Kloten Flu", "Bern             "}));
    EXPECT_EQ(doc.Routes[0]->Name, "competition-route");  // the document keeps the order
    EXPECT_TRUE(rig.sim.FramingErrors().empty());
    M0ExpectGolden(merge ? "waypoints_send_merge" : "waypoints_send", rig.sim.Received());
  }
}

// The %-6.6s and %-17.17s formats pad or cut the id to 6 characters and the name to 17, giving the
// fixed-width fields of an instrument line.
std::string WpLine(const char *lat, const char *lon, const char *id, const char *name, const char *alt) {
  char b[128];
  std::snprintf(b, sizeof b, "PTLWPS,%s,%s,%-6.6s,%-17.17s,%s", lat, lon, id, name, alt);
  return b;
}
// %.2d writes two-digit route and entry numbers. Point index 00 marks the header that carries the
// route name.
std::string RtHeader(int nr, int entries, const char *name) {
  char b[64];
  std::snprintf(b, sizeof b, "PTLRTS,%.2d,%.2d,00,%-17.17s", nr, entries, name);
  return b;
}
// Point lines use indexes from 01 on, each repeating the route number and the entry count of its
// header.
std::string RtPoint(int nr, int entries, int k, const char *id, const char *name) {
  char b[80];
  std::snprintf(b, sizeof b, "PTLRTS,%.2d,%.2d,%.2d,%-6.6s,%-17.17s", nr, entries, k, id, name);
  return b;
}

// Three waypoint lines and two routes, which the receive test turns into four waypoints and a
// single route of two points.
void FillLists(qbsim::M000Sim &sim) {
  sim.waypointLines = {WpLine("4700.849,N", "00818.478,E", "VELMAR", "Velmar", "0450"),
                       WpLine("4630.000,S", "00715.000,W", "SOUTH1", "South", "1200"),
                       WpLine("4600.000,N", "00700.000,E", "NONAME", "", "0001")};
  sim.routeLines = {RtHeader(0, 3, "Task"), RtPoint(0, 3, 1, "VELMAR", "Velmar"),
                    RtPoint(0, 3, 2, "SOUTH1", "Elsewhere"),  // found by id
                    RtHeader(1, 2, ""),                       // blank name: skipped
                    RtPoint(1, 2, 1, "NEW001", "Newcomer")};  // unknown: a new waypoint, no route point
}

// The receive replaces the old list, so "Old" is gone. The fourth waypoint comes from the route
// point with the unknown id.
TEST_F(M0Docs, WaypointAndRouteReceive) {
  M0Rig rig;
  FillLists(rig.sim);
  InstM0WaypointsCT doc;
  doc.Waypoints.assign({Wp("Old", 1, 1, 1)});
  EXPECT_TRUE(doc.ReceiveFromInstrument(rig.PortName()));
  ASSERT_EQ(doc.Waypoints.size(), 4u);
  EXPECT_EQ(doc.Waypoints[0]->name, "Velmar");
  EXPECT_EQ(doc.Waypoints[0]->id, "VELMAR");
  EXPECT_NEAR(doc.Waypoints[0]->lat, 47 + 0.849 / 60, 1e-9);
  EXPECT_EQ(doc.Waypoints[0]->altitude, 450);
  EXPECT_NEAR(doc.Waypoints[1]->lon, -7.25, 1e-9);
  EXPECT_EQ(doc.Waypoints[2]->name, "");
  EXPECT_EQ(doc.Waypoints[3]->name, "Newcomer");
  ASSERT_EQ(doc.Routes.size(), 1u);
  EXPECT_EQ(doc.Routes[0]->Name, "Task");
  ASSERT_EQ(doc.Routes[0]->Points.size(), 2u);
  // The point found by id SOUTH1 is the very waypoint object built from the second line, not a
  // copy named "Elsewhere".
  EXPECT_EQ(doc.Routes[0]->Points[1], doc.Waypoints[1]);
  EXPECT_TRUE(rig.seen.errors.empty());
}

// Each broken waypoint or route line makes the receive fail. The document keeps the same waypoint
// object and its route, and exactly one error is reported, whose prefix is checked with rfind at
// position 0.
TEST_F(M0Docs, ABrokenLineLeavesWaypointsAndRoutesAsTheyWere) {
  struct RowT {
    const char *name;
    M0FaultT fault;
  };
  const RowT rows[] = {{"WaypointChecksum", {K::wrongChecksumEC, "PTLWPS", 1, 0, 1}},
                       {"WaypointGarbled", {K::garbleEC, "PTLWPS", 1, 0, 0}},
                       {"WaypointCut", {K::cutEC, "PTLWPS", 1, 0, 2}},
                       {"WaypointNul", {K::nulEC, "PTLWPS", 1, 0, 1}},
                       {"RouteChecksum", {K::wrongChecksumEC, "PTLRTS", 1, 0, 0}},
                       {"RouteDropped", {K::dropEC, "PTLRTS", 1, 0, 2}},
                       {"RouteCut", {K::cutEC, "PTLRTS", 1, 0, 1}}};
  for (const RowT &r : rows) {
    SCOPED_TRACE(r.name);
    M0Rig rig;
    FillLists(rig.sim);
    rig.sim.AddFault(r.fault);
    InstM0WaypointsCT doc;
    auto old = Wp("Old", 1, 1, 1);
    doc.Waypoints.assign({old});
    doc.Routes = {Route("Old route", {old})};
    EXPECT_FALSE(doc.ReceiveFromInstrument(rig.PortName()));
    ASSERT_EQ(doc.Waypoints.size(), 1u);
    EXPECT_EQ(doc.Waypoints[0], old);
    ASSERT_EQ(doc.Routes.size(), 1u);
    EXPECT_EQ(doc.Routes[0]->Points[0], old);
    ASSERT_EQ(rig.seen.errors.size(), 1u);
    EXPECT_EQ(rig.seen.errors[0].rfind("Write error\rReading ", 0), 0u) << rig.seen.errors[0];
  }
}

// ---- Airspaces -------------------------------------------------------------------

std::unique_ptr<InstAirspaceCT> Polygon(const std::string &name, int points) {
  // Points step 0.01 and 0.02 from 8 and 47, so each polygon point is distinct. The warn distance
  // is 300.
  auto a = std::make_unique<InstAirspaceCT>(name, "C 1500-FL95", 300);
  for (int i = 0; i < points; ++i) a->Bounds.push_back(std::make_unique<InstBoundPointCT>(8 + i * 0.01, 47 + i * 0.02));
  return a;
}

// Types 8 and 9 need 2.20 and type 14 needs 1.15. Type 13 passes at 1.15, and types 20 and 25 pass
// even at 0.01 or with no firmware text. Type 9 at "10.00" is refused.
TEST_F(M0Docs, FirmwareGate) {
  struct RowT {
    int type;
    const char *firmware;
    bool ok;
    const char *error;
  };
  const RowT rows[] = {{8, "2.19", false, "Firmware 2.20 needed"}, {8, "2.20", true, ""},
                       {9, "10.00", false, "Firmware 2.20 needed"}, {13, "1.15", true, ""},
                       {14, "1.14", false, "Firmware 1.15 needed"}, {20, "0.01", true, ""},
                       {25, "", true, ""}};
  M0Rig rig;
  TDlgInstM0Com com(rig.PortName());
  // The transfer is started and the instrument identified once. Each row then overwrites InstType
  // and Firmware directly, so the checks touch no port.
  com.Transfer().Start();
  ASSERT_TRUE(com.Identify());
  for (const RowT &r : rows) {
    com.InstType = static_cast<uint8_t>(r.type);
    com.Firmware = r.firmware;
    // The error is cleared before each check, so GetError shows only the text this row produced,
    // or nothing when it passes.
    com.Transfer().SetError("");
    EXPECT_EQ(InstM0AirspacesCT::CheckFirmware(com), r.ok) << r.type << " " << r.firmware;
    EXPECT_EQ(com.Transfer().GetError(), r.error);
  }
  com.Transfer().SetError("");
  com.Transfer().Finish();
}

// Of four airspaces, the unselected one is not sent. The four-point polygon takes 6 records: name,
// description and one per point. Two points plus an arc take 7: name, description, the points,
// then X, T and Z.
TEST_F(M0Docs, AirspaceSend) {
  M0Rig rig(qbsim::M0Profile(20, "3.23"));
  InstM0AirspacesCT doc;
  doc.Airspaces.push_back(Polygon("Four points", 4));
  auto skipped = Polygon("Not selected", 3);
  skipped->Selected = false;
  doc.Airspaces.push_back(std::move(skipped));
  auto mixed = Polygon("Zürich CTR mit Bögen", 2);
  mixed->Bounds.push_back(std::make_unique<InstBoundArcCT>(1, 8.5, 47.4, 8.6, 47.45, 8.4, 47.35));
  doc.Airspaces.push_back(std::move(mixed));
  auto circle = std::make_unique<InstAirspaceCT>("Circle", "D", 200);
  circle->Bounds.push_back(std::make_unique<InstBoundCircleCT>(8.0, 46.0, 1.5));
  doc.Airspaces.push_back(std::move(circle));
  EXPECT_TRUE(doc.SendToInstrument(rig.PortName()));
  EXPECT_TRUE(rig.seen.errors.empty()) << rig.seen.errors.front();
  const auto spaces = rig.sim.Airspaces();
  ASSERT_EQ(spaces.size(), 3u);
  EXPECT_EQ(spaces[0].records, 6);
  EXPECT_EQ(spaces[0].bodies.size(), 6u);
  EXPECT_EQ(spaces[1].records, 7);
  // The warn distance 300 is written as 0300, and the name is folded to ASCII and cut to 17
  // characters.
  EXPECT_EQ(spaces[1].bodies[0], "PTLCTRW,007,000,Zurich CTR mit Bo,0300");
  EXPECT_EQ(spaces[1].bodies[4].substr(0, 18), "PTLCTRW,007,004,X,");
  // The arc start 8.6, 47.45 gives 00836.000 and 4727.000, since 0.45 × 60 = 27. Direction 1 is
  // written as "-".
  EXPECT_EQ(spaces[1].bodies[5], "PTLCTRW,007,005,T,4727.000,N,00836.000,E,-");
  EXPECT_EQ(spaces[1].bodies[6], "PTLCTRW,007,006,Z,4721.000,N,00824.000,E,-");
  // The circle's 1.5 km radius is written as a five-wide " 1500".
  EXPECT_EQ(spaces[2].bodies[2], "PTLCTRW,003,002,C,4600.000,N,00800.000,E, 1500");
  M0ExpectGolden("airspaces_send", rig.sim.Received());
}

// In each of these cases SendToInstrument still returns true but reports one error. With
// freeRecords 8, A takes 5 records (name, description, three points), leaving 3 against B's 5. A
// refusing answer code 4 stops after A. Type 8 at 2.10, below the 2.20 gate, gets only PTLSNP.
TEST_F(M0Docs, AirspaceSendRefusals) {
  {  // more selected than the instrument holds: nothing deleted or sent
    M0Rig rig(qbsim::M0Profile(20, "3.23"));
    rig.sim.airspaceCapacity = 1;
    InstM0AirspacesCT doc;
    doc.Airspaces.push_back(Polygon("A", 3));
    doc.Airspaces.push_back(Polygon("B", 3));
    EXPECT_TRUE(doc.SendToInstrument(rig.PortName()));
    EXPECT_EQ(rig.seen.errors, std::vector<std::string>{"Too many airspaces\r2 selected, room for 1"});
    for (const auto &b : rig.sim.Bodies()) EXPECT_TRUE(b == "PTLSNP," || b == "PTLCTRI") << b;
  }
  {  // records run out at the second airspace
    M0Rig rig(qbsim::M0Profile(20, "3.23"));
    rig.sim.freeRecords = 8;
    InstM0AirspacesCT doc;
    doc.Airspaces.push_back(Polygon("A", 3));
    doc.Airspaces.push_back(Polygon("B", 3));
    EXPECT_TRUE(doc.SendToInstrument(rig.PortName()));
    EXPECT_EQ(rig.seen.errors, std::vector<std::string>{"Memory full\r5 records needed, 3 free\rAirspace B"});
    EXPECT_EQ(rig.sim.Airspaces().size(), 1u);
  }
  {  // a refusing answer stops after that airspace
    M0Rig rig(qbsim::M0Profile(20, "3.23"));
    rig.sim.answerCode = 4;
    InstM0AirspacesCT doc;
    doc.Airspaces.push_back(Polygon("A", 3));
    doc.Airspaces.push_back(Polygon("B", 3));
    EXPECT_TRUE(doc.SendToInstrument(rig.PortName()));
    EXPECT_EQ(rig.seen.errors, std::vector<std::string>{"Answer 4 for A"});
    EXPECT_EQ(rig.sim.Airspaces().size(), 1u);
  }
  {  // a firmware without airspaces: nothing sent
    M0Rig rig(qbsim::M0Profile(8, "2.10"));
    InstM0AirspacesCT doc;
    doc.Airspaces.push_back(Polygon("A", 3));
    EXPECT_TRUE(doc.SendToInstrument(rig.PortName()));
    EXPECT_EQ(rig.sim.Bodies(), std::vector<std::string>{"PTLSNP,"});
  }
}

// Two airspaces of five lines each, numbered 000 to 004, followed by the PTLANS,1 end. Alpha gives
// point, circle and point. Beta gives X, T and Z, with "-" on T and "+" on Z.
std::vector<std::string> AirspaceLines() {
  return {"PTLCTR,005,000,Alpha,0300",
          "PTLCTR,005,001,C 1500-FL95",
          "PTLCTR,005,002,P,4700.000,N,00800.000,E",
          "PTLCTR,005,003,C,4600.000,N,00700.000,E, 1500",
          "PTLCTR,005,004,P,4701.000,N,00801.000,E",
          "PTLCTR,005,000,Beta,0200",
          "PTLCTR,005,001,D",
          "PTLCTR,005,002,X,4700.000,N,00800.000,E",
          "PTLCTR,005,003,T,4701.000,N,00800.000,E,-",
          "PTLCTR,005,004,Z,4659.000,N,00800.000,E,+",
          "PTLANS,1"};
}

// Alpha's C line turns its 1500 into 1.5 km and 4600.000,N into 46.0. Beta's X, T and Z become a
// single arc whose start is 47°01' and end 46°59'.
TEST_F(M0Docs, AirspaceReceive) {
  M0Rig rig(qbsim::M0Profile(21, "3.23"));
  rig.sim.airspaceLines = AirspaceLines();
  InstM0AirspacesCT doc;
  EXPECT_TRUE(doc.ReceiveFromInstrument(rig.PortName()));
  EXPECT_FALSE(doc.Busy);
  ASSERT_EQ(doc.Airspaces.size(), 2u);
  const InstAirspaceCT &a = *doc.Airspaces[0];
  EXPECT_EQ(a.Name, "Alpha");
  EXPECT_EQ(a.WarnDist, 300);
  EXPECT_EQ(a.Description, "C 1500-FL95");
  ASSERT_EQ(a.Bounds.size(), 3u);
  const auto &c = dynamic_cast<const InstBoundCircleCT &>(*a.Bounds[1]);
  EXPECT_DOUBLE_EQ(c.RadiusKm, 1.5);
  EXPECT_DOUBLE_EQ(c.Lat, 46.0);
  const auto &arc = dynamic_cast<const InstBoundArcCT &>(*doc.Airspaces[1]->Bounds.at(0));
  EXPECT_EQ(arc.Direction, 0);  // the last sign wins
  EXPECT_NEAR(arc.StartPoint.Lat, 47 + 1.0 / 60, 1e-9);
  EXPECT_NEAR(arc.EndPoint.Lat, 46 + 59.0 / 60, 1e-9);
}

// A received airspace is one the own file holds as it was received: a
// name with control characters loses them, as when a file is read, and the
// largest circle saves and opens again.
TEST_F(M0Docs, AReceivedAirspaceSavesAndOpensAgain) {
  M0Rig rig(qbsim::M0Profile(21, "3.23"));
  auto lines = AirspaceLines();
  // The name carries 0x01 and 0x7F. Only 0x01 is dropped.
  lines[0] = "PTLCTR,005,000,Al\x01pha\x7f,0300";
  // A radius of 285000 becomes 285 km, which survives WriteAirspaceXml and ReadAirspaceXml. The
  // faults test below shows that 300000 is refused.
  lines[3] = "PTLCTR,005,003,C,4600.000,N,00700.000,E,285000";
  rig.sim.airspaceLines = lines;
  InstM0AirspacesCT doc;
  ASSERT_TRUE(doc.ReceiveFromInstrument(rig.PortName()));
  ASSERT_EQ(doc.Airspaces.size(), 2u);
  EXPECT_EQ(doc.Airspaces[0]->Name, "Alpha\x7f");
  const std::string file = WriteAirspaceXml(doc.Airspaces);
  InstAirspaceListCT back;
  ASSERT_TRUE(ReadAirspaceXml(file, "received.va5", back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->Name, "Alpha\x7f");
  EXPECT_DOUBLE_EQ(dynamic_cast<const InstBoundCircleCT &>(*back[0]->Bounds[1]).RadiusKm, 285);
}

// Each row gives the lines, an optional fault, the expected result, the airspace count afterwards
// and the prefix of the last error. Failing rows keep the single "Kept" airspace. PTLANS,0 after
// Alpha ends the receive with one airspace and "Instrument error 0". A T without an X, or an
// unknown kind Q, still succeeds with two airspaces but reports the line.
TEST_F(M0Docs, AirspaceReceiveFaults) {
  struct RowT {
    const char *name;
    std::vector<std::string> lines;
    std::optional<M0FaultT> fault;
    bool ok;
    size_t count;  // airspaces in the document afterwards
    const char *error;
  };
  auto lines = AirspaceLines();
  auto withAnswer0 = lines;
  withAnswer0.insert(withAnswer0.begin() + 5, "PTLANS,0");
  auto tWithoutArc = lines;
  tWithoutArc[3] = "PTLCTR,005,003,T,4600.000,N,00700.000,E,+";
  auto unknownKind = lines;
  unknownKind[3] = "PTLCTR,005,003,Q,4600.000,N,00700.000,E";
  auto missing = lines;
  // Removing Alpha's circle leaves it four lines under a count of 005.
  missing.erase(missing.begin() + 3);
  // Circles the own airspace file cannot hold: what is received must save
  // and open again.
  auto circleTooLarge = lines;
  // 300000 means 300 km, beyond the 285 km that the save and open round trip in the previous test
  // accepts.
  circleTooLarge[3] = "PTLCTR,005,003,C,4600.000,N,00700.000,E,300000";
  auto circleNegative = lines;
  circleNegative[3] = "PTLCTR,005,003,C,4600.000,N,00700.000,E,-1500";
  // Positions off the globe, which the own file refuses as well.
  auto pointBeyondThePole = lines;
  // 9100.000,N means 91 degrees of latitude, and 18100.000,E below means 181 degrees of longitude.
  pointBeyondThePole[2] = "PTLCTR,005,002,P,9100.000,N,00800.000,E";
  auto arcEndBeyond180 = lines;
  arcEndBeyond180[9] = "PTLCTR,005,004,Z,4659.000,N,18100.000,E,+";
  const RowT rows[] = {
      {"Checksum", lines, M0FaultT{K::wrongChecksumEC, "PTLCTR,", 1, 0, 7}, false, 1, "Write error\rReading airspaces: "},
      {"Cut", lines, M0FaultT{K::cutEC, "PTLCTR,", 1, 0, 2}, false, 1, "Write error\rReading airspaces: "},
      {"RecordMissing", missing, {}, false, 1, "Write error\rReading airspaces: "},
      {"CircleTooLarge", circleTooLarge, {}, false, 1, "Write error\rReading airspaces: "},
      {"CircleNegative", circleNegative, {}, false, 1, "Write error\rReading airspaces: "},
      {"PointBeyondThePole", pointBeyondThePole, {}, false, 1, "Write error\rReading airspaces: "},
      {"ArcEndBeyond180", arcEndBeyond180, {}, false, 1, "Write error\rReading airspaces: "},
      {"AnswerZero", withAnswer0, {}, true, 1, "Instrument error 0"},
      {"TWithoutArc", tWithoutArc, {}, true, 2, "Arc end without centre: "},
      {"UnknownKind", unknownKind, {}, true, 2, "Unknown airspace line: "},
  };
  for (const RowT &r : rows) {
    SCOPED_TRACE(r.name);
    M0Rig rig(qbsim::M0Profile(20, "3.23"));
    rig.sim.airspaceLines = r.lines;
    // Rows without a fault run the lines unchanged, so only the line contents can make them fail.
    if (r.fault) rig.sim.AddFault(*r.fault);
    InstM0AirspacesCT doc;
    doc.Airspaces.push_back(Polygon("Kept", 3));
    EXPECT_EQ(doc.ReceiveFromInstrument(rig.PortName()), r.ok);
    ASSERT_EQ(doc.Airspaces.size(), r.count);
    // Only a failed receive is checked for the old list, which must still be there.
    if (!r.ok) EXPECT_EQ(doc.Airspaces[0]->Name, "Kept");
    ASSERT_FALSE(rig.seen.errors.empty());
    EXPECT_EQ(rig.seen.errors.back().rfind(r.error, 0), 0u) << rig.seen.errors.back();
  }
}

// ---- Factory settings --------------------------------------------------------------

std::string ServiceXml(const std::string &type, const std::string &version, const std::string &values) {
  // The values string goes in unescaped, between the Instrument element's type and version
  // attributes.
  return "<?xml version=\"1.0\"?><DATA><Instrument type=\"" + type + "\" version=\"" + version + "\">" + values +
         "</Instrument></DATA>";
}

// Ten values go to addresses 500 to 509, each written with a four-digit hex address: 500 is 01F4
// and 503 is 01F7. With PTLSNP and PTLCONF that makes 12 bodies. The value 300 keeps only its low
// byte, 300 − 256 = 44 = 0x2C.
TEST_F(M0Docs, ServiceSend) {
  M0Rig rig(qbsim::M0Profile(20, "3.23"));
  InstM0ServiceDataCT doc;
  std::string values;
  for (int i = 0; i < 10; ++i)
    values += "<Value addr=\"" + std::to_string(500 + i) + "\" value=\"" + std::to_string(i == 3 ? 300 : i) + "\"/>";
  doc.SetXmlText(ServiceXml("N060 GPS", "3.23", values));
  EXPECT_TRUE(doc.SendToInstrument(rig.PortName()));
  const auto bodies = rig.sim.Bodies();
  ASSERT_EQ(bodies.size(), 12u);
  EXPECT_EQ(bodies[1], "PTLMEMW,01F4,1,00");
  EXPECT_EQ(bodies[4], "PTLMEMW,01F7,1,2C");  // 300 writes 44
  EXPECT_EQ(bodies[11], "PTLCONF,");
  EXPECT_EQ(rig.sim.Memory(500, 4), (std::vector<uint8_t>{0, 1, 2, 44}));
  M0ExpectGolden("service_send", rig.sim.Received());
}

// The type name is compared with its case and the version must equal the instrument's firmware.
// Either mismatch gives "Wrong model", and only PTLSNP is sent.
TEST_F(M0Docs, ServiceSendRefusals) {
  struct RowT {
    const char *name;
    std::string xml;
    const char *error;  // on the error line
  };
  const RowT rows[] = {
      {"TypeCase", ServiceXml("n060 gps", "3.23", "<Value addr=\"1\" value=\"1\"/>"),
       "Wrong model\rImage n060 gps, instrument N060 GPS"},
      {"Version", ServiceXml("N060 GPS", "3.22", "<Value addr=\"1\" value=\"1\"/>"),
       "Wrong model\rImage N060 GPS, instrument N060 GPS"},
  };
  for (const RowT &r : rows) {
    SCOPED_TRACE(r.name);
    M0Rig rig(qbsim::M0Profile(20, "3.23"));
    InstM0ServiceDataCT doc;
    doc.SetXmlText(r.xml);
    EXPECT_FALSE(doc.SendToInstrument(rig.PortName()));
    EXPECT_EQ(rig.seen.errors, std::vector<std::string>{r.error});
    EXPECT_EQ(rig.sim.Bodies(), std::vector<std::string>{"PTLSNP,"});
  }
}

// A document that cannot be sent is refused before the port is touched,
// with why in the program's language.
TEST(M0Service, DocumentsThatCannotBeSentAreRefusedInTheProgramsLanguage) {
  // Each row is refused with an EInstError whose text comes from the loaded language module, in
  // English and then in German. In the last row a valid Value before the bad address does not get
  // it sent, and the simulator receives nothing in any row.
  struct RowT {
    const char *name;
    std::string xml;
    const char *english, *german;
  };
  const RowT rows[] = {
      {"NoData", "<DATA/>", "The factory settings were not sent: they hold no data.",
       "Die Werkseinstellungen wurden nicht gesendet: sie enthalten keine Daten."},
      {"NoInstrument", "<DATA><Other/></DATA>",
       "The factory settings were not sent: they name no instrument (no <Instrument> element).",
       "Die Werkseinstellungen wurden nicht gesendet: sie nennen kein Gerät (kein Element <Instrument>)."},
      {"NoValue", ServiceXml("N060 GPS", "3.23", ""),
       "The factory settings were not sent: they hold no value (no <Value> element).",
       "Die Werkseinstellungen wurden nicht gesendet: sie enthalten keinen Wert (kein Element <Value>)."},
      {"AddressNoNumber",
       ServiceXml("N060 GPS", "3.23", "<Value addr=\"1\" value=\"1\"/><Value addr=\"x7\" value=\"1\"/>"),
       "The factory settings were not sent: the address \"x7\" of a <Value> element is no number.",
       "Die Werkseinstellungen wurden nicht gesendet: die Adresse \"x7\" eines Elements <Value> ist keine Zahl."},
  };
  for (const RowT &r : rows) {
    for (const auto &[module, text] : {std::pair{"QBWResEN.lng", r.english}, std::pair{"QBWResGE.lng", r.german}}) {
      SCOPED_TRACE(std::string(r.name) + " " + module);
      // The language module is loaded only for this iteration, so each text is checked against its
      // own module.
      qbtest::ScopedShippedLanguage language(module);
      M0Rig rig(qbsim::M0Profile(20, "3.23"));
      InstM0ServiceDataCT doc;
      doc.SetXmlText(r.xml);
      // SendToInstrument must throw. Any return counts as a failure, whatever it returns.
      try {
        doc.SendToInstrument(rig.PortName());
        ADD_FAILURE() << "no exception";
      } catch (const EInstError &e) {
        EXPECT_EQ(std::string(e.what()), text);
      }
      EXPECT_TRUE(rig.sim.Received().empty());
    }
  }
}

// An unanswered write to address 2 stops the send there. That write is the last body, nothing is
// written to 3, and unlike the settings send no PTLCONF follows.
TEST_F(M0Docs, ServiceSendStopsAtAnUnansweredWrite) {
  M0Rig rig(qbsim::M0Profile(20, "3.23"));
  rig.sim.AddFault({K::silenceEC, "PTLMEMW,0002", 1});
  InstM0ServiceDataCT doc;
  doc.SetXmlText(ServiceXml("N060 GPS", "3.23",
                            "<Value addr=\"1\" value=\"1\"/><Value addr=\"2\" value=\"2\"/><Value addr=\"3\" value=\"3\"/>"));
  EXPECT_FALSE(doc.SendToInstrument(rig.PortName()));
  EXPECT_EQ(rig.seen.errors, std::vector<std::string>{"Write error\rAddress 2"});
  EXPECT_EQ(rig.sim.Bodies().back(), "PTLMEMW,0002,1,02");
  EXPECT_EQ(rig.sim.ConfCount(), 0);
}

}  // namespace
