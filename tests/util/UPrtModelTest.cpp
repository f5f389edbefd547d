// The arithmetic of the print helpers: grid columns on paper, cell texts
// cut for paper, the pages of a tree print, labels beside their marks.
#include "util/UPrtModel.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

TEST(PrintHelpersModel, AGridTooWideIsScaledAndTheMarginStaysNarrow) {
  ResetGridCellMargin();
  // 96 ppi: (86 + 10) px = 1 inch = 254; two columns = 508, twice 254.
  double scale = 0;
  std::vector<int> w = GridColumnsOnPaper({86, 86}, 96, 254, &scale);
  EXPECT_DOUBLE_EQ(scale, 0.5);
  EXPECT_EQ(w, (std::vector<int>{127, 127}));
  EXPECT_EQ(GridCellMargin(), 1);
  // A later narrow grid keeps the cell margin of 1.
  w = GridColumnsOnPaper({94}, 96, 2000, &scale);
  EXPECT_DOUBLE_EQ(scale, 1.0);
  EXPECT_EQ(w, (std::vector<int>{254}));  // (94 + 2) px
  EXPECT_EQ(GridCellMargin(), 1);
  ResetGridCellMargin();
  EXPECT_EQ(GridColumnsOnPaper({0}, 96, 2000), (std::vector<int>{26}));  // 10 px of margins
}

TEST(PrintHelpersModel, CellTextsAreCutTo511CharactersOnACharacterBoundary) {
  EXPECT_EQ(CutCellText("short"), "short");
  EXPECT_EQ(CutCellText(std::string(600, 'a')).size(), 511u);
  std::string umlauts;
  for (int i = 0; i < 600; ++i) umlauts += "\xC3\xBC";  // ü
  const std::string cut = CutCellText(umlauts);
  EXPECT_EQ(cut.size(), 511u * 2);
  const std::string mixed = std::string(510, 'x') + "\xE2\x82\xAC" + "tail";  // 510 + euro + ...
  EXPECT_EQ(CutCellText(mixed), std::string(510, 'x') + "\xE2\x82\xAC");
  // A truncated sequence at the end is kept as it is, never read past.
  EXPECT_EQ(CutCellText("ab\xE2\x82"), "ab\xE2\x82");
}

TEST(PrintHelpersModel, TreeLinesContinueAtTheTopOfTheNextPage) {
  // 6 lines per page: page 1 has the title at line 0 and lines 2..4.
  const std::vector<treeLineT> lines = LayoutTreeLines({0, 1, 1, 2, 0, 1, 1, 1, 0}, 6);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0].page, 1);
  EXPECT_EQ(lines[0].line, 2);
  EXPECT_EQ(lines[2].line, 4);
  EXPECT_EQ(lines[3].page, 2);  // (5 + 1) % 6 == 0: a new page
  EXPECT_EQ(lines[3].line, 0);  // at its top, no title
  EXPECT_EQ(lines[3].level, 2);
  EXPECT_EQ(lines[7].page, 2);
  EXPECT_EQ(lines[8].page, 3);  // lines 0..4 of page 2 were full
  EXPECT_EQ(lines[8].line, 0);
  EXPECT_EQ(TreePageCount(lines), 3);
  // No division by a page without room: at least one line per page.
  for (int lpp : {0, -3, 1}) {
    const auto l = LayoutTreeLines({0, 0, 0}, lpp);
    EXPECT_EQ(TreePageCount(l), 4) << lpp;
  }
  EXPECT_EQ(TreePageCount({}), 1);
}

// A label tries its places in turn: the first inside the area and at least
// the gap from every taken box (a mark, a line, a label) wins.
TEST(PrintHelpersModel, ALabelTakesTheFirstPlaceFreeOfMarksAndLines) {
  const labelBoxT area{0, 0, 100, 50};
  const std::vector<labelBoxT> taken = {{40, 0, 1, 50},    // a line from top to bottom
                                        {60, 20, 5, 5}};  // a mark
  struct Case {
    const char *name;
    std::vector<labelBoxT> spots;
    int chosen;
  };
  const Case cases[] = {
      {"the first when free", {{10, 10, 20, 8}, {70, 10, 20, 8}}, 0},
      {"a gap short of the line", {{19, 10, 20, 8}, {70, 10, 20, 8}}, 1},
      {"just the gap from the line", {{18, 10, 20, 8}}, 0},
      {"just the gap right of the line", {{43, 0, 10, 8}}, 0},
      {"on the line, then near the mark", {{30, 10, 20, 8}, {44, 20, 15, 8}}, -1},
      {"a gap right of the mark", {{52, 22, 8, 8}, {66, 22, 8, 8}, {67, 22, 8, 8}}, 2},
      {"out of the area", {{-1, 10, 20, 8}, {90, 10, 20, 8}, {70, 45, 20, 8}, {70, 42, 20, 8}}, 3},
      {"no place", {}, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(FirstFreeBox(c.spots, area, taken, 2), c.chosen) << c.name;
  EXPECT_EQ(FirstFreeBox({{10, 10, 20, 8}}, area, {}, 2), 0) << "nothing taken";
  // A slanting line keeps the gap as a box does.
  const std::vector<labelLineT> slant = {{0, 0, 30, 30}};
  EXPECT_EQ(FirstFreeBox({{10, 0, 20, 8}, {25, 0, 10, 8}}, area, {}, 2, slant), 1);
}

// A piece of a line comes too near a box when it passes through the box
// grown by the gap; along the grown box's edge or through its corner it
// keeps the gap.
TEST(PrintHelpersModel, ALineNearABox) {
  const labelBoxT box{10, 10, 10, 10};  // grown by 2: 8 .. 22
  struct Case {
    const char *name;
    labelLineT line;
    bool near;
  };
  const Case cases[] = {
      {"across", {0, 15, 30, 15}, true},
      {"along the grown edge", {0, 8, 30, 8}, false},
      {"a pixel inside the grown edge", {0, 9, 30, 9}, true},
      {"through the grown corner", {0, 16, 16, 0}, false},
      {"past the corner, inside", {0, 17, 17, 0}, true},
      {"ends short of it", {0, 15, 7, 15}, false},
      {"ends in it", {15, 0, 15, 9}, true},
      {"ends before the grown edge", {15, 0, 15, 5}, false},
      {"ends on the grown edge", {0, 15, 8, 15}, false},
      {"a dot inside", {15, 15, 15, 15}, true},
      {"a dot on the grown edge", {8, 15, 8, 15}, false},
      {"a dot outside", {30, 30, 30, 30}, false},
      {"backwards across", {30, 12, 0, 18}, true},
  };
  for (const Case &c : cases) EXPECT_EQ(LineNearBox(c.line, box, 2), c.near) << c.name;
}

// The places around a mark come nearest first, each ring's places in the
// order of their direction's closeness to the wanted one.
TEST(PrintHelpersModel, LabelSpotsNearestFirstTowardTheWantedSide) {
  const labelBoxT mark{100, 100, 5, 5};
  struct Case {
    double toward;
    labelBoxT first;
  };
  const Case cases[] = {
      {90, {92, 90, 20, 8}},    // centred above, a gap clear
      {0, {107, 98, 20, 8}},    // right, on its height
      {180, {78, 98, 20, 8}},   // left
      {270, {92, 107, 20, 8}},  // below
  };
  for (const Case &c : cases) {
    const std::vector<labelBoxT> spots = LabelSpots(mark, 20, 8, 2, 6, c.toward, 2);
    ASSERT_FALSE(spots.empty());
    EXPECT_EQ(spots.front(), c.first) << c.toward;
    // The distance from the mark (the larger of across and along) never
    // falls, from the gap to the reach.
    int last = 0;
    for (const labelBoxT &b : spots) {
      const int d = std::max({mark.X - (b.X + b.W), b.X - (mark.X + mark.W), mark.Y - (b.Y + b.H), b.Y - (mark.Y + mark.H)});
      EXPECT_GE(d, last) << c.toward;
      EXPECT_GE(d, 2);
      EXPECT_LE(d, 6);
      last = d;
    }
  }
}

// A label stands nearest its mark clear of marks, labels and lines; where
// lines leave no such place within twice the reach, it stands on lines
// (the caller puts a room under it) near its mark; where taken boxes leave
// none, further off, up to four reaches; where nothing is free, beside its
// mark over what is there. Beyond the reach it stands where a reader takes
// it for its mark's: every other mark at least a reach further off.
TEST(PrintHelpersModel, ALabelBesideItsMarkClearOfLines) {
  const labelBoxT mark{100, 100, 5, 5};
  const labelBoxT page{0, 0, 300, 300};
  std::vector<labelLineT> ladder;  // lines 5 apart all round the mark
  for (int y = 40; y <= 170; y += 5) ladder.push_back({30, y, 180, y});
  std::vector<labelLineT> firstRing;  // lines 5 apart over the first ring only
  for (int y = 78; y <= 123; y += 5) firstRing.push_back({70, y, 135, y});
  struct Case {
    const char *name;
    labelBoxT area;
    std::vector<labelBoxT> taken;
    std::vector<labelLineT> lines;
    labelPlaceT::fitET fit;
    labelBoxT box;
    std::vector<labelBoxT> others = {};
  };
  const Case cases[] = {
      {"nothing in the way: centred above", page, {}, {}, labelPlaceT::Clear, {92, 90, 20, 8}},
      {"a line down to the mark: above, right of it", page, {}, {{95, 0, 95, 99}}, labelPlaceT::Clear, {98, 90, 20, 8}},
      {"lines all round: above, over them", page, {}, ladder, labelPlaceT::OverLines, {92, 90, 20, 8}},
      {"lines over the first ring: clear in the second", page, {}, firstRing, labelPlaceT::Clear, {60, 125, 20, 8}},
      {"the second ring's place by another mark: the next one", page, {}, firstRing, labelPlaceT::Clear,
       {125, 125, 20, 8}, {{55, 140, 5, 5}}},
      {"another mark far off changes nothing", page, {}, firstRing, labelPlaceT::Clear, {60, 125, 20, 8},
       {{20, 200, 5, 5}}},
      {"marks all round: above them", page, {{70, 70, 70, 70}}, {}, labelPlaceT::Clear, {92, 60, 20, 8}},
      {"marks all round, a line over them: above, over it", page, {{70, 70, 70, 70}}, {{0, 64, 300, 64}},
       labelPlaceT::OverLines, {92, 60, 20, 8}},
      {"marks all round, another mark above them: left of them", page, {{70, 70, 70, 70}}, {}, labelPlaceT::Clear,
       {48, 80, 20, 8}, {{100, 40, 5, 5}}},
      {"a gap from a taken box, over a line", page, {{50, 82, 110, 60}}, {{0, 71, 300, 71}}, labelPlaceT::OverLines,
       {92, 72, 20, 8}},
      {"marks all round further than four reaches: beside its mark over them", page, {{40, 40, 130, 130}}, {},
       labelPlaceT::Crowded, {92, 90, 20, 8}},
      {"no room: above, over the marks", page, {{0, 0, 300, 300}}, {}, labelPlaceT::Crowded, {92, 90, 20, 8}},
      {"an area smaller than the label: its corner", {100, 100, 10, 10}, {}, {}, labelPlaceT::Crowded,
       {100, 100, 20, 8}},
  };
  for (const Case &c : cases) {
    const labelPlaceT place = PlaceLabel(mark, 20, 8, c.area, c.taken, c.lines, 2, 10, 90, c.others);
    EXPECT_EQ(place.Fit, c.fit) << c.name;
    EXPECT_EQ(place.Box, c.box) << c.name;
  }
}

// Taken boxes all round a mark: the label goes out to the first ring clear
// of them within four reaches, where no other mark stands nearer; with
// none such it stands crowded beside its mark.
TEST(PrintHelpersModel, ALabelOutOfACrowdOrBesideItsMark) {
  const labelBoxT mark{498, 498, 4, 4};
  const labelBoxT area{0, 0, 1000, 1000};
  const struct {
    const char *name;
    labelBoxT square;  // taken, centred on the mark
    std::vector<labelBoxT> others;
    labelPlaceT::fitET fit;
    labelBoxT box;
  } cases[] = {
      {"taken further than four reaches: crowded beside the mark", {420, 420, 160, 160}, {}, labelPlaceT::Crowded,
       {504, 494, 40, 10}},
      {"out of the taken square, another mark further off", {440, 440, 120, 120}, {{686, 498, 4, 4}},
       labelPlaceT::Clear, {564, 496, 40, 10}},
  };
  for (const auto &c : cases) {
    const labelPlaceT place = PlaceLabel(mark, 40, 10, area, {mark, c.square}, {}, 2, 20, 0, c.others);
    EXPECT_EQ(place.Fit, c.fit) << c.name;
    EXPECT_EQ(place.Box, c.box) << c.name;
  }
}

// Marks on one another share a label: each joins the first group whose
// first mark it overlaps or touches.
TEST(PrintHelpersModel, MarksOnOneAnotherShareALabel) {
  using groupsT = std::vector<std::vector<std::size_t>>;
  EXPECT_EQ(MarkGroups({{0, 0, 4, 4}, {3, 3, 4, 4}, {10, 0, 4, 4}, {4, 0, 4, 4}, {20, 20, 0, 0}}),
            (groupsT{{0, 1, 3}, {2}, {4}}));
  EXPECT_EQ(MarkGroups({{0, 0, 4, 4}, {4, 0, 4, 4}, {8, 0, 4, 4}}), (groupsT{{0, 1}, {2}})) << "no chains";
  EXPECT_EQ(MarkGroups({}), groupsT{});
}

}  // namespace
