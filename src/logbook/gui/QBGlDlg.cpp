#include "logbook/gui/QBGlDlg.h"

#include <wx/xrc/xmlres.h>

#include <utility>

#include "app/gui/QBMain.h"
#include "logbook/gui/QBDbase.h"
#include "util/UDbLib.h"
#include "util/ULangLib.h"

namespace {

TGliderDlg *running = nullptr;

}  // namespace

TGliderDlg::TGliderDlg(wxWindow *parent, TMDIDbase &dbase, int mode)
    : llFormT<TGliderDlgBase>(parent), model_(dbase.LogBook(), dbase.List(dbListET::dlGliderEC)) {
  auto *grid = new TDbGrid(this);
  grid->SetName("dgList");
  grid->SetToolTip(wxString::FromUTF8(GetLangStr(2003).c_str()));
  wxXmlResource::Get()->AttachUnknownControl("dgList", grid, this);
  model_.Mode = mode;
  // The types by name; an unknown type shows as its number.
  types_ = model_.TypeItems();
  dcGtNr->Append("");
  for (const auto &t : types_) dcGtNr->Append(wxString::FromUTF8(t.text.c_str()));
  qbRecordControlsT c;
  c.ok = btnOk, c.cancel = btnCancel, c.store = btnStore, c.editCancel = btnEditCancel;
  c.help = btnHelp, c.insert = btnInsert, c.del = btnDelete, c.grid = grid, c.count = lbCount;
  c.edits = {{qbGliderModelT::eNr, edNr}, {qbGliderModelT::eName, edName}};
  c.firstEdit = edName;
  c.windowGrid = dbase.Grid(dbListET::dlGliderEC);
  c.helpContext = 2300;
  core_ = std::make_unique<TRecordDlgCore>(*this, model_, c);
  core_->showExtra = [this] {
    const std::string nr = model_.Edit(qbGliderModelT::eType).text;
    int sel = 0;
    for (size_t i = 0; i < types_.size(); ++i)
      if (std::to_string(types_[i].number) == nr) sel = static_cast<int>(i) + 1;
    if (dcGtNr->GetSelection() != sel) dcGtNr->SetSelection(sel);
  };
  dcGtNr->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) {
    const int sel = dcGtNr->GetSelection();
    const int nr = sel >= 1 && sel <= static_cast<int>(types_.size()) ? types_[static_cast<size_t>(sel - 1)].number : 0;
    core_->Guarded([&] { model_.SetEditText(qbGliderModelT::eType, std::to_string(nr)); });
  });
  GetSizer()->SetSizeHints(this);
  TranslateForm();
}

TGliderDlg::~TGliderDlg() { core_.reset(); }

int TGliderDlg::ShowModal() {
  TGliderDlg *before = std::exchange(running, this);
  core_->Start();
  const int r = llFormT<TGliderDlgBase>::ShowModal();
  core_->Stop();
  running = before;
  return r;
}

TGliderDlg *GliderDlg() { return running; }

void GetGliderText(int gliderNr, bool nameOnly, std::string &text) {
  text = MDIDbase && MDIDbase->DatabaseConnected() ? GetGliderText(MDIDbase->LogBook(), gliderNr, nameOnly) : "";
}

bool SelectGlider(int &gliderNr, int mode) {
  if (!MDIDbase || !MDIDbase->DatabaseConnected()) return false;
  qbDbListT &list = MDIDbase->List(dbListET::dlGliderEC);
  if (gliderNr != 0 && gliderNr != list.CurrentNumber()) LocateNumber(gliderNr, "GLNR", list.Query());
  TGliderDlg dlg(MainForm ? static_cast<wxWindow *>(MainForm) : MDIDbase, *MDIDbase, mode);
  if (dlg.ShowModal() == wxID_OK) gliderNr = static_cast<int>(list.CurrentNumber());
  if (dlg.Model().Changed)
    MDIDbase->RefreshDataSet(dbListET::dlGliderEC);
  else
    MDIDbase->Grid(dbListET::dlGliderEC)->FollowQuery();
  return dlg.Model().Changed;
}

bool DeleteGliderOfList(int gliderNr) {
  if (!MDIDbase || !MDIDbase->DatabaseConnected()) return false;
  qbListSourceT source{&MDIDbase->List(dbListET::dlGliderEC), nullptr};
  return DeleteGlider(MDIDbase->LogBook(), gliderNr, source);
}
