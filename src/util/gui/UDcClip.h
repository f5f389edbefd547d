// A clip rectangle for the time of one scope, on any DC. On a graphics-
// context DC the context's state is saved and restored around the clip:
// removing a clip there re-clips to the DC's size, and a DC made from a
// native context (the PDF back end's cairo context) has the size 0 x 0, so
// nothing drawn after a removed clip would show.
#pragma once

#include <wx/dc.h>
#include <wx/gdicmn.h>

class dcClipT {
 public:
  // Clips `dc` to `rect` (logical coordinates) until the end of the scope.
  dcClipT(wxDC &dc, const wxRect &rect);
  ~dcClipT();
  dcClipT(const dcClipT &) = delete;
  dcClipT &operator=(const dcClipT &) = delete;

 private:
  wxDC &dc_;
  wxGraphicsContext *gc_ = nullptr;
  // The clip the DC had before (plain DCs put it back).
  bool hadClip_ = false;
  wxRect oldClip_;
};
