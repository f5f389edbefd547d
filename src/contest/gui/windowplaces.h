// Window places kept in the tool's settings: dialog places ("optiondlg",
// "paramdlg": "x y"), window rects ("position", "tskposition": "x y width
// height") with whether the window was maximised ("maximized",
// "tskmaximized": "1" or "0"), and places that hold when a window manager
// places new windows itself.
//
// Every rect is the window manager's frame around the window on the screen,
// in the toolkit's pixels (on a screen scaled by 2, the server's pixels
// halved, to the nearest, a half up). Where the window manager publishes no
// frame extents, the frame is the outermost window around the program's
// window, its border counted.
#pragma once

#include <optional>

#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxWindow;

namespace hm {

// Moves the window to the place stored under `key`, without resizing it
// ("50 100" when none is stored; coordinates off the usual screen become
// 100); the place holds when the window is shown (KeepPlaceWhenShown),
// moved the least so that the window's frame lies inside the free area of
// the screen.
void MoveToStoredPlace(wxTopLevelWindow &window, const char *key);

// Stores the window's place under `key`.
void StorePlace(const wxWindow &window, const char *key);

// Moves and sizes the window to the rect stored under `key` (what
// WindowRectKeeper stores), or to `fallback` ("x y width height") when the
// stored value is absent or not four numbers. The rect grows to the
// window's least size and comes inside the free area of the screen its
// middle is on (else of the first screen). When the window is first on the
// screen not maximised, its frame moves there and takes that size,
// whatever the window manager did with the place and whether or not the
// toolkit knew the frame's size when it sized the window. When
// `maximizedKey` holds "1", the window shows maximised where the window
// manager maximises windows (WindowManagerMaximizes), and the rect is the
// one it comes back to when the user restores it. The window's frame
// is followed from now on (WindowRectKeeper::Follow). False when no rect
// was given (the window stays as it is).
bool MoveToStoredRect(wxTopLevelWindow &window, const char *key, const char *maximizedKey,
                      const char *fallback = nullptr);

// True when the running window manager maximises windows (it says so);
// false with none, or one that never does (twm, a tiling one).
bool WindowManagerMaximizes();

// A window manager may put a new window where it likes, whatever place the
// program asked for (openbox puts it at the top left of the screen): when
// `window` is first on the screen elsewhere than `place`, it moves there,
// or as near to it as keeps its frame inside the free area of the screen.
// Later the window goes where the user moves it.
void KeepPlaceWhenShown(wxTopLevelWindow &window, wxPoint place);

// `owned` belongs to `owner` as a dialog does: the window manager keeps it
// above its owner, also where it shows before its owner (it is raised
// above it once the owner is on the screen).
void StandAboveOwner(wxTopLevelWindow &owned, wxTopLevelWindow &owner);

// The rect of a window to store when it goes, the measure that
// MoveToStoredRect takes, and whether the window is maximised.
//
// The rect is the user's: the frame the window last had on the screen
// while in none of the window manager's states (maximised either way, full
// screen, shaded, minimised): in one, the frame's size is the window
// manager's, never the user's. The states are read from the window system
// together with the frame (the window manager's _NET_WM_STATE, counted
// where the window manager supports them), not from the toolkit, which
// learns them later. A window is sized so that its frame ends at the rect
// asked for, or one pixel of the server's short of it where the frame adds
// an odd number of them on a screen scaled by 2: that is the rect in the
// toolkit's pixels, neither asked for again nor stored as a change of the
// user's. Some window
// managers size the window to the screen before they say that it is
// maximised (xfwm4), or move it first and size it then (fluxbox): after
// every change of the window, the frame and state are taken once the
// window manager has answered a request sent after the change (where it
// answers such requests), so that no step of a maximise passes for the
// user's rect.
//
// For a window that left the screen, the rect and state it had when it
// left (Leaving); for one that never showed, the rect the toolkit has and
// the state it was asked to show in.
class WindowRectKeeper {
 public:
  // Follows the window's frame on the screen from now on; MoveToStoredRect
  // does so too. Call it before the window shows.
  static void Follow(wxTopLevelWindow &window);

  // Keeps the window's rect while it is still on the screen: call it
  // before the window hides (also when it closes: the toolkit hides a
  // closing window while another one of the program shows).
  void Leaving(const wxTopLevelWindow &window);
  // The rect to store.
  wxRect Rect(const wxTopLevelWindow &window) const;
  // True when the window is maximised (both ways) on the screen, or was
  // when it left. A window closed full screen or maximised one way only
  // comes back at the user's rect, not so.
  bool Maximized(const wxTopLevelWindow &window) const;
  // Stores Rect under `key` and Maximized ("1" or "0") under
  // `maximizedKey`.
  void Store(const wxTopLevelWindow &window, const char *key, const char *maximizedKey) const;

 private:
  struct keptT {
    wxRect rect;
    bool maximized;
  };
  static keptT Kept(const wxTopLevelWindow &window, const std::optional<keptT> &left);

  std::optional<keptT> left_;
};

}  // namespace hm
