// The flight window's drawings: the barogram page (three graphs with their
// scale strips, the cursor read-out, range, zoom and scrolling, and the
// track chart beside them) and the task graphic on the data page. Both are
// views of the window's flight: it tells them when the flight changed.
#pragma once

class TMDIFlight;

// Adds the barogram page and the data page's task graphic to `window`.
void AttachFlightViews(TMDIFlight &window);
