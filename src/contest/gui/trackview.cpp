#include "trackview.h"

#include <wx/dcbuffer.h>
#include <wx/dcscreen.h>

#include <cmath>
#include <vector>

#include "toolui.h"
#include "translate.h"

namespace hm {

namespace {
constexpr double kUnitsPerInch = 254.0;  // tenths of a millimetre

// Converts drawing units into device pixels: y grows upward in units and
// downward on the device.
class UnitToDevice {
 public:
  UnitToDevice(const ViewMapping &mapping, double height, double pixelsPerUnit)
      : mapping_(mapping), height_(height), ppu_(pixelsPerUnit) {}

  wxPoint operator()(const geopoint &p, int dxUnits = 0, int dyUnits = 0) const {
    wxPoint u = UnitPoint(mapping_, p.latitude, p.longitude, height_);
    return {static_cast<int>(std::lround((u.x + dxUnits) * ppu_)),
            static_cast<int>(std::lround(-(u.y + dyUnits) * ppu_))};
  }
  int Length(int units) const { return static_cast<int>(std::lround(units * ppu_)); }

 private:
  const ViewMapping &mapping_;
  double height_;
  double ppu_;
};

// A marker of the result: a circle of `radius` units around a point, and
// its label with the top-left corner `dx`, `dy` units away from the point.
struct Marker {
  const geopoint *point;
  const char *label;
  int dx, dy, radius;
  wxColour colour;
};

// `box` moved down (or up) past every box of `placed` that it meets.
wxRect ClearOf(wxRect box, const std::vector<wxRect> &placed, bool down) {
  for (bool moved = true; moved;) {
    moved = false;
    for (const wxRect &other : placed)
      if (box.Intersects(other)) {
        box.y = down ? other.GetBottom() + 1 : other.GetTop() - box.height;
        moved = true;
      }
  }
  return box;
}

// The markers' circles, then their labels, each clear of the labels before
// it: a label that would meet one goes under it, so that the start and the
// finish of a closed triangle (one spot) read "Abflug" over "Ankunft"; above
// it where the view ends below. Labels are drawn after every circle, so no
// circle's white hides one.
void DrawMarkers(wxDC &dc, const UnitToDevice &to, int viewHeight, const std::vector<Marker> &markers) {
  dc.SetBrush(*wxWHITE_BRUSH);
  for (const Marker &m : markers) {
    dc.SetPen(wxPen(m.colour, 0, wxPENSTYLE_SOLID));
    dc.DrawCircle(to(*m.point), to.Length(m.radius));
  }
  std::vector<wxRect> placed;
  for (const Marker &m : markers) {
    const wxString text = TrWx(m.label);
    const wxRect wanted(to(*m.point, m.dx, m.dy), dc.GetTextExtent(text));
    wxRect box = ClearOf(wanted, placed, true);
    if (box.y != wanted.y && box.GetBottom() >= viewHeight) {
      const wxRect above = ClearOf(wanted, placed, false);
      if (above.y >= 0) box = above;
    }
    placed.push_back(box);
    dc.SetTextForeground(m.colour);
    dc.DrawText(text, box.GetPosition());
  }
}

void DrawResult(wxDC &dc, const UnitToDevice &to, int viewHeight, const ContestResult &result) {
  const auto &pts = result.pointLists[static_cast<std::size_t>(result.resultType)];
  const wxColour red(255, 0, 0), blue(0, 0, 255);
  dc.SetPen(wxPen(red, 0, wxPENSTYLE_SOLID));
  if (result.resultType == kFaiTriangle || result.resultType == kFlatTriangle) {
    dc.DrawLine(to(pts[1]), to(pts[2]));
    dc.DrawLine(to(pts[2]), to(pts[3]));
    dc.DrawLine(to(pts[3]), to(pts[1]));
    dc.SetPen(wxPen(blue, 0, wxPENSTYLE_SOLID));
    dc.DrawLine(to(pts[0]), to(pts[4]));
    DrawMarkers(dc, to, viewHeight,
                {{&pts[1], TrLater("WP 1"), 20, -10, 30, red},
                 {&pts[2], TrLater("WP 2"), 20, -10, 30, red},
                 {&pts[3], TrLater("WP 3"), 20, -10, 30, red},
                 {&pts[0], TrLater("Abflug"), 30, -20, 20, blue},
                 {&pts[4], TrLater("Ankunft"), 30, -20, 20, blue}});
    return;
  }
  for (std::size_t k = 0; k < 4; ++k) dc.DrawLine(to(pts[k]), to(pts[k + 1]));
  static constexpr const char *kLabels[] = {TrLater("Abflug"), TrLater("WP 1"), TrLater("WP 2"), TrLater("WP 3"),
                                            TrLater("Ankunft")};
  std::vector<Marker> markers;
  for (std::size_t k = 0; k < 5; ++k) markers.push_back({&pts[k], kLabels[k], 20, -10, 30, red});
  DrawMarkers(dc, to, viewHeight, markers);
}
}  // namespace

ViewMapping FitToWindow(const geoline &track, double width, double height) {
  ViewMapping m;
  if (track.empty() || width <= 0 || height <= 0) return m;
  const double minLon = track.minCorner.longitude, maxLon = track.maxCorner.longitude;
  const double minLat = track.minCorner.latitude, maxLat = track.maxCorner.latitude;
  const double spanLon = (maxLon - minLon) * 1.1;
  const double spanLat = (maxLat - minLat) * 1.1;
  m.lon0 = minLon - spanLon / 22;
  m.lat0 = minLat - spanLat / 22;
  // A direction without extent has an unbounded scale; the other one decides.
  const double sLon = width / spanLon;
  const double sLat = height / spanLat;
  if (sLat < sLon) {
    m.scale = sLat;
    m.lon0 = minLon - (width / m.scale - std::fabs(maxLon - m.lon0)) / 3;
  } else {
    m.scale = sLon;
    m.lat0 = minLat - (height / m.scale - std::fabs(maxLat - m.lat0)) / 3;
  }
  m.valid = std::isfinite(m.scale) && m.scale > 0 && std::isfinite(m.lon0) && std::isfinite(m.lat0);
  return m;
}

wxPoint UnitPoint(const ViewMapping &mapping, double lat, double lon, double height) {
  const double x = std::trunc((lon - mapping.lon0) * mapping.scale);
  const double y = std::trunc((lat - mapping.lat0) * mapping.scale) - height;
  return {static_cast<int>(x), static_cast<int>(y)};
}

void DrawTrackView(wxDC &dc, const wxSize &pixels, double pixelsPerUnit, const TrackData &data,
                   const ViewMapping &mapping) {
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  dc.SetBackground(wxBrush(wxColour(255, 255, 255)));
  dc.Clear();
  dc.SetFont(wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.SetTextBackground(wxColour(255, 255, 255));
  if (!mapping.valid || pixelsPerUnit <= 0) return;
  const double height = pixels.GetHeight() / pixelsPerUnit;
  UnitToDevice to(mapping, height, pixelsPerUnit);

  const ContestResult *result = data.result.get();
  if (result && result->resultType >= kFaiTriangle && result->resultType <= kFreeDistance &&
      result->found[static_cast<std::size_t>(result->resultType)])
    DrawResult(dc, to, pixels.GetHeight(), *result);

  if (data.track && data.track->size() >= 2) {
    std::vector<wxPoint> line;
    line.reserve(data.track->size());
    for (const GeoPointRef &p : data.track->Points()) line.push_back(to(*p));
    dc.SetPen(wxPen(wxColour(0, 0, 0), 0, wxPENSTYLE_SOLID));
    dc.DrawLines(static_cast<int>(line.size()), line.data());
  }
}

TrackPanel::TrackPanel(wxWindow *parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxFULL_REPAINT_ON_RESIZE,
               "panel") {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &TrackPanel::OnPaint, this);
  Bind(wxEVT_SIZE, &TrackPanel::OnSize, this);
}

double TrackPanel::PixelsPerUnit() const {
  // The screen's resolution: a memory DC (the buffered paint) may report another.
  static const double ppu = wxScreenDC().GetPPI().x / kUnitsPerInch;
  return ppu;
}

void TrackPanel::FitToWindow() {
  if (!data_.track) return;
  const double ppu = PixelsPerUnit();
  const wxSize size = GetClientSize();
  mapping_ = hm::FitToWindow(*data_.track, size.GetWidth() / ppu, size.GetHeight() / ppu);
}

void TrackPanel::OnPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  DrawTrackView(dc, GetClientSize(), PixelsPerUnit(), data_, mapping_);
}

void TrackPanel::OnSize(wxSizeEvent &event) {
  FitToWindow();
  event.Skip();
}

}  // namespace hm
