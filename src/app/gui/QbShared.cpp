#include "app/gui/QbShared.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <system_error>

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/image.h>
#include <wx/log.h>

#include "app/QBMainModel.h"
#include "app/QBStartModel.h"

namespace fs = std::filesystem;

std::unique_ptr<TdmShared> dmShared;

namespace {

// `image` with an alpha channel: a mask becomes transparency, an image
// without either is opaque.
void EnsureAlpha(wxImage &image) {
  if (!image.HasAlpha()) image.InitAlpha();
}

// Reads a PNG image; invalid when the file is missing or not an image.
wxImage ReadImage(const fs::path &file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return wxImage();
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxLogNull quiet;  // a damaged file is "not found", not a log window
  wxImage image;
  if (!image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) return wxImage();
  return image;
}

// `image` at exactly `size`: scaled when its size differs.
wxBitmap BitmapOfSize(wxImage image, const wxSize &size) {
  if (image.GetSize() != size) image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
  EnsureAlpha(image);
  return wxBitmap(image);
}

wxBitmap EmptyImage(const wxSize &size) {
  wxImage image(size);
  image.InitAlpha();
  std::fill_n(image.GetAlpha(), size.x * size.y, 0);
  return wxBitmap(image);
}

void CopyImages(const wxImageList &source, wxImageList &dest) {
  dest.RemoveAll();
  for (int i = 0; i < source.GetImageCount(); ++i) dest.Add(source.GetBitmap(i));
}

// The state images of tree views: an empty box, a checked box and a partly
// checked box, 18 pixels square.
void DrawTreeStates(wxImageList &list) {
  const wxSize size = list.GetSize();
  for (int state = 0; state < 3; ++state) {
    wxImage image(size);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), size.x * size.y, 0);
    {
      std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
      const double s = size.x, m = 2.5;
      gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(wxColour(0x50, 0x60, 0x78)).Width(1.2)));
      gc->SetBrush(gc->CreateLinearGradientBrush(0, m, 0, s - m, *wxWHITE, wxColour(0xE4, 0xEA, 0xF2)));
      gc->DrawRoundedRectangle(m, m, s - 2 * m, s - 2 * m, 2.5);
      if (state == 1) {
        wxGraphicsPath tick = gc->CreatePath();
        tick.MoveToPoint(s * 0.28, s * 0.52);
        tick.AddLineToPoint(s * 0.44, s * 0.68);
        tick.AddLineToPoint(s * 0.73, s * 0.32);
        gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(wxColour(0x1A, 0x6B, 0x2E)).Width(2.2).Cap(wxCAP_ROUND)));
        gc->StrokePath(tick);
      } else if (state == 2) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(0x6A, 0x7A, 0x90)));
        gc->DrawRectangle(s * 0.32, s * 0.32, s * 0.36, s * 0.36);
      }
    }
    list.Add(wxBitmap(image));
  }
}

}  // namespace

wxColour GreyColor(const wxColour &colour) {
  const std::uint8_t g = GreyLevel(colour.Red(), colour.Green(), colour.Blue());
  return wxColour(g, g, g, colour.Alpha());
}

void GreyBitmap(wxBitmap &bitmap) {
  if (!bitmap.IsOk()) return;
  wxImage image = bitmap.ConvertToImage();
  EnsureAlpha(image);
  GreyRgbPixels(std::span<std::uint8_t>(image.GetData(), static_cast<std::size_t>(image.GetWidth()) *
                                                             static_cast<std::size_t>(image.GetHeight()) * 3));
  bitmap = wxBitmap(image);
}

void MakeDisabledImages(const wxImageList &source, wxImageList &dest) {
  dest.RemoveAll();
  const wxSize size = dest.GetSize();
  for (int i = 0; i < source.GetImageCount(); ++i) {
    wxImage image = source.GetBitmap(i).ConvertToImage();
    EnsureAlpha(image);
    // Placed at 0,0 on a transparent image of Dest's size (a larger image
    // is cut at the right and bottom).
    if (image.GetSize() != size) image.Resize(size, wxPoint(0, 0));
    wxBitmap bitmap(image);
    GreyBitmap(bitmap);
    dest.Add(bitmap);
  }
}

bool AddModuleIcon(wxImageList &list, const fs::path &module, int id) {
  if (module.empty() || id < 0) return false;
  const wxSize size = list.GetSize();
  wxImage image = ReadImage(ImageFileOf(module / std::to_string(size.x), id));
  if (!image.IsOk()) return false;
  return list.Add(BitmapOfSize(image, size)) >= 0;
}

TdmShared::TdmShared() {
  // The command images keep their numbers: a missing file leaves its place
  // empty rather than moving the images after it.
  const wxSize small = imlMain.GetSize();
  for (int i = 0; i < kMainImageCount; ++i) {
    wxImage image = ReadImage(ImageFileOf(MainImageFolder(), i));
    imlMain.Add(image.IsOk() ? BitmapOfSize(image, small) : EmptyImage(small));
  }
  MakeDisabledImages(imlMain, imlMainDisabled);
  CopyImages(imlMain, imlSmall);
  CopyImages(imlMainDisabled, imlSmallDisabled);

  const fs::path module = FindIconModule();
  if (!module.empty()) {
    for (int i = 0; i < imlMain.GetImageCount(); ++i) {
      AddModuleIcon(imlMedium, module, i);
      AddModuleIcon(imlLarge, module, i);
    }
  }
  MakeDisabledImages(imlMedium, imlMediumDisabled);
  MakeDisabledImages(imlLarge, imlLargeDisabled);
  DrawTreeStates(imlTreeStates);
}

wxImageList &TdmShared::ImagesForIconSize(int iconSize) {
  const int pixels = IconPixelsFor(iconSize);
  return pixels == 24 ? imlMedium : pixels == 32 ? imlLarge : imlSmall;
}

wxImageList &TdmShared::DisabledImagesForIconSize(int iconSize) {
  const int pixels = IconPixelsFor(iconSize);
  return pixels == 24 ? imlMediumDisabled : pixels == 32 ? imlLargeDisabled : imlSmallDisabled;
}
