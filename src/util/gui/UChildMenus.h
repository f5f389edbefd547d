// What the log book's MDI children share: the Edit and View menus of the main
// menu bar, which a child fills with its own commands while it is active and
// empties again when it loses the focus or closes; and the question a
// modified child asks before it closes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class wxMenu;
class wxMenuBar;
class wxMenuItem;
class wxTopLevelWindow;

struct EditViewMenusT {
  wxMenuBar *bar = nullptr;
  std::size_t editPos = 0;
  std::size_t viewPos = 0;
  wxMenu *edit = nullptr;
  wxMenu *view = nullptr;
};

// Finds "&Edit" and "&View" (in the current language) on `bar`; false when
// there is no bar or it lacks either menu.
bool FindEditViewMenus(wxMenuBar *bar, EditViewMenusT &menus);

// Enables or disables both menu titles.
void EnableEditViewMenus(const EditViewMenusT &menus, bool enable);

// Removes the items a child added (each from the menu that holds it), clears
// the list and disables both titles.
void RemoveChildMenuItems(const EditViewMenusT &menus, std::vector<wxMenuItem *> &items);

// The close question of a modified window: brings it to the front, rings and
// asks Yes/No/Cancel. True when the window may close: No, or Yes and `store`
// succeeded; false on Cancel or a failed store.
bool ConfirmCloseModified(wxTopLevelWindow &window, const std::string &question, const std::string &caption,
                          const std::function<bool()> &store);
