// Dialog places kept in the tool's settings ("optiondlg", "paramdlg": "x y"),
// and places that hold when a window manager places new windows itself.
#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxWindow;

namespace hm {

// Moves the window to the place stored under `key`, without resizing it
// ("50 100" when none is stored; coordinates off the usual screen become
// 100); the place holds when the window is shown (KeepPlaceWhenShown).
void MoveToStoredPlace(wxTopLevelWindow &window, const char *key);

// Stores the window's place under `key`.
void StorePlace(const wxWindow &window, const char *key);

// A window manager may put a new window where it likes, whatever place the
// program asked for (openbox puts it at the top left of the screen): when
// `window` is first on the screen elsewhere than `place`, it moves there.
// Later the window goes where the user moves it.
void KeepPlaceWhenShown(wxTopLevelWindow &window, wxPoint place);

}  // namespace hm
