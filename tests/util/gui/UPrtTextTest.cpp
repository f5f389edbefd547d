// Printed text in measured columns, read back from the PDF back end and as
// drawn: no text runs into another or stands without a gap beside it, a
// label over two columns is written whole, a table too wide for its area gets a
// smaller font and stays inside, the text flows into the next area and
// stops when the last one is full, and a long wrapped line with a tab
// keeps every word inside its area.
#include "util/gui/UPrtText.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiTest.h"
#include "support/PdfTools.h"
#include "support/PrintChecks.h"
#include "support/TestSupport.h"
#include "util/gui/UPrtPdf.h"

namespace fs = std::filesystem;

namespace {

// 0.1 mm in points.
constexpr double kPt = 72.0 / 254.0;

// One page whose text block `write` fills, in two areas side by side:
// the left one 60 mm wide and 12 lines high, the right one 60 mm wide.
class BlockTarget : public printTargetIntf {
 public:
  std::function<void(printTextBlockT &)> write;
  std::vector<printRectT> areas{{200, 200, 800, 200 + 13 * 40}, {900, 200, 1500, 200 + 13 * 40}};
  int wideFont = 0;
  void Print(int phase, printerT &p) override {
    if (phase == kPrintPrepare) {
      p.PageCount = 1;
      p.Title = "Block";
      return;
    }
    wxDC &dc = p.GetDC();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    printTextBlockT block(p, areas);
    block.Print(write);
    wideFont = block.TableFontHeight(1);
  }
};

class TextBlock : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
    auto backend = std::make_unique<qbtest::recordingPdfBackendT>((dir_.path() / "block.pdf").string());
    recorder_ = backend.get();
    printer_ = std::make_unique<printerT>(std::move(backend));
    printer_->SetLineHeight(40);
  }
  std::vector<qbtest::PdfWordT> PrintPage(BlockTarget &target) {
    printer_->SendPrintMsg(&target, kPrintPrepare);
    printer_->Range = {1, 1, 1, 1, true};
    EXPECT_TRUE(printer_->Print(nullptr, &target));
    return qbtest::PdfWords(dir_.path() / "block.pdf", 1);
  }
  // The texts and rules as drawn on the page printed last.
  const qbtest::DrawnPageT &Drawn() const {
    static const qbtest::DrawnPageT none;
    return recorder_->Pages().empty() ? none : recorder_->Pages().front();
  }
  const qbtest::DrawnTextT *DrawnText(const std::string &text) const {
    for (const auto &t : Drawn().texts)
      if (t.text == text) return &t;
    return nullptr;
  }
  static bool Inside(const qbtest::PdfWordT &w, const printRectT &r) {
    return w.xMin >= r.Left * kPt - 0.5 && w.xMax <= r.Right * kPt + 0.5 && w.yMin >= r.Top * kPt - 0.5 &&
           w.yMax <= r.Bottom * kPt + 0.5;
  }
  static const qbtest::PdfWordT *Find(const std::vector<qbtest::PdfWordT> &words, const std::string &text) {
    for (const auto &w : words)
      if (w.text == text) return &w;
    return nullptr;
  }

  qbtest::TempDir dir_;
  std::unique_ptr<printerT> printer_;
  qbtest::recordingPdfBackendT *recorder_ = nullptr;
};

TEST_F(TextBlock, ColumnsTakeTheWidthOfTheirWidestText) {
  BlockTarget target;
  target.write = [](printTextBlockT &b) {
    // Short and long texts in the same columns; a label over two columns.
    b.Line({"Nr.:", "7", "Überhöhung:", "+1234m"});
    b.Line({"Startplatzname:", "11:05:35", "Z:", "1"});
    b.NewLine();
    b.Cell(0, "Höhenkorrekturwert:");
    b.Cell(2, "-12m");
    b.Line({"Pilot:", "a name that runs on to the end of the line and further than the area is wide"});
  };
  const auto words = PrintPage(target);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(qbtest::OverlappingWords(words), "");
  // Every column a gap from the next: pdftotext would read two texts less
  // than about 3 pt apart as one word.
  EXPECT_EQ(qbtest::TextFaults(Drawn()), "");
  // Column 1 starts right of the widest text of column 0.
  const auto *wide = Find(words, "Startplatzname:");
  const auto *seven = Find(words, "7");
  const auto *time = Find(words, "11:05:35");
  ASSERT_TRUE(wide && seven && time);
  EXPECT_GT(seven->xMin, wide->xMax);
  EXPECT_NEAR(seven->xMin, time->xMin, 0.5) << "one column, one left edge";
  // The label over columns 0 and 1 keeps its value clear of it.
  const auto *label = Find(words, "Höhenkorrekturwert:");
  const auto *value = Find(words, "-12m");
  ASSERT_TRUE(label && value);
  EXPECT_GT(value->xMin, label->xMax);
  // A text running to the end of the line ends inside the area.
  for (const auto &w : words) EXPECT_TRUE(Inside(w, target.areas[0])) << w.text;
  EXPECT_EQ(Find(words, "wide"), nullptr) << "cut with \"...\" at the area's edge";
}

TEST_F(TextBlock, ATableTooWideForItsAreaGetsASmallerFont) {
  BlockTarget target;
  target.write = [](printTextBlockT &b) {
    b.Line({"Polardaten:"});
    b.Table(1);
    b.Line({"", "Fahrt[km/h]", "Sinken[m/s]", "Gleitzahl"});
    b.Line({"bestes Gleiten", "38.0", "-1.10", "9.2"});
  };
  const auto words = PrintPage(target);
  EXPECT_EQ(qbtest::OverlappingWords(words), "");
  EXPECT_GT(target.wideFont, 20);
  EXPECT_LT(target.wideFont, 40);
  for (const auto &w : words) EXPECT_TRUE(Inside(w, target.areas[0])) << w.text;
  const auto *caption = Find(words, "Polardaten:");
  const auto *header = Find(words, "Gleitzahl");
  ASSERT_TRUE(caption && header);
  EXPECT_LT(header->yMax - header->yMin, caption->yMax - caption->yMin) << "only the wide table is smaller";
}

TEST_F(TextBlock, TextFlowsIntoTheNextAreaAndStopsWhenTheLastIsFull) {
  BlockTarget target;
  int written = 0;
  target.write = [&](printTextBlockT &b) {
    written = 0;
    for (int i = 1; i <= 40; ++i)
      if (b.NewLine()) {
        b.Cell(0, "Zeile" + std::to_string(i));
        ++written;
      }
  };
  const auto words = PrintPage(target);
  EXPECT_EQ(qbtest::OverlappingWords(words), "");
  // 12 lines fit an area of 13 line heights below its first line; the
  // area to the right starts one line below its top as well.
  EXPECT_EQ(written, 24);
  EXPECT_EQ(words.size(), 24u);
  const auto *first = Find(words, "Zeile1");
  const auto *last = Find(words, "Zeile12");
  const auto *right = Find(words, "Zeile13");
  ASSERT_TRUE(first && last && right);
  EXPECT_TRUE(Inside(*last, target.areas[0]));
  EXPECT_TRUE(Inside(*right, target.areas[1]));
  EXPECT_NEAR(right->yMin, first->yMin, 0.5);
  EXPECT_NE(Find(words, "Zeile24"), nullptr);
  EXPECT_EQ(Find(words, "Zeile25"), nullptr) << "nothing is drawn once the last area is full";
}

TEST_F(TextBlock, AWrappedLineKeepsEveryWordAndItsTab) {
  BlockTarget target;
  std::string line = "Spalte\tZwei";
  for (int i = 0; i < 40; ++i) line += " wort" + std::to_string(i);
  line += " Donaudampfschifffahrtsgesellschaftskapitänsmützenabzeichenhersteller";
  printer_->SetLineHeight(30);
  target.write = [&](printTextBlockT &b) {
    b.Line({"Kommentar:"});
    b.Wrapped(line, 1);
  };
  const auto words = PrintPage(target);
  EXPECT_EQ(qbtest::OverlappingWords(words), "");
  for (int i = 0; i < 40; ++i) EXPECT_NE(Find(words, "wort" + std::to_string(i)), nullptr) << i;
  for (const auto &w : words) EXPECT_TRUE(Inside(w, target.areas[0])) << w.text;
  const auto *left = Find(words, "Spalte");
  const auto *tabbed = Find(words, "Zwei");
  ASSERT_TRUE(left && tabbed);
  EXPECT_NEAR(left->yMin, tabbed->yMin, 0.5);
  EXPECT_GT(tabbed->xMin - left->xMax, 3.0) << "the tab stays a gap of more than one blank";
}

// A label over two columns that is wider than both with the gap between
// them, by less than another gap, widens the second column: it is written
// whole and keeps a gap to the cell after it.
TEST_F(TextBlock, ACellOverTwoColumnsIsWrittenWhole) {
  BlockTarget target;
  const std::string label = "0000A1111i";
  target.write = [&](printTextBlockT &b) {
    b.Line({"0000", "1111", "A"});
    b.NewLine();
    b.Cell(0, label);
    b.Cell(2, "x");
  };
  PrintPage(target);
  const auto *zeros = DrawnText("0000"), *ones = DrawnText("1111"), *gap = DrawnText("A");
  const auto *span = DrawnText(label), *next = DrawnText("x");
  ASSERT_TRUE(zeros && ones && gap && next);
  ASSERT_NE(span, nullptr) << "cut: " << [&] {
    std::string all;
    for (const auto &t : Drawn().texts) all += t.text + " | ";
    return all;
  }();
  // The case: more than both columns and one gap, less than with two.
  const double both = zeros->Width() + gap->Width() + ones->Width();
  ASSERT_GT(span->Width(), both);
  ASSERT_LT(span->Width(), both + gap->Width());
  EXPECT_EQ(qbtest::TextFaults(Drawn()), "");
  EXPECT_GE(next->left - span->right, 0.9 * gap->Width());
}

// The text continued in an area to the right of the one before starts a
// line below that area's top, where a rule above the areas runs.
TEST_F(TextBlock, TheNextAreaToTheRightStartsALineBelowItsTop) {
  BlockTarget target;
  target.write = [](printTextBlockT &b) {
    b.Line({"Erste"});
    b.NextArea();
    b.Line({"Kommentar:"});
  };
  PrintPage(target);
  const auto *first = DrawnText("Erste"), *comment = DrawnText("Kommentar:");
  ASSERT_TRUE(first && comment);
  EXPECT_GT(comment->left, target.areas[1].Left * kPt - 0.5);
  EXPECT_NEAR(comment->top, first->top, 0.5);
  EXPECT_GT(comment->top, (target.areas[1].Top + printer_->LineHeight) * kPt - 0.5);
}

}  // namespace
