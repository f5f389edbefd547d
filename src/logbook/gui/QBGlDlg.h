// The glider dialog and the glider routines of the other windows: the text
// of a glider, the picker, and the delete with the glider's references.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "forms/TGliderDlg.h"
#include "logbook/QBRecordModels.h"
#include "logbook/gui/QBRecDlg.h"
#include "util/gui/ULangForms.h"

class TMDIDbase;

class TGliderDlg : public llFormT<TGliderDlgBase> {
 public:
  TGliderDlg(wxWindow *parent, TMDIDbase &dbase, int mode);
  ~TGliderDlg() override;
  qbGliderModelT &Model() { return model_; }
  TRecordDlgCore &Core() { return *core_; }
  wxChoice *TypeList() const { return dcGtNr; }
  int ShowModal() override;

 private:
  qbGliderModelT model_;
  std::unique_ptr<TRecordDlgCore> core_;
  std::vector<qbGliderModelT::TypeItemT> types_;
};

TGliderDlg *GliderDlg();

// The glider's name with its type's abbreviation; empty without a log book.
void GetGliderText(int gliderNr, bool nameOnly, std::string &text);
// The glider dialog on glider `gliderNr` (mode 0) or a new glider (mode 1).
bool SelectGlider(int &gliderNr, int mode);
bool DeleteGliderOfList(int gliderNr);
