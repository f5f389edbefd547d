#include "instruments/gui/FInstSetupForms.h"

#include <utility>

#include <wx/defs.h>

namespace {

struct registryT {
  instSetupFormT varioM0, varioN0, varioL0;
  instSetupDlgT instSetupDlg;
};

registryT &Registry() {
  static registryT registry;
  return registry;
}

int Run(const instSetupFormT &form, wxWindow *owner) { return form ? form(owner) : wxID_CANCEL; }

}  // namespace

int ExecuteVarioM0Setup(wxWindow *owner) { return Run(Registry().varioM0, owner); }
int ExecuteVarioN0Setup(wxWindow *owner) { return Run(Registry().varioN0, owner); }
int ExecuteVarioL0Setup(wxWindow *owner) { return Run(Registry().varioL0, owner); }

int ExecuteInstSetupDlg(wxWindow *owner, InstSetupFrameET frame) {
  const instSetupDlgT &dialog = Registry().instSetupDlg;
  return dialog ? dialog(owner, frame) : wxID_CANCEL;
}

void RegisterVarioM0Setup(instSetupFormT form) { Registry().varioM0 = std::move(form); }
void RegisterInstSetupDlg(instSetupDlgT dialog) { Registry().instSetupDlg = std::move(dialog); }
void RegisterVarioN0Setup(instSetupFormT form) { Registry().varioN0 = std::move(form); }
void RegisterVarioL0Setup(instSetupFormT form) { Registry().varioL0 = std::move(form); }

bool InstSetupFormRegistered(InstSetupEntryET entry) {
  const registryT &r = Registry();
  switch (entry) {
    case InstSetupEntryET::iseVarioM0EC:
      return static_cast<bool>(r.varioM0);
    case InstSetupEntryET::iseVarioN0EC:
      return static_cast<bool>(r.varioN0);
    case InstSetupEntryET::iseInstSetupN079EC:
      return static_cast<bool>(r.instSetupDlg);
    case InstSetupEntryET::iseVarioL0EC:
      return static_cast<bool>(r.varioL0);
  }
  return false;
}
