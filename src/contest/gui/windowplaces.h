// Dialog places kept in the tool's settings ("optiondlg", "paramdlg": "x y").
#pragma once

class wxWindow;

namespace hm {

// Moves the window to the place stored under `key`, without resizing it
// ("50 100" when none is stored; coordinates off the usual screen become 100).
void MoveToStoredPlace(wxWindow &window, const char *key);

// Stores the window's place under `key`.
void StorePlace(const wxWindow &window, const char *key);

}  // namespace hm
