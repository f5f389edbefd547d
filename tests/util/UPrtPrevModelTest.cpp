// The print preview's decisions (boxes, zoom, navigation, commands,
// caption) and the progress dialog's state, without a window.
#include "util/UDlgAbrtModel.h"
#include "util/UPrtPrevModel.h"

#include <gtest/gtest.h>

namespace {

printPreviewModelT Preview(int pages, bool portrait = true, int w = 800, int h = 600) {
  printPreviewModelT m;
  m.SetDocument(pages, portrait ? 2100 : 2970, portrait ? 2970 : 2100, portrait);
  m.Layout(w, h);
  return m;
}

TEST(PrintPreviewModel, OnePageIsCentredAndTwoPagesSitSideBySide) {
  // 800 x 600: height 592, width 2100 * 592 / 2970 = 419 (rounded).
  printPreviewModelT one = Preview(1);
  EXPECT_FALSE(one.TwoPages());
  EXPECT_EQ(one.Box1(), (previewBoxT{(800 - 419 - 8) / 2 + 4, 4, 419, 592}));
  // Two pages do not fit 2 x 419 + 12 = 850 > 800: width (800 - 12) / 2.
  printPreviewModelT two = Preview(3);
  ASSERT_TRUE(two.TwoPages());
  EXPECT_EQ(two.Box1().Width, 394);
  EXPECT_EQ(two.Box1().Left, 4);
  EXPECT_EQ(two.Box2().Left, two.Box1().Left + 394 + 4);
  EXPECT_EQ(two.Box2().Top, two.Box1().Top);
  EXPECT_EQ(two.SecondPage(), 2);
  // Landscape paper shows one page however many there are.
  EXPECT_FALSE(Preview(3, false).TwoPages());
}

TEST(PrintPreviewModel, NavigationStaysWithinTheDocument) {
  printPreviewModelT m = Preview(3);
  EXPECT_FALSE(m.CanPrev());
  m.Prev();
  EXPECT_EQ(m.Page(), 1);
  m.Next();
  m.Next();
  m.Next();
  EXPECT_EQ(m.Page(), 3);
  EXPECT_FALSE(m.CanNext());
  EXPECT_EQ(m.SecondPage(), 0);  // the second box has no page 4
  m.First();
  EXPECT_EQ(m.Page(), 1);
  m.Last();
  EXPECT_EQ(m.Page(), 3);
  EXPECT_EQ(m.Caption("Flights", 3, 0), "Flights - 3/3");
  EXPECT_EQ(m.Caption("Flights", 1, 2), "Flights - 1,2/3");
}

TEST(PrintPreviewModel, ZoomGoesFromLevelZeroToFiveAndBack) {
  printPreviewModelT m = Preview(2);
  const int w0 = m.Box1().Width;
  EXPECT_FALSE(m.CanZoomOut());
  EXPECT_FALSE(m.ZoomOut());
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(m.ZoomIn()) << i;
  EXPECT_EQ(m.Zoom(), 5);
  EXPECT_FALSE(m.CanZoomIn());
  EXPECT_FALSE(m.ZoomIn());
  EXPECT_GT(m.Box1().Width, 7 * w0);  // (3/2)^5 = 7.6
  EXPECT_EQ(m.Box2().Left, m.Box1().Left + m.Box1().Width + 4);
  EXPECT_GE(m.AreaWidth(), m.Box2().Left + m.Box2().Width);
  while (m.ZoomOut()) {
  }
  EXPECT_EQ(m.Zoom(), 0);
  EXPECT_NEAR(m.Box1().Width, w0, 3);
  // A new layout returns to level 0.
  m.ZoomIn();
  m.Layout(800, 600);
  EXPECT_EQ(m.Zoom(), 0);
}

TEST(PrintPreviewModel, DoubleViewAndTheEmptyDocument) {
  printPreviewModelT m = Preview(2);
  EXPECT_TRUE(m.CanDouble());
  m.ToggleDouble();
  m.Layout(800, 600);
  EXPECT_FALSE(m.TwoPages());
  EXPECT_EQ(m.Box2(), previewBoxT{});
  m.ToggleDouble();
  m.Layout(800, 600);
  EXPECT_TRUE(m.TwoPages());

  printPreviewModelT none = Preview(0);
  EXPECT_FALSE(none.CanPrint());
  EXPECT_FALSE(none.CanNext());
  EXPECT_FALSE(none.CanPrev());
  EXPECT_FALSE(none.CanDouble());
  EXPECT_FALSE(none.TwoPages());
  EXPECT_EQ(none.Page(), 1);
  EXPECT_EQ(none.Caption("X", 1, 0), "X - 1/0");
}

TEST(AbortDialogState, ProgressAndTheAbortedFlag) {
  struct Row {
    const char *name;
    int min, pos, max;
    bool shown;
    int percent;
  };
  const Row rows[] = {
      {"all zero hides", 0, 0, 0, false, 0},
      {"half", 0, 5, 10, true, 50},
      {"empty range", 3, 3, 3, true, 0},
      {"beyond max", 0, 12, 10, true, 100},
  };
  for (const Row &r : rows) {
    abortDlgStateT s;
    s.Start(true);
    s.Progress(0, 1, 4);
    s.Progress(r.min, r.pos, r.max);
    EXPECT_EQ(s.BarShown(), r.shown) << r.name;
    if (r.shown) EXPECT_EQ(s.Percent(), r.percent) << r.name;
  }
  abortDlgStateT s;
  s.Start(true);
  EXPECT_EQ(s.Progress(0, 5, 10), 6);  // position and maximum changed
  EXPECT_EQ(s.Progress(0, 5, 10), 0);  // nothing changed: nothing is set again
  EXPECT_FALSE(s.Aborted());
  s.SetAborted();
  EXPECT_TRUE(s.Aborted());  // kept after the dialog closed ...
  s.Start(true);
  EXPECT_FALSE(s.Aborted());  // ... until the next start
  s.Start(false);
  EXPECT_TRUE(s.Aborted());  // no dialog could be made
}

}  // namespace
