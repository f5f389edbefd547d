// The arithmetic of the print helpers, without a device: grid columns
// converted from screen pixels to 0.1 mm (with the cell margin that
// narrows for good once a grid did not fit), cell texts cut for paper, and
// the pages of a tree printed as an indented list, labels placed beside
// their marks clear of other labels and of lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Cell margin of grid prints in screen pixels: 5 at start, 1 for this and
// every later grid print once a grid did not fit its rectangle.
int GridCellMargin();
void ResetGridCellMargin();  // tests: back to 5

// Column widths in 0.1 mm for a grid whose columns are `pixels` wide on a
// screen of `ppi` pixels per inch, to fit `rectWidth` (0.1 mm) from its
// left edge. Scales all columns down (and sets the cell margin to 1) when
// they do not fit. `scale` receives the factor used (1 when they fit).
std::vector<int> GridColumnsOnPaper(const std::vector<int> &pixels, int ppi, int rectWidth, double *scale = nullptr);

// `text` cut to at most 511 characters on a character boundary (UTF-8).
std::string CutCellText(std::string_view text);

// The pages of a tree print: nodes (their levels) in tree order are laid
// out below a title line at line 0 (line counter starting at 2); a new page
// starts when (line + 1) is a multiple of the lines per page (at least 1).
struct treeLineT {
  int page = 1;   // 1-based
  int line = 0;   // line on its page
  int level = 0;  // indent in lines
};
std::vector<treeLineT> LayoutTreeLines(const std::vector<int> &levels, int linesPerPage);
int TreePageCount(const std::vector<treeLineT> &lines);

// A label's box on a page (any unit; Y grows downwards).
struct labelBoxT {
  int X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const labelBoxT &) const = default;
};
// A straight piece of a drawn line or curve that labels keep clear of; a
// dot when both ends are one point.
struct labelLineT {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
// Whether `line` comes closer than `gap` to `box` (passes through the box
// grown by the gap on every side).
bool LineNearBox(const labelLineT &line, const labelBoxT &box, int gap);
// The index of the first of `boxes` that lies wholly inside `area` and
// keeps at least `gap` from every box in `taken` and every piece of
// `lines`; -1 when none does. A label tries its places in turn (beside its
// mark, then further off).
int FirstFreeBox(const std::vector<labelBoxT> &boxes, const labelBoxT &area, const std::vector<labelBoxT> &taken,
                 int gap, const std::vector<labelLineT> &lines = {});

// The places of a label `w` x `h` around its mark's box `mark`, nearest
// first: on rings `gap`, `gap` + `step`, ... up to `reach` from the mark
// (the larger of the distances across and along), each ring's places
// ordered by how close their direction from the mark's centre comes to
// `towardDeg` (0 right, 90 up, 180 left). A ring holds every place that
// touches it, `step` apart along it, with its corners.
std::vector<labelBoxT> LabelSpots(const labelBoxT &mark, int w, int h, int gap, int reach, double towardDeg,
                                  int step);

// Marks that lie on one another share one label: the groups of `marks`
// (indices in order), each mark in the first group whose first mark its
// box overlaps or touches. Marks of no size form groups of their own.
std::vector<std::vector<std::size_t>> MarkGroups(const std::vector<labelBoxT> &marks);

// Where a label stands beside its mark, and how well it fits.
struct labelPlaceT {
  enum fitET {
    Clear,      // a gap clear of the taken boxes and of every line
    OverLines,  // clear of the taken boxes only: lines pass under it, so
                // the caller puts a blank room under the letters
    Crowded,    // no place clear of the taken boxes: the nearest inside
                // the area (or the area's corner for a label larger than it)
  };
  labelBoxT Box;
  fitET Fit = Clear;
};
// The place of a label `w` x `h` beside its mark's box `mark` inside
// `area`: the nearest (LabelSpots) clear of `taken` and `lines` within
// `reach`, else within twice the reach; else the nearest clear of `taken`
// within reach; else the nearest clear of `taken` further off, up to four
// times the reach (a cluster of marks sends labels out); else the nearest
// inside the area. A place further off than the reach is one a reader
// still takes for the mark's: each of the `others` (the marks of the other
// labels) stands at least a reach further from it than the mark.
labelPlaceT PlaceLabel(const labelBoxT &mark, int w, int h, const labelBoxT &area, const std::vector<labelBoxT> &taken,
                       const std::vector<labelLineT> &lines, int gap, int reach, double towardDeg,
                       const std::vector<labelBoxT> &others = {});
