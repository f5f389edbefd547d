// The layout of a log book list on paper, its page count and the text of
// a cell.
#include "logbook/QBDbPrintModel.h"

#include <gtest/gtest.h>

namespace {

// Columns of 100, 300, 400, 500, 600 pixels at factor 1 on 1000 units.
const std::vector<listColumnInT> kColumns = {{100, true}, {300, true}, {400, true}, {500, true}, {600, true}};

TEST(ListPrintLayout, OneLineCutsWhatDoesNotFit) {
  const listLayoutT l = LayoutListColumns(kColumns, 1.0, 1000, 1, false);
  EXPECT_EQ(l.Lines, 1);
  EXPECT_EQ(l.Columns[0].Line, 1);
  EXPECT_EQ(l.Columns[1].Line, 1);
  EXPECT_EQ(l.Columns[2].Line, 1);  // 400 + 400 < 1000
  EXPECT_EQ(l.Columns[3].Line, 0);  // 800 + 500 >= 1000
  EXPECT_EQ(l.Columns[4].Line, 0);  // and everything after it
  EXPECT_DOUBLE_EQ(l.Right(), 800);
}

TEST(ListPrintLayout, ThreeLinesIndentContinuationsAndDropWhatIsBeyond) {
  const listLayoutT l = LayoutListColumns(kColumns, 1.0, 1000, 3, false);
  EXPECT_EQ(l.Lines, 3);
  struct Row {
    int line;
    double x;
  };
  const Row expected[] = {{1, 0}, {1, 100}, {1, 400}, {2, 100}, {3, 100}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(l.Columns[i].Line, expected[i].line) << i;
    EXPECT_DOUBLE_EQ(l.Columns[i].X, expected[i].x) << i;
  }
  // A sixth column beyond the third line is not printed.
  auto more = kColumns;
  more.push_back({700, true});
  const listLayoutT m = LayoutListColumns(more, 1.0, 1000, 3, false);
  EXPECT_EQ(m.Columns[5].Line, 0);
  // A hidden first column: no indent.
  auto hidden = kColumns;
  hidden[0].Shown = false;
  const listLayoutT h = LayoutListColumns(hidden, 1.0, 1000, 3, false);
  EXPECT_EQ(h.Columns[0].Line, 0);
  EXPECT_EQ(h.Columns[3].Line, 2);
  EXPECT_DOUBLE_EQ(h.Columns[3].X, 0);
}

TEST(ListPrintLayout, StretchFillsEachLine) {
  const listLayoutT l = LayoutListColumns(kColumns, 2.0, 2000, 3, true);
  // Factor 2: 200, 600, 800 | 1000 | 1200 on 2000 units.
  for (int line = 1; line <= l.Lines; ++line) {
    double right = 0;
    for (const auto &c : l.Columns)
      if (c.Line == line) right = c.X + c.Width;
    EXPECT_NEAR(right, 2000, 1e-9) << line;
  }
  EXPECT_DOUBLE_EQ(l.Columns[0].X, 0);
  // Continuation lines start at line 1's stretched first column.
  EXPECT_DOUBLE_EQ(l.Columns[3].X, l.Columns[0].Width);
  EXPECT_GT(l.Columns[0].Width, 200);
}

TEST(ListPrintPages, CountsWithTheFlightListsShorterFirstPage) {
  struct Row {
    const char *name;
    int records, lpp, height;
    bool flights;
    int stats;
    int perPage, first, pages;
  };
  const Row rows[] = {
      {"empty", 0, 73, 1, false, 0, 70, 70, 0},
      {"one page", 70, 73, 1, false, 0, 70, 70, 1},
      {"one more", 71, 73, 1, false, 0, 70, 70, 2},
      {"three lines", 100, 73, 3, false, 0, 22, 22, 5},
      {"flights, no statistics", 69, 73, 3, true, 0, 22, 22, 4},
      {"flights with statistics", 69, 73, 3, true, 12, 22, 18, 4},
      {"statistics fill page 1", 5, 20, 3, true, 30, 5, 0, 2},
      {"no room at all", 3, 2, 5, false, 0, 1, 1, 3},
  };
  for (const Row &r : rows) {
    const listPagesT p = CountListPages(r.records, r.lpp, r.height, r.flights, r.stats);
    EXPECT_EQ(p.RecordsPerPage, r.perPage) << r.name;
    EXPECT_EQ(p.FirstPageRecords, r.first) << r.name;
    EXPECT_EQ(p.PageCount, r.pages) << r.name;
    // The pages hold every record once, and the last page holds some.
    if (r.records > 0) {
      int covered = 0;
      for (int page = 1; page <= p.PageCount; ++page) {
        EXPECT_EQ(p.FirstRecordOf(page), covered) << r.name << " page " << page;
        covered += p.RecordsOn(page);
      }
      EXPECT_GE(covered, r.records) << r.name;
      EXPECT_LT(p.FirstRecordOf(p.PageCount), r.records) << r.name;
    }
  }
}

// A note written over several lines prints on its cell's one line: each
// line break, whatever its kind, becomes one blank.
TEST(ListCellText, EveryLineBreakBecomesOneBlank) {
  struct Row {
    const char *name, *text, *printed;
  };
  const Row rows[] = {
      {"one line", "Ruhig.", "Ruhig."},
      {"CR LF", "Nordwind.\r\nBasis 2600 m.", "Nordwind. Basis 2600 m."},
      {"LF", "Nordwind.\nBasis", "Nordwind. Basis"},
      {"CR", "Nordwind.\rBasis", "Nordwind. Basis"},
      {"LF CR is two breaks", "a\n\rb", "a  b"},
      {"empty line between", "a\r\n\r\nb", "a  b"},
      {"break at the end", "Landung am See.\r\n", "Landung am See. "},
      {"empty", "", ""},
  };
  for (const Row &r : rows) EXPECT_EQ(ListCellText(r.text), r.printed) << r.name;
  // At most 511 characters (umlauts count as one), breaks counted as the
  // blanks they become.
  std::string note;
  for (int i = 0; i < 300; ++i) note += "\xC3\xBC\r\n";
  const std::string printed = ListCellText(note);
  EXPECT_EQ(printed.size(), 256u * 2 + 255u) << "256 umlauts and 255 blanks";
  EXPECT_EQ(printed.find('\r'), std::string::npos);
}

}  // namespace
