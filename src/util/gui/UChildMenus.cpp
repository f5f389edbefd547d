#include "util/gui/UChildMenus.h"

#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"

bool FindEditViewMenus(wxMenuBar *bar, EditViewMenusT &menus) {
  if (!bar) return false;
  const int editPos = bar->FindMenu(wxString::FromUTF8(TranslateStr("{200,&Edit}")));
  const int viewPos = bar->FindMenu(wxString::FromUTF8(TranslateStr("{300,&View}")));
  if (editPos == wxNOT_FOUND || viewPos == wxNOT_FOUND) return false;
  menus.bar = bar;
  menus.editPos = static_cast<std::size_t>(editPos);
  menus.viewPos = static_cast<std::size_t>(viewPos);
  menus.edit = bar->GetMenu(menus.editPos);
  menus.view = bar->GetMenu(menus.viewPos);
  return true;
}

void EnableEditViewMenus(const EditViewMenusT &menus, bool enable) {
  if (!menus.bar) return;
  menus.bar->EnableTop(menus.editPos, enable);
  menus.bar->EnableTop(menus.viewPos, enable);
}

void RemoveChildMenuItems(const EditViewMenusT &menus, std::vector<wxMenuItem *> &items) {
  for (wxMenuItem *mi : items)
    if (wxMenu *menu = mi->GetMenu()) menu->Destroy(mi);
  items.clear();
  EnableEditViewMenus(menus, false);
}

bool ConfirmCloseModified(wxTopLevelWindow &window, const std::string &question, const std::string &caption,
                          const std::function<bool()> &store) {
  if (window.IsIconized()) window.Iconize(false);
  window.Show();
  window.Raise();
  wxBell();
  const MsgResultET answer = ShowMessage(question, MsgIconET::miQuestionEC, MsgButtonsET::mbYesNoCancelEC, caption);
  if (answer == MsgResultET::mrCancelEC) return false;
  return answer != MsgResultET::mrYesEC || store();
}
