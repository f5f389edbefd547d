/*
 * Prints the database window's focused list in two phases. Prepare resets the shared print state,
 * sets the title, scales the grid's column layout to the paper and plans the pages, counting the
 * statistics rows on the flight list's first page. Render then draws one page per call: page
 * header, on flight page 1 the statistics and filter line, the header row, that page's records and
 * the footer, putting the list's position back afterwards. gState carries the page plan and the
 * first record of each rendered page from call to call, and gErrorShown allows one error box per
 * print run.
 */
#include "logbook/gui/QBDbPrint.h"

#include <wx/control.h>
#include <wx/dcclient.h>

#include "logbook/QBStatistics.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"

namespace {

flightStatisticsFnT gStatistics;
dbPrintStateT gState;
bool gErrorShown = false;

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// A single "&" is dropped and "&&" gives one "&": "&File && Edit" becomes "File & Edit".
std::string WithoutAccessKey(std::string s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') out += s[++i];
      continue;
    }
    out += s[i];
  }
  return out;
}

// The width of the 52-letter sample divided by 52, in the canvas's units, with the font left
// selected on the canvas.
double AverageCharWidth(wxDC &dc, const wxFont &font) {
  static const wxString sample = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  dc.SetFont(font);
  wxCoord w = 0, h = 0;
  dc.GetTextExtent(sample, &w, &h);
  return static_cast<double>(w) / static_cast<double>(sample.length());
}

// Screen widths of the grid's columns scaled by the ratio of the printer's
// bold font (its 0.1 mm taken as pixels) to the grid's own font, both
// measured on the grid's screen canvas: a column that holds k characters on
// the screen holds k characters on paper.
listLayoutT ComputeLayout(TDbGrid &grid, const printerT &printer, const listPrintOptionsT &options, bool stretch) {
  wxClientDC dc(&grid);
  const double printerWidth = AverageCharWidth(dc, printer.MakeFont(0, true));
  const double screenWidth = AverageCharWidth(dc, grid.GetDefaultCellFont());
  // A zero screen width would divide by zero, so the factor falls back to 1; a printer width of 12
  // against a screen width of 6 gives 2.
  const double factor = screenWidth > 0 ? printerWidth / screenWidth : 1.0;
  std::vector<listColumnInT> columns;
  // Hidden columns are passed too, with their shown flag, so column indices stay aligned with the
  // grid's.
  for (int c = 0; c < grid.GetNumberCols(); ++c) columns.push_back({grid.GetColSize(c), grid.IsColShown(c)});
  return LayoutListColumns(columns, factor, printer.PrintWidth(), options.Lines, stretch);
}

// The options last confirmed in the page layout dialog for the list's print group.
listPrintOptionsT OptionsOf(dbListET kind) { return ConfirmedPageLayout().List(PrintGroupOf(kind)); }

// A null field, and any alignment other than right or centre, prints left-aligned.
int Align(db::Field *field) {
  if (!field) return wxALIGN_LEFT;
  switch (field->Alignment()) {
    case db::FieldAlignment::Right: return wxALIGN_RIGHT;
    case db::FieldAlignment::Center: return wxALIGN_CENTRE_HORIZONTAL;
    default: return wxALIGN_LEFT;
  }
}

// One record (row >= 0) or the header row (row < 0), n lines from `top`.
void PrintRecord(printerT &printer, TDbGrid &grid, const listLayoutT &layout, bool gridLines, int row, int &top) {
  wxDC &dc = printer.GetDC();
  const printRectT &pr = printer.PrintRect;
  const int lh = printer.LineHeight;
  const int n = layout.Lines;
  const bool header = row < 0;
  const listColumnOutT *first = nullptr;
  for (const listColumnOutT &c : layout.Columns)
    if (c.Line == 1) {
      first = &c;
      break;
    }
  if (!first) return;
  const int left = static_cast<int>(std::lround(pr.Left + first->X));
  // The first column's right edge: the rules between lines start there, so the first column's cell
  // spans all n lines of the record.
  const int firstEnd = static_cast<int>(std::lround(left + first->Width));
  const int right = static_cast<int>(std::lround(pr.Left + layout.Right()));
  // With n = 2, lh = 50 and top = 300 the record ends at 400.
  const int bottom = top + n * lh;
  // The header's fill first, then each rule once (a framed rectangle
  // would lay its edges beside the lines drawn on them).
  if (header) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(0xC0, 0xC0, 0xC0)));
    dc.DrawRectangle(left, top, right - left, bottom - top);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
  }
  dc.SetPen(wxPen(*wxBLACK, printer.PenWidth(1)));
  if (header) dc.DrawLine(left, top, right, top);
  if (header || gridLines) {
    for (int l = 1; l < n; ++l) dc.DrawLine(firstEnd, top + l * lh, right, top + l * lh);
    for (int x : {left, firstEnd, right}) dc.DrawLine(x, top, x, bottom);
  }
  // Without grid lines a rule under the record is still drawn when a record takes several lines,
  // to set the records apart.
  if (header || gridLines || n > 1) dc.DrawLine(left, bottom, right, bottom);
  const int textHeight = dc.GetCharHeight();
  int y = top;
  for (int l = 1; l <= n; ++l) {
    const int textTop = TextTopInLine(printer, y, lh, textHeight);
    bool firstOfLine = true;
    for (std::size_t c = 0; c < layout.Columns.size(); ++c) {
      const listColumnOutT &col = layout.Columns[c];
      if (col.Line != l) continue;
      const int cl = static_cast<int>(std::lround(pr.Left + col.X));
      const int cr = static_cast<int>(std::lround(pr.Left + col.X + col.Width));
      // Each column except the first one of its line gets a rule on its left edge; the outer edges
      // were drawn above.
      if ((header || gridLines) && !firstOfLine) dc.DrawLine(cl, y, cl, y + lh);
      firstOfLine = false;
      db::Field *field = c < grid.Columns().size() ? grid.Columns()[c].field : nullptr;
      std::string text;
      if (header)
        text = field ? field->DisplayLabel() : grid.Columns()[c].title;
      else
        text = grid.CellText(row, static_cast<int>(c));
      // The text is inset 5 units on each side of the column; a column narrower than 10 gets a
      // zero width.
      const wxRect cell(cl + 5, textTop, std::max(0, cr - cl - 10), textHeight);
      // A text wider than its cell ends in "..." inside it (no clipping:
      // a PDF page's context has no size to clip against).
      wxString shown = W(ListCellText(text));
      if (dc.GetTextExtent(shown).x > cell.width)
        shown = wxControl::Ellipsize(shown, dc, wxELLIPSIZE_END, cell.width, wxELLIPSIZE_FLAGS_NONE);
      dc.DrawLabel(shown, cell, Align(field) | wxALIGN_TOP);
    }
    y += lh;
  }
  // The next record starts where this one ends.
  top = bottom;
}

void Prepare(TMDIDbase &window, dbListET kind, printerT &printer) {
  // Each print run starts from a clean state, and its first failing record may show an error box
  // again.
  gState = {};
  gState.Kind = kind;
  gErrorShown = false;
  printer.PageCount = 0;
  // If the language lookup below throws, the title keeps this key text.
  printer.Title = "TMDIDbase.Print.Unknown";
  printer.Title = WithoutAccessKey(GetLangStr(PrintTitleOf(kind, window.PlaceChoice())));
  db::Query &q = window.List(kind).Query();
  TDbGrid *grid = window.Grid(kind);
  // Without a grid, an open query or any record, PageCount stays 0 and the page plan empty.
  if (!grid || !q.Active() || q.IsEmpty()) return;
  const listPrintOptionsT options = OptionsOf(kind);
  // The stored layout is computed without stretch; Render computes its own with the stretch
  // option.
  gState.Layout = ComputeLayout(*grid, printer, options, false);
  if (kind == dbListET::dlFlightEC && gStatistics) {
    if (auto stats = gStatistics(window)) gState.StatisticsRows = static_cast<int>(stats->rows.size());
  }
  gState.Pages = CountListPages(q.RecordCount(), printer.LinesPerPage, gState.Layout.Lines, kind == dbListET::dlFlightEC,
                                gState.StatisticsRows);
  printer.PageCount = gState.Pages.PageCount;
  // Entry p-1 holds the first record of page p, entry p its end; all are unknown until a page is
  // rendered.
  gState.PageStarts.assign(static_cast<std::size_t>(printer.PageCount) + 1, std::nullopt);
}

void Render(TMDIDbase &window, dbListET kind, printerT &printer) {
  PrintPageHeader(printer);
  wxDC &dc = printer.GetDC();
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(*wxBLACK);
  db::Query &q = window.List(kind).Query();
  TDbGrid *grid = window.Grid(kind);
  if (!grid || !q.Active()) return;
  // The list's position and painting come back whatever happens.
  const auto position = q.GetBookmark();
  grid->Freeze();
  // Its destructor puts the list back and thaws the grid on every exit; a failing GotoBookmark is
  // swallowed because the destructor may run while an exception unwinds.
  struct restoreT {
    db::Query &q;
    std::optional<db::DataSet::Bookmark> pos;
    TDbGrid *grid;
    ~restoreT() {
      try {
        if (pos) q.GotoBookmark(*pos);
      } catch (...) {
      }
      grid->Thaw();
    }
  } restore{q, position, grid};

  const listPrintOptionsT options = OptionsOf(kind);
  const listLayoutT layout = ComputeLayout(*grid, printer, options, options.Stretch);
  const int lh = printer.LineHeight;
  const int page = printer.CurPage;
  // A rectangle one line high at the top of the print area.
  printRectT rect{printer.PrintRect.Left, printer.PrintRect.Top, printer.PrintRect.Right, printer.PrintRect.Top + lh};
  if (kind == dbListET::dlFlightEC && page == 1) {
    if (gStatistics)
      if (auto stats = gStatistics(window)) PrintGrid(*stats, printer, true, rect);
    dc.SetFont(printer.MakeFont(lh, false));
    // Clear of the statistics' last rule above it.
    const int textTop = TextTopInLine(printer, rect.Top, lh, dc.GetCharHeight());
    dc.DrawLabel(W(FlightFilterLabel(window.FlightFilter().DisplayText())),
                 wxRect(rect.Left, textTop, rect.Width(), dc.GetCharHeight()), wxALIGN_LEFT | wxALIGN_TOP);
  }
  // The header row starts two lines below the rectangle's top: with Top 100 and lh 40 it starts at
  // 180.
  int top = rect.Top + 2 * lh;
  dc.SetFont(printer.MakeFont(lh, true));
  int errors = 0;
  std::string firstError;
  try {
    // A failing header row is counted like a failing record, and the page goes on.
    PrintRecord(printer, *grid, layout, options.Grid, -1, top);
  } catch (const std::exception &e) {
    ++errors;
    firstError = e.what();
  }
  dc.SetFont(printer.MakeFont(lh, false));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);

  const listPagesT &pages = gState.Pages;
  // Grows the table when a page beyond the prepared count is rendered.
  if (gState.PageStarts.size() < static_cast<std::size_t>(page) + 1) gState.PageStarts.resize(static_cast<std::size_t>(page) + 1);
  int first = 0;
  // A page rendered after the one before it starts where that one ended (page 1 ending at record
  // 40 gives page 2 the start 40); otherwise the page plan decides, and the start is recorded.
  if (page >= 1 && gState.PageStarts[static_cast<std::size_t>(page - 1)]) {
    first = *gState.PageStarts[static_cast<std::size_t>(page - 1)];
  } else {
    first = pages.FirstRecordOf(page);
    if (page >= 1) gState.PageStarts[static_cast<std::size_t>(page - 1)] = first;
  }
  const int rows = grid->GetNumberRows();
  // The end is capped by the grid's row count, which may be smaller than the plan assumed.
  const int end = std::min(rows, first + pages.RecordsOn(page));
  for (int r = first; r < end; ++r) {
    try {
      PrintRecord(printer, *grid, layout, options.Grid, r, top);
    } catch (const std::exception &e) {
      if (errors++ == 0) firstError = e.what();
    }
  }
  // max keeps the next page's start from falling below this one's when the grid holds fewer rows
  // than first.
  gState.PageStarts[static_cast<std::size_t>(page)] = std::max(first, end);
  PrintPageFooter(printer);
  // Records that fail give one box per print run: the first message and
  // how many failed on the page.
  if (errors > 0 && !gErrorShown) {
    gErrorShown = true;
    std::string text = "PrintRecord.Exception: " + firstError;
    // The count is added only when more than one record failed.
    if (errors > 1) text += " (" + std::to_string(errors) + ")";
    ShowMessage(text, MsgIconET::miErrorEC);
  }
}

}  // namespace

// Flights and places have their own print groups; every other list shares the default one.
listGroupET PrintGroupOf(dbListET kind) {
  switch (kind) {
    case dbListET::dlFlightEC: return listGroupET::lgFlightsEC;
    case dbListET::dlPlaceEC: return listGroupET::lgPlacesEC;
    default: return listGroupET::lgDefaultEC;
  }
}

// Place titles depend on the window's place choice 1 to 3, with the general place title for any
// other choice; a kind not listed gets the flight title.
int PrintTitleOf(dbListET kind, int placeChoice) {
  switch (kind) {
    case dbListET::dlFlightEC: return LangId(2180);
    case dbListET::dlCntryEC: return LangId(2120);
    case dbListET::dlPlaceEC: return placeChoice == 1 ? LangId(2043) : placeChoice == 2 ? LangId(2044) : placeChoice == 3 ? LangId(2045) : LangId(2110);
    case dbListET::dlPilotEC: return LangId(2130);
    case dbListET::dlGliderEC: return LangId(2140);
    case dbListET::dlPolarEC: return LangId(2220);
  }
  return LangId(2180);
}

void PrintDbaseList(TMDIDbase &window, int phase, printerT &printer) {
  // Any other phase is ignored.
  if (phase != kPrintPrepare && phase != kPrintRender) return;
  // Without a focused list the flight list is printed.
  const dbListET kind = window.FocusedList().value_or(dbListET::dlFlightEC);
  try {
    if (phase == kPrintPrepare)
      Prepare(window, kind, printer);
    else
      Render(window, kind, printer);
  } catch (const std::exception &e) {
    // A std::exception is wrapped with a prefix naming the print; other exceptions pass through
    // unchanged.
    throw std::runtime_error(std::string("TMDIDbase.Print.Exception: ") + e.what());
  }
}

// An empty source leaves page 1 of the flight list with only the filter line.
void SetFlightStatisticsSource(flightStatisticsFnT source) { gStatistics = std::move(source); }

void RegisterListPrinting() { TMDIDbase::SetPrintCommand(PrintDbaseList); }

const dbPrintStateT &LastListPrint() { return gState; }
