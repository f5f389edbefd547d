/*
 * Builds the country record dialog on the shared record-dialog core and gives the database window
 * its country picker and list delete. The constructor fills a controls bundle with the form's
 * buttons, edits and grids and hands it, with the model, to TRecordDlgCore, which then drives the
 * dialog. The default-country check box is the only extra: it mirrors the model and cannot be
 * changed by a click.
 */
#include "logbook/gui/QBCnDlg.h"

TCntryDlg::TCntryDlg(wxWindow *parent, TMDIDbase &dbase, int mode)
    : TRecordDlgT(parent, dbase, dbListET::dlCntryEC, mode) {
  // The default country's number is put into the model before the core is given the model, so
  // IsDefault can answer for any record the core shows.
  model_.DefaultCountry = DefaultCountryNr(dbase.LogBook());
  qbRecordControlsT c;
  c.ok = btnOk, c.cancel = btnCancel, c.store = btnStore, c.editCancel = btnEditCancel;
  c.help = btnHelp, c.insert = btnInsert, c.del = btnDelete, c.count = lbCount;
  c.grid = MakeGrid("dgCntry", this, 0);
  c.edits = {{qbCntryModelT::eNr, edNr}, {qbCntryModelT::eName, edName}, {qbCntryModelT::eAbbr, edAbbr}};
  c.firstEdit = edName;
  c.windowGrid = dbase.Grid(dbListET::dlCntryEC);
  c.helpContext = 2100;
  c.dblClickIsOk = false;
  core_ = std::make_unique<TRecordDlgCore>(*this, model_, c);
  // The database window's country menu (sort by), also on an empty list.
  core_->SetListPopup(dbListET::dlCntryEC);
  // The mark only shows whether this is the default country.
  cbxDefault->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { cbxDefault->SetValue(model_.IsDefault()); });
  // Besides showing the mark, the box is disabled while the model reports unsaved edits.
  core_->showExtra = [this] {
    cbxDefault->SetValue(model_.IsDefault());
    cbxDefault->Enable(!model_.Modified());
  };
  edAbbr->SetMaxLength(5);
  GetSizer()->SetSizeHints(this);
  TranslateForm();
  CentreOnScreen();
}

// The static_cast assumes the running record dialog is a TCntryDlg.
TCntryDlg *CntryDlg() { return static_cast<TCntryDlg *>(TCntryDlg::Running()); }

bool SelectCountry(int &countryNr, int mode) {
  return RunRecordPicker<TCntryDlg>(dbListET::dlCntryEC, countryNr, mode);
}

// DeleteCountry is handed to the shared list delete as the routine that removes the record.
bool DeleteCountryOfList(int countryNr) { return DeleteOfList(dbListET::dlCntryEC, countryNr, DeleteCountry); }
