// How the program starts the M000 settings window (FVarioM0Setup.h), for
// callers that need not see the window's form.
#pragma once

#include <functional>

class printerT;
class wxWindow;

// Creates the window over `owner`, shows it modally and returns its modal
// result.
int ExecuteVarioM0Setup(wxWindow *owner);
// Puts ExecuteVarioM0Setup into the settings-form slot of the M000 types;
// `printer` gives the printer of the waypoint and airspace pages' Print
// commands (empty or null: they print nothing).
void RegisterVarioM0Setup(std::function<printerT *()> printer = {});
