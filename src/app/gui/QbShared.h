// The shared image lists of the tool bar, menus and commands, in 16, 24
// and 32 pixels, each with a greyed copy for disabled commands, and the
// state images of tree views.
//
// The 16-pixel command images lie beside the program in icons/16/NN.png
// (image numbers 0 to 34, as the commands use them). The 24- and 32-pixel
// images come from the icon module, the folder QBWIcon/24 and QBWIcon/32
// beside the program; without it those lists stay empty.
#pragma once

#include <filesystem>
#include <memory>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/imaglist.h>

class TdmShared {
 public:
  // Fills every list (the 16-pixel images, their copies, the icon module's
  // images and all greyed copies).
  TdmShared();
  TdmShared(const TdmShared &) = delete;
  TdmShared &operator=(const TdmShared &) = delete;

  wxImageList imlMain{16, 16, false, 0};  // the command images
  wxImageList imlMainDisabled{16, 16, false, 0};
  wxImageList imlSmall{16, 16, false, 0};  // copies of the two above
  wxImageList imlSmallDisabled{16, 16, false, 0};
  wxImageList imlMedium{24, 24, false, 0};  // from the icon module
  wxImageList imlMediumDisabled{24, 24, false, 0};
  wxImageList imlLarge{32, 32, false, 0};
  wxImageList imlLargeDisabled{32, 32, false, 0};
  wxImageList imlTreeStates{18, 18, false, 0};  // unchecked, checked, partly checked

  // The lists an "IconSize" setting selects (0 16, 1 24, 2 32 pixels, any
  // other value 16).
  wxImageList &ImagesForIconSize(int iconSize);
  wxImageList &DisabledImagesForIconSize(int iconSize);
};

// The one instance while the program runs; the start-up creates it after
// the main window, and it lives to the end of the run.
extern std::unique_ptr<TdmShared> dmShared;

// The grey of a colour in disabled images (red = green = blue =
// ((red + green + blue) div 3) div 2 + 96).
wxColour GreyColor(const wxColour &colour);

// Greys every pixel of `bitmap` with GreyColor; transparency is kept.
void GreyBitmap(wxBitmap &bitmap);

// Replaces Dest's images by greyed copies of Source's, each drawn at 0,0
// on a transparent image of Dest's size.
void MakeDisabledImages(const wxImageList &source, wxImageList &dest);

// Adds the icon number `id` of the icon module `module` (a folder with one
// subfolder per size) at the list's size. False, and nothing added, when
// the module has no such icon or it cannot be read.
bool AddModuleIcon(wxImageList &list, const std::filesystem::path &module, int id);
