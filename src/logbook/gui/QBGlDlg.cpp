#include "logbook/gui/QBGlDlg.h"

TGliderDlg::TGliderDlg(wxWindow *parent, TMDIDbase &dbase, int mode)
    : TRecordDlgT(parent, dbase, dbListET::dlGliderEC, mode) {
  // The types by name; a glider without a known type shows the empty item.
  types_ = model_.TypeItems();
  dcGtNr->Append("");
  for (const auto &t : types_) dcGtNr->Append(wxString::FromUTF8(t.text.c_str()));
  qbRecordControlsT c;
  c.ok = btnOk, c.cancel = btnCancel, c.store = btnStore, c.editCancel = btnEditCancel;
  c.help = btnHelp, c.insert = btnInsert, c.del = btnDelete, c.count = lbCount;
  c.grid = MakeGrid("dgList", this, 2003);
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

TGliderDlg *GliderDlg() { return static_cast<TGliderDlg *>(TGliderDlg::Running()); }

void GetGliderText(int gliderNr, bool nameOnly, std::string &text) {
  text = MDIDbase && MDIDbase->DatabaseConnected() ? GetGliderText(MDIDbase->LogBook(), gliderNr, nameOnly) : "";
}

bool SelectGlider(int &gliderNr, int mode) { return RunRecordPicker<TGliderDlg>(dbListET::dlGliderEC, gliderNr, mode); }

bool DeleteGliderOfList(int gliderNr) { return DeleteOfList(dbListET::dlGliderEC, gliderNr, DeleteGlider); }
