// The splash window shown while Quillbar starts and the about box of the
// Help menu: one dialog, TAboutDlg, with the product, version, copyright and
// credit texts, the brand logo and the company's web and mail links; its
// texts, colours and logo follow the edition (qbIdentity).
//
// At most one TAboutDlg exists at a time (AboutDlg). The splash stays on
// top and closes itself (CloseSplash, a double click), and at once when a
// modal window (a box, a file dialog) opens while it is up, so that it never
// covers that window; the about box runs modally and is freed afterwards.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <wx/timer.h>

#include "forms/TAboutDlg.h"
#include "util/gui/ULangForms.h"

class TAboutDlg : public llFormT<TAboutDlgBase> {
 public:
  // Builds the dialog with its texts, colours and logo (owner may be null).
  explicit TAboutDlg(wxWindow *owner);
  ~TAboutDlg() override;

  // The controls, for the splash routines and tests.
  wxStaticText *MessageLabel() const { return lbMessage; }
  wxStaticText *VersionLabel() const { return lbVersion; }
  wxStaticText *CopyrightLabel() const { return lbCopyright; }
  wxStaticText *WebLabel() const { return lbWeb; }
  wxStaticText *MailLabel() const { return lbMail; }
  wxButton *OkButton() const { return OkBtn; }
  wxStaticBitmap *LogoImage() const { return imgLogo; }
  wxTimer &AutoCloseTimer() { return AutoClose; }
  // True while the background picture is shown.
  bool HasBackground() const { return background_.IsOk(); }

 private:
  void FormClose(wxCloseEvent &event);
  void FormDblClick(wxMouseEvent &event);
  void FormKey(wxKeyEvent &event);
  void AutoCloseTimerFired(wxTimerEvent &event);
  void DoOnWebClick(wxMouseEvent &event);
  void DoOnMailClick(wxMouseEvent &event);
  void OkBtnClick(wxCommandEvent &event);
  void DoOnBackgroundPaint(wxPaintEvent &event);

  wxTimer AutoClose;
  wxBitmap background_;        // the designed picture; invalid when removed
  wxBitmap backgroundScaled_;  // ... stretched to the panel's size
};

// The one dialog while it exists (the splash, or the about box while it
// runs); null otherwise.
extern TAboutDlg *AboutDlg;

// Builds the splash (owner: the application's main window, if any), keeps
// it on top with the progress line instead of the OK button, shows and
// paints it; the first modal window that opens while it is up closes it.
// Does nothing while a dialog exists.
void ShowSplash();

// Puts `text` into the splash's progress line, brings the splash to the
// front and paints the line at once; nothing without a splash.
void SplashMessage(const std::string &text);

// Closes the splash: at once for 0, otherwise after `milliseconds` (a later
// call restarts the wait). Nothing without a splash.
void CloseSplash(std::uint16_t milliseconds);

// Runs the about box modally and frees it; a splash still open is closed
// first. Returns the modal result (wxID_OK when confirmed, wxID_CANCEL when
// closed otherwise).
int ShowAboutBox();

// Opens a web or mail address; false when it cannot. The default uses the
// desktop's browser and mail program (wxLaunchDefaultBrowser); tests
// install their own. An empty opener puts the default back.
using linkOpenerT = std::function<bool(const std::string &url)>;
void SetLinkOpener(linkOpenerT opener);
