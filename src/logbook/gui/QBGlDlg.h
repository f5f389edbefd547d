// The glider dialog and the glider routines of the other windows: the text
// of a glider, the picker, and the delete with the glider's references.
#pragma once

#include <string>
#include <vector>

#include "forms/TGliderDlg.h"
#include "logbook/QBRecordModels.h"
#include "logbook/gui/QBRecDlg.h"

class TGliderDlg : public TRecordDlgT<TGliderDlgBase, qbGliderModelT> {
 public:
  TGliderDlg(wxWindow *parent, TMDIDbase &dbase, int mode);
  wxChoice *TypeList() const { return dcGtNr; }

 private:
  std::vector<qbGliderModelT::TypeItemT> types_;
};

TGliderDlg *GliderDlg();

// The glider's name with its type's abbreviation; empty without a log book.
void GetGliderText(int gliderNr, bool nameOnly, std::string &text);
// The glider dialog on glider `gliderNr` (mode 0) or a new glider (mode 1).
bool SelectGlider(int &gliderNr, int mode);
bool DeleteGliderOfList(int gliderNr);
