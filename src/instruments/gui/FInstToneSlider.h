// The climb slider of the instruments' sound pages: a horizontal slider over
// a range of hundredths of m/s (for example -100 ... 1200 or -600 ... 1200)
// that draws its own ticks and coloured marks, because wxSlider tells
// nobody where its ticks are.
//
// Keys: Up and Page Up raise the value (by a line or a page), Down and Page
// Down lower it, Home goes to the maximum and End to the minimum; Right and
// Left raise and lower by a line. A change by the user (key, pointer, wheel)
// sends wxEVT_SLIDER with the new value; SetValue sends nothing.
#pragma once

#include <wx/colour.h>
#include <wx/control.h>

#include <vector>

class wxDC;

// A coloured mark at a value of the slider (a tone threshold, zero).
struct ToneSliderMarkT {
  int value = 0;
  wxColour colour;
  bool operator==(const ToneSliderMarkT &o) const { return value == o.value && colour == o.colour; }
};

// The slider's range and steps, and where its values lie on a track of a
// given width. Pure, so that positions and keys can be checked without a
// window.
struct ToneSliderScaleT {
  int min = 0, max = 100;
  int line = 10;   // arrow keys and the wheel
  int page = 100;  // Page Up / Page Down, and the distance of the ticks

  // The value limited to the range.
  int Limit(int value) const;
  // The x position (pixels from the control's left edge) of a value on a
  // control `width` pixels wide; values outside the range sit at its ends.
  int PosOf(int value, int width) const;
  // The value under x, limited to the range.
  int ValueAt(int x, int width) const;
  // The tick values: every `page` from the minimum up to the maximum.
  std::vector<int> Ticks() const;
  // The value after a key (a wxKeyCode) from `value`; `handled` false for a
  // key the slider does not take (the value then stays).
  int AfterKey(int keyCode, int value, bool &handled) const;

  // Pixels kept free at each end, so that the thumb fits at the limits.
  static constexpr int kMargin = 7;
};

class InstToneSliderCT : public wxControl {
 public:
  InstToneSliderCT(wxWindow *parent, wxWindowID id, int min, int max, int value = 0,
                   const wxPoint &pos = wxDefaultPosition, const wxSize &size = wxSize(300, 40));

  int GetValue() const { return value_; }
  // Shows `value` (limited to the range) without sending an event.
  void SetValue(int value);
  void SetRange(int min, int max);
  int GetMin() const { return scale_.min; }
  int GetMax() const { return scale_.max; }
  void SetLineSize(int line) { scale_.line = line; }
  void SetPageSize(int page);
  const ToneSliderScaleT &Scale() const { return scale_; }

  // Replaces the marks (drawn over the ticks, under the thumb).
  void SetMarks(std::vector<ToneSliderMarkT> marks);
  const std::vector<ToneSliderMarkT> &Marks() const { return marks_; }

  // A key as the user presses it; true when the slider took it. A changed
  // value sends wxEVT_SLIDER.
  bool PressKey(int keyCode);
  // A click or drag at x (control pixels): moves there and, when the value
  // changed, sends wxEVT_SLIDER.
  void PointAt(int x);

  // Draws the slider into dc on a control of `size` (ticks, groove, marks,
  // thumb); the paint handler and tests use it.
  void Render(wxDC &dc, const wxSize &size) const;

  bool AcceptsFocus() const override { return IsEnabled(); }

 protected:
  wxSize DoGetBestSize() const override { return wxSize(300, 40); }

 private:
  void ChangeByUser(int value);
  void OnPaint(wxPaintEvent &);
  void OnKeyDown(wxKeyEvent &event);
  void OnMouse(wxMouseEvent &event);
  void OnFocus(wxFocusEvent &event);

  ToneSliderScaleT scale_;
  int value_ = 0;
  std::vector<ToneSliderMarkT> marks_;
};
