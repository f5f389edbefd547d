/*
 * Builds the flight window's barogram page and task graphic, and exposes them to other files
 * through lookups by window name. The barogram page stacks up to three graphs (altitude, climb and
 * one aux channel) with scale strips, caches them in a bitmap, and paints the range band, cursor
 * and zoom frame over it. Mouse drags move the cursor and its read-out, zoom, or scroll the shared
 * time axis. The track chart beside it follows the cursor, and clicking a fix moves the cursor
 * there. Both views register with the window through AddView, so FlightChanged and ZoomOff reach
 * them.
 */
#include "flight/gui/QBFlightViews.h"

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/grid.h>

#include <algorithm>
#include <array>

#include "app/QBCnvLib.h"
#include "flight/QBFlightAnalysis.h"
#include "flight/QBFlightCmds.h"
#include "flight/QBFlightReadout.h"
#include "flight/gui/QBFlight.h"
#include "flight/gui/QBFlightDraw.h"
#include "flight/gui/QBFlightEdit.h"
#include "platform/langmod/ULangLib.h"
#include "util/gui/XPaintBox.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// The popup items of the barogram.
enum : int {
  // Popup ids. Extra channel i of the submenu uses idExtFirst + i, so the ids from idExtFirst on
  // are all taken by extras.
  idVarioOn = wxID_HIGHEST + 1200,
  idTrackOn,
  idSpeedOn,
  idTempOn,
  idExtFirst,  // one per extra channel of kind 1 to 3
};

// Declared ahead because TTrackChart holds a reference to its page.
class TFlightBaroPage;

// The track chart beside the barogram: the track in altitude colours on
// axes of one scale, Alt-drag zooms, a click moves the barogram cursor.
class TTrackChart : public wxWindow {
 public:
  TTrackChart(wxWindow *parent, TFlightBaroPage &page);
  void Refit();
  // Drops the cached bitmap, so the next paint draws the whole chart again.
  void Invalidate() {
    cacheValid_ = false;
    Refresh(false);
  }
  bool HasFlightTrack() const;
  // The cursor moved to `sample`: the axes follow a fix outside them.
  void FollowSample(std::int32_t sample);
  // The nearest shown fix within a few pixels of (x, y); -1 when none.
  std::int32_t FixAt(int x, int y);
  // Draws the chart into `rect` of `dc` as it stands.
  void DrawInto(wxDC &dc, const flRectT &rect);

 private:
  void OnPaint(wxPaintEvent &);
  void OnMouse(wxMouseEvent &e);
  flRectT Plot();

  TFlightBaroPage &page_;
  // The projected track, indexed by sample: X, Y, Visible, Extents and Frame.
  trackPointsT points_;
  // The chart's current box. It is refitted to the extents by Refit, narrowed by an Alt-drag, and
  // moved by FollowSample.
  chartBoxT axes_;
  wxBitmap cache_;
  bool cacheValid_ = false;
  // A zoom frame being dragged, in client pixels from the button-down point to the mouse.
  bool zooming_ = false;
  wxPoint zoomFrom_, zoomTo_;
};

// The barogram page, named "tsBaro" so that PageOf can find it. It holds the graphs window, the
// read-out panel inside it, and the track chart column.
class TFlightBaroPage : public wxPanel, public flightViewIntf {
 public:
  explicit TFlightBaroPage(TMDIFlight &window);
  ~TFlightBaroPage() override = default;

  // The order matters: FollowChannels may show the chart column, Layout sizes it, Refit fits the
  // axes to that size, and ZoomOff rebuilds the scales.
  void FlightChanged() override {
    FollowChannels();
    Layout();
    chart_->Refit();
    ZoomOff();
  }
  // The curves of channels that arrive (a merged IGC brings a track and
  // speeds) show at once, ticked, as they do when the flight opens with
  // them; the track chart shows exactly while there is a track to tick.
  void FollowChannels() {
    const flDataT &f = w_.Flight();
    const bool track = chart_->HasFlightTrack();
    const bool speed = f.DataTypes.Has(dtSpeedEC) && f.RecMode() != rmAltiTempEC;
    // A curve is ticked only when its channel arrives (was absent, now present). A curve the user
    // unticked stays off until the channel goes and comes back. The arrival of speed also unticks
    // temperature.
    if (track && !hadTrack_) trackOn_ = true;
    if (speed && !hadSpeed_) speedOn_ = true, tempOn_ = false;
    hadTrack_ = track;
    hadSpeed_ = speed;
    row_->Show(right_, track && trackOn_);
  }
  void ZoomOff() override {
    zoomed_ = false;
    rangeShown_ = false;
    FitScales();
    chart_->Refit();
  }

  TMDIFlight &Window() { return w_; }
  flDataT &Flight() { return w_.Flight(); }
  flightLookT Look() const {
    flightLookT look;
    look.Font = w_.GetFont();
    return look;
  }
  placeTextFnT PlaceText() {
    return [this](const flWPRecT &p, int detail) {
      return w_.Places() ? w_.Places()->GetPlaceText(p.wpPlNr, 0, detail) : std::string();
    };
  }
  correctedAltFnT Corrected() {
    return [this](int index, int altitude) { return CorrectedAltitude(w_.Flight(), index, altitude); };
  }
  // The cursor jumps to `sample` as if the barogram were clicked there.
  void CursorAt(std::int32_t sample, bool down);
  // The button that set the cursor is released: the read-out goes.
  void CursorOff();
  // -1 while no cursor is shown; the track chart uses this to skip its marker.
  std::int32_t CursorSample() const { return cursorOn_ ? current_ : -1; }
  wxStaticText *TrackReadout() { return curTrack_; }
  flightCurvesT Curves() const { return {varioOn_, trackOn_, speedOn_, tempOn_}; }
  // A range counts only while it is shown and spans at least two different samples.
  baroRangeT Range() const { return {rangeShown_ && anchor_ != current_, anchor_, current_}; }
  // The page as it stands, for the picture copy: scales, graphs and the
  // track chart at their places.
  void DrawPage(wxDC &dc);
  bool TrackShown() const { return trackOn_ && chart_->HasFlightTrack(); }

 private:
  struct graphT {
    // Recomputed by FitScales.
    int kind = -1;  // -1: not shown
    flScaleT scale;
    flRectT strip;
  };
  baroViewT View() {
    baroViewT v;
    v.Flight = &w_.Flight();
    v.Time = time_;
    v.Settings = Globals().Scales;
    v.Units = Units();
    v.Corrected = Corrected();
    return v;
  }
  // Temperature wins over speed when both are ticked; -1 means no aux graph.
  int AuxKind() const { return tempOn_ ? skTempEC : speedOn_ ? skSpeedEC : -1; }
  void FitScales();
  void OnGraphsPaint(wxPaintEvent &);
  void OnGraphsMouse(wxMouseEvent &e);
  void OnPopup(wxContextMenuEvent &e);
 public:
  // The barogram's popup at sample `sample` (of the graphs or the chart).
  void PopupAt(wxWindow *owner, std::int32_t sample);

 private:
  void ShowReadout();
  void Redraw() {
    cacheValid_ = false;
    graphs_->Refresh(false);
  }

  // One row of the read-out: title, value, difference.
  struct readoutRowT {
    wxStaticText *Title = nullptr, *Act = nullptr, *Diff = nullptr;
    void Set(const std::string &title, const std::string &act, const std::string &diff);
    void Show(bool on);
  };
  enum { rrDayTime, rrFlightTime, rrAlti, rrVario, rrAux, rrDist, rrPos1, rrPos2, rrCount };

  TMDIFlight &w_;
  wxWindow *graphs_ = nullptr;
  TTrackChart *chart_ = nullptr;
  wxPanel *readout_ = nullptr;
  std::array<readoutRowT, rrCount> rows_;
  wxStaticText *curTrack_ = nullptr;
  wxBoxSizer *row_ = nullptr;
  wxSizer *right_ = nullptr;  // the track chart's column
  bool hadTrack_ = false, hadSpeed_ = false;
  std::array<graphT, 3> graph_;
  flScaleT time_;
  bool zoomed_ = false;
  // Climb and track are ticked at the start; temperature is set in the constructor.
  bool varioOn_ = true, trackOn_ = true, speedOn_ = false, tempOn_ = false;
  // Read-out, range, zoom and scrolling state.
  bool cursorOn_ = false, rangeShown_ = false, zooming_ = false, scrolling_ = false;
  // Sample indices: the anchor is set when the button goes down, and current follows the drag.
  std::int32_t anchor_ = 0, current_ = 0;
  int zoomX0_ = 0, zoomX1_ = 0, zoomY0_ = 0, zoomY1_ = 0, scrollX_ = 0;
  wxBitmap cache_;
  bool cacheValid_ = false;
};

// ---------------------------------------------------------------- barogram

TFlightBaroPage::TFlightBaroPage(TMDIFlight &w) : wxPanel(&w), w_(w) {
  // In altitude-and-temperature mode, the temperature curve is on from the start.
  tempOn_ = w.Flight().RecMode() == rmAltiTempEC;
  auto *column = new wxBoxSizer(wxVERTICAL);
  graphs_ = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxSize(400, 300), wxFULL_REPAINT_ON_RESIZE);
  graphs_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  graphs_->SetName("pbxBaroGraf");
  SetName("tsBaro");
  column->Add(graphs_, 1, wxEXPAND);
  // The read-out is a child of the graphs window, so it floats over the graphs and is moved by
  // ShowReadout.
  readout_ = new wxPanel(graphs_, wxID_ANY, wxPoint(70, 20));
  readout_->SetBackgroundColour(*wxWHITE);
  readout_->SetName("pnCursor");
  {
    auto *grid = new wxFlexGridSizer(3, 2, 8);
    static const char *const names[rrCount] = {"DTime", "FTime", "Alti", "Vario", "Aux", "Dist", "Pos1", "Pos2"};
    for (int r = 0; r < rrCount; ++r) {
      readoutRowT &row = rows_[static_cast<std::size_t>(r)];
      const std::string name = names[r];
      row.Title = new wxStaticText(readout_, wxID_ANY, wxString());
      row.Act = new wxStaticText(readout_, wxID_ANY, wxString());
      row.Diff = new wxStaticText(readout_, wxID_ANY, wxString());
      row.Title->SetName("lbCur" + name + "Text");
      // From the distance row on, the value label has no "Act" suffix, for example "lbCurDist" but
      // "lbCurAltiAct".
      row.Act->SetName(r >= rrDist ? "lbCur" + name : "lbCur" + name + "Act");
      row.Diff->SetName("lbCur" + name + "Diff");
      grid->Add(row.Title);
      grid->Add(row.Act, 0, wxALIGN_RIGHT);
      grid->Add(row.Diff, 0, wxALIGN_RIGHT);
    }
    auto *box = new wxBoxSizer(wxVERTICAL);
    box->Add(grid, 0, wxALL, 3);
    readout_->SetSizer(box);
  }
  readout_->Hide();
  row_ = new wxBoxSizer(wxHORIZONTAL);
  row_->Add(column, 1, wxEXPAND);
  auto *right = new wxBoxSizer(wxVERTICAL);
  right_ = right;
  chart_ = new TTrackChart(this, *this);
  curTrack_ = new wxStaticText(this, wxID_ANY, wxString());
  curTrack_->SetName("lbCurTrack");
  chart_->SetName("chTrack");
  right->Add(chart_, 1, wxEXPAND);
  right->Add(curTrack_, 0, wxEXPAND | wxALL, 2);
  row_->Add(right, 1, wxEXPAND);
  SetSizer(row_);
  FollowChannels();
  // The window shows the page as a tab while the flight has samples.
  Hide();

  graphs_->Bind(wxEVT_PAINT, &TFlightBaroPage::OnGraphsPaint, this);
  // A resize drops the range and rebuilds the scales for the new size. Skip lets the default
  // handling run too.
  graphs_->Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    e.Skip();
    rangeShown_ = false;
    FitScales();
  });
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION})
    graphs_->Bind(type, &TFlightBaroPage::OnGraphsMouse, this);
  graphs_->Bind(wxEVT_CONTEXT_MENU, &TFlightBaroPage::OnPopup, this);
  // Registers the page, so it gets FlightChanged and ZoomOff calls.
  w.AddView(this);
}

void TFlightBaroPage::FitScales() {
  const wxSize size = graphs_->GetClientSize();
  wxClientDC dc(graphs_);
  dc.SetFont(w_.GetFont());
  const int th = dc.GetCharHeight();
  // The strip is the width of "10000" plus one point size plus two text heights, wider than the
  // printed strip's share.
  const int strip = dc.GetTextExtent(wxT("10000")).GetWidth() + w_.GetFont().GetPointSize() + 2 * th;
  const int aux = AuxKind();
  // Five pixels are kept off the client height before BaroHeights splits it among the graphs that
  // are shown.
  const baroHeightsT h = BaroHeights(std::max(size.GetHeight() - 5, 0), varioOn_, aux >= 0);
  const int kinds[] = {skAltiEC, varioOn_ ? skVarioEC : -1, aux};
  const int heights[] = {h.Alti, h.Vario, h.Aux};
  flDataT &f = w_.Flight();
  const qbScalesT settings = Globals().Scales;
  int top = 0;
  for (int g = 0; g < 3; ++g) {
    graphT &gr = graph_[static_cast<std::size_t>(g)];
    gr.kind = kinds[g];
    if (gr.kind < 0) continue;
    // GraphRect is placed at the origin, then moved right past the strip and down below the graphs
    // above.
    flRectT r = GraphRect(size.GetWidth() - strip, heights[g], th);
    r.Left += strip, r.Right += strip, r.Top += top, r.Bottom += top;
    // The strip takes the graph's whole height: its titles may use the
    // rows of text above and below the graph.
    gr.strip = {0, top, strip - 2, top + heights[g]};
    gr.scale = {};
    gr.scale.Rect = r;
    std::int32_t lo = 0, hi = 0;
    ChannelRange(f, gr.kind, lo, hi);
    ScaleAxis(gr.kind, lo, hi, gr.scale, settings, Units());
    // The time axis follows the altitude graph's rect. Unzoomed, it spans the whole recording.
    // Zoomed, it keeps its Min and Max and only recomputes pixels per second, for example 600
    // pixels over 0 to 1200 s gives 0.5.
    if (g == 0 && !zoomed_) {
      time_ = {};
      time_.Rect = r;
      ChannelRange(f, skTimeEC, lo, hi);
      ScaleAxis(skTimeEC, lo, hi, time_, settings, Units());
    } else if (g == 0) {
      time_.Rect = r;
      time_.Scale = time_.Max > time_.Min ? double(r.Width()) / (time_.Max - time_.Min) : 0;
    }
    top += heights[g];
  }
  Redraw();
}

// The scales and graphs are rebuilt into the cache only when it is invalid or the size changed.
// The overlays are drawn fresh on every paint through a wxGCDC, which handles the translucent
// brush.
void TFlightBaroPage::OnGraphsPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(graphs_);
  const wxSize size = graphs_->GetClientSize();
  if (!cacheValid_ || cache_.GetSize() != size) {
    cache_.Create(std::max(size.GetWidth(), 1), std::max(size.GetHeight(), 1), 24);
    wxMemoryDC mdc(cache_);
    mdc.SetBackground(wxBrush(GetBackgroundColour()));
    mdc.Clear();
    const baroViewT v = View();
    const flightLookT look = Look();
    for (const graphT &g : graph_) {
      if (g.kind < 0) continue;
      DrawScale(mdc, g.strip, look, v, g.kind, g.scale);
      DrawGraph(mdc, look, v, g.kind, g.scale, 0, 0, PlaceText());
    }
    mdc.SelectObject(wxNullBitmap);
    cacheValid_ = true;
  }
  dc.DrawBitmap(cache_, 0, 0);
  // Range, cursor and zoom rectangle over the cached graphs.
  const baroViewT v = View();
  const int top = graph_[0].scale.Rect.Top, bottom = size.GetHeight();
  wxGCDC gc(dc);
  // The range band is a translucent blue from anchor to current, from the altitude graph's top
  // down to the bottom of the window.
  if ((rangeShown_ || cursorOn_) && anchor_ != current_ && Flight().ValCnt() > 0) {
    const int x0 = SampleX(v, anchor_), x1 = SampleX(v, current_);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(wxColour(0, 0, 160, 60)));
    gc.DrawRectangle(std::min(x0, x1), top, std::abs(x1 - x0), bottom - top);
  }
  if (cursorOn_ && Flight().ValCnt() > 0) {
    gc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    const int x = SampleX(v, current_);
    gc.DrawLine(x, top, x, bottom);
    // The cursor also draws a horizontal line from the graph's left edge to the altitude at the
    // cursor.
    const flPointT p = SamplePoint(v, skAltiEC, graph_[0].scale, current_);
    gc.DrawLine(graph_[0].scale.Rect.Left, p.Y, x, p.Y);
  }
  if (zooming_) {
    gc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    gc.DrawRectangle(std::min(zoomX0_, zoomX1_), std::min(zoomY0_, zoomY1_), std::abs(zoomX1_ - zoomX0_),
                     std::abs(zoomY1_ - zoomY0_));
  }
}

void TFlightBaroPage::readoutRowT::Set(const std::string &title, const std::string &act, const std::string &diff) {
  Title->SetLabel(W(title));
  Act->SetLabel(W(act));
  Diff->SetLabel(W(diff));
}

void TFlightBaroPage::readoutRowT::Show(bool on) {
  for (wxStaticText *t : {Title, Act, Diff}) t->Show(on);
}

// Fills every row from CursorReadout for the anchor-to-current pair, colours them, and then sizes
// and places the panel at the altitude graph's top-left corner.
void TFlightBaroPage::ShowReadout() {
  // The bold font goes on first: a label takes its size from the font it
  // has when its text is set.
  wxFont bold = w_.GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  if (readout_->GetFont() != bold) {
    readout_->SetFont(bold);
    for (readoutRowT &row : rows_)
      for (wxStaticText *t : {row.Title, row.Act, row.Diff}) t->SetFont(bold);
  }
  const readoutT r = CursorReadout(View(), anchor_, current_, w_.CoordFormat());
  const wxColour green(0, 128, 0), lime(0, 255, 0), black(*wxBLACK);
  // flColorT keeps red in the low byte, then green, then blue, so 0x0000FF is red.
  auto color = [](flColorT c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  flColorT altiColor = 0, climbColor = 0, negative = 0;
  ChannelColors(skAltiEC, altiColor, negative);
  ChannelColors(skVarioEC, climbColor, negative);
  rows_[rrDayTime].Set(GetLangStr(4045), r.DayTime, "");
  rows_[rrFlightTime].Set(GetLangStr(4046), r.FlightTime, r.FlightTimeDiff);
  rows_[rrAlti].Set(ChannelTitle(skAltiEC), r.Alti, r.AltiDiff);
  rows_[rrVario].Set(ChannelTitle(skVarioEC), r.Vario, r.VarioDiff);
  const bool temp = Flight().RecMode() == rmAltiTempEC;
  // In altitude-and-temperature mode the aux row is titled temperature; otherwise speed plus a
  // language suffix.
  rows_[rrAux].Set(temp ? ChannelTitle(skTempEC) : ChannelTitle(skSpeedEC) + " " + GetLangStr(4048), r.Aux, r.AuxDiff);
  rows_[rrDist].Set(GetLangStr(4047) + " [" + DistUnitStr() + "]", r.Dist, "");
  rows_[rrPos1].Set("", r.Pos1, "");
  rows_[rrPos2].Set("", r.Pos2, "");
  rows_[rrAux].Show(r.HasAux);
  for (int row : {rrDist, rrPos1, rrPos2}) rows_[static_cast<std::size_t>(row)].Show(r.HasTrack);
  // Colours: the day-time row green, the flight time lime in the air and
  // green outside it, the channels' titles in their colours, the climb in
  // the climb colour and sink in black.
  for (wxStaticText *t : {rows_[rrDayTime].Title, rows_[rrDayTime].Act}) t->SetForegroundColour(green);
  rows_[rrFlightTime].Title->SetForegroundColour(lime);
  rows_[rrFlightTime].Act->SetForegroundColour(r.Airborne ? lime : green);
  rows_[rrAlti].Title->SetForegroundColour(color(altiColor));
  rows_[rrVario].Title->SetForegroundColour(color(climbColor));
  rows_[rrVario].Act->SetForegroundColour(r.Climbing ? color(climbColor) : black);
  readout_->Layout();
  readout_->Fit();
  readout_->Move(graph_[0].scale.Rect.Left + 4, graph_[0].scale.Rect.Top + 4);
  readout_->Show();
}

// A press sets both ends to the sample, while a drag moves only the current end. The chart moves
// its axes when the fix lies outside them.
void TFlightBaroPage::CursorAt(std::int32_t sample, bool down) {
  if (down) {
    cursorOn_ = true;
    anchor_ = current_ = sample;
  } else {
    current_ = sample;
  }
  ShowReadout();
  graphs_->Refresh(false);
  chart_->FollowSample(sample);
  chart_->Refresh(false);
}

void TFlightBaroPage::DrawPage(wxDC &dc) {
  const wxPoint at = graphs_->GetPosition();
  // The origin is moved to the graphs window's position, so the strips and graphs land where they
  // sit on the page. It is reset before the chart, whose rect is already in page coordinates.
  dc.SetDeviceOrigin(at.x, at.y);
  const baroViewT v = View();
  const flightLookT look = Look();
  for (const graphT &g : graph_) {
    if (g.kind < 0) continue;
    DrawScale(dc, g.strip, look, v, g.kind, g.scale);
    DrawGraph(dc, look, v, g.kind, g.scale, 0, 0, PlaceText());
  }
  dc.SetDeviceOrigin(0, 0);
  if (TrackShown()) {
    const wxRect r = chart_->GetRect();
    // wxRect's right and bottom are inclusive, so +1 gives the chart's full width and height.
    chart_->DrawInto(dc, {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1});
  }
}

// Ignored while the flight has no samples. A press picks the mode from its keys: Alt zooms, Ctrl
// scrolls, Shift clears a shown range, and otherwise the cursor is set (Shift also keeps a range
// shown after release).
void TFlightBaroPage::OnGraphsMouse(wxMouseEvent &e) {
  if (Flight().ValCnt() == 0) return;
  const baroViewT v = View();
  const int x = e.GetX();
  if (e.LeftDown()) {
    graphs_->CaptureMouse();
    if (e.AltDown()) {
      zooming_ = true;
      zoomX0_ = zoomX1_ = x, zoomY0_ = zoomY1_ = e.GetY();
    } else if (e.ControlDown()) {
      scrolling_ = true;
      scrollX_ = x;
    } else if (e.ShiftDown() && rangeShown_) {
      rangeShown_ = false;
      graphs_->Refresh(false);
    } else {
      rangeShown_ = e.ShiftDown();
      graphs_->SetCursor(wxCursor(wxCURSOR_SIZENS));
      CursorAt(PixelSample(v, skAltiEC, x).Index, true);
    }
    return;
  }
  if (e.Dragging() || e.Moving()) {
    if (zooming_) {
      zoomX1_ = x, zoomY1_ = e.GetY();
      graphs_->Refresh(false);
    } else if (scrolling_) {
      // The pixel drag is turned into a time difference through the samples under the old and new
      // x. Since scrollX_ is updated on every move, each step scrolls only by the latest movement.
      const std::int32_t d = SampleTime(Flight(), PixelSample(v, skTimeEC, x).Index) -
                             SampleTime(Flight(), PixelSample(v, skTimeEC, scrollX_).Index);
      if (ScrollTimeAxis(Flight(), time_, d)) {
        // Marked as zoomed, so the next FitScales keeps the scrolled axis instead of showing the
        // whole flight.
        zoomed_ = true;
        Redraw();
      }
      scrollX_ = x;
    } else if (cursorOn_) {
      CursorAt(PixelSample(v, skAltiEC, x).Index, false);
    }
    return;
  }
  if (e.LeftUp()) {
    if (graphs_->HasCapture()) graphs_->ReleaseMouse();
    if (zooming_) {
      zooming_ = false;
      // ZoomDragAction chooses from the horizontal drag alone: a zoom into the dragged span, the
      // whole flight, or nothing.
      switch (ZoomDragAction(zoomX0_, zoomX1_)) {
        case zaNothing:
          graphs_->Refresh(false);
          break;
        case zaWholeFlight:
          ZoomOff();
          break;
        case zaZoomIn:
          time_ = ZoomedTimeAxis(v, zoomX0_, zoomX1_, graph_[0].scale.Rect);
          zoomed_ = true;
          Redraw();
          break;
      }
    }
    scrolling_ = false;
    CursorOff();
  }
}

// Does nothing while no cursor is shown. A range kept by Shift stays painted, because the band
// also draws while rangeShown_ is set.
void TFlightBaroPage::CursorOff() {
  if (!cursorOn_) return;
  cursorOn_ = false;
  readout_->Hide();
  graphs_->SetCursor(wxNullCursor);
  graphs_->Refresh(false);
  chart_->Refresh(false);
}

void TFlightBaroPage::OnPopup(wxContextMenuEvent &e) {
  // A menu from the keyboard comes with wxDefaultPosition, so it opens at the cursor's sample, or
  // sample 0 without a cursor.
  std::int32_t sample = cursorOn_ ? current_ : 0;
  if (Flight().ValCnt() > 0 && e.GetPosition() != wxDefaultPosition)
    sample = PixelSample(View(), skAltiEC, graphs_->ScreenToClient(e.GetPosition()).x).Index;
  PopupAt(graphs_, sample);
}

void TFlightBaroPage::PopupAt(wxWindow *owner, std::int32_t sample) {
  flDataT &f = Flight();
  wxMenu menu;
  // The waypoint commands at the sample: the waypoint grid's row follows.
  const baroPopupT at = BaroPopup(f, sample);
  // The waypoint grid moves to row at.K + 1 before the menu opens, so the waypoint commands act on
  // that row.
  SelectWaypointRow(w_, at.K + 1);
  menu.Append(idWaypointInsert, W(TranslateStr("{4054,Insert waypoint}...")), W(GetLangStr(4055)))->Enable(at.CanInsert);
  menu.Append(idWaypointDelete, W(TranslateStr("{4056,&Delete waypoint}")), W(GetLangStr(4057)))->Enable(at.CanEdit);
  menu.Append(idWaypointEdit, W(TranslateStr("{4058,&Edit waypoint}...")), W(GetLangStr(4059)))->Enable(at.CanEdit);
  menu.AppendSeparator();
  menu.AppendCheckItem(idVarioOn, W(GetLangStr(4050)))->Check(varioOn_);
  if (chart_->HasFlightTrack()) menu.AppendCheckItem(idTrackOn, W(GetLangStr(4060)))->Check(trackOn_);
  if (f.DataTypes.Has(dtSpeedEC)) menu.AppendCheckItem(idSpeedOn, W(GetLangStr(4052)))->Check(speedOn_);
  if (f.DataTypes.Has(dtTempEC) || f.RecMode() == rmAltiTempEC)
    menu.AppendCheckItem(idTempOn, W(GetLangStr(4070)))->Check(tempOn_);
  flExtDataArrayT extras;
  // The mask picks extra channels of kinds 1 to 3.
  f.GetExtData((1u << 1) | (1u << 2) | (1u << 3), false, extras);
  if (!extras.empty()) {
    auto *sub = new wxMenu;
    for (std::size_t i = 0; i < extras.size(); ++i)
      sub->AppendCheckItem(idExtFirst + static_cast<int>(i), W(extras[i]->DisplayName()))->Check(extras[i]->Visible);
    menu.AppendSubMenu(sub, W(GetLangStr(4069) + "..."));
  }
  // Returns wxID_NONE when the menu is dismissed.
  const int id = owner->GetPopupMenuSelectionFromUser(menu);
  // The waypoint commands return straight away, without refitting the scales.
  if (id == idWaypointInsert) return FlightWaypointInsert(w_, at.CursorTime);
  if (id == idWaypointDelete) return FlightWaypointDelete(w_);
  if (id == idWaypointEdit) return FlightWaypointEdit(w_);
  if (id == idVarioOn) varioOn_ = !varioOn_;
  if (id == idTrackOn) {
    trackOn_ = !trackOn_;
    row_->Show(right_, trackOn_);
    Layout();
  }
  // ToggleAuxCurve sets speedOn_ and tempOn_ for the chosen item.
  if (id == idSpeedOn || id == idTempOn) ToggleAuxCurve(id == idSpeedOn, speedOn_, tempOn_);
  if (id >= idExtFirst && id < idExtFirst + static_cast<int>(extras.size())) {
    FlExtDataCT *c = extras[static_cast<std::size_t>(id - idExtFirst)];
    c->Visible = !c->Visible;
  }
  // Any chosen item clears the range and rebuilds the scales, since the set of graphs or their
  // ranges may have changed.
  if (id != wxID_NONE) {
    rangeShown_ = false;
    FitScales();
  }
}

// ---------------------------------------------------------------- track chart

TTrackChart::TTrackChart(wxWindow *parent, TFlightBaroPage &page)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 300), wxFULL_REPAINT_ON_RESIZE), page_(page) {
  // The chart refits on every resize. Its popup is the barogram's popup, at the cursor's sample
  // when opened from the keyboard, or at the nearest fix to the click, with no fix (-1) becoming
  // sample 0.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &TTrackChart::OnPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    e.Skip();
    Refit();
  });
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) Bind(type, &TTrackChart::OnMouse, this);
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent &e) {
    if (!HasFlightTrack()) return;
    std::int32_t sample = page_.CursorSample();
    if (e.GetPosition() != wxDefaultPosition) {
      const wxPoint p = ScreenToClient(e.GetPosition());
      sample = FixAt(p.x, p.y);
    }
    page_.PopupAt(this, std::max(sample, 0));
  });
}

// A track chart needs both track data and at least one sample.
bool TTrackChart::HasFlightTrack() const {
  const flDataT &f = page_.Window().Flight();
  return f.DataTypes.Has(dtTrackEC) && f.ValCnt() > 0;
}

// The plot area inside the chart's client rect, left after ChartPlotRect takes its share for the
// axes.
flRectT TTrackChart::Plot() {
  wxClientDC dc(this);
  const wxSize s = GetClientSize();
  return ChartPlotRect(dc, {0, 0, s.GetWidth(), s.GetHeight()}, page_.Look());
}

// Without a track, the old points and axes stay as they are. Otherwise the points are projected
// again and the axes fitted at one scale to their extents.
void TTrackChart::Refit() {
  if (!HasFlightTrack()) return;
  points_ = TrackPoints(page_.Window().Flight(), page_.Window().CoordFormat());
  const flRectT plot = Plot();
  axes_ = FitEqualScale(points_.Extents, plot.Width(), plot.Height());
  Invalidate();
}

void TTrackChart::OnPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  if (!cacheValid_ || cache_.GetSize() != size) {
    cache_.Create(std::max(size.GetWidth(), 1), std::max(size.GetHeight(), 1), 24);
    wxMemoryDC mdc(cache_);
    mdc.SetBackground(*wxWHITE_BRUSH);
    mdc.Clear();
    DrawInto(mdc, {0, 0, size.GetWidth(), size.GetHeight()});
    mdc.SelectObject(wxNullBitmap);
    cacheValid_ = true;
  }
  dc.DrawBitmap(cache_, 0, 0);
  // The cursor's fix gets a dotted 11 by 11 square centred on it, drawn over the cached chart.
  const std::int32_t s = page_.CursorSample();
  if (s >= 0 && static_cast<std::size_t>(s) < points_.X.size()) {
    const flPointT p = ChartPixel(axes_, Plot(), points_.X[static_cast<std::size_t>(s)], points_.Y[static_cast<std::size_t>(s)]);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(p.X - 5, p.Y - 5, 11, 11);
  }
  if (zooming_) {
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(zoomFrom_, zoomTo_));
  }
}

void TTrackChart::DrawInto(wxDC &dc, const flRectT &rect) {
  if (!HasFlightTrack()) return;
  trackChartT chart;
  chart.Flight = &page_.Window().Flight();
  chart.Points = &points_;
  chart.Axes = axes_;
  chart.FlightCoord = page_.Window().CoordFormat();
  chart.UserCoord = Units().CoordFormat;
  chart.Corrected = page_.Corrected();
  chart.AltiSetting = Globals().Scales.Alti;
  flightLookT look = page_.Look();
  // The chart uses a lighter grid colour than the look's default.
  look.GridColor = 0xE0E0E0;
  DrawTrackChart(dc, rect, look, chart, page_.PlaceText());
}

// Only a sample inside the projected points is followed. The cache is dropped only when
// FollowPoint really moved the axes.
void TTrackChart::FollowSample(std::int32_t sample) {
  if (sample < 0 || static_cast<std::size_t>(sample) >= points_.X.size()) return;
  const auto i = static_cast<std::size_t>(sample);
  const chartBoxT moved = FollowPoint(axes_, points_.X[i], points_.Y[i]);
  if (moved == axes_) return;
  axes_ = moved;
  Invalidate();
}

std::int32_t TTrackChart::FixAt(int x, int y) {
  const flRectT plot = Plot();
  std::int32_t best = -1;
  // Squared pixel distance: only visible fixes closer than 7 pixels count. On a tie the earlier
  // fix wins.
  int bestD = 7 * 7;
  for (std::size_t i = 0; i < points_.X.size(); ++i) {
    if (!points_.Visible[i]) continue;
    const flPointT p = ChartPixel(axes_, plot, points_.X[i], points_.Y[i]);
    const int d = (p.X - x) * (p.X - x) + (p.Y - y) * (p.Y - y);
    if (d < bestD) bestD = d, best = static_cast<std::int32_t>(i);
  }
  return best;
}

void TTrackChart::OnMouse(wxMouseEvent &e) {
  if (!HasFlightTrack()) return;
  const flRectT plot = Plot();
  double x = 0, y = 0;
  PixelToChart(axes_, plot, e.GetX(), e.GetY(), x, y);
  // Every move shows the chart position under the mouse in the label below the chart.
  if (e.Moving() || e.Dragging())
    page_.TrackReadout()->SetLabel(W(ChartPositionText(x, y, points_.Frame)));
  if (e.LeftDown()) {
    CaptureMouse();
    if (e.AltDown()) {
      zooming_ = true;
      zoomFrom_ = zoomTo_ = e.GetPosition();
      return;
    }
    // The nearest shown fix within a few pixels moves the barogram cursor.
    if (const std::int32_t best = FixAt(e.GetX(), e.GetY()); best >= 0) page_.CursorAt(best, true);
    return;
  }
  if (e.Dragging() && zooming_) {
    zoomTo_ = e.GetPosition();
    Refresh(false);
    return;
  }
  // Releasing the button always ends the barogram cursor.
  if (e.LeftUp()) {
    if (HasCapture()) ReleaseMouse();
    page_.CursorOff();
    if (zooming_) {
      zooming_ = false;
      // A zoom frame under 5 pixels in either direction keeps the axes. Larger frames become the
      // new axes at one scale.
      if (std::abs(zoomTo_.x - zoomFrom_.x) > 4 && std::abs(zoomTo_.y - zoomFrom_.y) > 4) {
        chartBoxT z;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        PixelToChart(axes_, plot, zoomFrom_.x, zoomFrom_.y, x0, y0);
        PixelToChart(axes_, plot, zoomTo_.x, zoomTo_.y, x1, y1);
        z.Widen(x0, y0);
        z.Widen(x1, y1);
        axes_ = EqualScaleZoom(z, plot.Width(), plot.Height());
      }
      Invalidate();
    }
  }
}

// ---------------------------------------------------------------- task graphic

// The paint box of the task graphic takes the focus by a click only: the
// window never moves the focus there by itself (a focus leaving an edit
// reads the edit's text back).
class TTaskGraphicBox : public TXPaintBox {
 public:
  using TXPaintBox::TXPaintBox;
  // Tab never lands here, so the focus only reaches the box through a click.
  bool AcceptsFocusFromKeyboard() const override { return false; }
};

// The task graphic under the waypoint grid: a click gives it the focus, a
// second click shows or hides it.
class TTaskGraphicView : public flightViewIntf {
 public:
  // The box goes into the waypoint grid's sizer, taking a share of the space below the grid.
  // Without a containing sizer it is not added to any sizer.
  explicit TTaskGraphicView(TMDIFlight &w) : w_(w) {
    box_ = new TTaskGraphicBox(w.WaypointGrid()->GetParent(), wxID_ANY, wxDefaultPosition, wxSize(200, 160));
    box_->SetColor(*wxWHITE);
    box_->SetName("pbxTaskGraf");
    if (wxSizer *sizer = w.WaypointGrid()->GetContainingSizer()) sizer->Add(box_, 1, wxEXPAND | wxTOP, 5);
    box_->SetOnPaint([this](TXPaintBox &box, wxDC &dc) {
      const wxSize s = box.GetClientSize();
      // Hidden only means the graphic is skipped; the focus frame is still drawn.
      if (shown_) {
        flightLookT look;
        look.Font = w_.GetFont();
        DrawTaskGraphic(dc, {0, 0, s.GetWidth(), s.GetHeight()}, look, w_.Flight(),
                        [this](const flWPRecT &p, int detail) {
                          return w_.Places() ? w_.Places()->GetPlaceText(p.wpPlNr, 0, detail) : std::string();
                        });
      }
      if (box.HasFocus()) {
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(1, 1, s.GetWidth() - 2, s.GetHeight() - 2);
      }
    });
    box_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent &) {
      // The first click only takes the focus, and each later click while focused toggles the
      // graphic.
      if (box_->HasFocus())
        shown_ = !shown_;
      else
        box_->SetFocus();
      box_->Refresh();
    });
    // The focus frame is redrawn on each focus change; Skip keeps the default focus handling.
    for (auto type : {wxEVT_SET_FOCUS, wxEVT_KILL_FOCUS})
      box_->Bind(type, [this](wxFocusEvent &e) {
        e.Skip();
        box_->Refresh();
      });
    w.AddView(this);
  }
  void FlightChanged() override { box_->Refresh(); }
  void ZoomOff() override {}

 private:
  TMDIFlight &w_;
  TXPaintBox *box_ = nullptr;
  bool shown_ = true;
};

// Finds the page by the name its constructor gives it; null when the window has no such page.
TFlightBaroPage *PageOf(TMDIFlight &w) { return dynamic_cast<TFlightBaroPage *>(w.FindWindow("tsBaro")); }

}  // namespace

// Without a page, the curves, range and picture fall back to defaults or false.
flightCurvesT FlightCurves(TMDIFlight &window) {
  const TFlightBaroPage *page = PageOf(window);
  return page ? page->Curves() : flightCurvesT{};
}

baroRangeT BarogramRange(TMDIFlight &window) {
  const TFlightBaroPage *page = PageOf(window);
  return page ? page->Range() : baroRangeT{};
}

wxWindow *BarogramPage(TMDIFlight &window) { return PageOf(window); }

bool DrawBarogramPicture(TMDIFlight &window, wxDC &dc) {
  TFlightBaroPage *page = PageOf(window);
  if (!page) return false;
  page->DrawPage(dc);
  return true;
}

wxWindow *TaskGraphicBox(TMDIFlight &window) { return window.FindWindow("pbxTaskGraf"); }

// Draws the task graphic into a square of `side` pixels at the origin.
void DrawTaskGraphicPicture(TMDIFlight &window, wxDC &dc, int side) {
  flightLookT look;
  look.Font = window.GetFont();
  DrawTaskGraphic(dc, {0, 0, side, side}, look, window.Flight(), [&window](const flWPRecT &p, int detail) {
    return window.Places() ? window.Places()->GetPlaceText(p.wpPlNr, 0, detail) : std::string();
  });
}

void AttachFlightViews(TMDIFlight &window) {
  // The views live as long as their window: the page is its child, the
  // task graphic's state is deleted with it.
  new TFlightBaroPage(window);
  auto *task = new TTaskGraphicView(window);
  window.Bind(wxEVT_DESTROY, [task, &window](wxWindowDestroyEvent &e) {
    e.Skip();
    // Only the window's own destruction deletes the view state, not a destroy event coming from
    // some other window.
    if (e.GetEventObject() == &window) delete task;
  });
}
