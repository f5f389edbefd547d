// The number binder on the window side: fills a text control with a field's
// value and reads it back through the headless binder (util/UNumBind.h),
// telling the user which field refused the text.
#pragma once

#include <optional>

#include "util/UNumBind.h"

class wxTextCtrl;

// Shows the base value in the control without firing its change event
// (ChangeValue), so filling a form writes nothing back.
void ShowNumField(wxTextCtrl *ctrl, const NumFieldT &field, double base);

// Reads the control. A refused text (with report) shows the field's error in
// a message box, puts the focus on the control and gives no value; the model
// keeps what it had. A field read by its leading number drops what follows
// it from the control ("1G5" leaves "1"), without firing the change event.
std::optional<double> ReadNumField(wxTextCtrl *ctrl, const NumFieldT &field, bool report = true);

// A spin button's click: the control's value (or, when it cannot be read, the
// fallback) moved by `steps` increments within the limits, shown with
// SetValue so that the change event writes it.
void SpinNumField(wxTextCtrl *ctrl, const NumFieldT &field, int steps, double fallback);
