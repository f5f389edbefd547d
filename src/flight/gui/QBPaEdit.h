// The point editor of a polar window.
#pragma once

#include "flight/QBGlobal.h"

class wxWindow;

// Runs the point editor on a copy of data.Points with row `row` + 1
// selected. True when the user pressed OK and the points differ from those
// before; data.Points then holds the edited points.
bool EditPolarPoints(int row, paDataT &data, wxWindow *owner = nullptr);
