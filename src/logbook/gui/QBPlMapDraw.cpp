#include "logbook/gui/QBPlMapDraw.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "app/QBCnvLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UMulDiv.h"

namespace {

namespace C = plMapColours;

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }
wxColour Colour(std::uint32_t c) { return wxColour(static_cast<unsigned long>(c & 0xFFFFFF)); }

// The first and last grid value of a range: trunc((lo - step) / step) x
// step and trunc((hi + step) / step) x step, held within -limit .. limit.
void GridRange(double lo, double hi, double step, double limit, double &first, double &last) {
  first = std::max(std::trunc((lo - step) / step) * step, -limit);
  last = std::min(std::trunc((hi + step) / step) * step, limit);
}

// Grid values from first to last (the count bounded, so a bad step never
// loops long).
std::vector<double> GridValues(double first, double last, double step) {
  std::vector<double> out;
  for (int i = 0; i < 2000; ++i) {
    const double v = first + i * step;
    if (v > last + step * 1e-6) break;
    out.push_back(v);
  }
  return out;
}

// The pixels of a parallel (`alongLon`: lat fixed at `value`, lon running
// through `values`) or a meridian. The projection bends both, so each grid
// step is cut into pieces of a few pixels: the line drawn is where the
// read-out and the zoom put its value, not the chord between two grid
// points.
std::vector<wxPoint> GridLine(const wgsDisplayMapT &map, bool alongLon, double value, const std::vector<double> &values) {
  auto project = [&](double v) {
    int x = 0, y = 0;
    if (alongLon)
      map.WgsToScreen(v, value, x, y);
    else
      map.WgsToScreen(value, v, x, y);
    return wxPoint(x, y);
  };
  std::vector<wxPoint> pts;
  for (size_t i = 0; i < values.size(); ++i) {
    const wxPoint p = project(values[i]);
    if (i > 0) {
      const wxPoint q = pts.back();
      const int length = std::max(std::abs(p.x - q.x), std::abs(p.y - q.y));
      const int pieces = std::clamp(length / 4, 1, 256);
      for (int k = 1; k < pieces; ++k) pts.push_back(project(values[i - 1] + (values[i] - values[i - 1]) * k / pieces));
    }
    pts.push_back(p);
  }
  return pts;
}

void DrawGraticule(wxDC &dc, const wxFont &font, const wgsDisplayMapT &map, const wxRect &rect,
                   const plMapPaperT &mapper, double step) {
  // Over all the map shows, not only its area: the screen may hold more.
  double west = 0, south = 0, east = 0, north = 0;
  map.BoundsOf(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetBottom(), west, south, east, north);
  double lat0 = 0, lat1 = 0, lon0 = 0, lon1 = 0;
  GridRange(std::min(south, map.South), std::max(north, map.North), step, 80, lat0, lat1);
  GridRange(std::min(west, map.West), std::max(east, map.East), step, 180, lon0, lon1);
  const std::vector<double> lats = GridValues(lat0, lat1, step), lons = GridValues(lon0, lon1, step);
  const wxColour grey = Colour(mapper.Color(C::kGrid));
  dc.SetTextForeground(grey);
  auto pen = [&](double v) {
    const bool zero = std::round(v * 1e5) == 0;
    dc.SetPen(wxPen(grey, 1, zero ? wxPENSTYLE_SOLID : wxPENSTYLE_DOT));
  };
  dc.SetFont(font);
  for (double lat : lats) {
    const std::vector<wxPoint> pts = GridLine(map, true, lat, lons);
    if (pts.empty()) continue;
    pen(lat);
    if (pts.size() >= 2) dc.DrawLines(static_cast<int>(pts.size()), pts.data());
    std::string text = LatToStr(lat);
    if (text.empty()) text = "0°";
    wxCoord tw = 0, th = 0, descent = 0;
    dc.GetTextExtent(W(text), &tw, &th, &descent);
    // Right-aligned on the baseline at the line's right end or the edge.
    const wxPoint end = *std::max_element(pts.begin(), pts.end(), [](const wxPoint &a, const wxPoint &b) { return a.x < b.x; });
    const int right = std::min(rect.GetRight(), end.x);
    int y = end.y;
    if (end.x > rect.GetRight()) {
      // Where the line crosses the right edge.
      for (size_t i = 1; i < pts.size(); ++i)
        if ((pts[i - 1].x <= rect.GetRight()) != (pts[i].x <= rect.GetRight()) && pts[i].x != pts[i - 1].x) {
          y = pts[i - 1].y + (pts[i].y - pts[i - 1].y) * (rect.GetRight() - pts[i - 1].x) / (pts[i].x - pts[i - 1].x);
          break;
        }
    }
    dc.DrawText(W(text), right - tw, y - (th - descent));
  }
  wxFont turned = font;
  for (double lon : lons) {
    const std::vector<wxPoint> pts = GridLine(map, false, lon, lats);
    pen(lon);
    if (pts.size() >= 2) dc.DrawLines(static_cast<int>(pts.size()), pts.data());
    std::string text = LonToStr(lon);
    if (text.empty()) text = "0°";
    wxCoord tw = 0, th = 0, descent = 0;
    dc.GetTextExtent(W(text), &tw, &th, &descent);
    // Turned by 90 degrees the text runs upwards from its anchor, its
    // baseline th - descent pixels right of the anchor.
    int x = 0, y = 0;
    if (south > 0) {
      map.WgsToScreen(lon, south, x, y);  // starts at the southern edge
    } else if (north >= 0) {
      map.WgsToScreen(lon, 0, x, y);
      y += tw / 2;  // centred on the equator
    } else {
      map.WgsToScreen(lon, north, x, y);
      y += tw;  // ends at the northern edge
    }
    y = std::clamp(y, rect.GetTop() + tw, std::max(rect.GetTop() + tw, rect.GetBottom()));
    dc.DrawRotatedText(W(text), x - (th - descent), y, 90);
  }
}

// The course's marks from the map's geometry (app/UWgsMap.h): a cross line
// dash-dotted at width 1, a sector's two sides and its arc.
void CrossLine(wxDC &dc, const wgsDisplayMapT &map, const plMapPaperT &mapper, std::uint32_t colour,
               const routePointT &from, const routePointT &at, double lengthKm) {
  screenPtT a, b;
  CrossLineEnds(map, from.Lon, from.Lat, at.Lon, at.Lat, lengthKm, a, b);
  dc.SetPen(wxPen(Colour(mapper.Color(colour)), 1, wxPENSTYLE_DOT_DASH));
  dc.DrawLine(a.X, a.Y, b.X, b.Y);
}

void Sector(wxDC &dc, const wgsDisplayMapT &map, const plMapPaperT &mapper, std::uint32_t colour,
            const routePointT &prev, const routePointT &at, const routePointT &next, double radiusKm) {
  const sectorT s = TurnpointSector(map, prev.Lon, prev.Lat, at.Lon, at.Lat, next.Lon, next.Lat, radiusKm);
  dc.SetPen(wxPen(Colour(mapper.Color(colour)), mapper.Pen(1)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawLine(s.A.X, s.A.Y, s.T.X, s.T.Y);
  dc.DrawLine(s.T.X, s.T.Y, s.B.X, s.B.Y);
  if (s.Radius <= 0) return;
  // The arc from side to side at radius R, the short way round.
  const double a1 = std::atan2(-(s.A.Y - s.T.Y), s.A.X - s.T.X) * 180 / M_PI;
  const double a2 = std::atan2(-(s.B.Y - s.T.Y), s.B.X - s.T.X) * 180 / M_PI;
  double from = a1, to = a2;
  if (std::remainder(a2 - a1, 360.0) < 0) std::swap(from, to);
  dc.DrawEllipticArc(s.T.X - s.Radius, s.T.Y - s.Radius, 2 * s.Radius, 2 * s.Radius, from, from + std::fabs(std::remainder(to - from, 360.0)));
}

void DrawPlace(wxDC &dc, const wgsDisplayMapT &map, const std::string &name, std::uint32_t fill, std::uint32_t text,
               double lon, double lat, int s, const plMapPaperT &mapper, bool withName = true) {
  int x = 0, y = 0;
  map.WgsToScreen(lon, lat, x, y);
  dc.SetPen(wxPen(Colour(mapper.Color(0)), 1));
  dc.SetBrush(wxBrush(Colour(mapper.Color(fill))));
  dc.DrawRectangle(x - s, y - s, 2 * s + 1, 2 * s + 1);
  if (!withName) return;
  dc.SetTextForeground(Colour(mapper.Color(text)));
  dc.DrawText(W(name), x, y);
}

// The boxes of the names written so far, kept in cells of 64 pixels so a
// new name is compared only with its neighbours (the world view draws
// thousands of places on one spot).
class nameRoomT {
 public:
  // True (and the box taken) when no name written so far overlaps it.
  bool Take(const wxRect &box) {
    const int x0 = Cell(box.GetLeft()), x1 = Cell(box.GetRight()), y0 = Cell(box.GetTop()), y1 = Cell(box.GetBottom());
    for (int cx = x0; cx <= x1; ++cx)
      for (int cy = y0; cy <= y1; ++cy)
        if (auto it = cells_.find(Key(cx, cy)); it != cells_.end())
          for (const wxRect &r : it->second)
            if (r.Intersects(box)) return false;
    for (int cx = x0; cx <= x1; ++cx)
      for (int cy = y0; cy <= y1; ++cy) cells_[Key(cx, cy)].push_back(box);
    return true;
  }

 private:
  static int Cell(int v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }
  static long long Key(int cx, int cy) { return static_cast<long long>(cx) << 32 ^ static_cast<unsigned>(cy); }
  std::unordered_map<long long, std::vector<wxRect>> cells_;
};

// Where a place's name is written: its top-left corner on the place.
wxRect NameBox(wxDC &dc, const wgsDisplayMapT &map, const plMapPlaceT &p) {
  int x = 0, y = 0;
  map.WgsToScreen(p.lon, p.lat, x, y);
  return wxRect(wxPoint(x, y), dc.GetTextExtent(W(p.name)));
}

// The user's distance unit and back: km <-> km or miles.
double KmToUser(double km) { return Units().DistUnit == 1 ? ConvertUnit(3, km) : km; }
double UserToKm(double v) { return Units().DistUnit == 1 ? ConvertUnit(4, v) : v; }

void DrawLegend(wxDC &dc, const wgsDisplayMapT &map, const wxRect &rect, double step, int s,
                const plMapPaperT &mapper) {
  const wxColour black = Colour(mapper.Color(0));
  dc.SetTextForeground(black);
  dc.SetPen(wxPen(black, 1));
  const int x0 = rect.GetLeft() + 5, y0 = rect.GetBottom() - 5;
  const std::string legend =
      GetLangStr(4350) + " " + DistToStr(static_cast<int>(std::lround(map.WidthKm * 1000)), false, true) + "x" +
      DistToStr(static_cast<int>(std::lround(map.HeightKm * 1000)), true, true) + " / " +
      DegToStr(std::max<int>(Units().CoordFormat, 1), -1, step);
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(W(legend), &tw, &th);
  dc.DrawText(W(legend), x0, y0 - th - th);

  const double barUser = wgsDisplayMapT::NiceStep(0, KmToUser(map.WidthKm), KmToUser(map.HeightKm));
  const double barKm = UserToKm(barUser);
  const int len = map.KmToPixels(barKm);
  dc.DrawLine(x0, y0 - 2 * s, x0, y0 + 2 * s + 1);
  dc.DrawLine(x0, y0, x0 + len, y0);
  dc.DrawLine(x0 + len, y0 - 2 * s, x0 + len, y0 + 2 * s + 1);
  const int d = static_cast<int>(std::lround(len / 10.0));
  for (int i = 1; i <= 9; ++i) dc.DrawLine(x0 + i * d, y0 - s, x0 + i * d, y0 + s + 1);
  const std::string scale =
      GetLangStr(4351) + " " + DistToStr(static_cast<int>(std::lround(barKm * 1000)), true, true);
  dc.GetTextExtent(W(scale), &tw, &th);
  dc.DrawText(W(scale), x0, y0 - th);
}

}  // namespace

void PlaceColours(const plMapPlaceT &p, std::uint32_t &fill, std::uint32_t &text) {
  if (p.start && p.land) {
    fill = C::kBothFill, text = C::kBothText;
  } else if (p.start) {
    fill = C::kStartFill, text = C::kStartText;
  } else if (p.land) {
    fill = C::kLandFill, text = C::kLandText;
  } else {
    fill = C::kOtherFill, text = C::kOtherText;
  }
}

void DrawMap(wxDC &dc, const wxFont &font, const wgsDisplayMapT &map, const wxRect &rect,
             const std::vector<plMapPlaceT> &places, long long actual, const courseT *course,
             const plMapPaperT &mapper, const plMapPlaceT *drawnOver) {
  const double step =
      std::clamp(wgsDisplayMapT::NiceStep(2, map.North - map.South, map.East - map.West), 0.001, 10.0);
  const int s = mapper.Pen(2);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetFont(font);
  DrawGraticule(dc, font, map, rect, mapper, step);
  const plMapPlaceT *selected = nullptr;
  for (const plMapPlaceT &p : places)
    if (actual != 0 && p.nr == actual) selected = &p;
  // A name is written only where no name stands yet: places close together
  // (all of them, seen from far away) would otherwise print over each
  // other. The selected place's name, drawn last, keeps its room.
  nameRoomT names;
  if (const plMapPlaceT *top = selected ? selected : drawnOver) {
    dc.SetFont(font.Bold());
    names.Take(NameBox(dc, map, *top));
  }
  dc.SetFont(font);
  for (const plMapPlaceT &p : places) {
    if (&p == selected) continue;
    const bool free = names.Take(NameBox(dc, map, p));
    std::uint32_t fill = 0, text = 0;
    PlaceColours(p, fill, text);
    DrawPlace(dc, map, p.name, fill, text, p.lon, p.lat, s, mapper, free);
  }
  if (selected) DrawSelectedPlace(dc, font, map, *selected, mapper);
  dc.SetFont(font);
  DrawLegend(dc, map, rect, step, s, mapper);
  if (course && !course->Empty()) DrawCourse(dc, map, *course, mapper);
}

void DrawSelectedPlace(wxDC &dc, const wxFont &font, const wgsDisplayMapT &map, const plMapPlaceT &place,
                       const plMapPaperT &mapper) {
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetFont(font.Bold());
  DrawPlace(dc, map, place.name, C::kSelected, C::kSelected, place.lon, place.lat, mapper.Pen(2), mapper);
  dc.SetFont(font);
}

void DrawCourse(wxDC &dc, const wgsDisplayMapT &map, const courseT &course, const plMapPaperT &mapper) {
  const int n = course.Count();
  if (n == 0) return;
  std::vector<wxPoint> pts;
  for (int i = 0; i < n; ++i) {
    int x = 0, y = 0;
    map.WgsToScreen(course.At(i).Lon, course.At(i).Lat, x, y);
    pts.emplace_back(x, y);
  }
  if (course.Closed && n > 1) pts.push_back(pts.front());
  dc.SetPen(wxPen(Colour(mapper.Color(C::kCourse)), mapper.Pen(3)));
  if (pts.size() >= 2) dc.DrawLines(static_cast<int>(pts.size()), pts.data());
  for (const courseShapeT &sh : CourseShapes(course)) {
    const routePointT &p = course.At(sh.Point), &a = course.At(sh.Prev), &b = course.At(sh.Next);
    switch (sh.Kind) {
      case courseShapeT::skSectorEC: Sector(dc, map, mapper, C::kSector, a, p, b, sh.LengthKm); break;
      case courseShapeT::skCrossLineEC: CrossLine(dc, map, mapper, C::kFinish, a, p, sh.LengthKm); break;
      case courseShapeT::skFinishSectorEC: Sector(dc, map, mapper, C::kFinish, a, p, b, sh.LengthKm); break;
    }
  }
  for (int i = 0; i < n; ++i) DrawRoutePointLabel(dc, course.At(i), pts[static_cast<size_t>(i)].x,
                                                  pts[static_cast<size_t>(i)].y, mapper);
}

void DrawRoutePointLabel(wxDC &dc, const routePointT &point, int x, int y, const plMapPaperT &mapper) {
  const int h = mapper.Pen(point.Height);
  const int lh = MulDiv(h, 2, 3);
  wxFont font(wxFontInfo(wxSize(0, std::max(lh - 5, 6))).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
  dc.SetFont(font);
  const wxString text = W(point.LabelText());
  const wxSize te = dc.GetTextExtent(text);
  const int w = std::max(mapper.Pen(point.Width), te.x + 4);
  const int left = x - w / 2, top = y - h;
  // A raised box: light grey face, white upper-left and grey lower-right edges.
  const wxColour face(0xC0, 0xC0, 0xC0), light(255, 255, 255), shade(128, 128, 128);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(face));
  dc.DrawRectangle(left, top, w, lh);
  dc.SetPen(wxPen(light));
  dc.DrawLine(left, top + lh - 1, left, top);
  dc.DrawLine(left, top, left + w - 1, top);
  dc.SetPen(wxPen(shade));
  dc.DrawLine(left + w - 1, top, left + w - 1, top + lh - 1);
  dc.DrawLine(left + w - 1, top + lh - 1, left, top + lh - 1);
  // The stem: a bump edge from the box down to the point.
  dc.SetPen(wxPen(light));
  dc.DrawLine(x - 1, top + lh, x - 1, y);
  dc.SetPen(wxPen(shade));
  dc.DrawLine(x, top + lh, x, y);
  dc.SetTextForeground(*wxBLACK);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(text, x - te.x / 2, top + 1);
}

void MeasureRoutePoint(wxDC &dc, const wxFont &font, routePointT &point) {
  dc.SetFont(font);
  const wxSize te = dc.GetTextExtent(W(point.LabelText()));
  point.Width = std::max(te.x + 4, 24);
  point.Height = MulDiv(std::max(te.y + 4, 12), 3, 2);
}

void DrawRouteSymbol(wxDC &dc, const wxRect &box) {
  // A flag on a pole over a short red course line.
  const int x = box.x + box.width / 3, top = box.y + 2, bottom = box.GetBottom() - 2;
  dc.SetPen(wxPen(Colour(C::kCourse), 2));
  dc.DrawLine(box.x + 2, bottom, box.GetRight() - 2, bottom - box.height / 4);
  dc.SetPen(wxPen(*wxBLACK, 1));
  dc.DrawLine(x, top, x, bottom);
  dc.SetBrush(wxBrush(Colour(C::kSector)));
  const wxPoint flag[] = {{x, top}, {x + box.width / 2, top + box.height / 6}, {x, top + box.height / 3}};
  dc.DrawPolygon(3, flag);
}
