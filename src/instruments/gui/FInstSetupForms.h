// The settings forms of the instrument families, as the settings dialog and
// the main window's Flight instrument command start them. Each family's
// form registers itself here when its unit is built into the program; until
// then its entry answers Cancel at once and the commands that would start
// it stay disabled (InstSetupFormRegistered).
#pragma once

#include <functional>

#include "app/QBSetupModel.h"

class wxWindow;

// The settings frames that the hosting settings dialog can show.
enum class InstSetupFrameET {
  isfN079EC,  // the N079 family's frame (types 23, 24)
};

// A form run modally over `owner`; returns its modal result (wxID_OK,
// wxID_CANCEL, ...).
using instSetupFormT = std::function<int(wxWindow *owner)>;
using instSetupDlgT = std::function<int(wxWindow *owner, InstSetupFrameET frame)>;

// Run the settings form of the M000 family (8, 9, 13, 14, 18 to 22, 25),
// the settings dialog hosting `frame`, the form of the N000 series (16, 17)
// and the form of the L000 series (every other type). Each returns the
// form's modal result, wxID_CANCEL while no form is registered.
int ExecuteVarioM0Setup(wxWindow *owner);
int ExecuteInstSetupDlg(wxWindow *owner, InstSetupFrameET frame);
int ExecuteVarioN0Setup(wxWindow *owner);
int ExecuteVarioL0Setup(wxWindow *owner);

// Plug the forms in (an empty function takes a form out again).
void RegisterVarioM0Setup(instSetupFormT form);
void RegisterInstSetupDlg(instSetupDlgT dialog);
void RegisterVarioN0Setup(instSetupFormT form);
void RegisterVarioL0Setup(instSetupFormT form);

// True when the form that `entry` names is registered.
bool InstSetupFormRegistered(InstSetupEntryET entry);
