// The dialog of the polar point filter.
#pragma once

class wxWindow;

// Edits the program's polar point filter (Globals().PolarFilter) in `mode`
// (0 points from a flight, 1 the point editor, 2 the text import). Returns
// 1 on OK, 2 otherwise; *changed (when given) tells whether OK changed the
// settings.
int EditPolarFilter(int mode, bool *changed = nullptr, wxWindow *owner = nullptr);
