// The track view's fitting and drawing, drawn into a memory bitmap.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "gui/trackview.h"
#include "support/GuiTest.h"

namespace {

std::unique_ptr<hm::geoline> Line(const std::vector<std::pair<double, double>> &latLon) {
  auto line = std::make_unique<hm::geoline>();
  int index = 0;
  for (const auto &[lat, lon] : latLon) {
    auto p = std::make_shared<hm::geopoint>(lat, lon);
    p->index = index++;
    line->AddPoint(p);
  }
  return line;
}

// Drawing points are truncated products: rounding in the scale may cost one unit.
void ExpectWithinAUnit(const wxPoint &actual, const wxPoint &expected) {
  EXPECT_NEAR(actual.x, expected.x, 1) << "x";
  EXPECT_NEAR(actual.y, expected.y, 1) << "y";
}

struct FitCase {
  const char *what;
  double width, height;
  // Drawing points of the south-west and north-east corners of the track.
  wxPoint southWest, northEast;
};

TEST(FitToWindow, KeepsFivePerCentOnTheTightAxisAndAThirdOfTheSpareRoomWestOrSouth) {
  // A track over one degree of latitude and one of longitude.
  auto track = Line({{46.0, 7.0}, {46.5, 7.2}, {47.0, 8.0}});
  const FitCase cases[] = {
      // Wide: scale 550 / 1.1 = 500 units per degree; 25 units (H / 22) above
      // and below; west gap (1100 - 1.05 * 500) / 3 = 191.67.
      {"wider than the track", 1100, 550, {191, -525}, {691, -25}},
      // Tall: scale 500; 25 units west and east; south gap (1100 - 525) / 3.
      {"taller than the track", 550, 1100, {25, -908}, {525, -408}},
  };
  for (const FitCase &c : cases) {
    SCOPED_TRACE(c.what);
    hm::ViewMapping m = hm::FitToWindow(*track, c.width, c.height);
    ASSERT_TRUE(m.valid);
    EXPECT_NEAR(m.scale, 500, 1e-9);
    ExpectWithinAUnit(hm::UnitPoint(m, 46.0, 7.0, c.height), c.southWest);
    ExpectWithinAUnit(hm::UnitPoint(m, 47.0, 8.0, c.height), c.northEast);
  }
}

TEST(FitToWindow, ATrackWithoutExtentInOneDirectionIsScaledByTheOther) {
  auto eastWest = Line({{46.0, 7.0}, {46.0, 8.0}});
  hm::ViewMapping m = hm::FitToWindow(*eastWest, 1100, 550);
  ASSERT_TRUE(m.valid);
  EXPECT_NEAR(m.scale, 1000, 1e-9);
  EXPECT_NEAR(hm::UnitPoint(m, 46.0, 7.0, 550).x, 50, 1);

  auto northSouth = Line({{46.0, 7.0}, {47.0, 7.0}});
  m = hm::FitToWindow(*northSouth, 1100, 550);
  ASSERT_TRUE(m.valid);
  EXPECT_DOUBLE_EQ(m.scale, 500);

  EXPECT_FALSE(hm::FitToWindow(*Line({{46.0, 7.0}}), 1100, 550).valid);
  EXPECT_FALSE(hm::FitToWindow(*northSouth, 0, 550).valid);
  EXPECT_FALSE(hm::FitToWindow(hm::geoline(), 1100, 550).valid);
}

class TrackDrawing : public GuiTest {
 protected:
  // Counts the pixels of the drawn bitmap that are black, red and blue.
  struct Colours {
    int black = 0, red = 0, blue = 0, other = 0;
  };
  Colours Draw(const hm::TrackData &data) {
    const wxSize size(300, 200);
    wxBitmap bitmap(size, 24);
    {
      wxMemoryDC dc(bitmap);
      const double ppu = 1.0;  // one pixel per tenth of a millimetre
      hm::ViewMapping m = data.track ? hm::FitToWindow(*data.track, size.x / ppu, size.y / ppu) : hm::ViewMapping();
      hm::DrawTrackView(dc, size, ppu, data, m);
    }
    wxImage image = bitmap.ConvertToImage();
    Colours c;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) {
        const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
        if (r == 255 && g == 255 && b == 255) continue;
        if (r < 80 && g < 80 && b < 80) ++c.black;
        else if (r > 150 && g < 100 && b < 100) ++c.red;
        else if (b > 150 && r < 100 && g < 100) ++c.blue;
        else ++c.other;
      }
    return c;
  }

  // A result of the given type whose five points are fixes of the track.
  static std::unique_ptr<hm::ContestResult> Result(const hm::geoline &track, int type) {
    auto r = std::make_unique<hm::ContestResult>();
    const auto &pts = track.Points();
    for (auto &list : r->pointLists)
      for (std::size_t k = 0; k < 5; ++k) list[k] = *pts[k * (pts.size() - 1) / 4];
    r->found = {true, true, true};
    r->resultType = type;
    return r;
  }
};

TEST_F(TrackDrawing, WithoutATrackTheViewIsWhite) {
  hm::TrackData data;
  Colours c = Draw(data);
  EXPECT_EQ(c.black + c.red + c.blue + c.other, 0);
  data.track = Line({{46.0, 7.0}});
  c = Draw(data);
  EXPECT_EQ(c.black + c.red + c.blue + c.other, 0);
}

TEST_F(TrackDrawing, ATrackAloneIsBlackAndTheResultAddsItsColours) {
  hm::TrackData data;
  data.track = Line({{46.0, 7.0}, {46.3, 7.5}, {46.1, 7.9}, {46.6, 7.7}, {46.9, 7.2}, {46.05, 7.05}});
  Colours alone = Draw(data);
  EXPECT_GT(alone.black, 100);
  EXPECT_EQ(alone.red + alone.blue, 0);

  data.result = Result(*data.track, hm::kFreeDistance);
  Colours free = Draw(data);
  EXPECT_GT(free.red, 100);
  EXPECT_EQ(free.blue, 0);  // the free distance is all red

  data.result = Result(*data.track, hm::kFaiTriangle);
  Colours triangle = Draw(data);
  EXPECT_GT(triangle.red, 100);
  EXPECT_GT(triangle.blue, 20);  // closing gap, start and finish

  // A kind without a result (no triangle closed) draws only the track.
  data.result->found[hm::kFaiTriangle] = false;
  Colours none = Draw(data);
  EXPECT_EQ(none.red + none.blue, 0);
  EXPECT_GT(none.black, 100);
}

}  // namespace
