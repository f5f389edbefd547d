#include "logbook/gui/QBPlMapDraw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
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

// The label of a grid line at `value` every `step` degrees: written as the
// place's positions are (decimal degrees for the Swiss grid and UTM), to
// the digits the step needs ("47.05°N", "47°03'N"); the line through 0
// (which a sum of steps may miss by a hair) as "0.0°E", never "0.0°W".
std::string GridLabel(bool isLon, double value, double step) {
  if (std::fabs(value) < step * 1e-6) value = 0;
  const int format = Units().CoordFormat == 0 ? 1 : Units().CoordFormat;
  return AxisCoordToStr(isLon, value, format, step);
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

// A box grown by `dx` and `dy` on each side.
wxRect Grown(wxRect r, int dx, int dy) { return r.Inflate(dx, dy); }

bool HitsAny(const wxRect &box, const std::vector<wxRect> &boxes) {
  return std::any_of(boxes.begin(), boxes.end(), [&](const wxRect &r) { return r.Intersects(box); });
}

// The room kept between a text and a line or another text: a quarter of
// the text's height, rounded up (3.25 pixels of a 13-pixel line are 4).
int TextGap(wxDC &dc) { return std::max(1, (dc.GetCharHeight() + 3) / 4); }

// The graticule's lines and labels; a label whose box grown by the gap is
// `blocked` (a place's marker, the course) or meets another label, or that
// would not stand wholly inside `rect`, is left out. The labels' boxes are
// added to `labels`.
void DrawGraticule(wxDC &dc, const wxFont &font, const wgsDisplayMapT &map, const wxRect &rect,
                   const plMapPaperT &mapper, double step, const std::function<bool(const wxRect &)> &blocked,
                   std::vector<wxRect> &labels) {
  std::vector<wxRect> lonLabels;  // kept apart from the latitudes' until all are placed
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
  const int gap = TextGap(dc);
  for (double lat : lats) {
    const std::vector<wxPoint> pts = GridLine(map, true, lat, lons);
    if (pts.empty()) continue;
    pen(lat);
    if (pts.size() >= 2) dc.DrawLines(static_cast<int>(pts.size()), pts.data());
    const std::string text = GridLabel(false, lat, step);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(W(text), &tw, &th);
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
    // Clear of its line: the box's bottom (the descent's too) a gap above it.
    const wxRect box(right - tw, y - th - gap, tw, th);
    const wxRect room = Grown(box, gap, gap);
    if (!rect.Contains(box) || blocked(room) || HitsAny(room, labels)) continue;
    labels.push_back(box);
    dc.DrawText(W(text), box.x, box.y);
  }
  wxFont turned = font;
  for (double lon : lons) {
    const std::vector<wxPoint> pts = GridLine(map, false, lon, lats);
    pen(lon);
    if (pts.size() >= 2) dc.DrawLines(static_cast<int>(pts.size()), pts.data());
    const std::string text = GridLabel(true, lon, step);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(W(text), &tw, &th);
    // Turned by 90 degrees the text runs upwards from its anchor, its
    // letters' tops at the anchor's x, their descents th pixels right of it.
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
    // Clear of its line: the turned box's right side (the descent's) a gap
    // left of it; in a corner the latitude's label keeps its room.
    const wxRect box(x - th - gap, y - tw, th, tw);
    const wxRect room = Grown(box, gap, gap);
    if (!rect.Contains(box) || blocked(room) || HitsAny(room, labels) || HitsAny(room, lonLabels)) continue;
    lonLabels.push_back(box);
    dc.DrawRotatedText(W(text), box.x, y, 90);
  }
  labels.insert(labels.end(), lonLabels.begin(), lonLabels.end());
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

wxPoint Projected(const wgsDisplayMapT &map, double lon, double lat) {
  int x = 0, y = 0;
  map.WgsToScreen(lon, lat, x, y);
  return {x, y};
}

// A place's marker: a square of 2s + 1 around it.
wxRect MarkerBox(const wgsDisplayMapT &map, const plMapPlaceT &p, int s) {
  const wxPoint at = Projected(map, p.lon, p.lat);
  return wxRect(at.x - s, at.y - s, 2 * s + 1, 2 * s + 1);
}

// The place's marker, and its name with its top-left corner at `name`
// when given.
void DrawPlace(wxDC &dc, const wgsDisplayMapT &map, const plMapPlaceT &p, std::uint32_t fill, std::uint32_t text, int s,
               const plMapPaperT &mapper, const std::optional<wxPoint> &name) {
  const wxRect marker = MarkerBox(map, p, s);
  dc.SetPen(wxPen(Colour(mapper.Color(0)), 1));
  dc.SetBrush(wxBrush(Colour(mapper.Color(fill))));
  dc.DrawRectangle(marker);
  if (!name) return;
  dc.SetTextForeground(Colour(mapper.Color(text)));
  dc.DrawText(W(p.name), *name);
}

// The boxes of the names written so far, kept in cells of 64 pixels so a
// new name is compared only with its neighbours (the world view draws
// thousands of places on one spot).
class nameRoomT {
 public:
  // True when no box kept so far overlaps `box`.
  bool Free(const wxRect &box) const {
    const int x0 = Cell(box.GetLeft()), x1 = Cell(box.GetRight()), y0 = Cell(box.GetTop()), y1 = Cell(box.GetBottom());
    for (int cx = x0; cx <= x1; ++cx)
      for (int cy = y0; cy <= y1; ++cy)
        if (auto it = cells_.find(Key(cx, cy)); it != cells_.end())
          for (const wxRect &r : it->second)
            if (r.Intersects(box)) return false;
    return true;
  }
  void Keep(const wxRect &box) {
    const int x0 = Cell(box.GetLeft()), x1 = Cell(box.GetRight()), y0 = Cell(box.GetTop()), y1 = Cell(box.GetBottom());
    for (int cx = x0; cx <= x1; ++cx)
      for (int cy = y0; cy <= y1; ++cy) cells_[Key(cx, cy)].push_back(box);
  }
  // True (and the box kept) when it is free.
  bool Take(const wxRect &box) {
    if (!Free(box)) return false;
    Keep(box);
    return true;
  }

 private:
  static int Cell(int v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }
  static long long Key(int cx, int cy) { return static_cast<long long>(cx) << 32 ^ static_cast<unsigned>(cy); }
  std::unordered_map<long long, std::vector<wxRect>> cells_;
};

// The boxes a place's name may take, in the order tried, a gap beside its
// marker (of 2s + 1), its top on the place's height: to the right of the
// marker, else to its left.
std::array<wxRect, 2> NameBoxes(wxDC &dc, const wgsDisplayMapT &map, const plMapPlaceT &p, int s) {
  const wxPoint at = Projected(map, p.lon, p.lat);
  const wxSize e = dc.GetTextExtent(W(p.name));
  const int gap = TextGap(dc);
  const int right = at.x + s + 1 + gap, left = at.x - s - gap - e.x;
  return {wxRect(wxPoint(right, at.y), e), wxRect(wxPoint(left, at.y), e)};
}

// The selected place's name: right of the place, or to its left where it
// would run past the map's right edge.
wxRect SelectedNameBox(wxDC &dc, const wgsDisplayMapT &map, const plMapPlaceT &p, int s) {
  const std::array<wxRect, 2> boxes = NameBoxes(dc, map, p, s);
  return boxes[0].GetRight() > map.ScreenRight && boxes[1].GetLeft() >= map.ScreenLeft ? boxes[1] : boxes[0];
}

// Where a place's name is written: the first of its boxes that stays
// inside `rect`, a gap away from every name, label and legend in `texts`
// and not `blocked` (markers, the course) when grown by the gap; none when
// no box is free.
std::optional<wxRect> PlaceNameBox(wxDC &dc, const wgsDisplayMapT &map, const wxRect &rect, const plMapPlaceT &p,
                                   int s, const nameRoomT &texts, const std::function<bool(const wxRect &)> &blocked,
                                   int gap) {
  for (const wxRect &box : NameBoxes(dc, map, p, s))
    if (rect.Contains(box) && texts.Free(Grown(box, gap, 0)) && !blocked(Grown(box, gap, gap))) return box;
  return std::nullopt;
}

// True when the segment from `a` to `b` passes through `box` (clipped to
// it as in Liang and Barsky's line clipping).
bool SegmentHits(const wxRect &box, wxPoint a, wxPoint b) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(a.x - box.GetLeft()), static_cast<double>(box.GetRight() - a.x),
                       static_cast<double>(a.y - box.GetTop()), static_cast<double>(box.GetBottom() - a.y)};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// What the course takes on the map: its line's points (the first again at
// the end when closed) and its points' label boxes.
struct courseRoomT {
  std::vector<wxPoint> line;
  std::vector<wxRect> labels;
  bool Hits(const wxRect &box) const {
    for (std::size_t i = 1; i < line.size(); ++i)
      if (SegmentHits(box, line[i - 1], line[i])) return true;
    return HitsAny(box, labels);
  }
};

std::vector<wxPoint> CoursePoints(const wgsDisplayMapT &map, const courseT &course) {
  std::vector<wxPoint> pts;
  for (int i = 0; i < course.Count(); ++i) pts.push_back(Projected(map, course.At(i).Lon, course.At(i).Lat));
  if (course.Closed && pts.size() > 1) pts.push_back(pts.front());
  return pts;
}

// A route point's label drawn with its stem's foot at (x, y): the font, the
// box of the label (h high with its stem, the label's face lh of it) and
// where its text stands, a gap inside the face.
struct routeLabelT {
  wxFont font;
  wxString text;
  wxRect box;
  int lh = 0;
  wxPoint at;
};
routeLabelT RouteLabel(wxDC &dc, const routePointT &point, int x, int y, const plMapPaperT &mapper) {
  routeLabelT l;
  const int h = mapper.Pen(point.Height);
  l.lh = MulDiv(h, 2, 3);
  const int gap = std::max(1, l.lh / 8);
  l.text = W(point.LabelText());
  // Letters lh - 5 high unless the text then stands closer than the gap to
  // the face's edges.
  int size = std::max(l.lh - 5, 6);
  wxSize te;
  for (int tries = 0; tries < 8; ++tries) {
    l.font = wxFont(wxFontInfo(wxSize(0, size)).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
    dc.SetFont(l.font);
    te = dc.GetTextExtent(l.text);
    if (te.y <= l.lh - 2 * gap || size <= 6) break;
    size = std::max(6, size * (l.lh - 2 * gap) / std::max(1, te.y));
  }
  const int w = std::max(mapper.Pen(point.Width), te.x + 2 * gap);
  l.box = wxRect(x - w / 2, y - h, w, h);
  l.at = wxPoint(x - te.x / 2, y - h + (l.lh - te.y) / 2);
  return l;
}

// The user's distance unit and back: km <-> km or miles.
double KmToUser(double km) { return Units().DistUnit == 1 ? ConvertUnit(3, km) : km; }
double UserToKm(double v) { return Units().DistUnit == 1 ? ConvertUnit(4, v) : v; }

// The legend (the area's size and the grid step) over the scale bar with
// its text, at the bottom left of `rect`, and above every label in
// `labels` that it would cover. Result: the box it takes.
wxRect DrawLegend(wxDC &dc, const wgsDisplayMapT &map, const wxRect &rect, double step, int s,
                  const plMapPaperT &mapper, const std::vector<wxRect> &labels) {
  const wxColour black = Colour(mapper.Color(0));
  dc.SetTextForeground(black);
  dc.SetPen(wxPen(black, 1));
  const std::string legend =
      GetLangStr(4350) + " " + DistToStr(static_cast<int>(std::lround(map.WidthKm * 1000)), false, true) + "x" +
      DistToStr(static_cast<int>(std::lround(map.HeightKm * 1000)), true, true) + " / " +
      DegToStr(std::max<int>(Units().CoordFormat, 1), -1, step);
  const double barUser = wgsDisplayMapT::NiceStep(0, KmToUser(map.WidthKm), KmToUser(map.HeightKm));
  const double barKm = UserToKm(barUser);
  const int len = map.KmToPixels(barKm);
  const std::string scale =
      GetLangStr(4351) + " " + DistToStr(static_cast<int>(std::lround(barKm * 1000)), true, true);
  const wxSize legendSize = dc.GetTextExtent(W(legend)), scaleSize = dc.GetTextExtent(W(scale));
  const int gap = TextGap(dc);
  // From the bottom up: the bar with its ticks (2s either side), a gap,
  // the scale's text, the legend's.
  const int height = legendSize.y + scaleSize.y + gap + 4 * s + 2;
  const int width = std::max({legendSize.x, scaleSize.x, len + 1});
  wxRect box(rect.GetLeft() + 5, rect.GetBottom() - height, width, height);
  for (std::size_t moves = 0; moves <= labels.size(); ++moves) {
    const wxRect grown = Grown(box, gap, gap);
    const auto hit = std::find_if(labels.begin(), labels.end(), [&](const wxRect &r) { return r.Intersects(grown); });
    if (hit == labels.end() || hit->GetTop() - gap - height < rect.GetTop()) break;
    box.y = hit->GetTop() - gap - height;
  }
  const int x0 = box.GetLeft(), y0 = box.GetBottom() - 2 * s - 1;
  dc.DrawText(W(legend), x0, box.GetTop());
  dc.DrawText(W(scale), x0, box.GetTop() + legendSize.y);
  dc.DrawLine(x0, y0 - 2 * s, x0, y0 + 2 * s + 1);
  dc.DrawLine(x0, y0, x0 + len, y0);
  dc.DrawLine(x0 + len, y0 - 2 * s, x0 + len, y0 + 2 * s + 1);
  const int d = static_cast<int>(std::lround(len / 10.0));
  for (int i = 1; i <= 9; ++i) dc.DrawLine(x0 + i * d, y0 - s, x0 + i * d, y0 + s + 1);
  return box;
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
  const int gap = TextGap(dc);
  const plMapPlaceT *selected = nullptr;
  for (const plMapPlaceT &p : places)
    if (actual != 0 && p.nr == actual) selected = &p;
  // Every marker is drawn, and the course over all; the texts keep off
  // them and off each other.
  nameRoomT markers;
  for (const plMapPlaceT &p : places) markers.Keep(MarkerBox(map, p, s));
  if (drawnOver) markers.Keep(MarkerBox(map, *drawnOver, s));
  courseRoomT onCourse;
  if (course && !course->Empty()) {
    onCourse.line = CoursePoints(map, *course);
    for (int i = 0; i < course->Count(); ++i)
      onCourse.labels.push_back(RouteLabel(dc, course->At(i), onCourse.line[static_cast<std::size_t>(i)].x,
                                           onCourse.line[static_cast<std::size_t>(i)].y, mapper)
                                    .box);
    dc.SetFont(font);
  }
  const auto blocked = [&](const wxRect &box) { return !markers.Free(box) || onCourse.Hits(box); };
  std::vector<wxRect> labels;
  DrawGraticule(dc, font, map, rect, mapper, step, blocked, labels);
  dc.SetFont(font);
  // A name is written only where no other text stands yet: places close
  // together (all of them, seen from far away) would otherwise print over
  // each other. The legend, the graticule's labels and the selected place's
  // name, drawn last, keep their room.
  nameRoomT texts;
  texts.Keep(DrawLegend(dc, map, rect, step, s, mapper, labels));
  for (const wxRect &l : labels) texts.Keep(l);
  if (const plMapPlaceT *top = selected ? selected : drawnOver) {
    dc.SetFont(font.Bold());
    texts.Keep(SelectedNameBox(dc, map, *top, s));
  }
  dc.SetFont(font);
  for (std::size_t i = 0; i < places.size(); ++i) {
    const plMapPlaceT &p = places[i];
    if (&p == selected) continue;
    const std::optional<wxRect> name = PlaceNameBox(dc, map, rect, p, s, texts, blocked, gap);
    if (name) texts.Keep(*name);
    std::uint32_t fill = 0, text = 0;
    PlaceColours(p, fill, text);
    DrawPlace(dc, map, p, fill, text, s, mapper, name ? std::optional<wxPoint>(name->GetTopLeft()) : std::nullopt);
  }
  if (selected) DrawSelectedPlace(dc, font, map, *selected, mapper);
  dc.SetFont(font);
  if (course && !course->Empty()) DrawCourse(dc, map, *course, mapper);
}

void DrawSelectedPlace(wxDC &dc, const wxFont &font, const wgsDisplayMapT &map, const plMapPlaceT &place,
                       const plMapPaperT &mapper) {
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetFont(font.Bold());
  DrawPlace(dc, map, place, C::kSelected, C::kSelected, mapper.Pen(2), mapper,
            SelectedNameBox(dc, map, place, mapper.Pen(2)).GetTopLeft());
  dc.SetFont(font);
}

void DrawCourse(wxDC &dc, const wgsDisplayMapT &map, const courseT &course, const plMapPaperT &mapper) {
  const int n = course.Count();
  if (n == 0) return;
  const std::vector<wxPoint> pts = CoursePoints(map, course);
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
  const routeLabelT l = RouteLabel(dc, point, x, y, mapper);
  dc.SetFont(l.font);
  const int left = l.box.GetLeft(), top = l.box.GetTop(), w = l.box.GetWidth(), lh = l.lh;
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
  dc.DrawText(l.text, l.at);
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
