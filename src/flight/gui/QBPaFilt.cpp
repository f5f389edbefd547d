/*
 * Runs a modal dialog over a copy f_ of the polar point filter. The copy is preset by
 * PresetPolarFilter for the mode, and PolarFilterGroups decides which groups can be edited.
 * Whenever an edited text field loses focus, all fields are read into f_ and written back, so each
 * entry is shown again in its normalized form right away. EditPolarFilter stores f_ into
 * Globals().PolarFilter only on OK.
 */
#include "flight/gui/QBPaFilt.h"

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdio>

#include "app/QBChild.h"
#include "app/QBCnvLib.h"
#include "app/QBSetup.h"
#include "flight/QBPolarFilter.h"
#include "forms/TPolarFilterDlg.h"
#include "util/UCnvLib.h"
#include "util/gui/ULangForms.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }
// Reads a text control's value as UTF-8.
std::string U(const wxTextCtrl *e) { return e->GetValue().utf8_string(); }

// "0.0; ; ": positive ratios with one decimal, zero and below blank.
std::string RatioText(double r) { return r > 0 ? FloatToLocalStr(1, r) : std::string(); }

class TPolarFilterDlg : public llFormT<TPolarFilterDlgBase> {
 public:
  TPolarFilterDlg(wxWindow *owner, const polarFilterT &f, int mode) : llFormT<TPolarFilterDlgBase>(owner), f_(f) {
    const polarFilterGroupsT g = PolarFilterGroups(mode);
    grpDynamic->Enable(g.Dynamic);
    grpStatistic->Enable(g.Statistic);
    ShowValues();
    for (wxTextCtrl *e : {edDynSpeed, edDynVario, edMinSpeed, edMaxSpeed, edMinVario, edMaxVario, edMinRatio, edMaxRatio})
      e->Bind(wxEVT_KILL_FOCUS, [this, e](wxFocusEvent &ev) {
        ev.Skip();
        // Only a modified field is read again; DiscardEdits then clears the flag, so leaving the
        // field a second time without typing does not reformat it.
        if (!e->IsModified()) return;
        ReadValues();
        ShowValues();
        e->DiscardEdits();
      });
    btnHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent &) {
      if (MainWindow) MainWindow->ShowHelp(4100);
    });
    Fit();
  }

  void ShowValues() {
    edMinSpeed->ChangeValue(W(SpeedToStr(f_.SpeedMin, true, false)));
    edMaxSpeed->ChangeValue(W(SpeedToStr(f_.SpeedMax, true, false)));
    edDynSpeed->ChangeValue(W(SpeedToStr(f_.DynSpeed, true, false)));
    // Sinks are stored negative and shown as magnitudes times 10, with the min field showing
    // SinkMax and the max field SinkMin. ReadValues turns a value v back into -|v| / 10, so v = 15
    // gives -1.5.
    edMinVario->ChangeValue(W(VarioToStr(std::abs(f_.SinkMax) * 10, true, false)));
    edMaxVario->ChangeValue(W(VarioToStr(std::abs(f_.SinkMin) * 10, true, false)));
    edDynVario->ChangeValue(W(VarioToStr(std::abs(f_.DynSink) * 10, true, false)));
    edMinRatio->ChangeValue(W(RatioText(f_.RatioMin)));
    edMaxRatio->ChangeValue(W(RatioText(f_.RatioMax)));
    edMaxElim->SetValue(f_.ElimCount);
    cbxDynSpeed->SetValue(f_.DynSpeedOn);
    cbxDynVario->SetValue(f_.DynSinkOn);
    cbxSpeed->SetValue(f_.SpeedOn);
    cbxVario->SetValue(f_.SinkOn);
    cbxRatio->SetValue(f_.RatioOn);
    cbxElim->SetValue(f_.ElimOn);
  }

  void ReadValues() {
    f_.SpeedMin = StrToSpeed(U(edMinSpeed));
    f_.SpeedMax = StrToSpeed(U(edMaxSpeed));
    f_.DynSpeed = StrToSpeed(U(edDynSpeed));
    f_.SinkMax = -std::abs(StrToVario(U(edMinVario)) / 10);
    f_.SinkMin = -std::abs(StrToVario(U(edMaxVario)) / 10);
    // Unlike the sink limits, the dynamic sink is stored as a positive magnitude.
    f_.DynSink = std::abs(StrToVario(U(edDynVario)) / 10);
    f_.RatioMin = StrToDouble(U(edMinRatio));
    f_.RatioMax = StrToDouble(U(edMaxRatio));
    f_.ElimCount = edMaxElim->GetValue();
    f_.DynSpeedOn = cbxDynSpeed->GetValue();
    f_.DynSinkOn = cbxDynVario->GetValue();
    f_.SpeedOn = cbxSpeed->GetValue();
    f_.SinkOn = cbxVario->GetValue();
    f_.RatioOn = cbxRatio->GetValue();
    f_.ElimOn = cbxElim->GetValue();
  }

  const polarFilterT &Filter() const { return f_; }

 private:
  polarFilterT f_;
};

}  // namespace

int EditPolarFilter(int mode, bool *changed, wxWindow *owner) {
  // *changed is cleared first, so a cancelled dialog reports no change.
  if (changed) *changed = false;
  polarFilterT &settings = Globals().PolarFilter;
  TPolarFilterDlg dlg(owner, PresetPolarFilter(settings, mode), mode);
  if (dlg.ShowModal() != wxID_OK) return 2;
  // Read once more on OK, so a field edited but never left is included.
  dlg.ReadValues();
  if (changed) *changed = PolarFilterDiffers(dlg.Filter(), settings);
  settings = dlg.Filter();
  return 1;
}
