// A paint box with a window of its own, so it can take the keyboard focus:
// painting sets the DC's font to Font() and its background brush to Color(),
// clears, then calls the OnPaint handler.
#pragma once

#include <wx/window.h>

#include <functional>

class TXPaintBox : public wxWindow {
 public:
  using PaintHandler = std::function<void(TXPaintBox &, wxDC &)>;

  TXPaintBox(wxWindow *parent, wxWindowID id = wxID_ANY, const wxPoint &pos = wxDefaultPosition,
             const wxSize &size = wxSize(120, 120));

  void SetOnPaint(PaintHandler handler) { onPaint_ = std::move(handler); }
  void SetColor(const wxColour &colour);
  wxColour Color() const { return colour_; }

  bool AcceptsFocus() const override { return true; }

  // What a paint of the box draws, into any DC of the box's client size
  // (a bitmap for tests and pictures).
  void PaintTo(wxDC &dc);

 private:
  void DoPaint(wxPaintEvent &);

  PaintHandler onPaint_;
  wxColour colour_;
};
