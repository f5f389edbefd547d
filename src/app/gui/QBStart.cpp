#include "app/gui/QBStart.h"

#include <algorithm>
#include <utility>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/utils.h>

#include "app/QBIdentity.h"
#include "app/QBStartModel.h"
#include "app/gui/QBResources.h"

TAboutDlg *AboutDlg = nullptr;

namespace {

// The designed client size of the dialog; more when the texts need it.
const wxSize kClientSize(415, 311);
const wxColour kEditionColour(253, 203, 0);
const wxColour kLinkOnPicture(0, 255, 255);  // aqua
const wxColour kLinkOnPlain(0, 0, 255);

linkOpenerT g_linkOpener;

bool OpenLink(const std::string &url) {
  if (g_linkOpener) return g_linkOpener(url);
  wxLogNull quiet;  // a failed open shows nothing
  return wxLaunchDefaultBrowser(wxString::FromUTF8(url));
}

// Frees a dialog that is no longer shown; AboutDlg is empty from now on,
// although the window itself goes at the next idle time.
void FreeDialog(TAboutDlg *dlg) {
  if (AboutDlg == dlg) AboutDlg = nullptr;
  dlg->Destroy();
}

// Shows either the splash's progress line or the OK button.
void ShowAs(TAboutDlg *dlg, bool splash) {
  dlg->OkButton()->Show(!splash);
  dlg->MessageLabel()->Show(splash);
  dlg->Layout();
}

// A box, a file dialog or any other modal window that opens while the
// splash is up: the splash stays on top of every window, so it would cover
// the box that waits for the user, and the program would seem to hang. The
// splash closes before such a window shows.
class SplashYieldsToModalsT : public wxModalDialogHook {
 protected:
  int Enter(wxDialog *dialog) override {
    if (AboutDlg && dialog != AboutDlg && !AboutDlg->IsModal()) {
      // Hidden at once: the window itself goes at the next idle time.
      AboutDlg->Hide();
      CloseSplash(0);
    }
    return wxID_NONE;
  }
};

void WatchModalsForTheSplash() {
  static SplashYieldsToModalsT hook;
  static bool registered = false;
  if (registered) return;
  hook.Register();
  registered = true;
}

}  // namespace

TAboutDlg::TAboutDlg(wxWindow *owner) : llFormT<TAboutDlgBase>(owner), AutoClose(this) {
  const aboutTextsT t = MakeAboutTexts(qbIdentity);
  AutoClose.Stop();
  SetTitle(wxString::FromUTF8(t.Caption));
  Icon->SetBitmap(ApplicationIconBitmap(Icon->GetSize().y > 0 ? Icon->GetSize().y : 39));

  if (t.Background) {
    background_ = AboutBackgroundBitmap(kClientSize);
    for (wxWindow *label : {static_cast<wxWindow *>(lbVersion), static_cast<wxWindow *>(lbCopyright),
                            static_cast<wxWindow *>(lbMessage)})
      label->SetForegroundColour(*wxWHITE);
  }
  for (wxStaticText *link : {lbWeb, lbMail}) {
    link->SetForegroundColour(t.Background ? kLinkOnPicture : kLinkOnPlain);
    link->SetFont(link->GetFont().Underlined());
    link->SetCursor(wxCursor(wxCURSOR_HAND));
  }
  if (t.EditionColour) {
    SetBackgroundColour(kEditionColour);
    imgBackground->SetBackgroundColour(kEditionColour);
  }
  lbVersion->SetLabelText(wxString::FromUTF8(t.Version));
  lbCopyright->SetLabelText(wxString::FromUTF8(t.Copyright));
  lbWeb->SetLabelText(wxString::FromUTF8(t.Web));
  lbMail->SetLabelText(wxString::FromUTF8(t.Mail));
  imgLogo->SetBitmap(LoadBitmapResource(t.LogoName, imgLogo->GetSize()));
  imgLogo->SetCursor(wxCursor(wxCURSOR_HAND));

  imgBackground->SetBackgroundStyle(wxBG_STYLE_PAINT);
  imgBackground->Bind(wxEVT_PAINT, &TAboutDlg::DoOnBackgroundPaint, this);
  Bind(wxEVT_CLOSE_WINDOW, &TAboutDlg::FormClose, this);
  for (wxWindow *w : {static_cast<wxWindow *>(this), static_cast<wxWindow *>(imgBackground),
                      static_cast<wxWindow *>(lbVersion), static_cast<wxWindow *>(lbCopyright),
                      static_cast<wxWindow *>(lbMessage), static_cast<wxWindow *>(Icon)})
    w->Bind(wxEVT_LEFT_DCLICK, &TAboutDlg::FormDblClick, this);
  imgLogo->Bind(wxEVT_LEFT_UP, &TAboutDlg::DoOnWebClick, this);
  lbWeb->Bind(wxEVT_LEFT_UP, &TAboutDlg::DoOnWebClick, this);
  lbMail->Bind(wxEVT_LEFT_UP, &TAboutDlg::DoOnMailClick, this);
  OkBtn->Bind(wxEVT_BUTTON, &TAboutDlg::OkBtnClick, this);
  Bind(wxEVT_CHAR_HOOK, &TAboutDlg::FormKey, this);
  Bind(wxEVT_TIMER, &TAboutDlg::AutoCloseTimerFired, this, AutoClose.GetId());

  wxSize fit = GetSizer()->ComputeFittingClientSize(this);
  wxSize client(std::max(kClientSize.x, fit.x), std::max(kClientSize.y, fit.y));
  SetMinClientSize(client);
  SetClientSize(client);
  Layout();
  TranslateForm();  // centres again at the final size
}

TAboutDlg::~TAboutDlg() {
  AutoClose.Stop();
  if (AboutDlg == this) AboutDlg = nullptr;
}

void TAboutDlg::FormClose(wxCloseEvent &) {
  if (IsModal()) {
    EndModal(wxID_CANCEL);
    return;
  }
  AutoClose.Stop();
  FreeDialog(this);
}

void TAboutDlg::FormDblClick(wxMouseEvent &) { Close(); }

// Escape closes the about box as its close box would (the dialog's own
// Escape looks for a Cancel or OK button by their standard ids and finds
// neither); the splash, which waits for no key, lets it pass.
void TAboutDlg::FormKey(wxKeyEvent &event) {
  if (IsModal() && IsEscapeKey(event)) {
    Close();
    return;
  }
  event.Skip();
}

void TAboutDlg::AutoCloseTimerFired(wxTimerEvent &) {
  AutoClose.Stop();
  Close();
}

void TAboutDlg::OkBtnClick(wxCommandEvent &) {
  if (IsModal())
    EndModal(wxID_OK);
  else
    Close();
}

void TAboutDlg::DoOnWebClick(wxMouseEvent &event) {
  OpenLink(WebLinkUrl(lbWeb->GetLabelText().utf8_string()));
  event.Skip();
}

void TAboutDlg::DoOnMailClick(wxMouseEvent &event) {
  OpenLink(MailLinkUrl(lbMail->GetLabelText().utf8_string(), qbIdentity.VersionText));
  event.Skip();
}

void TAboutDlg::DoOnBackgroundPaint(wxPaintEvent &) {
  wxPaintDC dc(imgBackground);
  const wxSize size = imgBackground->GetClientSize();
  if (!background_.IsOk()) {
    dc.SetBackground(wxBrush(imgBackground->GetBackgroundColour()));
    dc.Clear();
    return;
  }
  // The picture fills the form: drawn anew for another size, so it stays
  // sharp where a stretched copy would blur.
  if (!backgroundScaled_.IsOk() || backgroundScaled_.GetSize() != size)
    backgroundScaled_ = size == background_.GetSize() ? background_ : AboutBackgroundBitmap(size);
  if (backgroundScaled_.IsOk()) dc.DrawBitmap(backgroundScaled_, 0, 0);
}

void ShowSplash() {
  if (AboutDlg) return;
  wxWindow *owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  WatchModalsForTheSplash();
  auto *dlg = new TAboutDlg(owner);
  AboutDlg = dlg;
  dlg->SetWindowStyleFlag(dlg->GetWindowStyleFlag() | wxSTAY_ON_TOP);
  ShowAs(dlg, true);
  // Before the main window shows, the splash is centred on the screen.
  if (!owner || !owner->IsShown()) dlg->CentreOnScreen();
  dlg->Show();
  dlg->Refresh();
  dlg->Update();
}

void SplashMessage(const std::string &text) {
  if (!AboutDlg) return;
  AboutDlg->Raise();
  AboutDlg->MessageLabel()->SetLabelText(wxString::FromUTF8(text));
  AboutDlg->Refresh();
  AboutDlg->Update();
}

void CloseSplash(std::uint16_t milliseconds) {
  if (!AboutDlg) return;
  if (milliseconds == 0)
    AboutDlg->Close();
  else
    AboutDlg->AutoCloseTimer().Start(milliseconds, wxTIMER_ONE_SHOT);
}

int ShowAboutBox() {
  if (AboutDlg && AboutDlg->IsModal()) return wxID_CANCEL;
  CloseSplash(0);
  auto *dlg = new TAboutDlg(nullptr);
  AboutDlg = dlg;
  ShowAs(dlg, false);
  int result = dlg->ShowModal();
  FreeDialog(dlg);
  return result;
}

void SetLinkOpener(linkOpenerT opener) { g_linkOpener = std::move(opener); }
