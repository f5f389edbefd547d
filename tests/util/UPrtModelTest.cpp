// The arithmetic of the print helpers: grid columns on paper, cell texts
// cut for paper, the pages of a tree print.
#include "util/UPrtModel.h"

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

TEST(PrintHelpersModel, LabelsMoveApartInTheOrderPlaced) {
  struct Case {
    const char *name;
    std::vector<labelBoxT> boxes;
    std::vector<int> x;  // as placed
  };
  const Case cases[] = {
      {"apart stay", {{0, 100, 20, 10}, {30, 100, 20, 10}}, {0, 30}},
      {"touching edges stay", {{0, 100, 20, 10}, {20, 100, 20, 10}, {0, 110, 20, 10}}, {0, 20, 0}},
      {"second moves right past the first", {{0, 100, 20, 10}, {5, 102, 20, 10}}, {0, 22}},
      {"third moves past both", {{0, 100, 20, 10}, {5, 100, 20, 10}, {10, 100, 20, 10}}, {0, 22, 44}},
      {"a gap between placed boxes is used", {{0, 100, 20, 10}, {50, 100, 20, 10}, {5, 100, 20, 10}}, {0, 50, 22}},
      {"one too wide for the gap goes on", {{0, 100, 20, 10}, {40, 100, 20, 10}, {5, 100, 30, 10}}, {0, 40, 62}},
      {"empty labels take no room", {{0, 100, 0, 10}, {0, 100, 20, 10}}, {0, 0}},
  };
  for (const Case &c : cases) {
    std::vector<int> x;
    for (const labelBoxT &b : SeparateLabels(c.boxes, 2)) x.push_back(b.X);
    EXPECT_EQ(x, c.x) << c.name;
  }
  // Down: the third below both others, x kept.
  const auto down = SeparateLabels({{0, 100, 20, 10}, {5, 100, 20, 10}, {10, 100, 20, 10}}, 1, true);
  EXPECT_EQ(down[1].Y, 111);
  EXPECT_EQ(down[2].Y, 122);
  EXPECT_EQ(down[2].X, 10);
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
}

}  // namespace
