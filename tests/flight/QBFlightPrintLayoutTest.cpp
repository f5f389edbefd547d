// The printed flight's page layout, page count and time windows.
#include "flight/QBFlightPrintLayout.h"

#include <gtest/gtest.h>

#include "FlightDrawFixture.h"
#include "app/QBPgLaytModel.h"

namespace {

TEST(FlightPrintPages, CountByLengthAndOrientation) {
  struct Case {
    const char *name;
    std::uint16_t flags;
    std::int32_t samples, rtime;
    bool portrait;
    int pages;
  } const cases[] = {
      {"1.5 h", 31, 5400, 5400, false, 1},
      {"2 h exactly", 31, 7200, 7200, true, 1},
      {"2 h and a second", 30, 7201, 7201, true, 2},
      {"5.5 h landscape", 30, 19800, 19800, false, 3},
      {"5.5 h portrait", 30, 19800, 19800, true, 2},
      {"5 h landscape: no empty last page", 30, 18000, 18000, false, 2},
      {"6 h portrait: no empty last page", 30, 21600, 21600, true, 2},
      {"6 h and a second portrait", 30, 21601, 21601, true, 3},
      {"single page bit", 31, 19800, 19800, false, 1},
      {"no samples", 30, 0, 19800, false, 1},
  };
  for (const Case &c : cases) {
    auto f = MakeFlight(c.samples, 1);
    f->flRTime = c.rtime;
    // flRTime is set apart from the sample count, so the "no samples" row keeps 5.5 h of recording
    // time and still gets one page.
    EXPECT_EQ(FlightPrintPages(c.flags, *f, c.portrait), c.pages) << c.name;
  }
}

TEST(FlightPrintPages, TimeWindows) {
  auto f = MakeFlight(19800, 1);  // 5.5 h
  EXPECT_EQ(PageTimeWindows(30, *f, 1, true), (std::vector<printWindowT>{{0, 7200}}));
  // Portrait page 2: hours 3 and 4 as two blocks.
  EXPECT_EQ(PageTimeWindows(30, *f, 2, true), (std::vector<printWindowT>{{7200, 14400}, {14400, 21600}}));
  // Landscape page 3 starts after 2 h + 3 h = 18000 s and spans three hours to 28800, past the
  // flight's end.
  EXPECT_EQ(PageTimeWindows(30, *f, 3, false), (std::vector<printWindowT>{{18000, 28800}}));
  // With the single-page bit set, the one window spans the whole 19800 s.
  EXPECT_EQ(PageTimeWindows(31, *f, 1, false), (std::vector<printWindowT>{{0, 19800}}));
}

TEST(FlightPrintFlagsTest, WhatAFlightCanPrint) {
  auto none = MakeFlight(0, 1);
  // Without samples, only the single-page and task-map flags survive. An altitude-only recording
  // loses fpfAux, while altitude with temperature keeps all five bits of 31.
  EXPECT_EQ(FlightPrintFlags(31, *none), fpfSinglePage | fpfTaskMap);
  auto alti = MakeFlight(10, 1, rmAltiEC);
  EXPECT_EQ(FlightPrintFlags(31, *alti), 31 & ~fpfAux);
  auto temp = MakeFlight(10, 1, rmAltiTempEC);
  EXPECT_EQ(FlightPrintFlags(31, *temp), 31);
}

TEST(FlightPrintLayoutTest, RectanglesOnTheGrid) {
  struct Case {
    const char *name;
    std::uint16_t flags;
    bool first, portrait;
    flightPrintRectsT rects;
  } const cases[] = {
      // Portrait 400 x 600: cells of 100 x 100 (4 x 6); landscape 600 x 400 (6 x 4).
      {"portrait, map, first page", 31, true, true,
       {{{0, 0, 200, 200}, {0, 200, 200, 300}, {200, 0, 400, 100}, {0, 300, 400, 450}, {0, 450, 400, 525},
         {0, 525, 400, 600}, {200, 100, 400, 300}}}},
      {"landscape, map, first page", 31, true, false,
       {{{0, 0, 200, 200}, {200, 0, 400, 100}, {400, 0, 600, 100}, {200, 100, 600, 250}, {200, 250, 600, 325},
         {200, 325, 600, 400}, {0, 200, 200, 400}}}},
      {"portrait, no map, single page, climb only", 7, true, true,
       {{{0, 0, 200, 200}, {200, 0, 400, 100}, {200, 100, 400, 200}, {0, 200, 400, 466}, {0, 466, 400, 600},
         {}, {}}}},
      {"landscape, no map, auxiliary only", 10, true, false,
       {{{0, 0, 200, 200}, {0, 200, 200, 300}, {0, 300, 200, 400}, {200, 0, 600, 200}, {}, {200, 200, 600, 300},
         {}}}},
      {"portrait, later page: two blocks", 30, false, true,
       {{{0, 300, 400, 450}, {0, 450, 400, 525}, {0, 525, 400, 600}, {0, 0, 400, 150}, {0, 150, 400, 225},
         {0, 225, 400, 300}, {}}}},
      {"landscape, later page", 14, false, false,
       {{{}, {}, {}, {0, 0, 600, 150}, {0, 150, 600, 225}, {0, 225, 600, 300}, {}}}},
  };
  for (const Case &c : cases) {
    // The seven rectangles are compared one by one. An empty one stands for a part the flags or
    // the page leave out, and index 6 holds the map.
    const flRectT area = c.portrait ? flRectT{0, 0, 400, 600} : flRectT{0, 0, 600, 400};
    const auto rects = CalcFlightPrintLayout(c.flags, c.first, area, c.portrait);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(rects[i], c.rects[i]) << c.name << ", rect " << i;
  }
}

}  // namespace

namespace {

TEST(FlightPrintLayoutTest, PageLayoutPreviewUsesIt) {
  // Installs the layout for the page layout preview. The reset at the end clears it, so later
  // tests do not run with it.
  InstallFlightPrintLayout();
  // A portrait sheet of the preview: 80 x 120.
  const auto page = ::CalcFlightPrintLayout(31, true, previewRectT{4, 4, 84, 124});
  // 80 x 120 split 4 x 6 gives cells of 20 x 20, so the first part's 2 x 2 cells end at 4 + 40 =
  // 44.
  EXPECT_EQ(page[0], (previewRectT{4, 4, 44, 44}));   // 2 x 2 of 20 x 20 cells
  EXPECT_EQ(page[6], (previewRectT{44, 24, 84, 64}));  // the map, columns 2-3, rows 1-2
  const auto wide = ::CalcFlightPrintLayout(31, true, previewRectT{0, 0, 120, 80});
  EXPECT_EQ(wide[6], (previewRectT{0, 40, 40, 80}));  // landscape: below the text
  SetFlightPrintLayoutCalc({});
}

}  // namespace
