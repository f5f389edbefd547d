#include "logbook/QBPlMapModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>
#include <utility>

#include "platform/langmod/ULangLib.h"

namespace {

// The list's WHERE line without its keyword ("WHERE tbPl.PLNR > 0 AND (…)"
// gives "tbPl.PLNR > 0 AND (…)"); empty for an empty line.
std::string ListCondition(const qbDbListT &list) {
  const auto &sql = list.Query().SQL();
  std::string line = sql.size() > 8 ? sql[8] : std::string();
  const auto first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  line.erase(0, first);
  // The keyword counts only as a whole word, compared case-insensitively: "where(PLNR>0)" gives
  // "(PLNR>0)", while a line starting "WHEREVER" is kept as it stands.
  if (line.size() >= 5 && strncasecmp(line.c_str(), "WHERE", 5) == 0 &&
      (line.size() == 5 || line[5] == ' ' || line[5] == '('))
    line.erase(0, 5);
  return line;
}

// "WHERE (<list condition>) AND " or "WHERE " when the list has none.
std::string WhereStart(const qbDbListT &list) {
  const std::string cond = ListCondition(list);
  // The parentheses keep an OR in the list's condition from binding with the added ANDs: "A OR B"
  // becomes "WHERE (A OR B) AND …". A blank condition gives a bare "WHERE ".
  return cond.find_first_not_of(' ') == std::string::npos ? "WHERE " : "WHERE (" + cond + ") AND ";
}

// Rounds half away from zero, e.g. 7.123456 gives 7.1235.
double Round4(double v) { return std::round(v * 1e4) / 1e4; }

// A place with either coordinate exactly 0 counts as having no position, so places on the equator
// or the zero meridian are left out too.
constexpr const char *kHasPosition = "((PLLONGI<>0) AND (PLLATI<>0))";

}  // namespace

plMapSqlT MapQuerySql(const qbDbListT &list, const plAreaT &area) {
  plMapSqlT out;
  out.lines = list.Query().SQL();
  out.lines.resize(10);
  out.lines[8] = WhereStart(list) + kHasPosition +
                 " AND (PLLONGI>=?) AND (PLLONGI<=?) AND (PLLATI>=?) AND (PLLATI<=?)";
  out.lines[9] = std::string("ORDER BY ") + list.Def().keyExpr;
  out.params = list.Condition().params;
  // The placeholders ask for west, east, south, north, while plAreaT holds west, south, east,
  // north; hence the indices 0, 2, 1, 3.
  for (double v : {area[0], area[2], area[1], area[3]}) out.params.emplace_back(Round4(v));
  return out;
}

plMapSqlT AllQuerySql(const qbDbListT &list) {
  plMapSqlT out;
  out.lines = list.Query().SQL();
  out.lines.resize(10);
  out.lines[0] =
      "SELECT MIN(PLLONGI) AS minLon, MAX(PLLONGI) AS maxLon, MIN(PLLATI) AS minLat, MAX(PLLATI) AS maxLat";
  out.lines[8] = WhereStart(list) + kHasPosition;
  // The aggregate returns a single row, so the list's ORDER BY is dropped.
  out.lines[9].clear();
  out.params = list.Condition().params;
  return out;
}

std::optional<plAreaT> ShiftedToShow(const plAreaT &area, double lon, double lat) {
  plAreaT a = area;
  // Longitude and latitude are handled independently. Example: area lon 0..10 and lon 12 give east
  // 12 + 1 = 13 and west 3, so the width of 10 is kept.
  const double w = a[2] - a[0], h = a[3] - a[1];
  bool moved = false;
  if (lon < a[0]) {
    a[0] = lon - w / 10, a[2] = a[0] + w, moved = true;
  } else if (lon > a[2]) {
    a[2] = lon + w / 10, a[0] = a[2] - w, moved = true;
  }
  if (lat < a[1]) {
    a[1] = lat - h / 10, a[3] = a[1] + h, moved = true;
  } else if (lat > a[3]) {
    a[3] = lat + h / 10, a[1] = a[3] - h, moved = true;
  }
  if (!moved) return std::nullopt;
  return a;
}

plAreaT ZoomedAbout(const plAreaT &a, double lon, double lat, double b) {
  // Each edge's distance from the point is scaled by b. Example: lon 0..10 about 4 with b 0.5
  // gives 2..7, and 4 still lies 40 % of the way across.
  return {lon - b * (lon - a[0]), lat - b * (lat - a[1]), lon + b * (a[2] - lon), lat + b * (a[3] - lat)};
}

plAreaT GrownExtent(double minLon, double minLat, double maxLon, double maxLat) {
  // A single place, or places on one line, gives a zero span on that axis and so no margin.
  const double e = (maxLon - minLon) / 10, f = (maxLat - minLat) / 10;
  return {minLon - e, minLat - f, maxLon + e, maxLat + f};
}

mapReleaseET ReleaseAction(bool shift, bool ctrl, int dragWidth, int dragHeight) {
  // Shift wins over Ctrl, and both win over the drag size; a drag 0 pixels wide or high counts as
  // a click.
  if (shift) return mapReleaseET::mrZoomInEC;
  if (ctrl) return mapReleaseET::mrZoomOutEC;
  if (dragWidth >= 1 && dragHeight >= 1) return mapReleaseET::mrZoomRectEC;
  return mapReleaseET::mrSelectEC;
}

plMapModelT::plMapModelT(db::Database &db) : db_(db) {}

plAreaT DispArea(const wgsDisplayMapT &map, int left, int top, int right, int bottom) {
  // Not only the corners: a parallel bends, so the middle of an edge may
  // lie further south or north than its ends.
  plAreaT a{};
  map.BoundsOf(left, top, right, bottom, a[0], a[1], a[2], a[3]);
  return a;
}

plAreaT plMapModelT::View() const {
  plAreaT v{};
  Map.ScreenBounds(v[0], v[1], v[2], v[3]);
  // Before the map has a screen: the area.
  if (!(Map.ScreenRight > Map.ScreenLeft && Map.ScreenBottom > Map.ScreenTop)) return Area();
  return v;
}

void plMapModelT::Requery(const qbDbListT &list) {
  // Everything on the screen: places beside the area but in sight are drawn too.
  const plMapSqlT sql = MapQuerySql(list, View());
  db::Query q(db_);
  q.SQL() = sql.lines;
  q.SetParams(sql.params);
  q.Open();
  // Counted only after Open succeeded; a failing query leaves places_, the counter and the pixel
  // cache as they were.
  ++requeries_;
  std::vector<plMapPlaceT> read;
  read.reserve(static_cast<size_t>(q.RecordCount()));
  db::Field &nr = q.FieldByName("PLNR"), &name = q.FieldByName("PLNAME");
  db::Field &lon = q.FieldByName("PLLONGI"), &lat = q.FieldByName("PLLATI");
  db::Field &elev = q.FieldByName("PLELEV"), &start = q.FieldByName("PLSTART"), &land = q.FieldByName("PLLAND");
  for (q.First(); !q.Eof(); q.Next()) {
    plMapPlaceT p;
    p.nr = nr.AsInteger();
    p.name = TranslateStr(name.AsString());
    p.lon = lon.AsFloat();
    p.lat = lat.AsFloat();
    p.elev = static_cast<int>(elev.AsInteger());
    // A NULL flag reads as false.
    p.start = !start.IsNull() && start.AsBoolean();
    p.land = !land.IsNull() && land.AsBoolean();
    read.push_back(std::move(p));
  }
  // Swapped in only after every row was read, so an error while reading keeps the old places.
  places_ = std::move(read);
}

plAreaT plMapModelT::AllArea(const qbDbListT &list) const {
  const plMapSqlT sql = AllQuerySql(list);
  db::Query q(db_);
  q.SQL() = sql.lines;
  q.SetParams(sql.params);
  q.Open();
  // MIN over no rows still gives one row, holding NULLs; that case is caught here by the NULL
  // test.
  if (q.IsEmpty() || q.FieldAt(0).IsNull()) return {0, 0, 0, 0};
  // The columns come as minLon, maxLon, minLat, maxLat, reordered here into GrownExtent's min lon,
  // min lat, max lon, max lat.
  return GrownExtent(q.FieldAt(0).AsFloat(), q.FieldAt(2).AsFloat(), q.FieldAt(1).AsFloat(), q.FieldAt(3).AsFloat());
}

const std::vector<std::pair<int, int>> &plMapModelT::Pixels() const {
  // These are every map value that changes the projection; a change in any of them makes the
  // cached pixels stale.
  const std::array<double, 9> key = {Map.West,       Map.South,     Map.East,        Map.North,  Map.ScreenLeft,
                                     Map.ScreenTop, Map.ScreenRight, Map.ScreenBottom, Map.Scale};
  // The size check also covers the first call, when the cache is empty.
  if (pixelsQuery_ != requeries_ || key != pixelsKey_ || pixels_.size() != places_.size()) {
    pixels_.resize(places_.size());
    for (size_t i = 0; i < places_.size(); ++i)
      Map.WgsToScreen(places_[i].lon, places_[i].lat, pixels_[i].first, pixels_[i].second);
    pixelsKey_ = key;
    pixelsQuery_ = requeries_;
  }
  return pixels_;
}

const plMapPlaceT *plMapModelT::PlaceAt(int x, int y) const {
  const auto &px = Pixels();
  for (size_t i = 0; i < places_.size(); ++i) {
    const auto [qx, qy] = px[i];
    // The box is half-open: x - 3 up to x + 2 inclusive, and the same for y. Places are tried in
    // PLNR order.
    if (qx >= x - 3 && qx < x + 3 && qy >= y - 3 && qy < y + 3) return &places_[i];
  }
  return nullptr;
}

const plMapPlaceT *plMapModelT::Find(long long nr) const {
  for (const plMapPlaceT &p : places_)
    if (p.nr == nr) return &p;
  return nullptr;
}
