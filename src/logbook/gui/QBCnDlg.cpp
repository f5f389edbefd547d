#include "logbook/gui/QBCnDlg.h"

#include <wx/xrc/xmlres.h>

#include <utility>

#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "logbook/gui/QBDbase.h"
#include "util/UDbLib.h"
#include "util/ULangLib.h"

namespace {

TCntryDlg *running = nullptr;

}  // namespace

TCntryDlg::TCntryDlg(wxWindow *parent, TMDIDbase &dbase, int mode)
    : llFormT<TCntryDlgBase>(parent), model_(dbase.LogBook(), dbase.List(dbListET::dlCntryEC)) {
  auto *grid = new TDbGrid(this);
  grid->SetName("dgCntry");
  wxXmlResource::Get()->AttachUnknownControl("dgCntry", grid, this);
  model_.Mode = mode;
  model_.DefaultCountry = Globals().DefCntry;
  qbRecordControlsT c;
  c.ok = btnOk, c.cancel = btnCancel, c.store = btnStore, c.editCancel = btnEditCancel;
  c.help = btnHelp, c.insert = btnInsert, c.del = btnDelete, c.grid = grid, c.count = lbCount;
  c.edits = {{qbCntryModelT::eNr, edNr}, {qbCntryModelT::eName, edName}, {qbCntryModelT::eAbbr, edAbbr}};
  c.firstEdit = edName;
  c.windowGrid = dbase.Grid(dbListET::dlCntryEC);
  c.helpContext = 2100;
  c.dblClickIsOk = false;
  core_ = std::make_unique<TRecordDlgCore>(*this, model_, c);
  // The mark only shows whether this is the default country.
  cbxDefault->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { cbxDefault->SetValue(model_.IsDefault()); });
  core_->showExtra = [this] {
    cbxDefault->SetValue(model_.IsDefault());
    cbxDefault->Enable(!model_.Modified());
  };
  edAbbr->SetMaxLength(5);
  GetSizer()->SetSizeHints(this);
  TranslateForm();
  CentreOnScreen();
}

TCntryDlg::~TCntryDlg() { core_.reset(); }

int TCntryDlg::ShowModal() {
  TCntryDlg *before = std::exchange(running, this);
  core_->Start();
  const int r = llFormT<TCntryDlgBase>::ShowModal();
  core_->Stop();
  running = before;
  return r;
}

TCntryDlg *CntryDlg() { return running; }

bool SelectCountry(int &countryNr, int mode) {
  if (!MDIDbase || !MDIDbase->DatabaseConnected()) return false;
  qbDbListT &list = MDIDbase->List(dbListET::dlCntryEC);
  if (countryNr != 0 && countryNr != list.CurrentNumber()) LocateNumber(countryNr, "CNNR", list.Query());
  TCntryDlg dlg(MainForm ? static_cast<wxWindow *>(MainForm) : MDIDbase, *MDIDbase, mode);
  if (dlg.ShowModal() == wxID_OK) countryNr = static_cast<int>(list.CurrentNumber());
  if (dlg.Model().Changed)
    MDIDbase->RefreshDataSet(dbListET::dlCntryEC);
  else
    MDIDbase->Grid(dbListET::dlCntryEC)->FollowQuery();
  return dlg.Model().Changed;
}

bool DeleteCountryOfList(int countryNr) {
  if (!MDIDbase || !MDIDbase->DatabaseConnected()) return false;
  qbListSourceT source{&MDIDbase->List(dbListET::dlCntryEC), nullptr};
  return DeleteCountry(MDIDbase->LogBook(), countryNr, source);
}
