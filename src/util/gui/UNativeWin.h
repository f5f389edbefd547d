// What the toolkit leaves out, done on the native window system (GTK):
// close buttons on the tabs of the MDI children, and menu items that are
// hidden rather than only disabled. Without GTK the calls do nothing and
// the queries answer "none".
#pragma once

#include <functional>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxMDIChildFrame;
class wxMDIParentFrame;
class wxMenuItem;
class wxWindow;

// Gives the tab of every child of `frame`, present and future, a close
// button beside its title; a click runs `close` with that child (after the
// click's own event has ended). Titles set later keep their button.
void InstallTabCloseButtons(wxMDIParentFrame &frame, std::function<void(wxMDIChildFrame &)> close);

// Runs `changed` whenever another child of `frame` has become the current
// tab, right after the window system made it so (no event is queued for
// it). The child's own activation event comes before that, while the frame
// still names the child before it as the active one.
void WhenActiveChildChanged(wxMDIParentFrame &frame, std::function<void()> changed);

// The close button on the tab of `child` in screen pixels; empty when the
// tab has none or it is not on the screen.
wxRect TabCloseButtonRect(const wxMDIChildFrame &child);
// The title the tab of `child` shows; empty when it has no tab.
wxString TabTitle(const wxMDIChildFrame &child);

// True when the window system shows `window` now (mapped, so its screen
// position can be asked); a window shown in wx terms may not be yet.
bool WindowOnScreen(const wxWindow &window);

// Shows or hides a menu item (a separator too) in its menu; wx menus can
// only enable and disable. The item keeps its id and check state, so the
// menu still answers for it.
void ShowMenuItem(wxMenuItem &item, bool show);
// False when the item is hidden; true without a native item to ask.
bool MenuItemShown(const wxMenuItem &item);
