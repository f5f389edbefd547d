// How the program starts the M000 settings window (FVarioM0Setup.h), for
// callers that need not see the window's form.
#pragma once

class wxWindow;

// Creates the window over `owner`, shows it modally and returns its modal
// result.
int ExecuteVarioM0Setup(wxWindow *owner);
// Puts ExecuteVarioM0Setup into the settings-form slot of the M000 types.
void RegisterVarioM0Setup();
