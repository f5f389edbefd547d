#include "util/UPrtModel.h"

#include <algorithm>
#include <cmath>


namespace {
int gCellMargin = 5;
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

std::vector<labelBoxT> SeparateLabels(std::vector<labelBoxT> boxes, int gap, bool down) {
  auto overlaps = [](const labelBoxT &a, const labelBoxT &b) {
    return a.W > 0 && b.W > 0 && a.X < b.X + b.W && b.X < a.X + a.W && a.Y < b.Y + b.H && b.Y < a.Y + a.H;
  };
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    // Each move passes one placed box: at most as many moves as boxes.
    for (std::size_t tries = 0; tries < i; ++tries) {
      const auto other = std::find_if(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(i),
                                      [&](const labelBoxT &p) { return overlaps(boxes[i], p); });
      if (other == boxes.begin() + static_cast<std::ptrdiff_t>(i)) break;
      if (down)
        boxes[i].Y = other->Y + other->H + gap;
      else
        boxes[i].X = other->X + other->W + gap;
    }
  }
  return boxes;
}

int FirstFreeBox(const std::vector<labelBoxT> &boxes, const labelBoxT &area, const std::vector<labelBoxT> &taken,
                 int gap) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const labelBoxT &b = boxes[i];
    if (b.X < area.X || b.Y < area.Y || b.X + b.W > area.X + area.W || b.Y + b.H > area.Y + area.H) continue;
    // Closer than `gap` to a taken box: the box grown by the gap overlaps it.
    const auto near = [&](const labelBoxT &t) {
      return b.X - gap < t.X + t.W && t.X < b.X + b.W + gap && b.Y - gap < t.Y + t.H && t.Y < b.Y + b.H + gap;
    };
    if (std::none_of(taken.begin(), taken.end(), near)) return static_cast<int>(i);
  }
  return -1;
}
