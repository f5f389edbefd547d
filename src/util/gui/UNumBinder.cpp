/*
 * Reads and writes number fields in wx text controls. ShowNumField formats a base value into the
 * control, ReadNumField parses the control's text through the headless binder and reports a
 * refused text, and SpinNumField steps the value.
 */
#include "util/gui/UNumBinder.h"

#include <wx/textctrl.h>

#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"

void ShowNumField(wxTextCtrl *ctrl, const NumFieldT &field, double base) {
  const wxString text = wxString::FromUTF8(FormatNumField(field, base));
  if (ctrl->GetValue() != text) ctrl->ChangeValue(text);
}

std::optional<double> ReadNumField(wxTextCtrl *ctrl, const NumFieldT &field, bool report) {
  const std::string text = ctrl->GetValue().utf8_string();
  const NumReadT read = ParseNumField(field, text);
  if (!read.ok()) {
    if (report) {
      ShowMessage(NumReadMessage(read, [](int id) { return GetLangStr(id); }), MsgIconET::miErrorEC);
      ctrl->SetFocus();
    }
    return std::nullopt;
  }
  if (field.text == NumTextET::ntLeadingEC) {
    // Keep what the number was read from: "1G5" leaves "1".
    const CnvLocaleT &loc = GetCnvLocale();
    std::string kept = text;
    // Leading blanks stay in the control; the scan only finds where the number ends, as in "
    // 12.3.4" keeping "  12.3".
    std::size_t n = 0;
    while (n < kept.size() && (kept[n] == ' ' || kept[n] == '\t')) ++n;
    std::size_t e = n;
    if (e < kept.size() && (kept[e] == '-' || kept[e] == '+')) ++e;
    bool sep = false;
    // Either the locale's separator or '.' is taken, but only once, so a second separator ends the
    // number.
    while (e < kept.size() && (std::isdigit(static_cast<unsigned char>(kept[e])) ||
                               (!sep && (kept[e] == loc.DecimalSeparator || kept[e] == '.')))) {
      if (!std::isdigit(static_cast<unsigned char>(kept[e]))) sep = true;
      ++e;
    }
    // The control is only rewritten when something follows the number, so "12" stays untouched.
    if (e < kept.size()) {
      ctrl->ChangeValue(wxString::FromUTF8(kept.substr(0, e)));
      ctrl->SetInsertionPointEnd();
    }
  }
  return read.value;
}

void SpinNumField(wxTextCtrl *ctrl, const NumFieldT &field, int steps, double fallback) {
  const NumReadT read = ParseNumField(field, ctrl->GetValue().utf8_string());
  // An unreadable text steps from `fallback`, so a spin click still gives a value.
  const double from = read.ok() ? read.value : fallback;
  ctrl->SetValue(wxString::FromUTF8(FormatNumField(field, StepNumField(field, from, steps))));
}
