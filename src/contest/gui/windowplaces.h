// Window places kept in the tool's settings: dialog places ("optiondlg",
// "paramdlg": "x y"), window rects ("position", "tskposition": "x y width
// height"), and places that hold when a window manager places new windows
// itself.
#pragma once

#include <optional>

#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxWindow;

namespace hm {

// Moves the window to the place stored under `key`, without resizing it
// ("50 100" when none is stored; coordinates off the usual screen become
// 100); the place holds when the window is shown (KeepPlaceWhenShown),
// moved the least so that the window lies inside the screen.
void MoveToStoredPlace(wxTopLevelWindow &window, const char *key);

// Stores the window's place under `key`.
void StorePlace(const wxWindow &window, const char *key);

// Moves and sizes the window to the rect stored under `key` (what
// WindowRectKeeper stores: the window manager's frame around the window on
// the screen), or to `fallback` ("x y width height") when the stored value
// is absent or not four numbers. The rect grows to the window's least size
// and comes inside the free area of the screen its middle is on (else of
// the first screen). When the window is first on the screen, its frame
// moves there and takes that size, whatever the window manager did with
// the place and whether or not the toolkit knew the frame's size when it
// sized the window. False when no rect was given (the window stays as it
// is).
bool MoveToStoredRect(wxTopLevelWindow &window, const char *key, const char *fallback = nullptr);

// A window manager may put a new window where it likes, whatever place the
// program asked for (openbox puts it at the top left of the screen): when
// `window` is first on the screen elsewhere than `place`, it moves there,
// or as near to it as keeps its frame inside the free area of the screen.
// Later the window goes where the user moves it.
void KeepPlaceWhenShown(wxTopLevelWindow &window, wxPoint place);

// The rect of a window to store when it goes, the measure that
// MoveToStoredRect takes: the window manager's frame around the window on
// the screen, asked of the window system while the window shows; for a
// window that left the screen, the rect it had when it left (Leaving); for
// one that never showed, the toolkit's own rect of it.
//
// The toolkit's rect of a shown window may leave out the frame (it learns
// the frame's size from the window manager some time after the window
// shows), and a window stored so comes back smaller by the frame at every
// start.
class WindowRectKeeper {
 public:
  // Keeps the window's rect while it is still on the screen: call it
  // before the window hides (also when it closes: the toolkit hides a
  // closing window while another one of the program shows).
  void Leaving(const wxTopLevelWindow &window);
  // The rect to store.
  wxRect Rect(const wxTopLevelWindow &window) const;
  // Stores Rect under `key`.
  void Store(const wxTopLevelWindow &window, const char *key) const;

 private:
  std::optional<wxRect> left_;
};

}  // namespace hm
