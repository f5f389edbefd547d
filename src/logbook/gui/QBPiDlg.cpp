#include "logbook/gui/QBPiDlg.h"

TPilotDlg::TPilotDlg(wxWindow *parent, TMDIDbase &dbase, int mode)
    : TRecordDlgT(parent, dbase, dbListET::dlPilotEC, mode) {
  qbRecordControlsT c;
  c.ok = btnOk, c.cancel = btnCancel, c.store = btnStore, c.editCancel = btnEditCancel;
  c.help = btnHelp, c.insert = btnInsert, c.del = btnDelete, c.count = lbCount;
  c.grid = MakeGrid("dgList", this, 2003);
  c.edits = {{qbPilotModelT::eNr, edNr}, {qbPilotModelT::eLName, edLName}, {qbPilotModelT::eFName, edFName}};
  c.firstEdit = edLName;
  c.windowGrid = dbase.Grid(dbListET::dlPilotEC);
  c.helpContext = 2200;
  core_ = std::make_unique<TRecordDlgCore>(*this, model_, c);
  GetSizer()->SetSizeHints(this);
  TranslateForm();
}

TPilotDlg *PilotDlg() { return static_cast<TPilotDlg *>(TPilotDlg::Running()); }

void GetPilotText(int pilotNr, bool nameOnly, std::string &text) {
  text = MDIDbase && MDIDbase->DatabaseConnected() ? GetPilotText(MDIDbase->LogBook(), pilotNr, nameOnly) : "";
}

bool SelectPilot(int &pilotNr, int mode) { return RunRecordPicker<TPilotDlg>(dbListET::dlPilotEC, pilotNr, mode); }

bool DeletePilotOfList(int pilotNr) { return DeleteOfList(dbListET::dlPilotEC, pilotNr, DeletePilot); }
