// The program's own pictures: the brand logos, the about box's background
// and the application icon, drawn at the size asked for (so they stay sharp
// on any screen) with transparent surroundings.
#pragma once

#include <string>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/iconbndl.h>

// The bitmap resource `name` at `size`: "bm_Logo_Velmar" (the first brand's
// logo: a blue canopy and the name on a light plate) or "bm_Logo_Tormalind"
// (the second brand's: a dark delta wing and the name, for its yellow
// background). An unknown name or an empty size gives an invalid bitmap.
wxBitmap LoadBitmapResource(const std::string &name, const wxSize &size);

// The about box's background: an evening sky over mountain ridges with a
// glider, filling `size`. Invalid for an empty size.
wxBitmap AboutBackgroundBitmap(const wxSize &size);

// The application icon (a white canopy on a blue rounded square) of
// `pixels` square, and the set of sizes a frame shows (16 to 48 pixels).
wxBitmap ApplicationIconBitmap(int pixels);
wxIconBundle ApplicationIcons();
