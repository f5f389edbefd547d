// Translated forms: the walk that replaces the text placeholders of a wx
// window tree with the texts of the language module, and llFormT, the base
// of every own form of Quillbar.
//
// A form's XRC description holds its captions as placeholders ("{4049}",
// "{4220,Waypoint}", "{69:1}"); the walk expands them with TranslateStr
// (platform/langmod/ULangLib.h), so the form shows the texts of the loaded module.
#pragma once

#include <utility>

#include "util/gui/UDeferredCall.h"

#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/window.h>

class wxButton;

// Translates `window` and everything below it, depth first in child order.
// By class, the first match wins:
//   menu bar of a frame          every menu title and item (below)
//   tool bar                     every tool's label, short and long help
//   status bar                   nothing of its own (its texts are set live)
//   check box, radio button, button, static text, static bitmap, panel:
//                                label, tooltip
//   notebook (any book control)  tooltip, every page text
//   static box (group box)       label, tooltip
//   radio box (radio group)      label, tooltip, every item
//   choice, combo box, list box  tooltip, every item
//   text control, grid           tooltip
//   top-level window             title, tooltip
//   any other window             label, tooltip
// A frame's menu bar is translated with the frame.
void TranslateComponent(wxWindow *window);

// Menu items: label (the accelerator after "\t" is kept as it stands) and
// help text; submenus in turn. A menu bar: every menu title and menu.
// Pop-up menus are no windows: their owner translates them with these.
void TranslateComponent(wxMenu *menu);
void TranslateComponent(wxMenuBar *menuBar);

// Gives `button` the label `label` as it stands. A button with one of the
// toolkit's standard ids (OK, Cancel, Yes, No, ...) whose label reads like
// the toolkit's own ("&Yes", "Cancel") would show the toolkit's text in the
// desktop's language in its place ("Abbrechen" in an English program on a
// German desktop); this one shows the program's text whatever the desktop.
void SetButtonLabelAsIs(wxButton &button, const wxString &label);

// Translates `form` and, when the application has a main window other than
// `form` and `form` is a top-level window that is not an MDI child, centres
// it over the main window inside the work area of the main window's screen
// (CentreOverMainWindow). Returns the position given to the form, or
// wxDefaultPosition when it was left where it was.
wxPoint llFormCreated(wxWindow *form);

// Before the first show of a top-level form that is not an MDI child: a form
// still at `placedAt` (where llFormCreated put it) is centred again at the
// size it has now, which its own code may have changed since; any form is
// then kept inside the work area (the screen without the desktop's panels)
// of the screen that shows it most: moved, and made smaller (its least size
// too) where it is larger than the area.
void llFormShowing(wxWindow *form, const wxPoint &placedAt);

// After that show: the form kept inside the work area again. A dialog, or
// a window other than the application's main window, is looked at once
// more when the window manager has put it on the screen: its whole frame,
// the window manager's borders and title bar counted, is then asked for
// inside the work area of its screen (moved, and smaller only where it is
// larger than the area). The toolkit's sizes before that count no borders.
void llFormShown(wxWindow *form);

// Places `form` centred over `mainWindow` and inside the work area `area`:
// left = main left + (main width - width) / 2, moved left when it would pass
// the area's right edge, and not left of the area's left edge; top
// likewise; a form larger than the area gets the area's size. Returns the
// rectangle chosen.
wxRect CentreOverMainWindow(const wxRect &form, const wxRect &mainWindow, const wxRect &area);

// Base of every own form: `llFormT<wxDialog>`, `llFormT<wxMDIChildFrame>`,
// or `llFormT<MyDialogBase>` over the class that wxrc generates from a
// form's XRC. The base class is built first (an XRC base creates all its
// controls there), then the form is translated and centred (llFormCreated);
// at its first show it is placed again at its final size, inside the work
// area (llFormShowing).
// A form that adds controls in its own constructor calls TranslateForm at
// its end. The main window must load the settings and the language module
// before it is constructed.
template <class Base>
class llFormT : public Base {
 public:
  template <class... Args>
  explicit llFormT(Args &&...args) : Base(std::forward<Args>(args)...) {
    placedAt_ = llFormCreated(this);
  }

  // The first show places the form at the size it has then (a dialog's
  // ShowModal shows it through here too); what the show itself changes (a
  // dialog's InitDialog may enlarge it) is kept inside the work area after.
  bool Show(bool show = true) override {
    const bool first = show && !shown_;
    if (first) {
      shown_ = true;
      llFormShowing(this, placedAt_);
    }
    const bool changed = Base::Show(show);
    if (first) llFormShown(this);
    return changed;
  }

  // A form closed while a call it queued runs (UDeferredCall.h) goes when
  // that call has returned.
  bool Destroy() override {
    if (HoldDestroyWhileCallsRun(*this)) return true;
    return Base::Destroy();
  }

 protected:
  // Translates again (what the module gives has no placeholders left, so a
  // second run changes only controls added since) and centres again.
  void TranslateForm() { placedAt_ = llFormCreated(this); }

 private:
  wxPoint placedAt_ = wxDefaultPosition;
  bool shown_ = false;
};
