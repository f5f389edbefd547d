// The track view's fitting and drawing, drawn into a memory bitmap; the
// result's labels clear of each other where its points share a spot.
#include <wx/bitmap.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "contest/ContestTestSupport.h"
#include "gui/trackview.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"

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

// A text as the view drew it, with its box in device pixels.
struct DrawnLabel {
  std::string text;
  wxRect box;
};

// A memory DC that keeps every text drawn on it.
class LabelRecorder : public wxGCDCImpl {
 public:
  LabelRecorder(wxDC *owner, wxGraphicsContext *gc, std::vector<DrawnLabel> &out) : wxGCDCImpl(owner, gc), out_(out) {}
  void DoDrawText(const wxString &text, wxCoord x, wxCoord y) override {
    wxCoord w = 0, h = 0;
    DoGetTextExtent(text, &w, &h);
    out_.push_back({text.utf8_string(), wxRect(x, y, w, h)});
    wxGCDCImpl::DoDrawText(text, x, y);
  }

 private:
  std::vector<DrawnLabel> &out_;
};
class RecordingDC : public wxDC {
 public:
  RecordingDC(wxGraphicsContext *gc, std::vector<DrawnLabel> &out) : wxDC(new LabelRecorder(this, gc, out)) {}
};

// The labels that DrawTrackView writes for `data` into a view of `size`
// pixels at the screen's 96 dots an inch, fitted as the window fits it.
std::vector<DrawnLabel> DrawnLabels(const hm::TrackData &data, wxSize size) {
  std::vector<DrawnLabel> labels;
  wxBitmap bitmap(size, 24);
  wxMemoryDC memory(bitmap);
  {
    RecordingDC dc(wxGraphicsContext::Create(memory), labels);
    const double ppu = 96 / 254.0;
    const hm::ViewMapping m = hm::FitToWindow(*data.track, size.x / ppu, size.y / ppu);
    hm::DrawTrackView(dc, size, ppu, data, m);
  }
  memory.SelectObject(wxNullBitmap);
  return labels;
}

// The pairs of labels whose boxes meet, as "a / b" lines; empty when none do.
std::string OverlappingLabels(const std::vector<DrawnLabel> &labels) {
  std::string out;
  for (std::size_t i = 0; i < labels.size(); ++i)
    for (std::size_t j = i + 1; j < labels.size(); ++j)
      if (labels[i].box.Intersects(labels[j].box)) out += labels[i].text + " / " + labels[j].text + "\n";
  return out;
}

std::string Texts(const std::vector<DrawnLabel> &labels) {
  std::string out;
  for (const DrawnLabel &l : labels) out += "[" + l.text + "]";
  return out;
}

using LatLon = std::pair<double, double>;
struct SharedSpotCase {
  const char *what;
  int type;
  LatLon start, wp1, wp2, wp3, finish;
};

class ResultLabels : public GuiTest {};

// Triangles that close on their start, and a free flight back home: the
// points that share a spot (or lie a few pixels apart) keep each label
// whole and readable.
TEST_F(ResultLabels, LabelsOfPointsOnOneSpotDoNotOverlap) {
  const LatLon home{46.0, 7.0}, a{46.4, 7.2}, b{46.3, 7.8}, c{45.8, 7.5};
  const SharedSpotCase cases[] = {
      {"FAI triangle, the finish on the start", hm::kFaiTriangle, home, a, b, c, home},
      {"flat triangle, the finish 50 m east of the start", hm::kFlatTriangle, home, a, b, c, {46.0, 7.00065}},
      {"FAI triangle, the finish 50 m north of the start", hm::kFaiTriangle, home, a, b, c, {46.00045, 7.0}},
      {"triangle started on its first turn point", hm::kFaiTriangle, home, home, b, c, home},
      {"triangle closed on its last turn point", hm::kFlatTriangle, c, a, b, c, c},
      {"free distance back to the start", hm::kFreeDistance, home, a, b, c, home},
      {"free distance over one spot twice", hm::kFreeDistance, home, a, home, a, b},
  };
  for (const SharedSpotCase &k : cases) {
    SCOPED_TRACE(k.what);
    hm::TrackData data;
    data.track = Line({k.start, k.wp1, k.wp2, k.wp3, k.finish});
    auto result = std::make_unique<hm::ContestResult>();
    const LatLon points[] = {k.start, k.wp1, k.wp2, k.wp3, k.finish};
    for (std::size_t i = 0; i < 5; ++i)
      result->pointLists[static_cast<std::size_t>(k.type)][i] = hm::geopoint(points[i].first, points[i].second);
    result->found[static_cast<std::size_t>(k.type)] = true;
    result->resultType = k.type;
    data.result = std::move(result);
    const std::vector<DrawnLabel> labels = DrawnLabels(data, {800, 600});
    ASSERT_EQ(labels.size(), 5u) << Texts(labels);
    EXPECT_EQ(OverlappingLabels(labels), "");
  }
}

// The real log whose closed triangle starts and ends on one spot, optimised
// and drawn as the tool shows it.
TEST_F(ResultLabels, TheRealClosedTriangleShowsEveryLabelClear) {
  QB_REQUIRE_SHARED_DATA("igc");
  const auto path = qbtest::SharedData("igc") / "2003-05-31-0261-0.igc";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " missing";
  const auto data = hmtest::OptimisedLog(path);
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->result->resultType == hm::kFaiTriangle || data->result->resultType == hm::kFlatTriangle);
  for (const wxSize size : {wxSize(800, 600), wxSize(1280, 900), wxSize(400, 300)}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    const std::vector<DrawnLabel> labels = DrawnLabels(*data, size);
    EXPECT_EQ(Texts(labels), "[WP 1][WP 2][WP 3][Abflug][Ankunft]");
    EXPECT_EQ(OverlappingLabels(labels), "");
  }
}

}  // namespace
