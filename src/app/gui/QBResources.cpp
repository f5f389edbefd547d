#include "app/gui/QBResources.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/icon.h>
#include <wx/image.h>

#include "app/QBStartModel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A transparent image of `size` and a graphics context drawing into it; the
// drawing reaches the image when the context goes.
struct canvasT {
  wxImage image;
  std::unique_ptr<wxGraphicsContext> gc;
  explicit canvasT(const wxSize &size) : image(size) {
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), size.x * size.y, 0);
    gc.reset(wxGraphicsContext::Create(image));
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
  }
  wxBitmap Finish() {
    gc.reset();
    return wxBitmap(image);
  }
};

wxColour Rgba(unsigned rgb, int alpha = 255) {
  return wxColour((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, alpha);
}

// A paraglider canopy seen from the front: an arched band whose upper edge
// follows an ellipse of radii rx, ry around (cx, cy) and whose lower edge a
// flatter one, with the cell ribs drawn across and the lines down to the
// pilot below the centre.
void DrawCanopy(wxGraphicsContext &gc, double cx, double cy, double rx, double ry, const wxColour &from,
                const wxColour &to, const wxColour &ribs, const wxColour &lines) {
  const double t0 = 14 * kPi / 180, t1 = 166 * kPi / 180;
  const double innerRy = ry * 0.58, innerRx = rx * 0.96;
  const int steps = 48;
  auto outer = [&](double t) { return wxPoint2DDouble(cx + rx * std::cos(t), cy - ry * std::sin(t)); };
  auto inner = [&](double t) { return wxPoint2DDouble(cx + innerRx * std::cos(t), cy - innerRy * std::sin(t)); };

  const wxPoint2DDouble pilot(cx, cy + ry * 0.95);
  gc.SetPen(wxPen(lines, 1));
  for (int k = 0; k <= 6; ++k) {
    wxPoint2DDouble p = inner(t0 + (t1 - t0) * (0.08 + 0.84 * k / 6.0));
    gc.StrokeLine(p.m_x, p.m_y, pilot.m_x, pilot.m_y);
  }

  wxGraphicsPath band = gc.CreatePath();
  band.MoveToPoint(outer(t0));
  for (int i = 1; i <= steps; ++i) band.AddLineToPoint(outer(t0 + (t1 - t0) * i / steps));
  for (int i = steps; i >= 0; --i) band.AddLineToPoint(inner(t0 + (t1 - t0) * i / steps));
  band.CloseSubpath();
  gc.SetBrush(gc.CreateLinearGradientBrush(cx - rx, cy - ry, cx + rx, cy, from, to));
  gc.SetPen(*wxTRANSPARENT_PEN);
  gc.FillPath(band);

  gc.SetPen(wxPen(ribs, 1));
  for (int k = 1; k < 10; ++k) {
    double t = t0 + (t1 - t0) * k / 10.0;
    wxPoint2DDouble a = outer(t), b = inner(t);
    gc.StrokeLine(a.m_x, a.m_y, b.m_x, b.m_y);
  }
  gc.SetBrush(wxBrush(lines));
  gc.SetPen(*wxTRANSPARENT_PEN);
  const double r = std::max(1.5, ry * 0.09);
  gc.DrawEllipse(pilot.m_x - r, pilot.m_y - r, 2 * r, 2 * r);
}

// A hang glider's delta wing seen from above, nose up, inside the box.
void DrawDeltaWing(wxGraphicsContext &gc, double x, double y, double w, double h, const wxColour &sail,
                   const wxColour &edge) {
  const double cx = x + w / 2;
  wxGraphicsPath wing = gc.CreatePath();
  wing.MoveToPoint(cx, y);
  wing.AddCurveToPoint(cx - w * 0.18, y + h * 0.25, cx - w * 0.38, y + h * 0.62, x, y + h * 0.86);
  wing.AddCurveToPoint(x + w * 0.20, y + h * 0.76, cx - w * 0.16, y + h * 0.78, cx, y + h * 0.64);
  wing.AddCurveToPoint(cx + w * 0.16, y + h * 0.78, x + w * 0.80, y + h * 0.76, x + w, y + h * 0.86);
  wing.AddCurveToPoint(cx + w * 0.38, y + h * 0.62, cx + w * 0.18, y + h * 0.25, cx, y);
  wing.CloseSubpath();
  gc.SetPen(*wxTRANSPARENT_PEN);
  gc.SetBrush(gc.CreateLinearGradientBrush(x, y, x + w, y + h, sail, sail.ChangeLightness(60)));
  gc.FillPath(wing);
  // The leading edges in the brand's accent colour, the keel as a thin line.
  wxGraphicsPath lead = gc.CreatePath();
  lead.MoveToPoint(x, y + h * 0.86);
  lead.AddCurveToPoint(cx - w * 0.38, y + h * 0.62, cx - w * 0.18, y + h * 0.25, cx, y);
  lead.AddCurveToPoint(cx + w * 0.18, y + h * 0.25, cx + w * 0.38, y + h * 0.62, x + w, y + h * 0.86);
  gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(edge).Width(std::max(1.5, h * 0.06))));
  gc.StrokePath(lead);
  gc.SetPen(wxPen(edge, 1));
  gc.StrokeLine(cx, y + h * 0.08, cx, y + h * 0.64);
}

// The largest bold font whose text fits into width x height.
wxFont FittingFont(wxGraphicsContext &gc, const wxString &text, double width, double height, bool bold) {
  for (int px = static_cast<int>(height); px > 4; --px) {
    wxFont font(wxFontInfo(wxSize(0, px)).Family(wxFONTFAMILY_SWISS).Bold(bold));
    gc.SetFont(font, *wxBLACK);
    double w = 0, h = 0;
    gc.GetTextExtent(text, &w, &h);
    if (w <= width && h <= height * 1.25) return font;
  }
  return wxFont(wxFontInfo(wxSize(0, 5)).Family(wxFONTFAMILY_SWISS));
}

void DrawBrandName(wxGraphicsContext &gc, const wxString &name, const wxString &tagline, double x, double y,
                   double w, double h, const wxColour &nameColour, const wxColour &tagColour) {
  wxFont nameFont = FittingFont(gc, name, w, h * 0.58, true);
  gc.SetFont(nameFont, nameColour);
  double nw = 0, nh = 0, descent = 0;
  gc.GetTextExtent(name, &nw, &nh, &descent);
  gc.DrawText(name, x, y + h * 0.06);
  wxFont tagFont = FittingFont(gc, tagline, std::min(w, nw * 1.02), h * 0.26, false);
  gc.SetFont(tagFont, tagColour);
  gc.DrawText(tagline, x + 1, y + h * 0.06 + nh - descent * 0.3);
}

wxBitmap FirstBrandLogo(const wxSize &size) {
  canvasT c(size);
  wxGraphicsContext &gc = *c.gc;
  const double w = size.x, h = size.y;
  // The light plate keeps the logo readable on the dark about box and on
  // the grey status bar alike.
  gc.SetPen(wxPen(Rgba(0x9DB8D6), 1));
  gc.SetBrush(gc.CreateLinearGradientBrush(0, 0, 0, h, Rgba(0xFFFFFF), Rgba(0xDDEAF7)));
  gc.DrawRoundedRectangle(0.5, 0.5, w - 1, h - 1, std::min(w, h) * 0.16);
  const double pad = h * 0.12;
  const double wingW = std::min(h * 1.25, w * 0.4);
  DrawCanopy(gc, pad + wingW / 2, pad + h * 0.36, wingW / 2, h * 0.30, Rgba(0x1FB6F0), Rgba(0x0A4A9F),
             Rgba(0xFFFFFF, 150), Rgba(0x334455));
  const double tx = pad * 1.6 + wingW;
  DrawBrandName(gc, "VELMAR", "flight instruments", tx, pad * 0.7, w - tx - pad, h - pad * 1.4, Rgba(0x0B2E5E),
                Rgba(0x2F6DB0));
  return c.Finish();
}

wxBitmap SecondBrandLogo(const wxSize &size) {
  canvasT c(size);
  wxGraphicsContext &gc = *c.gc;
  const double w = size.x, h = size.y;
  const double pad = h * 0.1;
  const double wingW = std::min(h * 1.1, w * 0.34);
  DrawDeltaWing(gc, pad, pad * 1.8, wingW, h - pad * 3.6, Rgba(0x2E2A26), Rgba(0xC8102E));
  const double tx = pad * 2 + wingW;
  DrawBrandName(gc, "TORMALIND", "variometers & GPS", tx, pad * 0.6, w - tx - pad, h - pad * 1.2,
                Rgba(0x2E2A26), Rgba(0x9E0D24));
  return c.Finish();
}

// A ridge line across the width: heights (fractions of the height, from
// the top) at evenly spaced points, filled down to the bottom.
void FillRidge(wxGraphicsContext &gc, double w, double h, std::initializer_list<double> tops, const wxColour &top,
               const wxColour &bottom) {
  wxGraphicsPath p = gc.CreatePath();
  p.MoveToPoint(0, h);
  const double n = static_cast<double>(tops.size() - 1);
  int i = 0;
  double minY = h;
  for (double t : tops) {
    p.AddLineToPoint(w * i++ / n, h * t);
    minY = std::min(minY, h * t);
  }
  p.AddLineToPoint(w, h);
  p.CloseSubpath();
  gc.SetPen(*wxTRANSPARENT_PEN);
  gc.SetBrush(gc.CreateLinearGradientBrush(0, minY, 0, h, top, bottom));
  gc.FillPath(p);
}

}  // namespace

wxBitmap LoadBitmapResource(const std::string &name, const wxSize &size) {
  if (size.x <= 0 || size.y <= 0) return wxBitmap();
  if (name == kLogoFirstBrand) return FirstBrandLogo(size);
  if (name == kLogoSecondBrand) return SecondBrandLogo(size);
  return wxBitmap();
}

wxBitmap AboutBackgroundBitmap(const wxSize &size) {
  if (size.x <= 0 || size.y <= 0) return wxBitmap();
  canvasT c(size);
  wxGraphicsContext &gc = *c.gc;
  const double w = size.x, h = size.y;
  wxGraphicsGradientStops sky(Rgba(0x06183A), Rgba(0x3F7FBF));
  sky.Add(Rgba(0x123E78), 0.55);
  gc.SetPen(*wxTRANSPARENT_PEN);
  gc.SetBrush(gc.CreateLinearGradientBrush(0, 0, 0, h, sky));
  gc.DrawRectangle(0, 0, w, h);
  // Evening glow behind the far ridge, right of the middle.
  gc.SetBrush(gc.CreateRadialGradientBrush(w * 0.78, h * 0.72, w * 0.78, h * 0.72, w * 0.45,
                                           Rgba(0xFFC27A, 110), Rgba(0xFFC27A, 0)));
  gc.DrawRectangle(0, 0, w, h);
  FillRidge(gc, w, h, {0.78, 0.70, 0.74, 0.62, 0.66, 0.58, 0.64, 0.72, 0.66, 0.74}, Rgba(0x35608F), Rgba(0x1E3E66));
  FillRidge(gc, w, h, {0.86, 0.80, 0.84, 0.76, 0.83, 0.88, 0.80, 0.84, 0.78, 0.86}, Rgba(0x16345A), Rgba(0x0A1D36));
  // A glider circling high up on the right.
  DrawCanopy(gc, w * 0.86, h * 0.30, w * 0.045, h * 0.035, Rgba(0xFFFFFF, 200), Rgba(0xBFE4FF, 200),
             Rgba(0x123E78, 120), Rgba(0xDDEEFF, 160));
  return c.Finish();
}

wxBitmap ApplicationIconBitmap(int pixels) {
  if (pixels <= 0) return wxBitmap();
  canvasT c(wxSize(pixels, pixels));
  wxGraphicsContext &gc = *c.gc;
  const double s = pixels;
  gc.SetPen(*wxTRANSPARENT_PEN);
  gc.SetBrush(gc.CreateLinearGradientBrush(0, 0, 0, s, Rgba(0x2B9BE8), Rgba(0x0B3F80)));
  gc.DrawRoundedRectangle(0, 0, s, s, s * 0.2);
  DrawCanopy(gc, s / 2, s * 0.42, s * 0.38, s * 0.26, Rgba(0xFFFFFF), Rgba(0xCFE9FF), Rgba(0x0B3F80, 90),
             Rgba(0xFFFFFF, 200));
  return c.Finish();
}

wxIconBundle ApplicationIcons() {
  wxIconBundle icons;
  for (int px : {16, 24, 32, 48}) {
    wxIcon icon;
    icon.CopyFromBitmap(ApplicationIconBitmap(px));
    icons.AddIcon(icon);
  }
  return icons;
}
