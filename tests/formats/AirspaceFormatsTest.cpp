// The airspace files: OpenAir records and coordinates, the own XML file
// written and read back, SwissMap 50 shapes, and the readers refusing the
// files of the others.
#include "formats/QBAirspaceFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "platform/geodesy/Geoframe.h"
#include "support/TestSupport.h"
#include "util/UParseError.h"

namespace {

// Reads a test file from the airspace data directory under the source tree as raw bytes.
std::string Fixture(const std::string &name) {
  return qbtest::ReadFileBytes(qbtest::SourceDir() / "tests/formats/data/airspace" / name);
}

// The reader's return value is dropped. Faults still arrive as EParseError thrown through this
// helper.
InstAirspaceListCT ReadOpenAirText(const std::string &text) {
  InstAirspaceListCT list;
  ReadOpenAir(text, "test.txt", list);
  return list;
}

// ---- Coordinates ----------------------------------------------------------------------

struct CoordCaseT {
  // label names the case in the test's name. lat and lon are compared only when ok is true.
  const char *label, *text;
  bool ok;
  double lat, lon;
};
// Lets googletest print a case by its label instead of its bytes.
void PrintTo(const CoordCaseT &c, std::ostream *os) { *os << c.label; }

class OpenAirCoordTest : public ::testing::TestWithParam<CoordCaseT> {};

TEST_P(OpenAirCoordTest, Rows) {
  const CoordCaseT &c = GetParam();
  // Both outputs start at -999, so a refused text can be shown to leave them as they were.
  double lon = -999, lat = -999;
  ASSERT_EQ(ParseOpenAirCoord(c.text, lon, lat), c.ok) << c.text;
  if (!c.ok) {
    EXPECT_EQ(lon, -999) << "a refused text changes nothing";
    return;
  }
  // Expected values are degrees + minutes/60 + seconds/3600. For example, 46:12:34 is 46 + 0.2 +
  // 0.0094444 = 46.2094444.
  EXPECT_NEAR(lat, c.lat, 1e-12);
  EXPECT_NEAR(lon, c.lon, 1e-12);
}

// S and W give negative values, as in 33:30:00 S = -33.5. Hemisphere letters may be lower case,
// glued to the number or set among runs of blanks. Anything after the longitude's letter is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenAirCoordTest,
    ::testing::Values(
        CoordCaseT{"Empty", "", false, 0, 0}, CoordCaseT{"NoLongitude", "46:12:34 N", false, 0, 0},
        CoordCaseT{"NoHemisphere", "46:12:34 007:12:34 E", false, 0, 0},
        CoordCaseT{"WrongLetter", "46:12:34 E 007:12:34 N", false, 0, 0},
        CoordCaseT{"Garbage", "46:1x:34 N 007:12:34 E", false, 0, 0},
        CoordCaseT{"TooManyParts", "46:12:34:5 N 007:12:34 E", false, 0, 0},
        CoordCaseT{"Trailing", "46:12:34 N 007:12:34 E 5", false, 0, 0},
        CoordCaseT{"BeyondPole", "91:00:00 N 007:00:00 E", false, 0, 0},
        // Minutes and seconds lie below 60 in every form: 45:75:00 is no
        // 46.25 degrees.
        CoordCaseT{"MinutesOf75", "45:75:00 N 008:00:00 E", false, 0, 0},
        CoordCaseT{"SecondsOf75", "45:00:75 N 008:00:00 E", false, 0, 0},
        CoordCaseT{"DecimalMinutesOf99_5", "45:00:00 N 008:99.5 E", false, 0, 0},
        CoordCaseT{"MinutesOf60", "45:60 N 008:00 E", false, 0, 0},
        CoordCaseT{"LongitudeSecondsOf60", "45:00:00 N 008:00:60 E", false, 0, 0},
        CoordCaseT{"BlankSeparatedMinutesOf75", "45 75 00 N 008 00 00 E", false, 0, 0},
        CoordCaseT{"GluedSecondsOf60", "45:00:60N 008:00:00E", false, 0, 0},
        // Only the last part has decimals: 45.9:59 is neither 46.883 degrees
        // nor 45 degrees 59 minutes.
        CoordCaseT{"DecimalDegreesBeforeMinutes", "45.9:59 N 008:00 E", false, 0, 0},
        CoordCaseT{"DecimalDegreesBeforeMinutesAndSeconds", "45.9:59:00 N 008:00:00 E", false, 0, 0},
        CoordCaseT{"DecimalMinutesBeforeSeconds", "45:30.5:10 N 008:00:00 E", false, 0, 0},
        CoordCaseT{"LongitudeDecimalDegreesBeforeMinutes", "45:30 N 8.5:30 E", false, 0, 0},
        CoordCaseT{"GluedDecimalMinutesBeforeSeconds", "45:00:00N 008:30.5:10E", false, 0, 0},
        CoordCaseT{"DecimalDegreesAlone", "45.9 N 008.25 E", true, 45.9, 8.25},
        CoordCaseT{"JustBelow60", "45:59:59.99 N 008:59.999 E", true, 45 + 59 / 60.0 + 59.99 / 3600, 8 + 59.999 / 60},
        CoordCaseT{"Seconds", "46:12:34 N 007:12:34 E", true, 46 + 12 / 60.0 + 34 / 3600.0, 7 + 12 / 60.0 + 34 / 3600.0},
        CoordCaseT{"DecimalMinutes", "46:12.345 N 007:12.345 E", true, 46 + 12.345 / 60, 7 + 12.345 / 60},
        CoordCaseT{"SouthWest", "33:30:00 S 070:45:00 W", true, -33.5, -70.75},
        CoordCaseT{"GluedLetters", "45:37:56N 13:55:08E", true, 45 + 37 / 60.0 + 56 / 3600.0, 13 + 55 / 60.0 + 8 / 3600.0},
        CoordCaseT{"LowerCase", "45:30:00 n 013:30:00 w", true, 45.5, -13.5},
        CoordCaseT{"RunsOfBlanks", "  46:30:00    N   007:30:00   E ", true, 46.5, 7.5},
        CoordCaseT{"DecimalSeconds", "46:00:30.5 N 007:00:00 E", true, 46 + 30.5 / 3600, 7}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- OpenAir records ------------------------------------------------------------------

TEST(OpenAirReader, HandMadeFileWithEveryRecord) {
  InstAirspaceListCT list;
  ASSERT_TRUE(ReadOpenAir(Fixture("zurich.txt"), "zurich.txt", list));
  ASSERT_EQ(list.size(), 3u) << "the last AC without items gives no airspace";
  const InstAirspaceCT &first = *list[0];
  EXPECT_EQ(first.Name, "ZURICH: D Zurich TMA 1");
  EXPECT_EQ(first.Description, "GND; FL100");
  // Bounds[1] is the second point of the polygon. Its latitude 47 + 10/60 is 47.1666…
  ASSERT_EQ(first.Bounds.size(), 3u) << "the last point repeats the first";
  EXPECT_DOUBLE_EQ(first.Bounds[1]->Lat, 47 + 10 / 60.0);
  EXPECT_EQ(first.WarnDist, 200);
  EXPECT_TRUE(first.Selected);

  const InstAirspaceCT &second = *list[1];
  EXPECT_EQ(second.Name, "Second") << "an AN line after items begins a new airspace";
  EXPECT_EQ(second.Description, "");
  ASSERT_EQ(second.Bounds.size(), 1u);
  // A dynamic_cast to a reference throws std::bad_cast when the item is not an arc, which fails
  // the test.
  const auto &arc = dynamic_cast<const InstBoundArcCT &>(*second.Bounds[0]);
  EXPECT_EQ(arc.Direction, 1);
  EXPECT_DOUBLE_EQ(arc.Lat, 47 + 5 / 60.0);
  EXPECT_DOUBLE_EQ(arc.StartPoint.Lon, 8 + 20 / 60.0);
  EXPECT_DOUBLE_EQ(arc.EndPoint.Lat, 47.25) << "the comment after the end is cut off";

  const InstAirspaceCT &third = *list[2];
  EXPECT_EQ(third.Name, "Circle: C");
  ASSERT_EQ(third.Bounds.size(), 2u);
  const auto &circle = dynamic_cast<const InstBoundCircleCT &>(*third.Bounds[0]);
  // 3.704 km is 2 nautical miles at 1.852 km each, the same factor the 153.8 nm circle below is
  // checked with.
  EXPECT_DOUBLE_EQ(circle.RadiusKm, 3.704);
  EXPECT_DOUBLE_EQ(circle.Lon, 8 + 10 / 60.0) << "the centre stays after AC";
  // The DA record is kept as a user item holding its raw text, not as an arc. Its position is the
  // centre still in force from V X.
  EXPECT_EQ(third.Bounds[1]->Kind, boundKindET::bkUserEC);
  EXPECT_EQ(third.Bounds[1]->Text, "DA 2,0,90");
  EXPECT_DOUBLE_EQ(third.Bounds[1]->Lat, 47 + 5 / 60.0);
}

// names lists the names read, each followed by a bar.
struct OpenAirNameCaseT {
  const char *label, *text, *names;
};
void PrintTo(const OpenAirNameCaseT &c, std::ostream *os) { *os << c.label; }

class OpenAirNamesTest : public ::testing::TestWithParam<OpenAirNameCaseT> {};

TEST_P(OpenAirNamesTest, Rows) {
  InstAirspaceListCT list = ReadOpenAirText(GetParam().text);
  std::string names;
  // The trailing bar makes an empty list compare equal to an empty string, and it shows the count
  // of airspaces as well as their names.
  for (const auto &a : list) names += a->Name + "|";
  EXPECT_EQ(names, GetParam().names);
}

// Three points that give an airspace its bounds. They are spliced into the case texts by adjacent
// string literal concatenation.
#define DPS "DP 47:00:00 N 008:00:00 E\nDP 47:01:00 N 008:00:00 E\nDP 47:01:00 N 008:01:00 E\n"
// An AN line after points begins an airspace that gets no class after its name. A *## comment line
// names the next airspace. An AC line without any points before the next AC or the end gives no
// airspace.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenAirNamesTest,
    ::testing::Values(
        OpenAirNameCaseT{"ClassThenName", "AC C\nAN ZURICH\nAL GND\nAH FL100\n" DPS "DP 46:00:00 N 008:00:00 E\n",
                         "ZURICH: C|"},
        OpenAirNameCaseT{"NameBeforeAnyClass", "AN Alone\n" DPS, "Alone: <name>|"},
        OpenAirNameCaseT{"SecondBeginsWithName", "AC D\nAN One\n" DPS "AN Two\n" DPS, "One: D|Two|"},
        OpenAirNameCaseT{"StarHashLine", "*## Zurich TMA 1\nAC D\n" DPS, "D Zurich TMA 1|"},
        OpenAirNameCaseT{"ClassWithoutText", "AC\nAN Nameless class\n" DPS, "Nameless class|"},
        OpenAirNameCaseT{"EmptyAirspacesAreDropped", "AC A\nAC B\n" DPS "AC C\n", "B|"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(OpenAirReader, DirectionFallsBackAtTheNextClassLine) {
  // V D=- sets the direction of the first airspace's arc to 1. The next AC line sets it back to 0,
  // while the centre from the V X line stays and serves the second DB.
  InstAirspaceListCT list = ReadOpenAirText(
      "AC D\nV X=47:00:00 N 008:00:00 E\nV D=-\nDB 47:00:00 N 008:10:00 E,47:10:00 N 008:00:00 E\n"
      "AC D\nDB 47:00:00 N 008:10:00 E,47:10:00 N 008:00:00 E\n");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(dynamic_cast<InstBoundArcCT &>(*list[0]->Bounds[0]).Direction, 1);
  const auto &second = dynamic_cast<InstBoundArcCT &>(*list[1]->Bounds[0]);
  EXPECT_EQ(second.Direction, 0);
  EXPECT_DOUBLE_EQ(second.Lat, 47) << "the centre of the last V X line stays";
}

struct OpenAirFaultCaseT {
  const char *label, *text;
  // The 1-based line the error must name.
  std::size_t line;
  const char *reason = "";  // words of the refusal
};
void PrintTo(const OpenAirFaultCaseT &c, std::ostream *os) { *os << c.label; }

class OpenAirFaultTest : public ::testing::TestWithParam<OpenAirFaultCaseT> {};

TEST_P(OpenAirFaultTest, OneErrorNamingTheLine) {
  InstAirspaceListCT list;
  // A refusal must come as EParseError carrying the source name, the line and that line's raw
  // text.
  try {
    ReadOpenAir(GetParam().text, "bad.txt", list);
    FAIL() << "no error";
  } catch (const EParseError &e) {
    EXPECT_EQ(e.Source(), "bad.txt");
    EXPECT_EQ(e.Line(), GetParam().line);
    EXPECT_NE(e.Reason().find(GetParam().reason), std::string::npos) << e.what();
    std::string_view rest = GetParam().text;
    for (std::size_t k = 1; k < GetParam().line; ++k) rest.remove_prefix(rest.find('\n') + 1);
    EXPECT_EQ(e.RawLine(), rest.substr(0, rest.find('\n')));
  }
}

// DC 153.9 nm is 285.0228 km and is refused, while the own file and SwissMap take 285 km below.
// The model's limit therefore lies between those two.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenAirFaultTest,
    ::testing::Values(OpenAirFaultCaseT{"BadPoint", "AC D\nDP 47:00:00 N 008:00:xx E\n", 2},
                      OpenAirFaultCaseT{"BadCentre", "AC D\n\nV X=47 N\n", 3},
                      OpenAirFaultCaseT{"ArcWithoutEnd", "AC D\nDB 47:00:00 N 008:10:00 E\n", 2},
                      OpenAirFaultCaseT{"CircleWithoutRadius", "AC D\nDC nm\n", 2},
                      OpenAirFaultCaseT{"RadiusWithoutEnd", "AC D\nV X=47:00:00 N 008:00:00 E\nDC 1e308\n", 3},
                      OpenAirFaultCaseT{"RadiusOfAHalfWorld", "AC D\nDC 99999999999999999999999\n", 2},
                      OpenAirFaultCaseT{"RadiusJustBeyondTheModel", "AC D\nDC 153.9\n", 2},
                      // Minutes and seconds of 60 or more, in each record that
                      // holds a coordinate.
                      OpenAirFaultCaseT{"PointMinutesOf75", "AC D\nDP 45:75:00 N 008:00:00 E\n", 2,
                                        "the latitude has 75 minutes"},
                      OpenAirFaultCaseT{"PointSecondsOf75", "AC D\nDP 45:00:75 N 008:00:00 E\n", 2,
                                        "the latitude has 75 seconds"},
                      OpenAirFaultCaseT{"PointDecimalMinutesOf99_5", "AC D\nDP 45:00:00 N 008:99.5 E\n", 2,
                                        "the longitude has 99.5 minutes"},
                      OpenAirFaultCaseT{"CentreMinutesOf60", "AC D\nV X=47:60:00 N 008:00:00 E\n", 2,
                                        "the latitude has 60 minutes"},
                      OpenAirFaultCaseT{"ArcStartMinutesOf61", "AC D\nDB 47:00:00 N 008:61:00 E,47:10:00 N 008:00:00 E\n",
                                        2, "the longitude has 61 minutes"},
                      OpenAirFaultCaseT{"ArcEndSecondsOf60",
                                        "AC D\nV X=47:00:00 N 008:00:00 E\nDB 47:00:00 N 008:10:00 E,47:10:00 N 008:00:60 E\n",
                                        3, "the longitude has 60 seconds"},
                      // A part with decimals before another, in each record
                      // that holds a coordinate.
                      OpenAirFaultCaseT{"PointDecimalDegreesBeforeMinutes", "AC D\nDP 45.9:59 N 008:00 E\n", 2,
                                        "the latitude has 45.9 degrees before its minutes"},
                      OpenAirFaultCaseT{"CentreDecimalMinutesBeforeSeconds",
                                        "AC D\nV X=47:30.5:10 N 008:00:00 E\nDC 2\n", 2,
                                        "the latitude has 30.5 minutes before its seconds"},
                      OpenAirFaultCaseT{"ArcEndDecimalDegreesBeforeMinutes",
                                        "AC D\nV X=47:00:00 N 008:00:00 E\nDB 47:00:00 N 008:10:00 E,47:10:00 N 8.5:00 E\n",
                                        3, "the longitude has 8.5 degrees before its minutes"}),
    [](const auto &info) { return std::string(info.param.label); });

// The byte 0xFC must come back as the two-byte UTF-8 sequence expected below, so OpenAir names are
// converted from Windows-1252 on reading.
TEST(OpenAirReader, Cp1252NamesAreDecoded) {
  InstAirspaceListCT list = ReadOpenAirText("AC D\nAN Z\xFCrich\n" DPS);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->Name, "Z\xC3\xBCrich: D");
}

// ---- The own XML file ------------------------------------------------------------------

TEST(AirspaceXml, RoundTripOfTheSelectedAirspaces) {
  InstAirspaceListCT list;
  auto a = std::make_unique<InstAirspaceCT>("Z\xC3\xBCrich <TMA>", "GND; FL100", 0);
  a->Bounds.push_back(std::make_unique<InstBoundPointCT>(8.1, 47.1));
  a->Bounds.push_back(InstBoundItemCT::CreateText("DA 1,0,90", 8, 47));
  a->Bounds.push_back(std::make_unique<InstBoundPointCT>(8.2, 47.2));
  a->Bounds.push_back(std::make_unique<InstBoundArcCT>(1, 8.15, 47.15, 8.25, 47.2, 8.1, 47.2));
  a->Bounds.push_back(std::make_unique<InstBoundCircleCT>(8.3, 47.3, 1.0 / 3));
  list.push_back(std::move(a));
  // An unselected airspace is left out of the written file, so only two airspaces come back.
  auto hidden = std::make_unique<InstAirspaceCT>("Hidden", "", 100);
  hidden->Selected = false;
  hidden->Bounds.push_back(std::make_unique<InstBoundPointCT>(1, 1));
  list.push_back(std::move(hidden));
  auto b = std::make_unique<InstAirspaceCT>("B", "", 350);
  // Values this small check that the writer keeps enough digits: the longitude must come back
  // within 1e-18, and the latitude exactly.
  b->Bounds.push_back(std::make_unique<InstBoundPointCT>(-0.000123456789012345, 1e-7));
  list.push_back(std::move(b));

  const std::string xml = WriteAirspaceXml(list);
  EXPECT_EQ(xml.find("Hidden"), std::string::npos) << "unselected airspaces are not written";
  // Ids follow an item's place in Bounds, counting from 1, so the text item in place 2 leaves a
  // gap between 1 and 3.
  EXPECT_NE(xml.find("<point id=\"1\""), std::string::npos);
  EXPECT_NE(xml.find("<point id=\"3\""), std::string::npos) << "the user item's id is skipped";
  EXPECT_EQ(xml.find("<point id=\"2\""), std::string::npos);
  // A warning distance of 0 writes no warndist attribute, and reading without one gives 0 again.
  EXPECT_EQ(xml.find("warndist=\"0\""), std::string::npos);
  EXPECT_NE(xml.find("<producer program=\"Quillbar\""), std::string::npos);

  InstAirspaceListCT back;
  ASSERT_TRUE(ReadAirspaceXml(xml, "back.va5", back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->Name, "Z\xC3\xBCrich <TMA>");
  EXPECT_EQ(back[0]->Description, "GND; FL100");
  EXPECT_EQ(back[0]->WarnDist, 0);
  ASSERT_EQ(back[0]->Bounds.size(), 4u) << "the user item is not kept";
  EXPECT_EQ(back[0]->Bounds[0]->Lon, 8.1);
  // Bounds[1] is now the point that stood third before the user item was dropped.
  EXPECT_EQ(back[0]->Bounds[1]->Lat, 47.2);
  const auto &arc = dynamic_cast<const InstBoundArcCT &>(*back[0]->Bounds[2]);
  EXPECT_EQ(arc.Direction, 1);
  EXPECT_EQ(arc.Lon, 8.15);
  EXPECT_EQ(arc.StartPoint.Lon, 8.25);
  EXPECT_EQ(arc.EndPoint.Lon, 8.1);
  const auto &circle = dynamic_cast<const InstBoundCircleCT &>(*back[0]->Bounds[3]);
  EXPECT_NEAR(circle.RadiusKm, 1.0 / 3, 1e-15);
  EXPECT_EQ(back[1]->WarnDist, 350);
  EXPECT_NEAR(back[1]->Bounds[0]->Lon, -0.000123456789012345, 1e-18);
  EXPECT_EQ(back[1]->Bounds[0]->Lat, 1e-7);
}

TEST(AirspaceXml, EveryCircleTheReadersTakeWritesAndReadsBack) {
  // The largest radius the model keeps, once from an OpenAir file.
  InstAirspaceListCT list = ReadOpenAirText("AC D\nV X=47:00:00 N 008:00:00 E\nDC 153.8\nDC 0\n");
  ASSERT_EQ(list.size(), 1u);
  ASSERT_EQ(list[0]->Bounds.size(), 2u);
  InstAirspaceListCT back;
  ASSERT_TRUE(ReadAirspaceXml(WriteAirspaceXml(list), "back.va5", back));
  ASSERT_EQ(back.size(), 1u);
  ASSERT_EQ(back[0]->Bounds.size(), 2u);
  EXPECT_DOUBLE_EQ(dynamic_cast<const InstBoundCircleCT &>(*back[0]->Bounds[0]).RadiusKm, 153.8 * 1.852);
  EXPECT_EQ(dynamic_cast<const InstBoundCircleCT &>(*back[0]->Bounds[1]).RadiusKm, 0);
  // Drawn with the radius it has: its polygon lies within 2.2 degrees of
  // the centre (a radius beyond the grid would come out as some 47 degrees).
  for (const auto &p : back[0]->GetPolygon()) EXPECT_LT(std::hypot(p->Lon - 8, p->Lat - 47), 4.0);

  // What the model cannot keep stops the own file at its line, too.
  for (const char *radius : {"inf", "1e308", "286", "-1", "nan"}) {
    // Each radius the model cannot keep, whether infinite, too large, negative or not a number,
    // must throw at the circle element's line, the third line of the text.
    InstAirspaceListCT none;
    try {
      ReadAirspaceXml(std::string("<DATA>\n<airspace name=\"x\">\n<circle longitude=\"8\" latitude=\"47\" radius=\"") +
                          radius + "\"/>\n</airspace></DATA>",
                      "c.va5", none);
      ADD_FAILURE() << radius << " read";
    } catch (const EParseError &e) {
      EXPECT_EQ(e.Line(), 3u) << radius;
    }
  }

  // A circle edited in the tree keeps its radius when the new one could
  // not be written and read back.
  InstBoundCircleCT circle(8, 47, 5);
  // 3000000 km lies beyond the model, so the edit leaves RadiusKm at 5. A radius of 12.5 km is
  // taken.
  circle.SetDisplayText(0, "c1: 8.0, 47.0; 3000000 km");
  EXPECT_EQ(circle.RadiusKm, 5);
  circle.SetDisplayText(0, "c1: 8.0, 47.0; 12.5 km");
  EXPECT_EQ(circle.RadiusKm, 12.5);
}

TEST(AirspaceXml, OlderAttributesAndFaults) {
  InstAirspaceListCT list;
  // The older Airspace element takes its class as the name and floor; ceiling as the description.
  // The decimal comma in 8,5 reads as 8.5, and an unknown child element is passed over.
  ASSERT_TRUE(ReadAirspaceXml("<DATA><Airspace class=\"C\" floor=\"GND\" ceiling=\"FL95\">"
                              "<point longitude=\"8,5\" latitude=\"47\"/><other/></Airspace>"
                              "<airspace floor=\"GND\"/></DATA>",
                              "old.va5", list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Name, "C");
  EXPECT_EQ(list[0]->Description, "GND; FL95");
  EXPECT_EQ(list[0]->Bounds[0]->Lon, 8.5);
  // An airspace without a name gets the placeholder <name>, and without warndist a distance of 0.
  EXPECT_EQ(list[1]->Name, "<name>");
  EXPECT_EQ(list[1]->Description, "GND");
  EXPECT_EQ(list[1]->WarnDist, 0);

  InstAirspaceListCT none;
  // A file without any airspace reads as false instead of throwing.
  EXPECT_FALSE(ReadAirspaceXml("<DATA><producer/></DATA>", "empty.va5", none));
  try {
    ReadAirspaceXml("<DATA>\n<airspace name=\"x\">\n<point longitude=\"8\"/>\n</airspace></DATA>", "p.va5", none);
    FAIL() << "no error";
  } catch (const EParseError &e) {
    EXPECT_EQ(e.Line(), 3u);
    EXPECT_EQ(e.RawLine(), "<point longitude=\"8\"/>");
  }
  // XML whose elements are not closed in order throws as well.
  EXPECT_THROW(ReadAirspaceXml("<DATA>\n<airspace>\n</DATA>", "broken.va5", none), EParseError);
}

// ---- SwissMap 50 ----------------------------------------------------------------------

TEST(SwissMapAirspaces, CircleFromCornersAndPolygon) {
  InstAirspaceListCT list;
  ASSERT_TRUE(ReadSwissMapAirspaces(Fixture("shapes.smo"), "shapes.smo", list));
  ASSERT_EQ(list.size(), 2u) << "the GPS symbol is no airspace";
  EXPECT_EQ(list[0]->Name, "Test circle");
  EXPECT_EQ(list[0]->Description, "GND-FL100");
  ASSERT_EQ(list[0]->Bounds.size(), 1u);
  const auto &circle = dynamic_cast<const InstBoundCircleCT &>(*list[0]->Bounds[0]);
  // The 1 km radius comes from the circle's two corners. Its centre is compared with CHtoWGS's
  // result for grid point 621.1 / 210.6.
  EXPECT_DOUBLE_EQ(circle.RadiusKm, 1);
  double lon = 0, lat = 0;
  ASSERT_TRUE(CHtoWGS(621.1, 210.6, lon, lat));
  EXPECT_DOUBLE_EQ(circle.Lon, lon);
  EXPECT_DOUBLE_EQ(circle.Lat, lat);
  EXPECT_EQ(list[1]->Name, "ASP003") << "a symbol without note is named by its number";
  EXPECT_EQ(list[1]->Bounds.size(), 3u);
}

// ---- Read, saved in the own file, opened again -------------------------------------------

// What a reader takes, the own file holds: saved and opened again it gives
// the same airspaces (a tab in a name included), and saved again the same
// file. What the own file cannot hold (a position off the globe, a radius
// beyond the model's) and a number that does not read whole, every reader
// refuses at its line, as the own file does.
struct RoundTripCaseT {
  // refusedLine 0 means the bytes must read and come back unchanged through the own file. Any
  // other value means Read must throw naming that line, with reason among the words of what().
  const char *name;
  int format;  // 0 OpenAir, 1 the own file, 2 SwissMap 50
  std::string bytes;
  std::size_t refusedLine;  // 0: read
  const char *reason = "radius lies from 0 to";  // words of the refusal
  const char *firstName = nullptr;  // the first airspace's name, read and opened again
};
void PrintTo(const RoundTripCaseT &c, std::ostream *os) { *os << c.name; }

// A SwissMap 50 circle of the given radius in km around 700 km east, 100 km
// north: its corners lie the radius east and west of it.
std::string SwissMapCircle(int radiusKm) {
  // y carries the easting and x the northing, in metres. For 285 km the corners stand at 415000
  // and 985000 east, both 100000 north. Their gap of 570 km halves to the radius. The sixth line
  // gives the note as the name.
  return "Type1=Circle\r\nCircle1_Point1y=" + std::to_string((700 - radiusKm) * 1000) +
         "\r\nCircle1_Point1x=100000\r\nCircle1_Point2y=" + std::to_string((700 + radiusKm) * 1000) +
         "\r\nCircle1_Point2x=100000\r\nCircle1_NoteLine1=Wide\r\n";
}

std::unique_ptr<AirspaceFormatCT> AirspaceFormat(int format) {
  // Any format other than 0 or 1 gives the SwissMap 50 reader.
  if (format == 0) return std::make_unique<OpenAirFormatCT>();
  if (format == 1) return std::make_unique<OwnAirspaceFormatCT>();
  return std::make_unique<SwissMapAirspaceFormatCT>();
}

// Reads bytes in the format, saves them in the own file and opens that:
// the airspaces come back as they were read, user items aside, and the file
// saved from them is the same (but for the ids, which skip a user item's
// place).
void ExpectSavedAndOpenedAgain(int format, const std::string &bytes, const char *firstName = nullptr) {
  NullOperationCT op;
  InstAirspaceListCT read;
  // The read is not wrapped in an assertion. A throw here propagates out of the helper and fails
  // the calling test.
  AirspaceFormat(format)->Read(bytes, "read", read, op);
  const OwnAirspaceFormatCT own;
  const std::string saved = own.Write(read, op);
  InstAirspaceListCT back;
  ASSERT_NO_THROW(own.Read(saved, "saved.va5", back, op));
  // The counts must match. Items are then compared by kind and display text, after user items are
  // dropped from what was read.
  ASSERT_EQ(back.size(), read.size());
  if (firstName) {
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read[0]->Name, firstName) << "as read";
    EXPECT_EQ(back[0]->Name, firstName) << "opened again";
  }
  bool userItems = false;
  for (std::size_t a = 0; a < read.size(); ++a) {
    SCOPED_TRACE("airspace " + std::to_string(a + 1) + " " + read[a]->Name);
    EXPECT_EQ(back[a]->Name, read[a]->Name);
    EXPECT_EQ(back[a]->Description, read[a]->Description);
    EXPECT_EQ(back[a]->WarnDist, read[a]->WarnDist);
    std::vector<const InstBoundItemCT *> kept;
    for (const auto &item : read[a]->Bounds)
      if (item->Kind != boundKindET::bkUserEC)
        kept.push_back(item.get());
      else
        userItems = true;
    ASSERT_EQ(back[a]->Bounds.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(back[a]->Bounds[i]->Kind, kept[i]->Kind);
      // Both sides use the index of the item's place among the kept items, so an index shifted by
      // a dropped user item does not show as a difference.
      EXPECT_EQ(back[a]->Bounds[i]->GetDisplayText(static_cast<int>(i)), kept[i]->GetDisplayText(static_cast<int>(i)));
    }
  }
  if (!userItems) EXPECT_EQ(own.Write(back, op), saved);
}

class AirspaceRoundTripTest : public ::testing::TestWithParam<RoundTripCaseT> {};

TEST_P(AirspaceRoundTripTest, WhatIsReadIsSavedAndOpenedAgain) {
  const RoundTripCaseT &c = GetParam();
  if (c.refusedLine == 0) {
    ExpectSavedAndOpenedAgain(c.format, c.bytes, c.firstName);
    return;
  }
  // A refused case only checks the line and the reason's words. Nothing is saved.
  NullOperationCT op;
  InstAirspaceListCT read;
  try {
    AirspaceFormat(c.format)->Read(c.bytes, "spoiled", read, op);
    ADD_FAILURE() << "read";
  } catch (const EParseError &e) {
    EXPECT_EQ(e.Line(), c.refusedLine);
    EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AirspaceRoundTripTest,
    ::testing::Values(
        // rejects first
        RoundTripCaseT{"SwissMapCircleOf300Km", 2, SwissMapCircle(300), 5},
        RoundTripCaseT{"SwissMapCircleOf286Km", 2, SwissMapCircle(286), 5},
        RoundTripCaseT{"OpenAirCircleOf286Km", 0, "AC D\nV X=47:00:00 N 008:00:00 E\nDC 154.4\n", 3},
        RoundTripCaseT{"OwnFileCircleOf286Km", 1,
                       "<DATA>\n<airspace name=\"x\">\n<circle longitude=\"8\" latitude=\"47\" radius=\"286\"/>\n"
                       "</airspace></DATA>",
                       3},
        // Numbers the own file could not write back: the largest double as a
        // longitude is written as 1.79769313486232e+308, beyond any double.
        RoundTripCaseT{"OwnFileCentreAtTheLargestLongitude", 1,
                       "<DATA>\n<airspace name=\"x\">\n"
                       "<circle longitude=\"1.7976931348623157e308\" latitude=\"47\" radius=\"5\"/>\n"
                       "</airspace></DATA>",
                       3, "lies outside -180 to 180 degrees"},
        RoundTripCaseT{"OwnFilePointAtLatitude1000", 1,
                       "<DATA>\n<airspace name=\"x\">\n<point longitude=\"8\" latitude=\"1000\"/>\n"
                       "</airspace></DATA>",
                       3, "lies outside -90 to 90 degrees"},
        RoundTripCaseT{"OwnFilePointAtLatitude90_5", 1,
                       "<DATA>\n<airspace name=\"x\">\n<point longitude=\"8\" latitude=\"90.5\"/>\n"
                       "</airspace></DATA>",
                       3, "the latitude 90.5 lies outside -90 to 90 degrees"},
        RoundTripCaseT{"OwnFileArcEndingBeyond180", 1,
                       "<DATA>\n<airspace name=\"x\">\n<arc direction=\"1\"><center longitude=\"8\" latitude=\"47\"/>"
                       "<start longitude=\"8.1\" latitude=\"47\"/>\n"
                       "<end longitude=\"180.5\" latitude=\"47.1\"/></arc>\n"
                       "</airspace></DATA>",
                       4, "lies outside -180 to 180 degrees"},
        RoundTripCaseT{"OwnFileArcDirectionNoNumber", 1,
                       "<DATA>\n<airspace name=\"x\">\n"
                       "<arc direction=\"left\"><center longitude=\"8\" latitude=\"47\"/>"
                       "<start longitude=\"8.1\" latitude=\"47\"/><end longitude=\"8\" latitude=\"47.1\"/></arc>\n"
                       "</airspace></DATA>",
                       3, "direction of an arc is no whole number"},
        // A radius that does not read whole, which would have been read in part.
        RoundTripCaseT{"OpenAirRadiusBeyondAnyDouble", 0, "AC D\nV X=47:00:00 N 008:00:00 E\nDC 1e999\n", 3,
                       "is no number of nautical miles"},
        RoundTripCaseT{"OpenAirRadiusInHex", 0, "AC D\nV X=47:00:00 N 008:00:00 E\nDC 0x10\n", 3,
                       "is no number of nautical miles"},
        RoundTripCaseT{"OpenAirRadiusWithADecimalComma", 0, "AC D\nV X=47:00:00 N 008:00:00 E\nDC 12,5\n", 3,
                       "is no number of nautical miles"},
        RoundTripCaseT{"SwissMapMetresNotWhole", 2,
                       "Type1=Polygon\r\nPolygon1_Point1y=600000.5\r\nPolygon1_Point1x=200000\r\n", 2,
                       "needs whole metres"},
        // 2^32 km and 600 m: cut to 32 bits it would be a point of the grid.
        RoundTripCaseT{"SwissMapNorthingBeyondAnInt", 2,
                       "Type1=Polygon\r\nPolygon1_Point1y=600000\r\nPolygon1_Point1x=4294967296600000\r\n", 3,
                       "needs whole metres"},
        RoundTripCaseT{"SwissMapEastingBeyondAnInt", 2,
                       "Type1=Polygon\r\nPolygon1_Point1y=4294967296600000\r\nPolygon1_Point1x=200000\r\n", 2,
                       "needs whole metres"},
        // read
        RoundTripCaseT{"SwissMapCircleOf285Km", 2, SwissMapCircle(285), 0},
        RoundTripCaseT{"SwissMapShapes", 2, Fixture("shapes.smo"), 0},
        RoundTripCaseT{"OpenAirFile", 0, Fixture("zurich.txt"), 0},
        RoundTripCaseT{"OpenAirLargestCircleArcsAndAUserItem", 0,
                       "AC D\nAN Edge\nAL GND\nAH FL95\nV X=47:00:00 N 008:00:00 E\nDC 153.8\nV D=-\n"
                       "DB 47:01:00 N 008:00:00 E, 47:00:00 N 008:01:30 E\nDA 2,0,90\nDP 89:59:59 S 179:59:59 W\n",
                       0},
        RoundTripCaseT{"OwnFileOnTheEdgesOfTheGlobe", 1,
                       "<DATA><airspace name=\"Edges\"><point longitude=\"180\" latitude=\"-90\"/>"
                       "<point longitude=\"-180\" latitude=\"90\"/>"
                       "<circle longitude=\"-180\" latitude=\"-90\" radius=\"0\"/>"
                       "</airspace></DATA>",
                       0},
        RoundTripCaseT{"OpenAirNameWithATab", 0, "AC D\nAN Zone\tA\nAL GND\nDP 47:00:00 N 008:00:00 E\n", 0, "",
                       "Zone\tA: D"},
        RoundTripCaseT{"OwnFileNameWithATab", 1,
                       "<DATA><airspace name=\"Zone&#9;A\"><point longitude=\"8\" latitude=\"47\"/>"
                       "</airspace></DATA>",
                       0, "", "Zone\tA"},
        RoundTripCaseT{"OpenAirNameWithControlBytes", 0,
                       "AC D\nAN Zone\x01" "A\x1B\nAL GND\x7F\nDP 47:00:00 N 008:00:00 E\n", 0},
        RoundTripCaseT{"OwnFileNameWithACharacterReference", 1,
                       "<DATA><airspace name=\"Zone&#1;A\" descr=\"a&#9;b&#13;&#10;c\">"
                       "<point longitude=\"8\" latitude=\"47\"/></airspace></DATA>",
                       0},
        RoundTripCaseT{"SwissMapNoteWithAControlByte", 2,
                       "Type1=Polygon\r\nPolygon1_Point1y=600000\r\nPolygon1_Point1x=200000\r\n"
                       "Polygon1_NoteLine1=Zone\x02" "A\r\n",
                       0},
        RoundTripCaseT{"OwnFile", 1,
                       "<DATA><airspace name=\"A &amp; B\" descr=\"GND; FL95\" warndist=\"350\">"
                       "<point longitude=\"8.1\" latitude=\"47.1\"/>"
                       "<circle longitude=\"8\" latitude=\"47\" radius=\"285\"/>"
                       "<arc direction=\"1\"><center longitude=\"8\" latitude=\"47\"/>"
                       "<start longitude=\"8.1\" latitude=\"47\"/><end longitude=\"8\" latitude=\"47.1\"/></arc>"
                       "</airspace></DATA>",
                       0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AirspaceRoundTrip, SharedOpenAirFilesAreSavedAndOpenedAgain) {
  // Skipped when the shared airspace data is not present. Each file's name goes into any failure
  // message.
  QB_REQUIRE_SHARED_DATA("airspace");
  const auto files = qbtest::SharedDataFiles("airspace", {".txt", ".openair"});
  ASSERT_FALSE(files.empty());
  for (const auto &path : files) {
    SCOPED_TRACE(path.filename().string());
    ExpectSavedAndOpenedAgain(0, qbtest::ReadFileBytes(path));
  }
}

// ---- Not this format -----------------------------------------------------------------

TEST(AirspaceFormats, EachRefusesTheOthersFiles) {
  InstAirspaceListCT list;
  auto a = std::make_unique<InstAirspaceCT>("A", "", 0);
  a->Bounds.push_back(std::make_unique<InstBoundPointCT>(8.1, 47.1));
  list.push_back(std::move(a));
  // The three formats' own files, in the same order as the readers below, with a waypoint file in
  // place 3 that no reader owns.
  const std::string files[] = {Fixture("zurich.txt"), WriteAirspaceXml(list), Fixture("shapes.smo"),
                               qbtest::ReadFileBytes(qbtest::SourceDir() / "tests/formats/data/waypoints/runde.cup")};
  const std::unique_ptr<AirspaceFormatCT> formats[] = {std::make_unique<OpenAirFormatCT>(),
                                                       std::make_unique<OwnAirspaceFormatCT>(),
                                                       std::make_unique<SwissMapAirspaceFormatCT>()};
  NullOperationCT op;
  // f == k pairs a reader with its own file and must read. Every other pair, the waypoint file
  // included, must throw EParseError.
  for (std::size_t f = 0; f < 3; ++f)
    for (std::size_t k = 0; k < 4; ++k) {
      SCOPED_TRACE(std::to_string(f) + " reading " + std::to_string(k));
      InstAirspaceListCT read;
      if (f == k)
        EXPECT_NO_THROW(formats[f]->Read(files[k], "own", read, op));
      else
        EXPECT_THROW(formats[f]->Read(files[k], "other", read, op), EParseError);
    }
}

}  // namespace
