#include "util/gui/XToolWin.h"

#include "util/UUserDialogs.h"

#include <algorithm>
#include <exception>

namespace {

void RunReported(const std::function<void(TXToolWin &)> &handler, TXToolWin &win) {
  if (!handler) return;
  try {
    handler(win);
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);  // titled with the application title
  }
}

}  // namespace

long TXToolWin::WxStyleOf(TXTwStyles style) {
  long flags = wxTINY_CAPTION;
  if (!(style & (xtsCaption | xtsSysMenu))) flags &= ~wxCAPTION;
  if (style & xtsSysMenu) flags |= wxSYSTEM_MENU | wxCLOSE_BOX;
  if (style & xtsSizeable) flags |= wxRESIZE_BORDER;
  if (style & xtsTopMost) flags |= wxSTAY_ON_TOP;
  if (!(style & xtsPopup)) flags |= wxFRAME_FLOAT_ON_PARENT;
  if (style & xtsSunken) flags |= wxBORDER_SUNKEN;
  flags |= wxFRAME_TOOL_WINDOW;
  return flags;
}

TXToolWin::TXToolWin(wxWindow *parent, const wxString &caption, TXTwStyles style,
                     std::function<void(TXToolWin &)> onCreate)
    : wxMiniFrame(parent, wxID_ANY, caption,
                  parent ? parent->ClientToScreen(wxPoint(0, 0)) : wxPoint(0, 0), wxSize(200, 100),
                  WxStyleOf(style)),
      style_(style) {
  Bind(wxEVT_CLOSE_WINDOW, &TXToolWin::DoOnClose, this);
  RunReported(onCreate, *this);
}

TXToolWin::~TXToolWin() { RunReported(OnDestroy, *this); }

void TXToolWin::SetStyle(TXTwStyles style) {
  wxRect screen = GetScreenRect();
  style_ = style;
  SetWindowStyleFlag(WxStyleOf(style));
  SetSize(screen);
  if (!(style & xtsPopup)) HoldInsideParent();
  Refresh();
}

void TXToolWin::HoldInsideParent() {
  wxWindow *parent = GetParent();
  if (!parent) return;
  wxRect r = GetScreenRect();
  wxPoint topLeft = parent->ScreenToClient(r.GetTopLeft());
  wxSize area = parent->GetClientSize();
  topLeft.x = std::max(0, std::min(topLeft.x, area.x - r.width));
  topLeft.y = std::max(0, std::min(topLeft.y, area.y - r.height));
  SetSize(wxRect(parent->ClientToScreen(topLeft), r.GetSize()));
}

void TXToolWin::DoOnClose(wxCloseEvent &event) {
  if (OnCloseQuery && !OnCloseQuery(*this)) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  TCloseActionET action = TCloseActionET::caFreeEC;
  if (OnClose) OnClose(*this, action);
  switch (action) {
    case TCloseActionET::caNoneEC:
      if (!event.CanVeto()) Destroy();  // the application is ending: it must go
      else event.Veto();
      break;
    case TCloseActionET::caHideEC:
      if (!event.CanVeto()) {
        Destroy();
        break;
      }
      Hide();
      event.Veto();
      break;
    case TCloseActionET::caFreeEC:
      Destroy();
      break;
  }
}
