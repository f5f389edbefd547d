#include "util/UPrtModel.h"

#include <algorithm>
#include <cmath>


namespace {
int gCellMargin = 5;
// How many reaches from its mark a label crowded out by other marks and
// labels may stand.
constexpr int kFarReach = 4;
}

int GridCellMargin() { return gCellMargin; }
void ResetGridCellMargin() { gCellMargin = 5; }

std::vector<int> GridColumnsOnPaper(const std::vector<int> &pixels, int ppi, int rectWidth, double *scale) {
  if (ppi <= 0) ppi = 96;
  std::vector<double> raw;
  double sum = 0;
  for (int px : pixels) {
    // max(1, MulDiv(pixels, 254, ppi)) in 0.1 mm.
    const double w = std::max(1.0, std::round((px + 2.0 * gCellMargin) * 254.0 / ppi));
    raw.push_back(w);
    sum += w;
  }
  double f = 1.0;
  if (sum > rectWidth && sum > 0) {
    f = static_cast<double>(rectWidth) / sum;
    gCellMargin = 1;
  }
  if (scale) *scale = f;
  std::vector<int> out;
  for (double w : raw) out.push_back(static_cast<int>(std::lround(w * f)));
  return out;
}

std::string CutCellText(std::string_view text) {
  constexpr std::size_t kMaxChars = 511;
  std::size_t chars = 0, i = 0;
  while (i < text.size() && chars < kMaxChars) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > text.size()) len = text.size() - i;
    i += len;
    ++chars;
  }
  return std::string(text.substr(0, i));
}

std::vector<treeLineT> LayoutTreeLines(const std::vector<int> &levels, int linesPerPage) {
  const int lpp = std::max(1, linesPerPage);
  std::vector<treeLineT> out;
  int page = 1, i = 2;
  for (int level : levels) {
    if ((i + 1) % lpp == 0) {
      ++page;
      i = 0;
    }
    out.push_back({page, i, level});
    ++i;
  }
  return out;
}

int TreePageCount(const std::vector<treeLineT> &lines) { return lines.empty() ? 1 : lines.back().page; }

bool LineNearBox(const labelLineT &line, const labelBoxT &box, int gap) {
  // The piece clipped to the open box grown by the gap (Liang and Barsky):
  // near when some part of it is left.
  const double x0 = box.X - gap, y0 = box.Y - gap, x1 = box.X + box.W + gap, y1 = box.Y + box.H + gap;
  const double dx = line.X2 - line.X1, dy = line.Y2 - line.Y1;
  double t0 = 0, t1 = 1;
  // p * t < q for every edge, t in [t0, t1].
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {line.X1 - x0, x1 - line.X1, line.Y1 - y0, y1 - line.Y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] <= 0) return false;  // parallel and outside (or on) the edge
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // Touching the grown box in a corner or along an edge keeps the gap.
  const double mx = line.X1 + dx * (t0 + t1) / 2, my = line.Y1 + dy * (t0 + t1) / 2;
  return mx > x0 && mx < x1 && my > y0 && my < y1;
}

int FirstFreeBox(const std::vector<labelBoxT> &boxes, const labelBoxT &area, const std::vector<labelBoxT> &taken,
                 int gap, const std::vector<labelLineT> &lines) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const labelBoxT &b = boxes[i];
    if (b.X < area.X || b.Y < area.Y || b.X + b.W > area.X + area.W || b.Y + b.H > area.Y + area.H) continue;
    // Closer than `gap` to a taken box: the box grown by the gap overlaps it.
    const auto near = [&](const labelBoxT &t) {
      return b.X - gap < t.X + t.W && t.X < b.X + b.W + gap && b.Y - gap < t.Y + t.H && t.Y < b.Y + b.H + gap;
    };
    if (std::any_of(taken.begin(), taken.end(), near)) continue;
    if (std::none_of(lines.begin(), lines.end(), [&](const labelLineT &l) { return LineNearBox(l, b, gap); }))
      return static_cast<int>(i);
  }
  return -1;
}

std::vector<labelBoxT> LabelSpots(const labelBoxT &mark, int w, int h, int gap, int reach, double towardDeg,
                                  int step) {
  std::vector<labelBoxT> out;
  step = std::max(step, 1);
  const double cx = mark.X + mark.W / 2.0, cy = mark.Y + mark.H / 2.0;
  // How far a place's direction turns from the wanted one, 0 to 180.
  auto turn = [&](const labelBoxT &b) {
    const double a = std::atan2(cy - (b.Y + b.H / 2.0), b.X + b.W / 2.0 - cx) * 180 / M_PI;
    return std::abs(std::remainder(a - towardDeg, 360.0));
  };
  // The values from `from` to `to` `step` apart, `to` included.
  auto run = [step](int from, int to, std::vector<int> &v) {
    v.clear();
    for (int x = from; x < to; x += step) v.push_back(x);
    v.push_back(to);
  };
  std::vector<int> xs, ys;
  std::vector<std::pair<double, labelBoxT>> ring;
  for (int d = gap; d <= reach; d += step) {
    ring.clear();
    const int left = mark.X - d - w, right = mark.X + mark.W + d, top = mark.Y - d - h, bottom = mark.Y + mark.H + d;
    run(left, right, xs);
    for (int x : xs) {
      ring.push_back({0, {x, top, w, h}});
      ring.push_back({0, {x, bottom, w, h}});
    }
    run(top, bottom, ys);
    for (std::size_t k = 1; k + 1 < ys.size(); ++k) {
      ring.push_back({0, {left, ys[k], w, h}});
      ring.push_back({0, {right, ys[k], w, h}});
    }
    for (auto &[angle, box] : ring) angle = turn(box);
    std::stable_sort(ring.begin(), ring.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : ring) out.push_back(entry.second);
  }
  return out;
}

std::vector<std::vector<std::size_t>> MarkGroups(const std::vector<labelBoxT> &marks) {
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const labelBoxT &b = marks[i];
    const auto onIt = [&](const std::vector<std::size_t> &g) {
      const labelBoxT &a = marks[g.front()];
      return a.W > 0 && b.W > 0 && b.X <= a.X + a.W && a.X <= b.X + b.W && b.Y <= a.Y + a.H && a.Y <= b.Y + b.H;
    };
    const auto g = std::find_if(groups.begin(), groups.end(), onIt);
    if (g == groups.end())
      groups.push_back({i});
    else
      g->push_back(i);
  }
  return groups;
}

namespace {

// How far apart two boxes are (0 where they overlap or touch).
double BoxesApart(const labelBoxT &a, const labelBoxT &b) {
  const int dx = std::max({0, a.X - (b.X + b.W), b.X - (a.X + a.W)});
  const int dy = std::max({0, a.Y - (b.Y + b.H), b.Y - (a.Y + a.H)});
  return std::hypot(dx, dy);
}

}  // namespace

labelPlaceT PlaceLabel(const labelBoxT &mark, int w, int h, const labelBoxT &area, const std::vector<labelBoxT> &taken,
                       const std::vector<labelLineT> &lines, int gap, int reach, double towardDeg,
                       const std::vector<labelBoxT> &others) {
  reach = std::max(reach, gap);
  // Rings a quarter of the label's smaller side apart: a place between two
  // of them gains no more than that.
  const int step = std::max(1, std::min(w, h) / 4);
  const std::vector<labelBoxT> near = LabelSpots(mark, w, h, gap, reach, towardDeg, step);
  // Further off than the reach, the places a reader still takes for the
  // mark's: every other mark at least a reach further off.
  const auto own = [&](std::vector<labelBoxT> spots) {
    std::erase_if(spots, [&](const labelBoxT &b) {
      const double d = BoxesApart(b, mark) + reach;
      return std::any_of(others.begin(), others.end(), [&](const labelBoxT &o) { return BoxesApart(b, o) < d; });
    });
    return spots;
  };
  const std::vector<labelBoxT> wider = own(LabelSpots(mark, w, h, reach + step, 2 * reach, towardDeg, step));
  // Only the pieces of lines that pass the rings can be in the way.
  const int out = 2 * reach + gap;
  const labelBoxT reached{mark.X - out - w, mark.Y - out - h, mark.W + 2 * (out + w), mark.H + 2 * (out + h)};
  std::vector<labelLineT> nearLines;
  for (const labelLineT &l : lines)
    if (LineNearBox(l, reached, 0)) nearLines.push_back(l);
  for (const std::vector<labelBoxT> *spots : {&near, &wider})
    if (const int i = FirstFreeBox(*spots, area, taken, gap, nearLines); i >= 0)
      return {(*spots)[static_cast<std::size_t>(i)], labelPlaceT::Clear};
  if (const int i = FirstFreeBox(near, area, taken, gap); i >= 0)
    return {near[static_cast<std::size_t>(i)], labelPlaceT::OverLines};
  // Further off in coarser rings, yet no further than a reader still takes
  // the label for its mark's: past that a white room beside the mark reads
  // better than a label far off.
  const int farthest = std::min(kFarReach * reach, std::max(area.W, area.H));
  const std::vector<labelBoxT> far =
      own(LabelSpots(mark, w, h, reach + step, farthest, towardDeg, std::max(step, std::min(w, h) / 2)));
  if (const int i = FirstFreeBox(far, area, taken, gap); i >= 0) {
    const labelBoxT &b = far[static_cast<std::size_t>(i)];
    const bool clear = std::none_of(lines.begin(), lines.end(), [&](const labelLineT &l) { return LineNearBox(l, b, gap); });
    return {b, clear ? labelPlaceT::Clear : labelPlaceT::OverLines};
  }
  if (const int i = FirstFreeBox(near, area, {}, 0); i >= 0) return {near[static_cast<std::size_t>(i)], labelPlaceT::Crowded};
  labelBoxT b = near.empty() ? labelBoxT{mark.X, mark.Y, w, h} : near.front();
  b.X = std::clamp(b.X, area.X, std::max(area.X, area.X + area.W - w));
  b.Y = std::clamp(b.Y, area.Y, std::max(area.Y, area.Y + area.H - h));
  return {b, labelPlaceT::Crowded};
}
