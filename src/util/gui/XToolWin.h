// A small tool window that floats over its parent: caption, system menu,
// sizing border and "stay on top" follow Style(); closing asks OnCloseQuery,
// then OnClose may choose to do nothing, hide the window or free it.
#pragma once

#include <wx/minifram.h>

#include <functional>

enum TXTwStyle : unsigned {
  xtsPopup = 1u << 0,
  xtsTopMost = 1u << 1,
  xtsCaption = 1u << 2,
  xtsSysMenu = 1u << 3,
  xtsBorder = 1u << 4,
  xtsSizeable = 1u << 5,
  xtsSunken = 1u << 6,
};
using TXTwStyles = unsigned;

enum class TCloseActionET { caNoneEC, caHideEC, caFreeEC };

class TXToolWin : public wxMiniFrame {
 public:
  static constexpr TXTwStyles DefaultStyle = xtsCaption | xtsSysMenu | xtsBorder | xtsSizeable | xtsSunken;

  // Created at 0,0 of the parent's client area, 200 x 100; onCreate runs
  // when given (an exception in it is reported, the window stays).
  TXToolWin(wxWindow *parent, const wxString &caption = wxEmptyString,
            TXTwStyles style = DefaultStyle, std::function<void(TXToolWin &)> onCreate = {});
  ~TXToolWin() override;

  TXTwStyles Style() const { return style_; }
  // Applies a new style; the window keeps its size, and unless it is a
  // pop-up it is held inside the parent's client area.
  void SetStyle(TXTwStyles style);

  std::function<bool(TXToolWin &)> OnCloseQuery;                 // default: may close
  std::function<void(TXToolWin &, TCloseActionET &)> OnClose;    // action starts as free
  std::function<void(TXToolWin &)> OnDestroy;

  // Wx style flags of a tool window style (for tests and SetStyle).
  static long WxStyleOf(TXTwStyles style);

 private:
  void DoOnClose(wxCloseEvent &event);
  void HoldInsideParent();

  TXTwStyles style_;
};
