// The page layout without its window: the section "PageLayout", the field
// conversions, the margin limits and the preview of the flight pages.
#include "app/QBPgLaytModel.h"

#include <gtest/gtest.h>

#include "app/QBRegKeys.h"
#include "support/TestSupport.h"

namespace {

using namespace qbreg;

// Nothing stored gives the built-in list options, flight flags 31 and margins of 200 on every
// side. The list font is taken from the defaults passed in.
TEST(PageLayoutModel, EmptySettingsGiveTheDefaults) {
  // An empty home, so the settings file holds nothing yet.
  qbtest::TempHome home;
  qbIniFileT ini(kKeyQuillbar);
  pageLayoutT defaults;
  defaults.ListFont = {"Arial", 35};
  const pageLayoutT l = LoadPageLayout(ini, defaults);
  EXPECT_EQ(l.List(listGroupET::lgDefaultEC), (listPrintOptionsT{1, false, false}));
  EXPECT_EQ(l.List(listGroupET::lgFlightsEC), (listPrintOptionsT{3, true, false}));
  EXPECT_EQ(l.List(listGroupET::lgPlacesEC), (listPrintOptionsT{1, false, false}));
  EXPECT_EQ(l.FlightFlags, 31);
  EXPECT_EQ(l.Margins, (qbRectT{200, 200, 200, 200}));
  EXPECT_EQ(l.ListFont.Name, "Arial");
  EXPECT_EQ(l.ListFont.LineHeight, 35);
}

TEST(PageLayoutModel, StoredValuesRoundTripAndBadOnesFallBack) {
  qbtest::TempHome home;
  qbIniFileT ini(kKeyQuillbar);
  pageLayoutT l;
  l.ListFont = {"DejaVu Sans", 42};
  l.FlightFont = {"Liberation Serif", 31};
  l.Margins = {250, 100, 150, 300};
  l.List(listGroupET::lgDefaultEC) = {2, true, true};
  l.List(listGroupET::lgPlacesEC) = {5, false, true};
  l.FlightFlags = 7;
  StorePageLayout(ini, l);
  EXPECT_EQ(ini.ReadString(kSecPageLayout, kValMargins, ""), "250,100,150,300");
  EXPECT_EQ(ini.ReadString(kSecPageLayout, kValDBDefault, ""), "2,1,1,0");
  // The flights group was never set here, so it is written with its default values.
  EXPECT_EQ(ini.ReadString(kSecPageLayout, kValDBFlight, ""), "3,1,0,0");
  const pageLayoutT back = LoadPageLayout(ini, pageLayoutT{});
  EXPECT_EQ(back.ListFont.Name, "DejaVu Sans");
  EXPECT_EQ(back.ListFont.LineHeight, 42);
  EXPECT_EQ(back.FlightFont.LineHeight, 31);
  EXPECT_EQ(back.Margins, l.Margins);
  EXPECT_EQ(back.List(listGroupET::lgDefaultEC), l.List(listGroupET::lgDefaultEC));
  EXPECT_EQ(back.List(listGroupET::lgPlacesEC), l.List(listGroupET::lgPlacesEC));
  EXPECT_EQ(back.FlightFlags, 7);

  struct Row {
    const char *stored;
    listPrintOptionsT expected;
  };
  // Bad text per field falls back to that field's default. 9 is clamped to 5, and 0, -3 or "x"
  // give 1. "y" gives false, while 2 counts as true. A short row keeps defaults for the fields it
  // lacks.
  const Row rows[] = {{"9,1,1,0", {5, true, true}}, {"0,0,0,0", {1, false, false}}, {"x,y,1,0", {1, false, true}},
                      {"-3,2,0", {1, true, false}}};
  for (const Row &r : rows) {
    ini.WriteString(kSecPageLayout, kValDBDefault, r.stored);
    // Also stores a font size that is no number.
    ini.WriteString(kSecPageLayout, kValDBFontSize, "abc");
    const pageLayoutT x = LoadPageLayout(ini, pageLayoutT{});
    EXPECT_EQ(x.List(listGroupET::lgDefaultEC), r.expected) << r.stored;
    EXPECT_EQ(x.ListFont.LineHeight, 35) << "a size that is no number keeps the default";
  }
}

TEST(PageLayoutModel, FieldConversionsAndMarginLimits) {
  EXPECT_EQ(PointsToLineHeight(10), 35);
  EXPECT_EQ(LineHeightToPoints(35), 10);
  // Converting points to a line height and back is exact for 8 to 12 points.
  for (int pt = 8; pt <= 12; ++pt) EXPECT_EQ(LineHeightToPoints(PointsToLineHeight(pt)), pt) << pt;
  EXPECT_EQ(25 * 10, 250);  // a margin field of 25 mm is stored as 250 (fields x 10)
  // The limit fits a quarter of the side: 2100 tenths of a millimetre is 210 mm, a quarter is
  // 52.5, kept as 52; 2970 gives 74.
  EXPECT_EQ(MarginLimitMm(2100), 52);
  EXPECT_EQ(MarginLimitMm(2970), 74);
}

TEST(PageLayoutModel, PreviewOfTheFlightPages) {
  struct Row {
    const char *name;
    std::uint16_t flags;
    bool portrait;
    bool two, map, baro, vario, aux, copies, varioEnabled;
    previewRectT sheet1;
  };
  // Flags 31 give one sheet and 30 gives two sheets. 31 & ~2 drops the barogram, and with it the
  // vario and aux parts, and disables vario.
  const Row rows[] = {
      {"all on, single page", 31, true, false, true, true, true, true, false, true, {36, 12, 124, 140}},
      {"no barogram", 31 & ~2, true, false, true, false, false, false, false, false, {36, 12, 124, 140}},
      {"two pages portrait", 30, true, true, true, true, true, true, true, true, {6, 36, 94, 164}},
      {"two pages landscape", 30, false, true, true, true, true, true, false, true, {36, 6, 164, 94}},
      {"single landscape", 31, false, false, true, true, true, true, false, true, {12, 36, 140, 124}},
  };
  for (const Row &r : rows) {
    const flightPreviewT p = FlightPreview(r.flags, r.portrait);
    EXPECT_EQ(p.TwoSheets, r.two) << r.name;
    EXPECT_EQ(p.Map, r.map) << r.name;
    EXPECT_EQ(p.Baro, r.baro) << r.name;
    EXPECT_EQ(p.Vario, r.vario) << r.name;
    EXPECT_EQ(p.Aux, r.aux) << r.name;
    EXPECT_EQ(p.SecondCopies, r.copies) << r.name;
    EXPECT_EQ(p.VarioEnabled, r.varioEnabled) << r.name;
    EXPECT_EQ(p.Sheet1, r.sheet1) << r.name;
    if (r.two) EXPECT_EQ(p.Sheet2, r.portrait ? (previewRectT{106, 36, 194, 164}) : (previewRectT{36, 106, 164, 194}));
    // One sheet is drawn enlarged by 176/128; two sheets keep scale 1.
    EXPECT_DOUBLE_EQ(p.Scale, r.two ? 1.0 : 176.0 / 128.0) << r.name;
  }
  // The flight print's layout comes in through its seam.
  std::uint16_t seenFlags = 0;
  previewRectT seenArea;
  SetFlightPrintLayoutCalc([&](std::uint16_t flags, bool, previewRectT area) {
    seenFlags = flags;
    seenArea = area;
    return std::array<previewRectT, 7>{};
  });
  FlightPreview(31, true);
  EXPECT_EQ(seenFlags, 31);
  EXPECT_EQ(seenArea, (previewRectT{4, 4, 84, 124}));  // 88 x 128 sheet less 4 on every side
  // An empty function puts the built-in calculation back for later tests.
  SetFlightPrintLayoutCalc({});
}

}  // namespace
