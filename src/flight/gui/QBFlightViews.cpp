#include "flight/gui/QBFlightViews.h"

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <array>

#include "app/QBCnvLib.h"
#include "flight/QBFlightAnalysis.h"
#include "flight/QBFlightCmds.h"
#include "flight/QBFlightReadout.h"
#include "flight/gui/QBFlight.h"
#include "flight/gui/QBFlightDraw.h"
#include "platform/langmod/ULangLib.h"
#include "util/gui/XPaintBox.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// The popup items of the barogram.
enum : int {
  idVarioOn = wxID_HIGHEST + 1200,
  idTrackOn,
  idSpeedOn,
  idTempOn,
  idExtFirst,  // one per extra channel of kind 1 to 3
};

class TFlightBaroPage;

// The track chart beside the barogram: the track in altitude colours on
// axes of one scale, Alt-drag zooms, a click moves the barogram cursor.
class TTrackChart : public wxWindow {
 public:
  TTrackChart(wxWindow *parent, TFlightBaroPage &page);
  void Refit();
  void Invalidate() {
    cacheValid_ = false;
    Refresh(false);
  }
  bool HasFlightTrack() const;

 private:
  void OnPaint(wxPaintEvent &);
  void OnMouse(wxMouseEvent &e);
  flRectT Plot();

  TFlightBaroPage &page_;
  trackPointsT points_;
  chartBoxT axes_;
  wxBitmap cache_;
  bool cacheValid_ = false;
  bool zooming_ = false;
  wxPoint zoomFrom_, zoomTo_;
};

class TFlightBaroPage : public wxPanel, public flightViewIntf {
 public:
  explicit TFlightBaroPage(TMDIFlight &window);
  ~TFlightBaroPage() override = default;

  void FlightChanged() override {
    chart_->Refit();
    Layout();
    ZoomOff();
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
  std::int32_t CursorSample() const { return cursorOn_ ? current_ : -1; }
  wxStaticText *TrackReadout() { return curTrack_; }

 private:
  struct graphT {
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
  int AuxKind() const { return tempOn_ ? skTempEC : speedOn_ ? skSpeedEC : -1; }
  void FitScales();
  void OnGraphsPaint(wxPaintEvent &);
  void OnGraphsMouse(wxMouseEvent &e);
  void OnPopup(wxContextMenuEvent &e);
  void ShowReadout();
  void Redraw() {
    cacheValid_ = false;
    graphs_->Refresh(false);
  }

  TMDIFlight &w_;
  wxWindow *graphs_ = nullptr;
  TTrackChart *chart_ = nullptr;
  wxStaticText *readout_ = nullptr;
  wxStaticText *curTrack_ = nullptr;
  wxBoxSizer *row_ = nullptr;
  std::array<graphT, 3> graph_;
  flScaleT time_;
  bool zoomed_ = false;
  bool varioOn_ = true, trackOn_ = true, speedOn_ = false, tempOn_ = false;
  // Read-out, range, zoom and scrolling state.
  bool cursorOn_ = false, rangeShown_ = false, zooming_ = false, scrolling_ = false;
  std::int32_t anchor_ = 0, current_ = 0;
  int zoomX0_ = 0, zoomX1_ = 0, zoomY0_ = 0, zoomY1_ = 0, scrollX_ = 0;
  wxBitmap cache_;
  bool cacheValid_ = false;
};

// ---------------------------------------------------------------- barogram

TFlightBaroPage::TFlightBaroPage(TMDIFlight &w) : wxPanel(&w), w_(w) {
  const flDataT &f = w.Flight();
  speedOn_ = f.DataTypes.Has(dtSpeedEC) && f.RecMode() != rmAltiTempEC;
  tempOn_ = f.RecMode() == rmAltiTempEC;
  auto *column = new wxBoxSizer(wxVERTICAL);
  graphs_ = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxSize(400, 300), wxFULL_REPAINT_ON_RESIZE);
  graphs_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  graphs_->SetName("pbxBaroGraf");
  SetName("tsBaro");
  column->Add(graphs_, 1, wxEXPAND);
  readout_ = new wxStaticText(graphs_, wxID_ANY, wxString(), wxPoint(70, 20));
  readout_->SetBackgroundColour(*wxWHITE);
  readout_->SetName("pnCursor");
  readout_->Hide();
  row_ = new wxBoxSizer(wxHORIZONTAL);
  row_->Add(column, 1, wxEXPAND);
  auto *right = new wxBoxSizer(wxVERTICAL);
  chart_ = new TTrackChart(this, *this);
  curTrack_ = new wxStaticText(this, wxID_ANY, wxString());
  curTrack_->SetName("lbCurTrack");
  chart_->SetName("chTrack");
  right->Add(chart_, 1, wxEXPAND);
  right->Add(curTrack_, 0, wxEXPAND | wxALL, 2);
  row_->Add(right, 1, wxEXPAND);
  SetSizer(row_);
  row_->Show(right, chart_->HasFlightTrack() && trackOn_);

  graphs_->Bind(wxEVT_PAINT, &TFlightBaroPage::OnGraphsPaint, this);
  graphs_->Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    e.Skip();
    rangeShown_ = false;
    FitScales();
  });
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION})
    graphs_->Bind(type, &TFlightBaroPage::OnGraphsMouse, this);
  graphs_->Bind(wxEVT_CONTEXT_MENU, &TFlightBaroPage::OnPopup, this);
  w.AddView(this);
}

void TFlightBaroPage::FitScales() {
  const wxSize size = graphs_->GetClientSize();
  wxClientDC dc(graphs_);
  dc.SetFont(w_.GetFont());
  const int th = dc.GetCharHeight();
  const int strip = dc.GetTextExtent(wxT("10000")).GetWidth() + w_.GetFont().GetPointSize() + 2 * th;
  const int aux = AuxKind();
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
    flRectT r = GraphRect(size.GetWidth() - strip, heights[g], th);
    r.Left += strip, r.Right += strip, r.Top += top, r.Bottom += top;
    gr.strip = {0, r.Top, strip - 2, r.Bottom};
    gr.scale = {};
    gr.scale.Rect = r;
    std::int32_t lo = 0, hi = 0;
    ChannelRange(f, gr.kind, lo, hi);
    ScaleAxis(gr.kind, lo, hi, gr.scale, settings, Units());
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

void TFlightBaroPage::ShowReadout() {
  const readoutT r = CursorReadout(View(), anchor_, current_, w_.CoordFormat());
  std::string text = GetLangStr(4045) + "  " + r.DayTime + "\n" + GetLangStr(4046) + "  " + r.FlightTime + "  " +
                     r.FlightTimeDiff + "\n" + ChannelTitle(skAltiEC) + "  " + r.Alti + "  " + r.AltiDiff + "\n" +
                     ChannelTitle(skVarioEC) + "  " + r.Vario + "  " + r.VarioDiff;
  if (r.HasAux) {
    const bool temp = Flight().RecMode() == rmAltiTempEC;
    text += "\n" + (temp ? ChannelTitle(skTempEC) : ChannelTitle(skSpeedEC) + " " + GetLangStr(4048)) + "  " + r.Aux +
            "  " + r.AuxDiff;
  }
  if (r.HasTrack)
    text += "\n" + GetLangStr(4047) + " [" + DistUnitStr() + "]  " + r.Dist + "\n" + r.Pos1 + "\n" + r.Pos2;
  readout_->SetLabel(W(text));
  wxFont bold = w_.GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  readout_->SetFont(bold);
  readout_->Fit();
  readout_->Move(graph_[0].scale.Rect.Left + 4, graph_[0].scale.Rect.Top + 4);
  readout_->Show();
}

void TFlightBaroPage::CursorAt(std::int32_t sample, bool down) {
  if (down) {
    cursorOn_ = true;
    anchor_ = current_ = sample;
  } else {
    current_ = sample;
  }
  ShowReadout();
  graphs_->Refresh(false);
  chart_->Refresh(false);
}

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
      const std::int32_t d = SampleTime(Flight(), PixelSample(v, skTimeEC, x).Index) -
                             SampleTime(Flight(), PixelSample(v, skTimeEC, scrollX_).Index);
      if (ScrollTimeAxis(Flight(), time_, d)) {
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
    if (cursorOn_) {
      cursorOn_ = false;
      readout_->SetName("pnCursor");
  readout_->Hide();
      graphs_->SetCursor(wxNullCursor);
      graphs_->Refresh(false);
      chart_->Refresh(false);
    }
  }
}

void TFlightBaroPage::OnPopup(wxContextMenuEvent &) {
  flDataT &f = Flight();
  wxMenu menu;
  menu.AppendCheckItem(idVarioOn, W(GetLangStr(4050)))->Check(varioOn_);
  if (chart_->HasFlightTrack()) menu.AppendCheckItem(idTrackOn, W(GetLangStr(4060)))->Check(trackOn_);
  if (f.DataTypes.Has(dtSpeedEC)) menu.AppendCheckItem(idSpeedOn, W(GetLangStr(4052)))->Check(speedOn_);
  if (f.DataTypes.Has(dtTempEC) || f.RecMode() == rmAltiTempEC)
    menu.AppendCheckItem(idTempOn, W(GetLangStr(4070)))->Check(tempOn_);
  flExtDataArrayT extras;
  f.GetExtData((1u << 1) | (1u << 2) | (1u << 3), false, extras);
  if (!extras.empty()) {
    auto *sub = new wxMenu;
    for (std::size_t i = 0; i < extras.size(); ++i)
      sub->AppendCheckItem(idExtFirst + static_cast<int>(i), W(extras[i]->DisplayName()))->Check(extras[i]->Visible);
    menu.AppendSubMenu(sub, W(GetLangStr(4069) + "..."));
  }
  const int id = graphs_->GetPopupMenuSelectionFromUser(menu);
  if (id == idVarioOn) varioOn_ = !varioOn_;
  if (id == idTrackOn) {
    trackOn_ = !trackOn_;
    row_->Show(static_cast<std::size_t>(1), trackOn_);
    Layout();
  }
  if (id == idSpeedOn || id == idTempOn) ToggleAuxCurve(id == idSpeedOn, speedOn_, tempOn_);
  if (id >= idExtFirst && id < idExtFirst + static_cast<int>(extras.size())) {
    FlExtDataCT *c = extras[static_cast<std::size_t>(id - idExtFirst)];
    c->Visible = !c->Visible;
  }
  if (id != wxID_NONE) {
    rangeShown_ = false;
    FitScales();
  }
}

// ---------------------------------------------------------------- track chart

TTrackChart::TTrackChart(wxWindow *parent, TFlightBaroPage &page)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 300), wxFULL_REPAINT_ON_RESIZE), page_(page) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &TTrackChart::OnPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    e.Skip();
    Refit();
  });
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) Bind(type, &TTrackChart::OnMouse, this);
}

bool TTrackChart::HasFlightTrack() const {
  const flDataT &f = page_.Window().Flight();
  return f.DataTypes.Has(dtTrackEC) && f.ValCnt() > 0;
}

flRectT TTrackChart::Plot() {
  wxClientDC dc(this);
  const wxSize s = GetClientSize();
  return ChartPlotRect(dc, {0, 0, s.GetWidth(), s.GetHeight()}, page_.Look());
}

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
    if (HasFlightTrack()) {
      trackChartT chart;
      chart.Flight = &page_.Window().Flight();
      chart.Points = &points_;
      chart.Axes = axes_;
      chart.FlightCoord = page_.Window().CoordFormat();
      chart.UserCoord = Units().CoordFormat;
      chart.Corrected = page_.Corrected();
      chart.AltiSetting = Globals().Scales.Alti;
      flightLookT look = page_.Look();
      look.GridColor = 0xE0E0E0;
      DrawTrackChart(mdc, {0, 0, size.GetWidth(), size.GetHeight()}, look, chart, page_.PlaceText());
    }
    mdc.SelectObject(wxNullBitmap);
    cacheValid_ = true;
  }
  dc.DrawBitmap(cache_, 0, 0);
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

void TTrackChart::OnMouse(wxMouseEvent &e) {
  if (!HasFlightTrack()) return;
  const flRectT plot = Plot();
  double x = 0, y = 0;
  PixelToChart(axes_, plot, e.GetX(), e.GetY(), x, y);
  if (e.Moving() || e.Dragging())
    page_.TrackReadout()->SetLabel(W(ChartPositionText(x, y, page_.Window().CoordFormat())));
  if (e.LeftDown()) {
    CaptureMouse();
    if (e.AltDown()) {
      zooming_ = true;
      zoomFrom_ = zoomTo_ = e.GetPosition();
      return;
    }
    // The nearest shown fix within a few pixels moves the barogram cursor.
    std::int32_t best = -1;
    int bestD = 7 * 7;
    for (std::size_t i = 0; i < points_.X.size(); ++i) {
      if (!points_.Visible[i]) continue;
      const flPointT p = ChartPixel(axes_, plot, points_.X[i], points_.Y[i]);
      const int d = (p.X - e.GetX()) * (p.X - e.GetX()) + (p.Y - e.GetY()) * (p.Y - e.GetY());
      if (d < bestD) bestD = d, best = static_cast<std::int32_t>(i);
    }
    if (best >= 0) page_.CursorAt(best, true);
    return;
  }
  if (e.Dragging() && zooming_) {
    zoomTo_ = e.GetPosition();
    Refresh(false);
    return;
  }
  if (e.LeftUp()) {
    if (HasCapture()) ReleaseMouse();
    if (zooming_) {
      zooming_ = false;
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
  bool AcceptsFocusFromKeyboard() const override { return false; }
};

// The task graphic under the waypoint grid: a click gives it the focus, a
// second click shows or hides it.
class TTaskGraphicView : public flightViewIntf {
 public:
  explicit TTaskGraphicView(TMDIFlight &w) : w_(w) {
    box_ = new TTaskGraphicBox(w.WaypointGrid()->GetParent(), wxID_ANY, wxDefaultPosition, wxSize(200, 160));
    box_->SetColor(*wxWHITE);
    box_->SetName("pbxTaskGraf");
    if (wxSizer *sizer = w.WaypointGrid()->GetContainingSizer()) sizer->Add(box_, 1, wxEXPAND | wxTOP, 5);
    box_->SetOnPaint([this](TXPaintBox &box, wxDC &dc) {
      const wxSize s = box.GetClientSize();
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
      if (box_->HasFocus())
        shown_ = !shown_;
      else
        box_->SetFocus();
      box_->Refresh();
    });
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

}  // namespace

void AttachFlightViews(TMDIFlight &window) {
  // The views live as long as their window: the page is its child, the
  // task graphic's state is deleted with it.
  auto *page = new TFlightBaroPage(window);
  window.AddPage(page, "{1168}", "{2196}");
  auto *task = new TTaskGraphicView(window);
  window.Bind(wxEVT_DESTROY, [task, &window](wxWindowDestroyEvent &e) {
    e.Skip();
    if (e.GetEventObject() == &window) delete task;
  });
}
