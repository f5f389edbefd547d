// The question before a record that others refer to is deleted: the
// message, the choice between clearing and re-pointing the references, and
// the list of records of the same kind to pick the new reference from
// (logbook/QBRecordLib.h, DeleteWithNewReference, decides when it shows).
#pragma once

#include "forms/TDBDelDlg.h"
#include "logbook/QBRecordLib.h"
#include "logbook/gui/UDbGrid.h"
#include "util/gui/ULangForms.h"

class TDBDelDlg : public llFormT<TDBDelDlgBase> {
 public:
  TDBDelDlg(wxWindow *parent, const std::string &message, qbListSourceT &source);
  ~TDBDelDlg() override;

  bool RenameChosen() const { return rbRename->GetValue(); }
  TDbGrid *Grid() const { return grid_; }
  wxRadioButton *RemoveButton() const { return rbRemove; }
  wxRadioButton *RenameButton() const { return rbRename; }
  wxButton *OkButton() const { return btnOk; }

 private:
  qbListSourceT &source_;
  TDbGrid *grid_ = nullptr;
};

// Installs TDBDelDlg as the new-reference dialog and the keyboard's Ctrl
// state as the key source.
void RegisterDelRefDialog();
