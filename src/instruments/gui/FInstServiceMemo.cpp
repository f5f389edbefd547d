/*
 * Moves the service document's XML between the document and a text control. Both show functions
 * leave the memo unmodified, so TakeServiceText, which acts only on a modified memo, hands back
 * only what the user typed.
 */
#include "instruments/gui/FInstServiceMemo.h"

#include <wx/textctrl.h>

#include <exception>
#include <string>

#include "instruments/FInstBase.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"

void ShowServiceHint(wxTextCtrl &memo) {
  memo.ChangeValue(wxString::FromUTF8("\n\n\n" + GetLangStr(1685)));
  memo.DiscardEdits();
}

void ShowServiceText(wxTextCtrl &memo, const InstServiceDataCT &doc) {
  const pugi::xml_node root = doc.Document().DocumentElement();
  if (!root || (!root.first_child() && !root.first_attribute())) return;
  const std::string text = doc.GetXmlText();
  if (text.empty()) return;
  memo.Freeze();
  memo.ChangeValue(wxString::FromUTF8(text));
  memo.DiscardEdits();
  memo.Thaw();
}

bool TakeServiceText(wxTextCtrl &memo, InstServiceDataCT &doc) {
  if (!memo.IsModified()) return false;
  // Cleared before parsing, so a rejected text is not offered again until it is edited once more.
  memo.DiscardEdits();
  try {
    doc.SetXmlText(memo.GetValue().utf8_string());
  } catch (const std::exception &e) {
    UserDialogs().MessageBox(e.what(), std::string(), MsgIconET::miErrorEC, MsgButtonsET::mbOkEC);
    return false;
  }
  return true;
}
