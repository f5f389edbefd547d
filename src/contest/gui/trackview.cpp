#include "trackview.h"

#include <wx/dcbuffer.h>
#include <wx/dcscreen.h>

#include <cmath>
#include <vector>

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

// A label with its top-left corner `dx`, `dy` units away from the point, over
// a circle of `radius` units around it.
void Marker(wxDC &dc, const UnitToDevice &to, const geopoint &p, const char *label, int dx, int dy, int radius) {
  dc.DrawCircle(to(p), to.Length(radius));
  dc.DrawText(TrWx(label), to(p, dx, dy));
}

void DrawResult(wxDC &dc, const UnitToDevice &to, const ContestResult &result) {
  const auto &pts = result.pointLists[static_cast<std::size_t>(result.resultType)];
  const wxPen red(wxColour(255, 0, 0), 0, wxPENSTYLE_SOLID);
  const wxPen blue(wxColour(0, 0, 255), 0, wxPENSTYLE_SOLID);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.SetPen(red);
  dc.SetTextForeground(wxColour(255, 0, 0));
  if (result.resultType == kFaiTriangle || result.resultType == kFlatTriangle) {
    dc.DrawLine(to(pts[1]), to(pts[2]));
    dc.DrawLine(to(pts[2]), to(pts[3]));
    dc.DrawLine(to(pts[3]), to(pts[1]));
    dc.SetPen(blue);
    dc.DrawLine(to(pts[0]), to(pts[4]));
    dc.SetPen(red);
    Marker(dc, to, pts[1], "WP 1", 20, -10, 30);
    Marker(dc, to, pts[2], "WP 2", 20, -10, 30);
    Marker(dc, to, pts[3], "WP 3", 20, -10, 30);
    dc.SetPen(blue);
    dc.SetTextForeground(wxColour(0, 0, 255));
    Marker(dc, to, pts[0], "Abflug", 30, -20, 20);
    Marker(dc, to, pts[4], "Ankunft", 30, -20, 20);
    return;
  }
  for (std::size_t k = 0; k < 4; ++k) dc.DrawLine(to(pts[k]), to(pts[k + 1]));
  static constexpr const char *kLabels[] = {"Abflug", "WP 1", "WP 2", "WP 3", "Ankunft"};
  for (std::size_t k = 0; k < 5; ++k) Marker(dc, to, pts[k], kLabels[k], 20, -10, 30);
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
    DrawResult(dc, to, *result);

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
