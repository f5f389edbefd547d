// The filter dialog of the flight list: three rows of field, operator and
// value with the joins between them; the label under the rows shows the
// filter in words as it is typed. The rules live in dbFilterDlgModelT
// (logbook/QBFltDlgModel.h); the dialog shows them.
#pragma once

#include <array>

#include <wx/dialog.h>
#include <wx/mdi.h>

#include "forms/TDBFltDlg.h"
#include "logbook/QBFltDlgModel.h"
#include "util/gui/ULangForms.h"

class TDBFltDlg : public llFormT<TDBFltDlgBase> {
 public:
  // A dialog over a working copy of `filter`.
  TDBFltDlg(wxWindow *parent, const dbFilterT &filter);

  const dbFilterDlgModelT &Model() const { return model_; }

  // The controls of row `row` (0..2) and the join after it (0..1), for tests.
  wxChoice *FieldList(int row) const { return fields_.at(static_cast<size_t>(row)); }
  wxChoice *OperatorList(int row) const { return ops_.at(static_cast<size_t>(row)); }
  wxTextCtrl *ValueBox(int row) const { return values_.at(static_cast<size_t>(row)); }
  wxChoice *JoinList(int row) const { return joins_.at(static_cast<size_t>(row)); }
  wxStaticText *FilterLabel() const { return lbFilter; }
  wxButton *HelpButton() const { return bnHelp; }

 private:
  void ShowModel();
  void DoOnFieldChange(int row);
  void DoOnValueChange(int row);
  void DoOnHelp(wxCommandEvent &);

  dbFilterDlgModelT model_;
  std::array<wxChoice *, 3> fields_{};
  std::array<wxChoice *, 3> ops_{};
  std::array<wxTextCtrl *, 3> values_{};
  std::array<wxChoice *, 2> joins_{};
};

// Shows the filter dialog for `filter` modally; with OK the filter takes
// the dialog's filter. Returns wxID_OK or wxID_CANCEL.
int ExecFilterDialog(dbFilterT &filter, wxWindow *parent);
