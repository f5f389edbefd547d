// The key letters of menus as a keyboard user meets them: Alt+D opens the
// menu titled "&Datei", and in an open menu the letter after an item's '&'
// picks that item. Where two entries of one menu share a letter, the letter
// only moves the highlight between them and Return may run the wrong one
// ("Flug &empfangen" and "Drucker &einrichten": E, E, Return opened the page
// set-up instead of the download).
//
// Header only: the GUI test programs link wx, the shared support library
// does not; both programs' tests use it.
#pragma once

#include <wx/menu.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qbtest {

// The letters `label` marks as key letters: the character after each single
// '&' ("&&" is an ampersand; an accelerator after a tab is no part of it).
inline std::vector<wxUniChar> KeyLetters(const wxString &label) {
  std::vector<wxUniChar> out;
  const wxString caption = label.BeforeFirst('\t');
  for (size_t i = 0; i + 1 < caption.length(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') out.push_back(caption[i + 1]);
    ++i;
  }
  return out;
}

// The faults of the key letters of one menu's entries (captions with their
// '&'): each entry marks at most one letter, and no two entries share one,
// upper and lower case alike. Each fault is a line that names `where` and
// the entries.
inline std::vector<std::string> KeyLetterFaults(const std::string &where, const std::vector<wxString> &captions) {
  std::vector<std::string> faults;
  std::map<wxString, wxString> taken;  // lower-case letter -> first entry with it
  for (const wxString &caption : captions) {
    const std::vector<wxUniChar> letters = KeyLetters(caption);
    if (letters.size() > 1)
      faults.push_back(where + ": \"" + caption.BeforeFirst('\t').utf8_string() + "\" marks " +
                       std::to_string(letters.size()) + " key letters");
    if (letters.empty()) continue;
    const wxString key = wxString(letters.front()).Lower();
    auto [at, isNew] = taken.emplace(key, caption);
    if (!isNew)
      faults.push_back(where + ": \"" + at->second.BeforeFirst('\t').utf8_string() + "\" and \"" +
                       caption.BeforeFirst('\t').utf8_string() + "\" share the key letter " + key.utf8_string());
  }
  return faults;
}

// Whether a menu item shows (an item hidden by the program has no key).
using MenuItemShownT = std::function<bool(const wxMenuItem &)>;

// The faults of `menu` and of each of its submenus at any depth, counting
// the items that show; `where` names the menu ("Datei", "Datei > Flugbuch
// öffnen").
inline void CollectKeyLetterFaults(const std::string &where, const wxMenu &menu, const MenuItemShownT &shown,
                                   std::vector<std::string> &faults) {
  std::vector<wxString> captions;
  for (const wxMenuItem *mi : menu.GetMenuItems()) {
    if (mi->IsSeparator() || (shown && !shown(*mi))) continue;
    captions.push_back(mi->GetItemLabel());
    if (const wxMenu *sub = mi->GetSubMenu())
      CollectKeyLetterFaults(where + " > " + mi->GetItemLabelText().utf8_string(), *sub, shown, faults);
  }
  for (std::string &f : KeyLetterFaults(where, captions)) faults.push_back(std::move(f));
}

// The faults of a menu bar: among its titles, and in each of its menus.
inline std::vector<std::string> MenuBarKeyLetterFaults(const wxMenuBar &bar, const MenuItemShownT &shown) {
  std::vector<std::string> faults;
  std::vector<wxString> titles;
  for (size_t i = 0; i < bar.GetMenuCount(); ++i) {
    titles.push_back(bar.GetMenuLabel(i));
    CollectKeyLetterFaults(bar.GetMenuLabelText(i).utf8_string(), *bar.GetMenu(i), shown, faults);
  }
  for (std::string &f : KeyLetterFaults("menu bar", titles)) faults.push_back(std::move(f));
  return faults;
}

// The faults one per line, for a failure message.
inline std::string FaultLines(const std::vector<std::string> &faults) {
  std::string out;
  for (const std::string &f : faults) out += f + "\n";
  return out;
}

}  // namespace qbtest
