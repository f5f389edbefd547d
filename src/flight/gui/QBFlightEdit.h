// The flight window's edit commands: cut, copy and paste (the flight itself
// on the clipboard as a component, joined to the flight it continues), copy
// as text and as picture, the waypoint commands with their keys, and the
// window's command states (which follow the page and the focused control).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/defs.h>

#include "flight/QBFlightCmds.h"

class TMDIFlight;
class wxMenu;
class wxMenuItem;

// Commands of the items the flight window adds to the main window's Edit
// and View menus.
enum : int {
  idFlightCut = wxID_HIGHEST + 950,
  idFlightCopy,
  idFlightPaste,
  idFlightCopyText,
  idFlightCopyGraphic,
  idWaypointInsert,
  idWaypointDelete,
  idWaypointEdit,
  idFlightZoomOff,
  idViewData,
  idViewBaro,
};

// Binds the commands, the waypoint grids' keys and double click, and the
// focus and page changes that update the command states.
void AttachFlightCommands(TMDIFlight &window);
// Adds the window's items to the main window's Edit and View menus.
void AppendFlightCommands(TMDIFlight &window, wxMenu *edit, wxMenu *view, std::vector<wxMenuItem *> &items);
// What the window's commands are now (page, focus, clipboard, grid row).
flightMenuInputT FlightMenuInput(TMDIFlight &window);
// Applies FlightMenuState to the items and to the main window's commands.
void UpdateFlightCommands(TMDIFlight &window, const std::vector<wxMenuItem *> &items);
// The barogram page is shown (the whole-flight command and tool button).
bool FlightBarogramShown(TMDIFlight &window);

void FlightCut(TMDIFlight &window);
void FlightCopy(TMDIFlight &window);
void FlightPaste(TMDIFlight &window);
// The flight as tab-separated text (barogram page only).
void FlightCopyText(TMDIFlight &window);
// The task graphic (when focused) or the barogram page as a picture.
void FlightCopyGraphic(TMDIFlight &window);

// The waypoint commands at the waypoint grid's current row. Insert takes
// the barogram cursor's time (seconds since take-off) when given, else
// the mean of the neighbours' times; each runs the waypoint dialog (not
// delete), scores the task again and marks the window modified.
void FlightWaypointInsert(TMDIFlight &window, std::optional<std::int32_t> cursorTime = std::nullopt);
void FlightWaypointDelete(TMDIFlight &window);
void FlightWaypointEdit(TMDIFlight &window);
// Selects grid row `row` (1 = take-off) of the waypoint grid.
void SelectWaypointRow(TMDIFlight &window, std::int32_t row);
