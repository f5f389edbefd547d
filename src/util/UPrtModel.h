// The arithmetic of the print helpers, without a device: grid columns
// converted from screen pixels to 0.1 mm (with the cell margin that
// narrows for good once a grid did not fit), cell texts cut for paper, and
// the pages of a tree printed as an indented list, labels kept apart.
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
};
// Labels placed in order, each kept clear of those placed before it: a box
// that overlaps one moves right (with `down`: down), `gap` past that box's
// edge, until it is clear. Returns the boxes as placed.
std::vector<labelBoxT> SeparateLabels(std::vector<labelBoxT> boxes, int gap, bool down = false);
// The index of the first of `boxes` that lies wholly inside `area` and
// keeps at least `gap` from every box in `taken`; -1 when none does. A
// label tries its places in turn (beside its mark, then further off).
int FirstFreeBox(const std::vector<labelBoxT> &boxes, const labelBoxT &area, const std::vector<labelBoxT> &taken,
                 int gap);
