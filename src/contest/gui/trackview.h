// The track view: the one child window of the main frame. It carries the
// flight the tool works on (file, track, thinned track, contest result) and
// draws the track in black with the legs, circles and labels of the shown
// result, fitted to the window, north up.
//
// Drawing coordinates are tenths of a millimetre on the screen ("units"), x
// to the right and y upward from the top-left corner, so the client area runs
// from x = 0 to W and from y = 0 down to -H.
#pragma once
#include <wx/window.h>

#include "trackdata.h"

class wxDC;

namespace hm {

// Where a position lands: x = (lon - lon0) * scale, y = (lat - lat0) * scale - H.
struct ViewMapping {
  double lon0 = 0;
  double lat0 = 0;
  double scale = 0;  // units per degree
  bool valid = false;
};

// Fits the track's bounding box into a client area of width x height units:
// 5 % margin on the tighter axis; on the looser one a third of the spare room
// west (or south) of the track and the rest east (or north). Invalid without
// points, with an empty area, or when the track has no extent at all.
ViewMapping FitToWindow(const geoline &track, double width, double height);

// The drawing point of a position, each product truncated toward zero.
wxPoint UnitPoint(const ViewMapping &mapping, double lat, double lon, double height);

// Draws the view into `dc` (device pixels, client area `pixels`), with
// `pixelsPerUnit` device pixels per tenth of a millimetre: white background,
// then the shown result's legs, circles and labels when the result has one of
// that kind, then the track on top. No label is written over another: one
// that would meet a label before it stands under that one.
void DrawTrackView(wxDC &dc, const wxSize &pixels, double pixelsPerUnit, const TrackData &data,
                   const ViewMapping &mapping);

class TrackPanel : public wxWindow {
 public:
  explicit TrackPanel(wxWindow *parent);

  TrackData &Data() { return data_; }
  const TrackData &Data() const { return data_; }

  // Refits the drawing to the track and the current client size; nothing
  // while there is no track.
  void FitToWindow();
  const ViewMapping &Mapping() const { return mapping_; }

  // Device pixels per tenth of a millimetre on this window's screen.
  double PixelsPerUnit() const;

 private:
  void OnPaint(wxPaintEvent &event);
  void OnSize(wxSizeEvent &event);

  TrackData data_;
  ViewMapping mapping_;
};

}  // namespace hm
