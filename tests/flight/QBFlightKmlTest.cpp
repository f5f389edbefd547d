// The KML of a flight: colours and times, the document's parts checked
// through pugixml on small hand-made flights, and every real log written
// with each track setting, validated against the published schema and read
// back by two independent programs.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "app/QBCnvLib.h"
#include "flight/QBFlightAnalysis.h"
#include "flight/QBFlightKml.h"
#include "flight/QBIgcLib.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/FakeFlightLinks.h"
#include "support/ProcessCapture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace {

using qbtest::HaveProgram;
using qbtest::RunCapture;

// Loads the English language file from the source tree's data folder for one test and in its
// destructor releases it and clears the program folder, so no later test inherits the language.
class LanguageScope {
 public:
  LanguageScope() {
    SetProgramDir(qbtest::SourceDir() / "data");
    // Whether the language loaded is kept so each test can assert it before any text is produced.
    ok_ = InitLanguage("QBWRESEN.DLL");
  }
  ~LanguageScope() {
    ReleaseLanguage();
    SetProgramDir({});
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// n samples at recInt seconds, heading north-east from 8.5°E 46.8°N,
// altitudes 1000 + 3 i m, climbs from `vario` (repeated).
void MakeFlight(flDataT &f, int n, int recInt, const std::vector<int> &vario) {
  // This flight has altitude and speed samples plus a track, so all KML parts that draw the track
  // have data.
  f.SetRecMode(rmAltiSpeedEC);
  f.DataTypes.Include(dtTrackEC);
  f.RecInt = recInt;
  f.flDate = "2024.02.09";
  // Recording and take-off both start at 36000 s, 10:00:00, which the expected times below rely
  // on.
  f.flRStart = f.flSTime = 10 * 3600;
  f.flNum = 17;
  f.SetValCnt(n);
  for (int i = 0; i < n; ++i) {
    f.Alti()[i] = static_cast<std::int16_t>(1000 + 3 * i);
    // The vario pattern repeats: sample i takes entry i modulo its length, so {0} gives a flat
    // flight.
    f.Vario()[i] = static_cast<std::int16_t>(vario[static_cast<std::size_t>(i) % vario.size()]);
    // Per sample the track moves 0.0001° east and 0.00005° north, and its time is i × recInt
    // seconds.
    f.Track()[i] = {i * recInt, 8.5 + i * 0.0001, 46.8 + i * 0.00005};
  }
  f.VarioMax = 50;
  f.VarioMin = -50;
  f.LdIdx = n - 1;
}

// A parse failure is reported with the first 400 characters of the text; the possibly empty
// document is still returned.
pugi::xml_document Parse(const std::string &text) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(text.c_str())) << text.substr(0, 400);
  return doc;
}

// Collects the text of every node the XPath selects, in document order.
std::vector<std::string> Texts(const pugi::xml_document &doc, const char *xpath) {
  std::vector<std::string> out;
  for (const auto &n : doc.select_nodes(xpath)) out.push_back(n.node().text().get());
  return out;
}

// Longitude/latitude pairs of a coordinates text.
std::vector<std::pair<double, double>> Coords(const std::string &text) {
  std::vector<std::pair<double, double>> out;
  std::istringstream in(text);
  std::string tuple;
  while (in >> tuple) {
    double lon = 0, lat = 0;
    std::sscanf(tuple.c_str(), "%lf,%lf", &lon, &lat);
    out.emplace_back(lon, lat);
  }
  return out;
}

// Colours use KML's aabbggrr order; a zero climb is ffc0c0ff and each side fades linearly to pure
// red or blue, so half strength moves c0 (192) halfway to 00, giving 60 (96).
TEST(KmlClimbColor, ScalesAndLimits) {
  struct Row {
    int k, scale, max, min;
    const char *color;
  };
  const Row rows[] = {
      {25, 1, 0, 0, "ff6060ff"},    // half of +5 m/s
      {80, 1, 0, 0, "ff0000ff"},    // beyond the limit: full strength
      {0, 1, 0, 0, "ffc0c0ff"},     // no climb
      {-25, 1, 0, 0, "ffff6060"},   // half of -5 m/s
      {-120, 2, 0, 0, "ffff0000"},  // beyond -10 m/s
      {50, 2, 0, 0, "ff6060ff"},    // half of +10 m/s
      {20, 0, 40, -80, "ff6060ff"}, // the flight's own range
      {-40, 0, 40, -80, "ffff6060"},
      {10, 0, 0, 0, "ff0000ff"},    // no statistics: full colour, no division by 0
      {-10, 0, 0, 0, "ffff0000"},
      {0, 0, 0, 0, "ffc0c0ff"},
  };
  for (const Row &r : rows)
    EXPECT_EQ(KmlClimbColor(r.k, r.scale, r.max, r.min), r.color) << r.k << " scale " << r.scale << " max " << r.max;
}

// Values are tenths of m/s: above six tenths they are cut to whole metres toward zero (7 → 0, 25 →
// 20, -25 → -20, 99 → 90), while 5 drops to 4 and 6 stays 6.
TEST(KmlClimbClass, WholeMetresAboveSixTenths) {
  const std::pair<int, int> rows[] = {{0, 0}, {5, 4}, {6, 6}, {-5, -4}, {7, 0}, {25, 20}, {-25, -20}, {-7, 0}, {99, 90}};
  for (auto [v, cls] : rows) EXPECT_EQ(KmlClimbClass(v), cls) << v;
}

// Seconds are counted from the date's midnight and may exceed a day or be negative; the result
// rolls across months, years and the leap day.
TEST(KmlTime, LocalTimeRollsOverMidnight) {
  struct Row {
    const char *date;
    long long secs;
    const char *text;
  };
  const Row rows[] = {
      {"2024.02.09", 3600 + 61, "2024-02-09T01:01:01"},
      {"2024.02.09", 90000, "2024-02-10T01:00:00"},
      {"2024.12.31", 86400 + 5, "2025-01-01T00:00:05"},
      {"2024.02.28", 86400, "2024-02-29T00:00:00"},
      {"2024.03.01", -61, "2024-02-29T23:58:59"},
      {"2024.01.01", -86400, "2023-12-31T00:00:00"},
      {"", 5, ""},
      {"2024.13.01", 5, ""},
      {"24.02.09", 5, ""},
  };
  for (const Row &r : rows) EXPECT_EQ(KmlTime(r.date, r.secs), r.text) << r.date << " " << r.secs;
}

// Setting 3 draws the track as coloured Air and Ground lines and adds the animation, as the
// real-log test's layer checks also show.
TEST(FlightKml, ColoredTrackStylesAnimationAndOrder) {
  LanguageScope lang;
  ASSERT_TRUE(lang.ok());
  flDataT f;
  // Climb classes change at samples 3 and 6 (0 -> 2 m/s -> -1 m/s).
  MakeFlight(f, 35, 1, {0, 0, 0, 25, 25, 25, -12, -12, -12, -12, -12, -12, -12, -12, -12, -12, -12, -12, -12, -12,
                        -12, -12, -12, -12, -12, -12, -12, -12, -12, -12, -12, -12, -12, -12, -12});
  const std::string text = TFlight(f).KmlText({3, 1});
  pugi::xml_document doc = Parse(text);

  // Styles stand before the Document's ExtendedData and its features.
  bool seenOther = false;
  // Only the Document's direct children are checked; once any of these has been seen, a later
  // Style fails the test.
  for (pugi::xml_node c : doc.child("kml").child("Document").children()) {
    const std::string name = c.name();
    if (name == "ExtendedData" || name == "Folder" || name == "Placemark") seenOther = true;
    if (name == "Style") {
      EXPECT_FALSE(seenOther) << "Style after a feature";
    }
  }
  // Air: three lines; the first starts at sample 0, each next at the last
  // sample of the one before.
  auto air = doc.select_nodes("/kml/Document/Folder[name='Track']/Folder[name='Air']/Placemark");
  // The second line runs from sample 2 to 5, so its style follows sample 2's climb of 0; the third
  // starts at sample 5, which climbs 2.5 m/s, hence #als25.
  ASSERT_EQ(air.size(), 3u);
  auto first = Coords(air[0].node().child("LineString").child_value("coordinates"));
  auto second = Coords(air[1].node().child("LineString").child_value("coordinates"));
  ASSERT_EQ(first.size(), 3u);
  EXPECT_DOUBLE_EQ(first[0].first, 8.5);
  EXPECT_EQ(second.front(), first.back());
  EXPECT_EQ(std::string(air[0].node().child_value("styleUrl")), "#als0");
  EXPECT_EQ(std::string(air[1].node().child_value("styleUrl")), "#als0");  // climb of its first point
  EXPECT_EQ(std::string(air[2].node().child_value("styleUrl")), "#als25");
  // Samples 0 to 2 climb 0.0 and lie at 1000, 1003 and 1006 m.
  EXPECT_EQ(std::string(air[0].node().child_value("name")), "0.0..0.0 m/s, 1000..1006 m");
  EXPECT_STREQ(air[2].node().child_value("name"), "");  // the last line keeps no name
  const auto als25 = doc.select_node("/kml/Document/Style[@id='als25']/LineStyle");
  ASSERT_TRUE(als25);
  // The same colour KmlClimbColor gives for 25 at scale 1.
  EXPECT_STREQ(als25.node().child_value("color"), "ff6060ff");
  EXPECT_STREQ(als25.node().child_value("width"), "2");
  // Ground lines carry no altitude.
  auto ground = doc.select_nodes("/kml/Document/Folder[name='Track']/Folder[name='Ground']/Placemark");
  ASSERT_EQ(ground.size(), 3u);
  // No ",1000" appears because ground coordinates stop after latitude.
  EXPECT_EQ(std::string(ground[0].node().child("LineString").child_value("coordinates")).find(",1000"),
            std::string::npos);

  // Animation: a point every 10 s, each shown for 50 s.
  auto anim = doc.select_nodes("//Folder[name='Animation']/Placemark");
  // 35 samples at 1 s give points at 0, 10, 20 and 30 s; each TimeSpan ends 50 s after its start,
  // so the second one, starting 10:00:10, ends 10:01:00.
  ASSERT_EQ(anim.size(), 4u);
  EXPECT_EQ(Texts(doc, "//Folder[name='Animation']/Placemark/TimeSpan/begin"),
            (std::vector<std::string>{"2024-02-09T10:00:00", "2024-02-09T10:00:10", "2024-02-09T10:00:20",
                                      "2024-02-09T10:00:30"}));
  EXPECT_EQ(Texts(doc, "//Folder[name='Animation']/Placemark/TimeSpan/end")[1], "2024-02-09T10:01:00");
  EXPECT_EQ(std::string(anim[0].node().child("Point").child_value("coordinates")), "8.500000,46.800000,1000");
}

// Turnpoints 1 to 10 get numbered icons and later ones T; the list then ends with the landing icon
// and one more white diamond.
TEST(FlightKml, WaypointIconsAndEventMarks) {
  LanguageScope lang;
  ASSERT_TRUE(lang.ok());
  flDataT f;
  MakeFlight(f, 100, 2, {0});
  f.SetWPCnt(14);
  f.WP()[0] = {0, wkTakeoffEC, 0, 0, 0, 0, 8.5, 46.8};
  for (int i = 1; i <= 12; ++i) f.WP()[i] = {0, wkTurnpointEC, i * 10, 0, 0, 0, 0, 0};
  f.WP()[13] = {0, wkLandingEC, 198, 0, 0, 0, 8.6, 46.85};
  // Of the three marks, only the mfEvent one yields a PEV placemark, and its name counts it as the
  // third mark.
  f.SetmrkCnt(3);
  f.Mark()[0] = {5, mfStart};
  f.Mark()[1] = {10, mfRange};
  f.Mark()[2] = {20, mfEvent};
  const std::string text = TFlight(f).KmlText({0, 0});
  pugi::xml_document doc = Parse(text);
  std::vector<std::string> icons;
  for (const auto &href : Texts(doc, "/kml/Document/Folder[name='Waypoints']/Placemark/Style/IconStyle/Icon/href"))
    icons.push_back(href.substr(href.rfind('/') + 1));
  EXPECT_EQ(icons, (std::vector<std::string>{"blu-diamond.png", "1.png", "2.png", "3.png", "4.png", "5.png", "6.png",
                                             "7.png", "8.png", "9.png", "10.png", "T.png", "T.png", "grn-circle.png",
                                             "wht-diamond.png"}));
  auto pev = doc.select_nodes("//Placemark[starts-with(name,'PEV')]");
  ASSERT_EQ(pev.size(), 1u);
  EXPECT_STREQ(pev[0].node().child_value("name"), "PEV3");
  auto spot = pev[0].node().child("Style").child("IconStyle").child("hotSpot");
  // Hot spot x 0.5, y 0.0 anchors the icon at the middle of its lower edge.
  EXPECT_STREQ(spot.attribute("x").value(), "0.5");
  EXPECT_STREQ(spot.attribute("y").value(), "0.0");
  // The mark sits on sample 20, 40 s into the recording.
  EXPECT_NE(std::string(pev[0].node().child_value("description")).find("time: 10:00:40"), std::string::npos);
  // A turnpoint without position stands on the track at its time:
  // turnpoint 1 at 10 s is sample 5.
  auto tp1 = doc.select_node("/kml/Document/Folder[name='Waypoints']/Placemark[2]/Point/coordinates");
  EXPECT_EQ(std::string(tp1.node().text().get()), "8.500500,46.800250,1015 ");
  EXPECT_EQ(Texts(doc, "/kml/Document/Folder[name='Waypoints']/Placemark/name")[0].substr(0, 4), "TO: ");
  // Setting 0: one line named Track with every sample.
  auto track = doc.select_node("/kml/Document/Placemark[name='Track']/LineString/coordinates");
  EXPECT_EQ(Coords(track.node().text().get()).size(), 100u);
}

// The links resolve place 3, pilot 1 and glider 2 to names; the landing has place number 0 and
// gets a name built from its position.
TEST(FlightKml, PlacesPilotAndGliderTexts) {
  LanguageScope lang;
  ASSERT_TRUE(lang.ok());
  qbtest::FakeFlightLinks links;
  links.AddPlace(3, "Scheidegg", 8.5, 46.8, 1200);
  links.pilots[1] = "Anna Berg";
  links.gliders[2] = "Falke";
  flDataT f;
  MakeFlight(f, 10, 1, {0});
  f.flPiNr = 1;
  f.flGlNr = 2;
  f.SetWPCnt(2);
  f.WP()[0] = {3, wkTakeoffEC, 0, 0, 0, 0, 8.5, 46.8};
  f.WP()[1] = {0, wkLandingEC, 9, 0, 0, 0, 8.5009, 46.80045};
  pugi::xml_document doc = Parse(TFlight(f, &links, &links).KmlText({0, 0}));
  const auto names = Texts(doc, "/kml/Document/Folder[name='Waypoints']/Placemark/name");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "TO: Scheidegg");
  EXPECT_EQ(names[1].substr(0, 4), "LA: ");
  EXPECT_GT(names[1].size(), 4u);  // the position of a point without place
  const std::string description = doc.select_node("/kml/Document/description").node().text().get();
  EXPECT_NE(description.find("Anna Berg"), std::string::npos);
  EXPECT_NE(description.find("Falke"), std::string::npos);
  // The document name combines flight number 17, the date as dd.mm.yy and the 10:00:00 start.
  EXPECT_STREQ(doc.select_node("/kml/Document/name").node().text().get(), "Flight 17 of 09.02.24, 10:00:00");
}

// Switching LC_NUMERIC to German must not put "8,500000" into the coordinates, and KmlText must
// leave the locale set as it found it.
TEST(FlightKml, NumbersIgnoreTheProcessLocale) {
  LanguageScope lang;
  ASSERT_TRUE(lang.ok());
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  flDataT f;
  MakeFlight(f, 12, 1, {0, 30});
  const std::string text = TFlight(f).KmlText({3, 1});
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");  // left as it was
  // Restored before the remaining expectations, so a failure there cannot leave the process in
  // German.
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_NE(text.find("8.500000,46.800000,1000"), std::string::npos);
  EXPECT_EQ(text.find("8,500000"), std::string::npos);
}

// A German user's decimal comma stays out of the file: the names of the
// climb lines and the descriptions write "2.5", the pilot's own display
// texts keep their comma.
TEST(FlightKml, GermanNamesAndDescriptionsUseThePoint) {
  // Loads the German language and sets a decimal comma in the converter locale; both are undone
  // before any expectation, so a failure cannot leak them into later tests.
  SetProgramDir(qbtest::SourceDir() / "data");
  ASSERT_TRUE(InitLanguage("QBWRESGE.DLL"));
  const CnvLocaleT before = GetCnvLocale();
  CnvLocaleT german = before;
  german.DecimalSeparator = ',';
  SetCnvLocale(german);
  flDataT f;
  MakeFlight(f, 12, 1, {0, 0, 0, 25, 25, 25, -12, -12, -12, 7, 7, 7});
  f.SetWPCnt(2);
  f.WP()[0] = {0, wkTakeoffEC, 0, 0, 0, 0, 8.5, 46.8};
  f.WP()[1] = {0, wkLandingEC, 11, 0, 0, 0, 8.5011, 46.80055};
  const std::string text = TFlight(f).KmlText({3, 1});
  const std::string shown = VarioToStr(25, false, true);
  SetCnvLocale(before);
  ReleaseLanguage();
  SetProgramDir({});
  EXPECT_EQ(shown, "2,5") << "the display text keeps the user's comma";

  pugi::xml_document doc = Parse(text);
  std::vector<std::string> names = Texts(doc, "//Folder[name='Air']/Placemark/name");
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0].substr(0, 8), "0.0..0.0") << names[0];
  EXPECT_EQ(names[1].substr(0, 8), "0.0..2.5") << names[1];
  EXPECT_EQ(names[2].substr(0, 10), "-1.2..2.5 ") << names[2];
  std::vector<std::string> texts = names;
  for (const std::string &d : Texts(doc, "//Placemark/description")) texts.push_back(d);
  ASSERT_GT(texts.size(), names.size());
  for (const std::string &t : texts) {
    // The only commas are separators followed by a blank or between
    // longitude and latitude ("lon,lat:").
    std::string rest = t;
    for (const char *allowed : {", ", "lon,lat"})
      for (std::size_t at; (at = rest.find(allowed)) != std::string::npos;) rest.erase(at, std::strlen(allowed));
    EXPECT_EQ(rest.find(','), std::string::npos) << t;
  }
}

// Without a date no time can be written, yet setting 2 still places animation points at 0 and 10 s
// of the 12 samples.
TEST(FlightKml, NoDateNoTimeSpan) {
  LanguageScope lang;
  ASSERT_TRUE(lang.ok());
  flDataT f;
  MakeFlight(f, 12, 1, {0});
  f.flDate.clear();
  pugi::xml_document doc = Parse(TFlight(f).KmlText({2, 0}));
  EXPECT_EQ(doc.select_nodes("//Folder[name='Animation']/Placemark").size(), 2u);
  EXPECT_EQ(doc.select_nodes("//TimeSpan").size(), 0u);
}

TEST(FlightKml, FailedSaveNamesFileAndKeepsOldFile) {
  LanguageScope lang;
  ASSERT_TRUE(lang.ok());
  qbtest::TempDir dir;
  flDataT f;
  MakeFlight(f, 5, 1, {0});
  std::string error;
  // A folder that is a file cannot hold the KML.
  qbtest::WriteFileBytes(dir / "plain", "x");
  // The parent path is a regular file, so the write fails and the error text names the target
  // file.
  EXPECT_FALSE(TFlight(f).SaveKml(dir / "plain" / "f.kml", {0, 0}, error));
  EXPECT_NE(error.find("f.kml"), std::string::npos) << error;
  // A written file replaces an old one whole.
  qbtest::WriteFileBytes(dir / "f.kml", "old");
  // The error text left by the failed call must be cleared by a successful save.
  ASSERT_TRUE(TFlight(f).SaveKml(dir / "f.kml", {0, 0}, error)) << error;
  EXPECT_TRUE(error.empty());
  // The old three-byte content is gone; the file now starts with the XML declaration.
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "f.kml").substr(0, 5), "<?xml");
}

TEST(FlightKml, ShellOpenReportsFailure) {
  LanguageScope lang;
  ASSERT_TRUE(lang.ok());
  auto dialogs = std::make_shared<qbtest::RecordingDialogs>();
  auto old = SetUserDialogs(dialogs);
  std::vector<std::string> opened;
  // The opener records each file and returns 0 for success and 2 for any path containing "bad".
  TFlight::SetShellOpener([&](const std::string &file) {
    opened.push_back(file);
    return file.find("bad") != std::string::npos ? 2 : 0;
  });
  EXPECT_TRUE(TFlight::ShellOpen("/tmp/good.kml"));
  EXPECT_TRUE(dialogs->boxes.empty());
  EXPECT_FALSE(TFlight::ShellOpen("/tmp/bad.kml"));
  // In words, with the file's place, not a system error code.
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].caption, GetLangStr(1524));
  EXPECT_EQ(dialogs->boxes[0].text, FormatLangStr(6200, {"/tmp/bad.kml"}));
  EXPECT_NE(dialogs->boxes[0].text.find("\n/tmp/bad.kml\n"), std::string::npos) << dialogs->boxes[0].text;
  // Both calls reached the opener; only the failing one showed a box, whose text puts the path on
  // a line of its own.
  EXPECT_EQ(opened.size(), 2u);
  // Without any opener there is nothing to open with: the same words.
  TFlight::SetShellOpener({});
  EXPECT_FALSE(TFlight::ShellOpen("/tmp/none.kml"));
  ASSERT_EQ(dialogs->boxes.size(), 2u);
  EXPECT_EQ(dialogs->boxes[1].text, FormatLangStr(6200, {"/tmp/none.kml"}));
  SetUserDialogs(old);
}

// Every real log, with every track setting: the file validates, the mono
// line holds one coordinate per sample, and the folders and placemarks are
// where they belong.
class FlightKmlRealLog : public ::testing::TestWithParam<std::string> {};

// For settings 0 to 3: xmllint validates against the schema without network access, ogrinfo lists
// the expected layers, and for setting 0 gpsbabel reads the track back.
TEST_P(FlightKmlRealLog, ValidatesAndReadsBack) {
  QB_REQUIRE_SHARED_DATA("igc");
  if (!HaveProgram("xmllint", "--version")) GTEST_SKIP() << "xmllint not installed";
  const bool converter = HaveProgram("gpsbabel", "-V"), geodata = HaveProgram("ogrinfo", "--version");
  if (!converter || !geodata) GTEST_SKIP() << "gpsbabel or ogrinfo missing (tools/deps.sh installs them)";
  LanguageScope lang;
  ASSERT_TRUE(lang.ok());
  const auto xsd = qbtest::SharedData("xsd") / "ogckml22.xsd";
  std::filesystem::create_directories("kml-out");
  qbtest::TempDir dir;
  {
    const std::filesystem::path log = qbtest::SharedData("igc") / GetParam();
    flDataT f;
    try {
      auto igc = IgcDataCT::CreateFromFile(log);
      igc->FillFlData(f);
    } catch (const EIgcError &e) {
      // A log that cannot be loaded, or one with no samples below, ends the case without a
      // failure.
      return;  // a log without a usable fix is refused, never written
    }
    if (f.ValCnt() == 0) return;
    for (int setting = 0; setting <= 3; ++setting) {
      SCOPED_TRACE("track " + std::to_string(setting));
      const auto kml = dir / (log.stem().string() + "-" + std::to_string(setting) + ".kml");
      std::string error, out;
      ASSERT_TRUE(TFlight(f).SaveKml(kml, {setting, 1}, error)) << error;
      EXPECT_EQ(RunCapture({"xmllint", "--noout", "--nonet", "--schema", xsd.string(), kml.string()}, out, true), 0)
          << out.substr(0, 2000);
      EXPECT_EQ(RunCapture({"ogrinfo", "-ro", "-al", "-so", kml.string()}, out), 0);
      EXPECT_NE(out.find("Layer name: Waypoints"), std::string::npos) << out.substr(0, 1000);
      if (setting >= 2) {
        EXPECT_NE(out.find("Animation"), std::string::npos);
      }
      if (setting == 3) {
        EXPECT_NE(out.find("Layer name: Air"), std::string::npos) << out.substr(0, 1000);
        EXPECT_NE(out.find("Layer name: Ground"), std::string::npos);
      }
      // This one file is also copied to kml-out, which outlives the temporary folder.
      if (setting == 3 && log.filename() == "2024-02-09-XFH-000-01.IGC")
        std::filesystem::copy_file(kml, "kml-out/XFH.kml", std::filesystem::copy_options::overwrite_existing);
      if (setting != 0) continue;
      ASSERT_EQ(RunCapture({"gpsbabel", "-t", "-i", "kml", "-f", kml.string(), "-o", "unicsv", "-F", "-"}, out), 0);
      std::istringstream in(out);
      std::string line;
      // The header is checked and skipped; the rows that follow are number, latitude and
      // longitude.
      std::getline(in, line);  // the header names the columns
      ASSERT_EQ(line.substr(0, 18), "No,Latitude,Longit") << line;
      std::vector<std::pair<double, double>> seen;
      while (std::getline(in, line)) {
        int no = 0;
        double lat = 0, lon = 0;
        // Only rows that yield all three fields are counted.
        if (std::sscanf(line.c_str(), "%d,%lf,%lf", &no, &lat, &lon) == 3) seen.emplace_back(lon, lat);
      }
      // The track's points: the line, one per sample.
      ASSERT_EQ(seen.size(), static_cast<std::size_t>(f.ValCnt()));
      for (int i = 0; i < f.ValCnt(); ++i) {
        // 1e-6 matches the six decimals the KML coordinates carry.
        ASSERT_NEAR(seen[i].first, f.Track()[i].trLon, 1e-6) << i;
        ASSERT_NEAR(seen[i].second, f.Track()[i].trLat, 1e-6) << i;
      }
    }
  }
}

// When the shared folder holds no logs, the parameter "none" keeps the list non-empty.
std::vector<std::string> RealLogNames() {
  std::vector<std::string> names;
  for (const auto &log : qbtest::SharedDataFiles("igc", {".igc"})) names.push_back(log.filename().string());
  if (names.empty()) names.push_back("none");
  return names;
}

// Parameter names may only hold letters, digits and underscores, so "2024-02-09-XFH-000-01.IGC"
// becomes "2024_02_09_XFH_000_01_IGC".
std::string LogTestName(const ::testing::TestParamInfo<std::string> &info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(SharedLogs, FlightKmlRealLog, ::testing::ValuesIn(RealLogNames()), LogTestName);

}  // namespace
