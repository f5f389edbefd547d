#include "util/gui/UPrtHelp.h"

#include <wx/datetime.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/treectrl.h>

#include "util/UPrtModel.h"
#include "platform/langmod/ULangLib.h"
#include "util/UFormatParts.h"
#include "util/USafeFormat.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

std::function<printPageTextsT()> &PageTexts() {
  static std::function<printPageTextsT()> texts;
  return texts;
}

}  // namespace

void SetPrintPageTexts(std::function<printPageTextsT()> texts) { PageTexts() = std::move(texts); }

printPageTextsT PrintPageTexts() {
  if (PageTexts()) return PageTexts()();
  printPageTextsT t;
  t.Today = wxDateTime::Today().FormatISODate().utf8_string();
  return t;
}

printGridT GridForPrint(const wxGrid &grid) {
  printGridT out;
  const bool rowLabels = grid.GetRowLabelSize() > 0;
  const bool colLabels = grid.GetColLabelSize() > 0;
  if (rowLabels) out.widths.push_back(grid.GetRowLabelSize());
  for (int c = 0; c < grid.GetNumberCols(); ++c) out.widths.push_back(grid.GetColSize(c));
  out.fixedCols = rowLabels ? 1 : 0;
  out.fixedRows = colLabels ? 1 : 0;
  if (colLabels) {
    std::vector<std::string> row;
    if (rowLabels) row.emplace_back();
    for (int c = 0; c < grid.GetNumberCols(); ++c) row.push_back(grid.GetColLabelValue(c).utf8_string());
    out.rows.push_back(std::move(row));
  }
  for (int r = 0; r < grid.GetNumberRows(); ++r) {
    std::vector<std::string> row;
    if (rowLabels) row.push_back(grid.GetRowLabelValue(r).utf8_string());
    for (int c = 0; c < grid.GetNumberCols(); ++c) row.push_back(grid.GetCellValue(r, c).utf8_string());
    out.rows.push_back(std::move(row));
  }
  return out;
}

void PrintGrid(const printGridT &grid, printerT &printer, bool frames, printRectT &rect) {
  wxDC &dc = printer.GetDC();
  const wxSize ppi = wxGetDisplayPPI();
  const std::vector<int> onScreen = GridColumnsOnPaper(grid.widths, std::max(ppi.x, ppi.y), rect.Width());
  const int screenMargin = GridCellMargin() * 254 / std::max(1, std::max(ppi.x, ppi.y));
  const int lh = printer.LineHeight;
  // A cell's text keeps as much room to its borders at the sides as above
  // and below (beyond the border's pen): a small margin of the screen
  // would put the letters onto the border.
  auto marginFor = [&](int height) {
    return std::max({1, screenMargin, printer.LetterGap(height) + (frames ? printer.PenWidth(1) : 0)});
  };
  int margin = marginFor(lh);
  // Each column at least as wide as its widest text in the printer's font
  // (the header row bold) with the margins, and as wide as on the screen
  // as far as the rectangle has room for that: what the texts leave free
  // goes to the columns in proportion to the width they lack. Only a grid
  // whose texts alone are wider than the rectangle is printed in a smaller
  // font, as large as lets it fit (down to half the line height).
  int height = std::max(1, lh);
  std::vector<int> widths;
  for (;;) {
    margin = marginFor(height);
    std::vector<int> need(onScreen.size(), 0);
    for (std::size_t r = 0; r < grid.rows.size(); ++r) {
      dc.SetFont(printer.MakeFont(height, r == 0));
      for (std::size_t c = 0; c < grid.rows[r].size() && c < need.size(); ++c)
        need[c] = std::max(need[c], dc.GetTextExtent(W(CutCellText(grid.rows[r][c]))).x + 2 * margin + 1);
    }
    // Neighbouring cells share their border: a column takes its width less one.
    long long total = 0, lacking = 0;
    for (std::size_t c = 0; c < need.size(); ++c) {
      total += need[c] - 1;
      lacking += std::max(0, onScreen[c] - need[c]);
    }
    const long long room = std::max(0LL, rect.Width() - total);
    widths = need;
    for (std::size_t c = 0; c < need.size(); ++c) {
      const long long lack = std::max(0, onScreen[c] - need[c]);
      widths[c] += static_cast<int>(lacking <= room ? lack : lack * room / lacking);
    }
    if (total <= rect.Width() || height <= std::max(1, lh / 2)) break;
    height = std::max(std::max(1, lh / 2),
                      std::min(height - 1, static_cast<int>(static_cast<long long>(height) * rect.Width() / total)));
  }
  // Column edges: neighbouring cells share their border, a column takes
  // its width less one.
  std::vector<int> edges{rect.Left};
  for (int w : widths) edges.push_back(edges.back() + w - 1);
  rect.Top += lh;
  const int top = rect.Top;
  const int rows = static_cast<int>(grid.rows.size());
  auto fixedCell = [&](std::size_t r, std::size_t c) {
    return static_cast<int>(r) < grid.fixedRows || static_cast<int>(c) < grid.fixedCols;
  };
  // The cells' fills first, then each rule once over them, then the texts:
  // a fill never covers half a rule, and two borders never lie side by side.
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (int r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < widths.size(); ++c) {
      dc.SetBrush(frames && fixedCell(static_cast<std::size_t>(r), c) ? wxBrush(wxColour(0xC0, 0xC0, 0xC0)) : *wxWHITE_BRUSH);
      dc.DrawRectangle(edges[c], top + r * lh, edges[c + 1] - edges[c] + 1, lh);
    }
  if (frames && rows > 0) {
    dc.SetPen(wxPen(*wxBLACK, printer.PenWidth(1)));
    for (int r = 0; r <= rows; ++r) dc.DrawLine(edges.front(), top + r * lh, edges.back(), top + r * lh);
    for (int x : edges) dc.DrawLine(x, top, x, top + rows * lh);
  }
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    dc.SetFont(printer.MakeFont(height, r == 0));
    const int textTop = TextTopInLine(printer, rect.Top, lh, dc.GetCharHeight());
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const std::string text = c < grid.rows[r].size() ? CutCellText(grid.rows[r][c]) : std::string();
      const wxRect cell(edges[c] + margin, textTop, std::max(0, widths[c] - 2 * margin), dc.GetCharHeight());
      dc.DrawLabel(W(text), cell, wxALIGN_RIGHT | wxALIGN_TOP);
    }
    rect.Top += lh;
  }
  rect.Bottom = rect.Top + lh;
}

int TextTopInLine(const printerT &printer, int lineTop, int lineHeight, int textHeight) {
  // 0.4 mm (1.1 pt) between a rule's ink and the letters' top: a printer's
  // pixel grid or a rasteriser that moves either by half a point still
  // leaves them apart.
  constexpr int kClearance = 4;
  const int spare = lineHeight - textHeight;
  const int half = (printer.PenWidth(1) + 1) / 2;
  return lineTop + std::max((spare + 1) / 2, std::min(half + kClearance, spare - half));
}

void PrintPageHeader(printerT &printer) {
  wxDC &dc = printer.GetDC();
  const printRectT &pr = printer.PrintRect;
  const int h = printer.LineHeight * 3 / 2;
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetPen(wxPen(*wxBLACK, printer.PenWidth(1)));
  dc.DrawLine(pr.Left, pr.Top, pr.Right, pr.Top);
  dc.SetTextForeground(*wxBLACK);
  // Both texts stand on one baseline, the title's descent clear of the rule.
  dc.SetFont(printer.MakeFont(h, true));
  const wxString title = W("Quillbar : " + printer.Title);
  wxCoord w = 0, th = 0, descent = 0;
  dc.GetTextExtent(title, &w, &th, &descent);
  const int baseline = pr.Top - printer.LetterGap(h) - descent;
  dc.DrawText(title, pr.Left, baseline - (th - descent));
  dc.SetFont(printer.MakeFont(printer.LineHeight, false));
  const wxString date = W(PrintPageTexts().Today);
  dc.GetTextExtent(date, &w, &th, &descent);
  dc.DrawText(date, pr.Right - w, baseline - (th - descent));
}

void PrintPageFooter(printerT &printer) {
  wxDC &dc = printer.GetDC();
  const printRectT &pr = printer.PrintRect;
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetPen(wxPen(*wxBLACK, printer.PenWidth(1)));
  dc.DrawLine(pr.Left, pr.Bottom, pr.Right, pr.Bottom);
  dc.SetTextForeground(*wxBLACK);
  dc.SetFont(printer.MakeFont(printer.LineHeight, false));
  const printPageTextsT texts = PrintPageTexts();
  // The texts clear of the rule above them.
  const int top = TextTopInLine(printer, pr.Bottom, printer.LineHeight, dc.GetCharHeight());
  dc.DrawText(W(FormatWithoutEmptyParts("%s,%s", {texts.ProductName, texts.VersionText})), pr.Left, top);
  const wxString page = W(FormatLangStr(1005, {printer.CurPage, printer.PageCount}));
  wxCoord w = 0, th = 0;
  dc.GetTextExtent(page, &w, &th);
  dc.DrawText(page, pr.Right - w, top);
}

namespace {

// The tree as lines: texts and levels in tree order, laid out on pages.
class treePrintT : public printTargetIntf {
 public:
  treePrintT(std::string title, std::vector<std::string> texts, std::vector<int> levels)
      : title_(std::move(title)), texts_(std::move(texts)), levels_(std::move(levels)) {}
  void Print(int phase, printerT &printer) override {
    const int h = std::max(1, printer.LineHeight);
    if (phase == kPrintPrepare) {
      lines_ = LayoutTreeLines(levels_, (printer.PaperHeight - 400) / h);
      printer.PageCount = TreePageCount(lines_);
      return;
    }
    if (phase != kPrintRender) return;
    wxDC &dc = printer.GetDC();
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (printer.CurPage == 1) {
      wxFont f = printer.MakeFont(h, true);
      f.SetUnderlined(true);
      dc.SetFont(f);
      dc.DrawText(W(title_), 200, 200);
    }
    dc.SetFont(printer.MakeFont(h, false));
    for (std::size_t n = 0; n < lines_.size(); ++n)
      if (lines_[n].page == printer.CurPage) dc.DrawText(W(texts_[n]), h * lines_[n].level + 200, h * lines_[n].line + 200);
  }

 private:
  std::string title_;
  std::vector<std::string> texts_;
  std::vector<int> levels_;
  std::vector<treeLineT> lines_;
};

void CollectTree(wxTreeCtrl &tree, const wxTreeItemId &item, int level, std::vector<std::string> &texts,
                 std::vector<int> &levels) {
  if (!item.IsOk()) return;
  texts.push_back(tree.GetItemText(item).utf8_string());
  levels.push_back(level);
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree.GetFirstChild(item, cookie); c.IsOk(); c = tree.GetNextChild(item, cookie))
    CollectTree(tree, c, level + 1, texts, levels);
}

}  // namespace

bool PrintTreeView(printerT &printer, const std::string &title, const std::string &subtitle, wxTreeCtrl &tree) {
  tree.ExpandAll();
  std::vector<std::string> texts;
  std::vector<int> levels;
  const wxTreeItemId root = tree.GetRootItem();
  if (root.IsOk()) {
    if (tree.HasFlag(wxTR_HIDE_ROOT)) {
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = tree.GetFirstChild(root, cookie); c.IsOk(); c = tree.GetNextChild(root, cookie))
        CollectTree(tree, c, 0, texts, levels);
    } else {
      CollectTree(tree, root, 0, texts, levels);
    }
  }
  treePrintT target(title + " - " + subtitle, std::move(texts), std::move(levels));
  struct titleT {
    printerT &p;
    std::string saved;
    ~titleT() { p.Title = saved; }
  } keep{printer, printer.Title};
  printer.Title = title;
  printer.CurPage = 0;
  return printer.PrintWithDialog(nullptr, &target);
}
