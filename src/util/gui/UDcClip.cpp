#include "util/gui/UDcClip.h"

#include <wx/graphics.h>

dcClipT::dcClipT(wxDC &dc, const wxRect &rect) : dc_(dc), gc_(dc.GetGraphicsContext()) {
  if (gc_) {
    gc_->PushState();
    gc_->Clip(rect.x, rect.y, rect.width, rect.height);
    return;
  }
  wxCoord x = 0, y = 0, w = 0, h = 0;
  hadClip_ = dc.GetClippingBox(&x, &y, &w, &h) && w > 0 && h > 0;
  // GetClippingBox answers the whole DC when there is no clip: only a box
  // smaller than the DC counts as one.
  if (hadClip_) {
    const wxSize size = dc.GetSize();
    hadClip_ = !(x <= 0 && y <= 0 && dc.LogicalToDeviceXRel(w) >= size.GetWidth() &&
                 dc.LogicalToDeviceYRel(h) >= size.GetHeight());
  }
  oldClip_ = wxRect(x, y, w, h);
  dc.SetClippingRegion(rect);
}

dcClipT::~dcClipT() {
  if (gc_) {
    gc_->PopState();
    return;
  }
  dc_.DestroyClippingRegion();
  if (hadClip_) dc_.SetClippingRegion(oldClip_);
}
