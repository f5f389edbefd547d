#include "logbook/gui/QBPiDlg.h"

#include <wx/xrc/xmlres.h>

#include <utility>

#include "app/gui/QBMain.h"
#include "logbook/gui/QBDbase.h"
#include "util/UDbLib.h"
#include "util/ULangLib.h"

namespace {

TPilotDlg *running = nullptr;

}  // namespace

TPilotDlg::TPilotDlg(wxWindow *parent, TMDIDbase &dbase, int mode)
    : llFormT<TPilotDlgBase>(parent), model_(dbase.LogBook(), dbase.List(dbListET::dlPilotEC)) {
  auto *grid = new TDbGrid(this);
  grid->SetName("dgList");
  grid->SetToolTip(wxString::FromUTF8(GetLangStr(2003).c_str()));
  wxXmlResource::Get()->AttachUnknownControl("dgList", grid, this);
  model_.Mode = mode;
  qbRecordControlsT c;
  c.ok = btnOk, c.cancel = btnCancel, c.store = btnStore, c.editCancel = btnEditCancel;
  c.help = btnHelp, c.insert = btnInsert, c.del = btnDelete, c.grid = grid, c.count = lbCount;
  c.edits = {{qbPilotModelT::eNr, edNr}, {qbPilotModelT::eLName, edLName}, {qbPilotModelT::eFName, edFName}};
  c.firstEdit = edLName;
  c.windowGrid = dbase.Grid(dbListET::dlPilotEC);
  c.helpContext = 2200;
  core_ = std::make_unique<TRecordDlgCore>(*this, model_, c);
  GetSizer()->SetSizeHints(this);
  TranslateForm();
}

TPilotDlg::~TPilotDlg() { core_.reset(); }

int TPilotDlg::ShowModal() {
  TPilotDlg *before = std::exchange(running, this);
  core_->Start();
  const int r = llFormT<TPilotDlgBase>::ShowModal();
  core_->Stop();
  running = before;
  return r;
}

TPilotDlg *PilotDlg() { return running; }

void GetPilotText(int pilotNr, bool nameOnly, std::string &text) {
  text = MDIDbase && MDIDbase->DatabaseConnected() ? GetPilotText(MDIDbase->LogBook(), pilotNr, nameOnly) : "";
}

bool SelectPilot(int &pilotNr, int mode) {
  if (!MDIDbase || !MDIDbase->DatabaseConnected()) return false;
  qbDbListT &list = MDIDbase->List(dbListET::dlPilotEC);
  if (pilotNr != 0 && pilotNr != list.CurrentNumber()) LocateNumber(pilotNr, "PINR", list.Query());
  TPilotDlg dlg(MainForm ? static_cast<wxWindow *>(MainForm) : MDIDbase, *MDIDbase, mode);
  if (dlg.ShowModal() == wxID_OK) pilotNr = static_cast<int>(list.CurrentNumber());
  if (dlg.Model().Changed)
    MDIDbase->RefreshDataSet(dbListET::dlPilotEC);
  else
    MDIDbase->Grid(dbListET::dlPilotEC)->FollowQuery();
  return dlg.Model().Changed;
}

bool DeletePilotOfList(int pilotNr) {
  if (!MDIDbase || !MDIDbase->DatabaseConnected()) return false;
  qbListSourceT source{&MDIDbase->List(dbListET::dlPilotEC), nullptr};
  return DeletePilot(MDIDbase->LogBook(), pilotNr, source);
}
