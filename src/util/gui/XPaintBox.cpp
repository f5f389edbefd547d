#include "util/gui/XPaintBox.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

TXPaintBox::TXPaintBox(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size)
    : wxWindow(parent, id, pos, size, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      colour_(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &TXPaintBox::DoPaint, this);
  // A click gives the box the keyboard focus, as with any focusable control.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent &e) {
    SetFocus();
    e.Skip();
  });
}

void TXPaintBox::SetColor(const wxColour &colour) {
  colour_ = colour;
  Refresh();
}

void TXPaintBox::DoPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  PaintTo(dc);
}

void TXPaintBox::PaintTo(wxDC &dc) {
  dc.SetFont(GetFont());
  dc.SetBackground(wxBrush(colour_));
  dc.SetBrush(wxBrush(colour_));
  dc.Clear();
  if (onPaint_) onPaint_(*this, dc);
}
