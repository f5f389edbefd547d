/*
 * Looks up a type's settings form in its slot row; an empty slot answers Cancel and counts as
 * unavailable.
 */
#include "instruments/gui/FInstSetupForms.h"

#include <wx/defs.h>

int ExecuteInstSetupForm(wxWindow *owner, int instType) {
  const instSetupFormT &form = InstSlots(instType).settingsForm;
  return form ? form(owner) : wxID_CANCEL;
}

bool InstSetupFormAvailable(int instType) {
  return InstTypeHasSettings(instType) && static_cast<bool>(InstSlots(instType).settingsForm);
}
