// The country dialog and the country routines of the database window: the
// picker and the delete with the country's references.
#pragma once

#include <memory>

#include "forms/TCntryDlg.h"
#include "logbook/QBRecordModels.h"
#include "logbook/gui/QBRecDlg.h"
#include "util/gui/ULangForms.h"

class TMDIDbase;

class TCntryDlg : public llFormT<TCntryDlgBase> {
 public:
  TCntryDlg(wxWindow *parent, TMDIDbase &dbase, int mode);
  ~TCntryDlg() override;
  qbCntryModelT &Model() { return model_; }
  TRecordDlgCore &Core() { return *core_; }
  wxCheckBox *DefaultMark() const { return cbxDefault; }
  int ShowModal() override;

 private:
  qbCntryModelT model_;
  std::unique_ptr<TRecordDlgCore> core_;
};

TCntryDlg *CntryDlg();

// The country dialog on country `countryNr` (the next larger number when it
// does not exist; mode 0) or a new country (mode 1).
bool SelectCountry(int &countryNr, int mode);
bool DeleteCountryOfList(int countryNr);
