// The country dialog and the country routines of the database window: the
// picker and the delete with the country's references.
#pragma once

#include "forms/TCntryDlg.h"
#include "logbook/QBRecordModels.h"
#include "logbook/gui/QBRecDlg.h"

class TCntryDlg : public TRecordDlgT<TCntryDlgBase, qbCntryModelT> {
 public:
  TCntryDlg(wxWindow *parent, TMDIDbase &dbase, int mode);
  wxCheckBox *DefaultMark() const { return cbxDefault; }
};

TCntryDlg *CntryDlg();

// The country dialog on country `countryNr` (the next larger number when it
// does not exist; mode 0) or a new country (mode 1).
bool SelectCountry(int &countryNr, int mode);
bool DeleteCountryOfList(int countryNr);
