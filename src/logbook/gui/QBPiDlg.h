// The pilot dialog and the pilot routines of the other windows: the text of
// a pilot, the picker, and the delete with the pilot's references.
#pragma once

#include <string>

#include "forms/TPilotDlg.h"
#include "logbook/QBRecordModels.h"
#include "logbook/gui/QBRecDlg.h"

class TPilotDlg : public TRecordDlgT<TPilotDlgBase, qbPilotModelT> {
 public:
  TPilotDlg(wxWindow *parent, TMDIDbase &dbase, int mode);
};

// The open dialog while one runs (tests), else null.
TPilotDlg *PilotDlg();

// "First Last (licence)" of the database window's log book; empty without one.
void GetPilotText(int pilotNr, bool nameOnly, std::string &text);
// The pilot dialog on pilot `pilotNr` (mode 0) or on a new pilot (mode 1);
// with OK pilotNr is the pilot chosen. True when the pilot table was written.
bool SelectPilot(int &pilotNr, int mode);
// DeletePilot on the database window's log book and pilot list.
bool DeletePilotOfList(int pilotNr);
