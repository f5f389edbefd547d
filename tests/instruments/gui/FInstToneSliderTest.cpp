// The sound pages' climb slider: keys (Up and Page Up raise, Home is the
// top), tick and mark positions on the drawn track, and that only the
// user's changes send an event.
#include "instruments/gui/FInstToneSlider.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <ostream>
#include <vector>

namespace {

// One table row: the key pressed on a slider standing at from, the value AfterKey should give, and
// whether it should report the key as taken; name labels the row.
struct KeyRow {
  const char *name;
  int key;
  int from;
  int expected;
  bool handled;
};

// Lets gtest print a failing row by its name rather than as raw bytes.
std::ostream &operator<<(std::ostream &os, const KeyRow &r) { return os << r.name; }

// A range of 1800 values from -600 to 1200, moving 10 for a line key and 100 for a page key, so
// every row below can be checked by hand.
ToneSliderScaleT N0Scale() {
  ToneSliderScaleT s;
  s.min = -600;
  s.max = 1200;
  s.line = 10;
  s.page = 100;
  return s;
}

class ToneSliderKeys : public ::testing::TestWithParam<KeyRow> {};

TEST_P(ToneSliderKeys, MovesAsTheSoundPageWants) {
  const KeyRow &r = GetParam();
  bool handled = false;
  // AfterKey reports through handled whether it took the key, so both the value and the flag are
  // checked.
  EXPECT_EQ(N0Scale().AfterKey(r.key, r.from, handled), r.expected);
  EXPECT_EQ(handled, r.handled);
}

// The last rows check clamping: 1150 plus a page would be 1250, which stops at 1200, and -550
// minus a page stops at -600.
INSTANTIATE_TEST_SUITE_P(
    Table, ToneSliderKeys,
    ::testing::Values(KeyRow{"letter_not_taken", 'A', 500, 500, false},
                      KeyRow{"tab_not_taken", WXK_TAB, 500, 500, false},
                      KeyRow{"up_raises_a_line", WXK_UP, 500, 510, true},
                      KeyRow{"down_lowers_a_line", WXK_DOWN, 500, 490, true},
                      KeyRow{"page_up_raises_a_page", WXK_PAGEUP, 500, 600, true},
                      KeyRow{"page_down_lowers_a_page", WXK_PAGEDOWN, 500, 400, true},
                      KeyRow{"home_goes_to_the_top", WXK_HOME, 500, 1200, true},
                      KeyRow{"end_goes_to_the_bottom", WXK_END, 500, -600, true},
                      KeyRow{"right_raises", WXK_RIGHT, 500, 510, true},
                      KeyRow{"left_lowers", WXK_LEFT, 500, 490, true},
                      KeyRow{"page_up_stops_at_the_top", WXK_PAGEUP, 1150, 1200, true},
                      KeyRow{"page_down_stops_at_the_bottom", WXK_PAGEDOWN, -550, -600, true},
                      KeyRow{"numpad_page_up", WXK_NUMPAD_PAGEUP, 0, 100, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ToneSliderScale, TicksEveryPageFromTheMinimum) {
  ToneSliderScaleT s = N0Scale();
  std::vector<int> ticks = s.Ticks();
  // Ticks fall every page starting from min: (1200 - (-600)) / 100 + 1 = 19, with both ends on a
  // tick.
  ASSERT_EQ(ticks.size(), 19u);
  EXPECT_EQ(ticks.front(), -600);
  EXPECT_EQ(ticks.back(), 1200);
  s.min = -100;
  ticks = s.Ticks();
  // With min at -100 the steps start there: -100, 0, 100 … 1200 gives 14 ticks, so ticks follow
  // min, not zero.
  ASSERT_EQ(ticks.size(), 14u);
  EXPECT_EQ(ticks.front(), -100);
  EXPECT_EQ(ticks[1], 0);
}

TEST(ToneSliderScale, PositionsSpanTheTrackAndReadBack) {
  const ToneSliderScaleT s = N0Scale();
  const int w = 2 * ToneSliderScaleT::kMargin + 360;  // 5 values a pixel
  EXPECT_EQ(s.PosOf(-600, w), ToneSliderScaleT::kMargin);
  EXPECT_EQ(s.PosOf(1200, w), w - ToneSliderScaleT::kMargin);
  EXPECT_EQ(s.PosOf(0, w), ToneSliderScaleT::kMargin + 120);
  // Values outside the range are clamped to the ends of the track.
  EXPECT_EQ(s.PosOf(5000, w), s.PosOf(1200, w));
  EXPECT_EQ(s.PosOf(-5000, w), s.PosOf(-600, w));
  // Reading a tick's position back through ValueAt must return the same value, so the two
  // conversions agree on tick values.
  for (int v : s.Ticks()) EXPECT_EQ(s.ValueAt(s.PosOf(v, w), w), v) << v;
  // Positions in the left margin or past the right edge read back as the range ends.
  EXPECT_EQ(s.ValueAt(0, w), -600);
  EXPECT_EQ(s.ValueAt(w + 50, w), 1200);
}

class ToneSliderWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    frame_ = new wxFrame(nullptr, wxID_ANY, "Slider", wxDefaultPosition, wxSize(500, 200));
    // On a panel, so that the frame does not stretch the slider over its
    // whole client area.
    auto *panel = new wxPanel(frame_);
    // 374 by 40 is the size the drawing and pointer tests assume for the track.
    slider_ = new InstToneSliderCT(panel, wxID_ANY, -600, 1200, 0, wxPoint(0, 0), wxSize(374, 40));
    // Every wxEVT_SLIDER is recorded, so tests can show which changes sent an event and with what
    // value.
    slider_->Bind(wxEVT_SLIDER, [this](wxCommandEvent &e) { events_.push_back(e.GetInt()); });
  }
  void TearDown() override {
    // Destroying the frame also destroys the panel and slider, which the frame owns as children.
    if (frame_) frame_->Destroy();
  }
  wxFrame *frame_ = nullptr;
  InstToneSliderCT *slider_ = nullptr;
  std::vector<int> events_;
};

TEST_F(ToneSliderWindow, OnlyTheUsersChangesSendEvents) {
  slider_->SetValue(300);
  EXPECT_EQ(slider_->GetValue(), 300);
  EXPECT_TRUE(events_.empty());
  // From 300, Page Up sends 400, then Home sends 1200.
  EXPECT_TRUE(slider_->PressKey(WXK_PAGEUP));
  EXPECT_TRUE(slider_->PressKey(WXK_HOME));
  EXPECT_TRUE(slider_->PressKey(WXK_UP));  // already at the top: no event
  EXPECT_FALSE(slider_->PressKey('x'));
  // Only the two key presses that moved the value appear; neither SetValue, the Up at the top nor
  // the untaken 'x' sent one.
  EXPECT_EQ(events_, (std::vector<int>{400, 1200}));
  // SetValue clamps to the range rather than rejecting the value.
  slider_->SetValue(5000);
  EXPECT_EQ(slider_->GetValue(), 1200);
  slider_->SetRange(-100, 1200);
  // After SetRange raises the minimum, a value below it clamps to the new -100.
  slider_->SetValue(-600);
  EXPECT_EQ(slider_->GetValue(), -100);
}

TEST_F(ToneSliderWindow, DrawsMarksAndTicksWhereTheValuesLie) {
  const wxSize size(374, 40);
  slider_->SetMarks({{0, *wxRED}, {250, *wxBLUE}});
  slider_->SetValue(-600);  // the thumb away from what is checked
  wxBitmap bmp(size);
  {
    wxMemoryDC dc(bmp);
    slider_->Render(dc, size);
  }
  const wxImage img = bmp.ConvertToImage();
  const ToneSliderScaleT &s = slider_->Scale();
  // As "#RRGGBB", so that a failure shows the colours.
  auto rgb = [&](int x, int y) {
    return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)).GetAsString(wxC2S_HTML_SYNTAX);
  };
  const wxString red = wxRED->GetAsString(wxC2S_HTML_SYNTAX), blue = wxBLUE->GetAsString(wxC2S_HTML_SYNTAX),
                 black = wxBLACK->GetAsString(wxC2S_HTML_SYNTAX);

  // Marks are checked at y = 6 in their colours.
  EXPECT_EQ(rgb(s.PosOf(0, size.x), 6), red);
  EXPECT_EQ(rgb(s.PosOf(250, size.x), 6), blue);
  // A tick with no mark on it, near its top and bottom end.
  EXPECT_EQ(rgb(s.PosOf(800, size.x), 1), black);
  // A tick is drawn black all the way down, unlike a mark, which is checked only near the top.
  EXPECT_EQ(rgb(s.PosOf(800, size.x), size.y - 2), black);
  // Between two ticks the background shows.
  EXPECT_NE(rgb(s.PosOf(850, size.x), 1), black);
  // 850 is half a page past the tick at 800, so neither a tick nor a mark should be drawn there.
  EXPECT_NE(rgb(s.PosOf(850, size.x), 6), red);
}

TEST_F(ToneSliderWindow, PointerSetsTheValueUnderIt) {
  // PosOf is called with 374, so the test relies on the client area keeping the requested width.
  ASSERT_EQ(slider_->GetClientSize().x, 374);
  const ToneSliderScaleT &s = slider_->Scale();
  slider_->PointAt(s.PosOf(500, 374));
  EXPECT_EQ(slider_->GetValue(), 500);
  // A pointer left of the track sets the minimum and, as a user change, sends an event.
  slider_->PointAt(-20);
  EXPECT_EQ(slider_->GetValue(), -600);
  EXPECT_EQ(events_, (std::vector<int>{500, -600}));
}

}  // namespace
