// The settings forms of the instruments, as the settings dialog and the
// main window's Flight instrument command start them. Each family's form
// registers itself into the type table (RegisterInstSetupForm,
// instruments/FInstTypes.h) when its unit is built into the program; until
// then a type's form answers Cancel at once and the commands that would
// start it stay disabled.
#pragma once

#include "instruments/FInstTypes.h"

class wxWindow;

// Runs the settings form of `instType` (its row's form) modally over
// `owner`; returns the form's modal result, wxID_CANCEL while no form is
// registered for the type.
int ExecuteInstSetupForm(wxWindow *owner, int instType);

// True when the type offers settings and its form is registered.
bool InstSetupFormAvailable(int instType);
