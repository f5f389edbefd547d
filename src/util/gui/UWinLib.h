// The window-bound helpers shared by several windows: running a program while
// the window stays alive, clipboard pictures and grid texts, font and text
// measuring, menu checks, growing grids, enabling groups of controls.
#pragma once

#include "util/UWinLib.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include <memory>
#include <string>
#include <vector>

class wxDC;
class wxGrid;
class wxMenuItem;
class wxSimplebook;
class wxWindow;

// Handles every event waiting for the GUI thread (no-op without a running
// application).
void ProcessPendingMessages();

// Runs argv (no shell) and, with `wait`, waits for it while the windows stay
// alive; the owner (none: the active top window) is disabled during the wait.
// On every path the owner's enabled state is put back and the owner raised.
// Returns the exit code when waited for, 0 when not, and the system error
// code when the program could not be started, after an error box captioned
// "Error" in the loaded language naming the program and the system error.
int Execute(const std::vector<std::string> &argv, bool wait, wxWindow *owner = nullptr);

// A picture recorded for the clipboard: a bitmap of the given size drawn
// through a memory DC, with its extents in 0.01 mm (what metafile pictures
// carry). While recording, dc is set; CloseMetaFilePict ends the recording.
struct MetaFilePictT {
  int xExt = 0;  // width in 0.01 mm
  int yExt = 0;  // height in 0.01 mm
  wxBitmap bitmap;
  std::unique_ptr<wxMemoryDC> dc;
};

// A new picture of width x height screen pixels, white, recording.
std::unique_ptr<MetaFilePictT> CreateMetaFilePict(int width, int height);
// The recording DC; nullptr when the picture is missing or already closed.
wxDC *GetMetaFilePictDC(MetaFilePictT *pict);
// Ends the recording; the bitmap is then complete.
void CloseMetaFilePict(MetaFilePictT *pict);
// Puts a closed picture on the clipboard; false when the clipboard is busy.
bool CopyMetaFilePictToClipboard(const MetaFilePictT &pict);

// Puts text on the clipboard as plain text; false when it cannot be opened.
bool CopyTextToClipboard(const std::string &text);

// The font of a drawing surface as a record: face name, height (the font's
// pixel height), italic, character set (encoding), weight 700 bold / 400.
struct LogFontT {
  std::string faceName;
  int height = 0;
  bool italic = false;
  int charSet = 0;
  int weight = 400;
  int outPrecision = 7;
};
// Fills font (when given) from dc's font and returns dc.
wxDC *GetCanvasLogFont(wxDC *dc, LogFontT *font);

// The extent of text on dc in font; width in the low 16 bits, height in the
// high 16 bits of the result. When dc cannot measure it, the size is
// estimated from the font (height = font pixel height; width per character =
// height * 3 / 4).
int GetTextSize(wxDC *dc, const wxFont &font, const std::string &text, int *width = nullptr,
                int *height = nullptr);

// The whole grid as text on the clipboard (GridClipboardText).
void CopyGridToClipboard(wxGrid &grid);
std::vector<std::vector<std::string>> GridCells(wxGrid &grid);

// Checks item and unchecks every other item of its menu between first and
// last (inclusive, either order); nothing when first or last is not among
// the menu's items.
void RadioCheckMenuItems(wxMenuItem *first, wxMenuItem *last, wxMenuItem *item);

// Puts text into a grid cell, growing the grid as needed (existing columns
// and rows keep their sizes); with fit and a non-empty text the column is
// widened to the text width + grid line + 7 and the row raised to the text
// height + grid line + 1 where they are smaller.
void SetGridCell(wxGrid *grid, int col, int row, const std::string &text, bool fit);

// Enables or disables each control and all its children; disabled controls
// are hidden when hideDisabled is set (shown otherwise); text boxes take the
// window colour when enabled and the button-face colour when disabled.
void EnableControls(bool enable, const std::vector<wxWindow *> &controls, bool hideDisabled);

// Makes page n the book's active page and the only page shown, at the
// book's size. The book's own selection shows nothing when it already
// stands on n: a page put in by RemovePage and InsertPage is hidden under
// a selection that never moved.
void ShowBookPage(wxSimplebook *book, size_t n);

// True when the user can see `window`: it and every window above it are
// shown, each notebook above it shows the page that holds it, and an MDI
// child above it is its frame's active child. (wx counts a window on a
// notebook's other page, or on an MDI tab behind another, as shown.)
bool ShownToUser(const wxWindow *window);
