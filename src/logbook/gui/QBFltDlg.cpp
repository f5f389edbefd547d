#include "logbook/gui/QBFltDlg.h"

#include "app/QBChild.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

constexpr int kHelpContext = 1400;

}  // namespace

TDBFltDlg::TDBFltDlg(wxWindow *parent, const dbFilterT &filter)
    : llFormT<TDBFltDlgBase>(parent), model_(filter) {
  fields_ = {cbField1, cbField2, cbField3};
  ops_ = {cbOp1, cbOp2, cbOp3};
  values_ = {edValue1, edValue2, edValue3};
  joins_ = {cbJoin1, cbJoin2};

  // The lists: the offered fields, the six operators in their order, the joins.
  const dbFilterFieldT *any = model_.Choices().empty() ? nullptr : model_.Choices().front();
  for (int r = 0; r < dbFilterDlgModelT::kRows; ++r) {
    for (const dbFilterFieldT *f : model_.Choices()) fields_[r]->Append(W(f->Label()));
    for (const std::string &op : FilterOperators()) ops_[r]->Append(W(op));
  }
  for (wxChoice *join : joins_)
    for (int code = 0; code < kFilterJoinCount; ++code)
      join->Append(any ? W(dbFilterItemT(*any, code, 0LL, 0).JoinText(2)) : wxString());

  // The rows as the filter has them.
  for (int r = 0; r < dbFilterDlgModelT::kRows; ++r) {
    const auto &row = model_.Row(r);
    fields_[r]->SetSelection(row.field);
    ops_[r]->SetSelection(row.op);
    values_[r]->ChangeValue(W(row.value));
    if (r < 2) joins_[r]->SetSelection(row.join);
  }

  for (int r = 0; r < dbFilterDlgModelT::kRows; ++r) {
    fields_[r]->Bind(wxEVT_CHOICE, [this, r](wxCommandEvent &) { DoOnFieldChange(r); });
    ops_[r]->Bind(wxEVT_CHOICE, [this, r](wxCommandEvent &) {
      model_.SetOperator(r, ops_[r]->GetSelection());
      ShowModel();
    });
    values_[r]->Bind(wxEVT_TEXT, [this, r](wxCommandEvent &) { DoOnValueChange(r); });
  }
  for (int r = 0; r < 2; ++r)
    joins_[r]->Bind(wxEVT_CHOICE, [this, r](wxCommandEvent &) {
      model_.SetJoin(r, joins_[r]->GetSelection());
      ShowModel();
    });
  bnOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_OK); });
  bnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_CANCEL); });
  bnHelp->Bind(wxEVT_BUTTON, &TDBFltDlg::DoOnHelp, this);
  bnHelp->Enable(MainWindow && MainWindow->ActionEnabled(ActionET::acHelpContext));
  SetEscapeId(wxID_CANCEL);
  bnOk->SetDefault();
  ShowModel();
  TranslateForm();
}

void TDBFltDlg::ShowModel() {
  for (int r = 0; r < dbFilterDlgModelT::kRows; ++r) {
    const auto &row = model_.Row(r);
    fields_[r]->Show(row.visible);
    ops_[r]->Show(row.visible);
    values_[r]->Show(row.visible);
    if (r < 2) joins_[r]->Show(row.joinVisible);
  }
  lbFilter->SetLabel(W(model_.Label()));
  lbFilter->Wrap(GetClientSize().x > 40 ? GetClientSize().x - 24 : -1);
  GetSizer()->Fit(this);
  Layout();
}

void TDBFltDlg::DoOnFieldChange(int r) {
  model_.SetField(r, fields_[r]->GetSelection());
  // The value now shows in the new field's unit.
  values_[r]->ChangeValue(W(model_.Row(r).value));
  ShowModel();
}

void TDBFltDlg::DoOnValueChange(int r) {
  model_.SetValue(r, values_[r]->GetValue().utf8_string());
  ShowModel();
}

void TDBFltDlg::DoOnHelp(wxCommandEvent &) {
  if (MainWindow) MainWindow->ShowHelp(kHelpContext);
}

int ExecFilterDialog(dbFilterT &filter, wxWindow *parent) {
  TDBFltDlg dlg(parent, filter);
  const int result = dlg.ShowModal();
  if (result == wxID_OK) filter.SetText(dlg.Model().Working().GetText());
  return result == wxID_OK ? wxID_OK : wxID_CANCEL;
}
