/*
 * Draws and drives a horizontal slider: ToneSliderScaleT holds the range, the steps and the
 * mapping between values and pixels, and InstToneSliderCT holds the current value and the marks
 * and turns wxWidgets events into changes. Keys and the wheel go through AfterKey, and clicks and
 * drags go through ValueAt. Both end in ChangeByUser, which sends wxEVT_SLIDER only when the
 * limited value really changed. Render asks the same scale for every x position, so painting and
 * hit testing share one mapping.
 */
#include "instruments/gui/FInstToneSlider.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

// std::clamp needs low <= high, so the upper bound is raised to min when max < min; every value is
// then pinned to min.
int ToneSliderScaleT::Limit(int value) const { return std::clamp(value, min, std::max(min, max)); }

int ToneSliderScaleT::PosOf(int value, int width) const {
  // The track is the width less kMargin (7) at each side, at least 1 so the divisions never hit
  // zero. For example, width 300 gives 286 pixels.
  const int track = std::max(1, width - 2 * kMargin);
  if (max <= min) return kMargin;
  const double frac = static_cast<double>(Limit(value) - min) / (max - min);
  // Example: range -100...1200, width 300 and value 0 give frac 100/1300 ≈ 0.0769; times 286 that
  // rounds to 22, so x = 29.
  return kMargin + static_cast<int>(std::lround(frac * track));
}

int ToneSliderScaleT::ValueAt(int x, int width) const {
  const int track = std::max(1, width - 2 * kMargin);
  if (max <= min) return min;
  // This is the inverse of PosOf: x = 29 on width 300 gives 22/286, times 1300 = 100, so the value
  // is -100 + 100 = 0. An x left of the margin gives a negative fraction, which Limit pins to min.
  const double frac = static_cast<double>(x - kMargin) / track;
  return Limit(min + static_cast<int>(std::lround(frac * (max - min))));
}

std::vector<int> ToneSliderScaleT::Ticks() const {
  std::vector<int> ticks;
  // A zero or negative page would never advance the loop, so it gives no ticks.
  if (page <= 0 || max < min) return ticks;
  // Ticks start at min, not at a multiple of page: -100...1200 with page 100 gives 14 ticks. The
  // last tick lands on max only when the range is a multiple of page.
  for (int v = min; v <= max; v += page) ticks.push_back(v);
  return ticks;
}

// `handled` is set first and cleared only in the default case. A key the slider takes therefore
// reports true even when the value is already at a limit and does not move.
int ToneSliderScaleT::AfterKey(int keyCode, int value, bool &handled) const {
  handled = true;
  switch (keyCode) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
      return Limit(value + line);
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      return Limit(value - line);
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
      return Limit(value + page);
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
      return Limit(value - page);
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      return max;
    case WXK_END:
    case WXK_NUMPAD_END:
      return min;
    default:
      handled = false;
      return value;
  }
}

InstToneSliderCT::InstToneSliderCT(wxWindow *parent, wxWindowID id, int min, int max, int value, const wxPoint &pos,
                                   const wxSize &size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS) {
  scale_.min = min;
  scale_.max = max;
  value_ = scale_.Limit(value);
  // With a paint background style wx does not erase the window; Render clears it itself into the
  // buffered DC.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(wxSize(120, size.GetHeight() > 0 ? size.GetHeight() : 40));
  Bind(wxEVT_PAINT, &InstToneSliderCT::OnPaint, this);
  Bind(wxEVT_KEY_DOWN, &InstToneSliderCT::OnKeyDown, this);
  Bind(wxEVT_LEFT_DOWN, &InstToneSliderCT::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &InstToneSliderCT::OnMouse, this);
  Bind(wxEVT_MOTION, &InstToneSliderCT::OnMouse, this);
  Bind(wxEVT_MOUSEWHEEL, &InstToneSliderCT::OnMouse, this);
  Bind(wxEVT_SET_FOCUS, &InstToneSliderCT::OnFocus, this);
  Bind(wxEVT_KILL_FOCUS, &InstToneSliderCT::OnFocus, this);
}

void InstToneSliderCT::SetValue(int value) {
  const int v = scale_.Limit(value);
  if (v == value_) return;
  value_ = v;
  Refresh();
}

void InstToneSliderCT::SetRange(int min, int max) {
  scale_.min = min;
  scale_.max = max;
  // The current value is limited to the new range, but no event is sent even if that moved it.
  value_ = scale_.Limit(value_);
  Refresh();
}

void InstToneSliderCT::SetPageSize(int page) {
  scale_.page = page;
  Refresh();
}

void InstToneSliderCT::SetMarks(std::vector<ToneSliderMarkT> marks) {
  // The comparison uses ToneSliderMarkT::operator== element by element, so setting the same marks
  // again skips the repaint.
  if (marks == marks_) return;
  marks_ = std::move(marks);
  Refresh();
}

void InstToneSliderCT::ChangeByUser(int value) {
  const int v = scale_.Limit(value);
  if (v == value_) return;
  value_ = v;
  Refresh();
  // This is a command event, so after the control's own handlers it propagates up to the parent
  // windows.
  wxCommandEvent event(wxEVT_SLIDER, GetId());
  event.SetEventObject(this);
  event.SetInt(value_);
  ProcessWindowEvent(event);
}

bool InstToneSliderCT::PressKey(int keyCode) {
  bool handled = false;
  const int v = scale_.AfterKey(keyCode, value_, handled);
  // A taken key that leaves the value unchanged still returns true, so the key is consumed without
  // sending an event.
  if (handled) ChangeByUser(v);
  return handled;
}

void InstToneSliderCT::PointAt(int x) { ChangeByUser(scale_.ValueAt(x, GetClientSize().GetWidth())); }

void InstToneSliderCT::OnKeyDown(wxKeyEvent &event) {
  // Keys with any modifier, and keys AfterKey does not take, are skipped so that accelerators and
  // navigation still work.
  if (event.HasAnyModifiers() || !PressKey(event.GetKeyCode())) event.Skip();
}

void InstToneSliderCT::OnMouse(wxMouseEvent &event) {
  if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
    // Each wheel event moves one line whatever the amount of rotation. Wheel events return without
    // Skip, unlike the button and motion events below.
    if (event.GetWheelRotation() != 0) PressKey(event.GetWheelRotation() > 0 ? WXK_UP : WXK_DOWN);
    return;
  }
  if (event.LeftDown()) {
    SetFocus();
    // The capture keeps drag events coming while the pointer is outside the control; the
    // HasCapture checks keep capture and release paired.
    if (!HasCapture()) CaptureMouse();
    PointAt(event.GetX());
  } else if (event.Dragging() && HasCapture()) {
    PointAt(event.GetX());
  } else if (event.LeftUp() && HasCapture()) {
    ReleaseMouse();
  }
  event.Skip();
}

void InstToneSliderCT::OnFocus(wxFocusEvent &event) {
  // The repaint makes the dotted focus rectangle appear or disappear.
  Refresh();
  event.Skip();
}

void InstToneSliderCT::OnPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  Render(dc, GetClientSize());
}

void InstToneSliderCT::Render(wxDC &dc, const wxSize &size) const {
  const int w = size.GetWidth(), h = size.GetHeight();
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  const int mid = h / 2;

  // Ticks: one pixel wide, two pixels shorter than the control (filled
  // rectangles, which a cairo DC does not smooth as it does lines).
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(IsEnabled() ? *wxBLACK : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)));
  for (int v : scale_.Ticks()) dc.DrawRectangle(scale_.PosOf(v, w), 1, 1, h - 2);

  // Groove.
  const int x0 = scale_.PosOf(scale_.min, w), x1 = scale_.PosOf(scale_.max, w);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  // The groove runs from two pixels left of min to two pixels right of max and is 5 pixels high,
  // centred on mid.
  dc.DrawRectangle(x0 - 2, mid - 2, x1 - x0 + 5, 5);

  // Marks: a coloured bar three pixels wide over the upper half.
  for (const ToneSliderMarkT &m : marks_) {
    const int x = scale_.PosOf(m.value, w);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m.colour));
    dc.DrawRectangle(x - 1, 2, 3, mid - 3);
  }

  // Thumb over the lower half, so the marks stay visible above it.
  const int tx = scale_.PosOf(value_, w);
  dc.SetPen(wxPen(*wxBLACK));
  dc.SetBrush(wxBrush(IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)
                                  : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)));
  // With kMargin 7 the thumb spans tx - 5 to tx + 5 (11 pixels) from mid - 3 down, so it still
  // fits inside the control at either limit.
  dc.DrawRectangle(tx - ToneSliderScaleT::kMargin + 2, mid - 3, 2 * ToneSliderScaleT::kMargin - 3, h - mid + 1);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  // This is a one-pixel black line at the value's exact x down the thumb.
  dc.DrawRectangle(tx, mid, 1, h - 3 - mid);
  if (HasFocus()) {
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, w, h);
  }
}
