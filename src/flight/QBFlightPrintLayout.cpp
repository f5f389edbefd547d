/*
 * Lays out a printed flight page on a grid of the printable area, and counts the pages and their
 * time windows. CalcFlightPrintLayout places the text areas, the task map and a block of graphs in
 * grid cells. Graphs then splits each block among the altitude, climb and auxiliary graphs.
 * InstallFlightPrintLayout hands the same calculation to the preview. FlightPrintPages and
 * PageTimeWindows share the first page's two hours and the later pages' span, so the windows line
 * up with the page count.
 */
#include "flight/QBFlightPrintLayout.h"

#include "app/QBPgLaytModel.h"

namespace {

// The first page's graphs cover the first two hours of the recording; later pages start from here.
constexpr std::int32_t kFirstPageSpan = 7200;

struct gridT {
  flRectT Area;
  int Cols, Rows;
  // Each cell edge is scaled from the area on its own, so integer rounding never adds up: a
  // 600-wide area of 6 columns has its edges 100 apart.
  int X(int c) const { return Area.Left + Area.Width() * c / Cols; }
  int Y(int r) const { return Area.Top + Area.Height() * r / Rows; }
  flRectT Cells(int c, int r, int cw, int rh) const { return {X(c), Y(r), X(c + cw), Y(r + rh)}; }
};

// The three graphs of a block from (left, top), `width` wide and `h` tall.
void Graphs(std::uint16_t flags, int left, int top, int right, int h, flRectT &alti, flRectT &vario, flRectT &aux) {
  const bool v = flags & fpfVario, a = flags & fpfAux;
  int ha = h, hv = 0, hx = 0;
  if (v && a) {
    ha = h / 2;
    // With both extra graphs the altitude gets half the height and the other two a quarter each: h
    // = 300 gives 150, 75 and 75.
    hv = hx = (h - h / 2) / 2;
  } else if (v || a) {
    // With one extra graph the altitude takes two thirds and that graph the rest: h = 300 gives
    // 200 and 100.
    ha = h * 2 / 3;
    (v ? hv : hx) = h - ha;
  }
  alti = {left, top, right, top + ha};
  vario = v ? flRectT{left, alti.Bottom, right, alti.Bottom + hv} : flRectT{};
  const int auxTop = v ? vario.Bottom : alti.Bottom;
  aux = a ? flRectT{left, auxTop, right, auxTop + hx} : flRectT{};
}

}  // namespace

flightPrintRectsT CalcFlightPrintLayout(std::uint16_t flags, bool firstPage, const flRectT &area, bool portrait) {
  flightPrintRectsT r{};
  // Portrait uses 4 columns by 6 rows and landscape 6 by 4; rect 0 always takes the top-left 2 by
  // 2 cells.
  const gridT g{area, portrait ? 4 : 6, portrait ? 6 : 4};
  const bool map = flags & fpfTaskMap;
  int graphCol, graphRow, graphRows = 3;
  r[0] = g.Cells(0, 0, 2, 2);
  if (map) {
    if (portrait) {
      r[6] = g.Cells(2, 1, 2, 2);
      r[1] = g.Cells(0, 2, 2, 1);
      r[2] = g.Cells(2, 0, 2, 1);
      graphCol = 0, graphRow = 3;
    } else {
      r[6] = g.Cells(0, 2, 2, 2);
      r[1] = g.Cells(2, 0, 2, 1);
      r[2] = g.Cells(4, 0, 2, 1);
      graphCol = 2, graphRow = 1;
    }
  } else {
    if (portrait) {
      r[1] = g.Cells(2, 0, 2, 1);
      r[2] = g.Cells(2, 1, 2, 1);
      graphCol = 0, graphRow = 2;
    } else {
      r[1] = g.Cells(0, 2, 2, 1);
      r[2] = g.Cells(0, 3, 2, 1);
      graphCol = 2, graphRow = 0;
    }
    // Without a map, a single page lets the graphs use a fourth row.
    if (flags & fpfSinglePage) graphRows = 4;
  }
  if (firstPage) {
    const flRectT block = g.Cells(graphCol, graphRow, 4, graphRows);
    Graphs(flags, block.Left, block.Top, block.Right, block.Height(), r[3], r[4], r[5]);
    return r;
  }
  // Later pages drop the text areas and the map and give the graphs the full width.
  r = {};
  const flRectT block = g.Cells(0, 0, g.Cols, graphRows);
  Graphs(flags, block.Left, block.Top, block.Right, block.Height(), r[3], r[4], r[5]);
  if (portrait) {
    const flRectT second = g.Cells(0, graphRows, g.Cols, graphRows);
    // The second block starts below the first and reuses rects 0..2.
    Graphs(flags, second.Left, second.Top, second.Right, block.Height(), r[0], r[1], r[2]);
  }
  return r;
}

void InstallFlightPrintLayout() {
  SetFlightPrintLayoutCalc([](std::uint16_t flags, bool firstPage, previewRectT area) {
    const flRectT a{area.Left, area.Top, area.Right, area.Bottom};
    // A sheet at least as tall as it is wide counts as portrait.
    const flightPrintRectsT r = CalcFlightPrintLayout(flags, firstPage, a, a.Height() >= a.Width());
    std::array<previewRectT, 7> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = {r[i].Left, r[i].Top, r[i].Right, r[i].Bottom};
    return out;
  });
}

std::uint16_t FlightPrintFlags(std::uint16_t flags, const flDataT &f) {
  if (f.ValCnt() == 0) flags &= static_cast<std::uint16_t>(~(fpfBarogram | fpfVario | fpfAux));
  if (f.RecMode() == rmAltiEC) flags &= static_cast<std::uint16_t>(~fpfAux);
  return flags;
}

std::int32_t PrintPageSpan(bool portrait) { return portrait ? 14400 : 10800; }

int FlightPrintPages(std::uint16_t flags, const flDataT &f, bool portrait) {
  if ((flags & fpfSinglePage) || f.ValCnt() == 0 || f.flRTime <= kFirstPageSpan) return 1;
  const std::int32_t span = PrintPageSpan(portrait);
  // Rounds the rest up to whole pages: 20000 s in landscape leaves 12800 s, which needs 2 pages of
  // 10800 s, so 3 pages in all.
  return 1 + (f.flRTime - kFirstPageSpan + span - 1) / span;
}

std::vector<printWindowT> PageTimeWindows(std::uint16_t flags, const flDataT &f, int page, bool portrait) {
  if (FlightPrintPages(flags, f, portrait) == 1) return {{0, f.flRTime}};
  if (page <= 1) return {{0, kFirstPageSpan}};
  // Page 3 in portrait starts at 14400 + 7200 = 21600 and shows two windows, 21600..28800 and
  // 28800..36000, one per graph block.
  const std::int32_t start = (page - 2) * PrintPageSpan(portrait) + kFirstPageSpan;
  if (portrait) return {{start, start + 7200}, {start + 7200, start + 14400}};
  return {{start, start + 10800}};
}
