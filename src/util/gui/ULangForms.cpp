#include "util/gui/ULangForms.h"

#include <wx/control.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/ctrlsub.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/mdi.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stockitem.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/langmod/ULangLib.h"
#include "util/gui/UNativeWin.h"

namespace {

// The translated text, or nothing when the text has no placeholder.
bool Translated(const wxString &text, wxString &out) {
  if (text.length() < 3 || text.Find('{') == wxNOT_FOUND) return false;
  const std::string before = text.utf8_string();
  std::string s = before;
  TranslateText(nullptr, s);
  if (s == before) return false;
  out = wxString::FromUTF8(s);
  return true;
}

template <class Get, class Set>
void TranslateProperty(Get get, Set set) {
  wxString text;
  if (Translated(get(), text)) set(text);
}

void TranslateLabel(wxWindow *w) {
  TranslateProperty([w] { return w->GetLabel(); }, [w](const wxString &t) { w->SetLabel(t); });
}

void TranslateButtonLabel(wxButton *b) {
  TranslateProperty([b] { return b->GetLabel(); }, [b](const wxString &t) { SetButtonLabelAsIs(*b, t); });
}

void TranslateToolTip(wxWindow *w) {
  TranslateProperty([w] { return w->GetToolTipText(); }, [w](const wxString &t) { w->SetToolTip(t); });
}

void TranslateItems(wxItemContainer *items) {
  for (unsigned i = 0; i < items->GetCount(); ++i)
    TranslateProperty([&] { return items->GetString(i); }, [&](const wxString &t) { items->SetString(i, t); });
}

void TranslateToolBar(wxToolBar *bar) {
  bool relabelled = false;
  for (size_t pos = 0; pos < bar->GetToolsCount(); ++pos) {
    wxToolBarToolBase *tool = bar->GetToolByPos(static_cast<int>(pos));
    if (!tool || tool->IsSeparator() || tool->IsStretchable()) continue;
    int id = tool->GetId();
    TranslateProperty([&] { return tool->GetShortHelp(); }, [&](const wxString &t) { bar->SetToolShortHelp(id, t); });
    TranslateProperty([&] { return tool->GetLongHelp(); }, [&](const wxString &t) { bar->SetToolLongHelp(id, t); });
    TranslateProperty([&] { return tool->GetLabel(); },
                      [&](const wxString &t) {
                        tool->SetLabel(t);
                        relabelled = true;
                      });
  }
  // Labels show only after the bar is laid out again.
  if (relabelled) bar->Realize();
}

void TranslateOwn(wxWindow *w) {
  if (auto *bar = dynamic_cast<wxToolBar *>(w)) {
    TranslateToolBar(bar);
    TranslateToolTip(w);
  } else if (dynamic_cast<wxStatusBar *>(w)) {
    // Status texts are written while the program runs.
  } else if (auto *button = dynamic_cast<wxButton *>(w)) {
    TranslateButtonLabel(button);
    TranslateToolTip(w);
  } else if (dynamic_cast<wxCheckBox *>(w) || dynamic_cast<wxRadioButton *>(w) ||
             dynamic_cast<wxBitmapButton *>(w) || dynamic_cast<wxStaticText *>(w) ||
             dynamic_cast<wxStaticBitmap *>(w) || dynamic_cast<wxPanel *>(w) || dynamic_cast<wxStaticBox *>(w)) {
    TranslateLabel(w);
    TranslateToolTip(w);
  } else if (auto *book = dynamic_cast<wxBookCtrlBase *>(w)) {
    TranslateToolTip(w);
    for (size_t i = 0; i < book->GetPageCount(); ++i)
      // Tabs take no access keys: GTK would show the "&" of "&Flights".
      TranslateProperty([&] { return book->GetPageText(i); },
                        [&](const wxString &t) { book->SetPageText(i, wxControl::RemoveMnemonics(t)); });
  } else if (auto *radio = dynamic_cast<wxRadioBox *>(w)) {
    TranslateLabel(w);
    TranslateToolTip(w);
    for (unsigned i = 0; i < radio->GetCount(); ++i)
      TranslateProperty([&] { return radio->GetString(i); }, [&](const wxString &t) { radio->SetString(i, t); });
  } else if (auto *items = dynamic_cast<wxControlWithItems *>(w)) {
    TranslateToolTip(w);
    TranslateItems(items);
  } else if (dynamic_cast<wxTextCtrl *>(w) || dynamic_cast<wxGrid *>(w)) {
    TranslateToolTip(w);
  } else if (auto *top = dynamic_cast<wxTopLevelWindow *>(w)) {
    TranslateProperty([top] { return top->GetTitle(); }, [top](const wxString &t) { top->SetTitle(t); });
    TranslateToolTip(w);
  } else {
    TranslateLabel(w);
    TranslateToolTip(w);
  }
}

}  // namespace

void SetButtonLabelAsIs(wxButton &button, const wxString &label) {
  const wxWindowID id = button.GetId();
  if (!wxIsStockID(id) || !wxIsStockLabel(id, label)) {
    button.SetLabel(label);
    return;
  }
  // wxGTK hands a standard id's button whose label matches the standard one
  // to GTK as a stock item, and GTK labels that from its own catalogue by
  // the desktop's locale. Under a plain id the label goes on as it stands;
  // the id is put back at once, so the button's events and the dialog's
  // answers stay as they were.
  button.SetId(wxID_ANY);
  button.SetLabel(label);
  button.SetId(id);
}

void TranslateComponent(wxMenu *menu) {
  if (!menu) return;
  TranslateProperty([menu] { return menu->GetTitle(); }, [menu](const wxString &t) { menu->SetTitle(t); });
  for (wxMenuItem *item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    TranslateProperty([item] { return item->GetItemLabel(); }, [item](const wxString &t) { item->SetItemLabel(t); });
    TranslateProperty([item] { return item->GetHelp(); }, [item](const wxString &t) { item->SetHelp(t); });
    if (item->IsSubMenu()) TranslateComponent(item->GetSubMenu());
  }
}

void TranslateComponent(wxMenuBar *menuBar) {
  if (!menuBar) return;
  for (size_t i = 0; i < menuBar->GetMenuCount(); ++i) {
    TranslateProperty([&] { return menuBar->GetMenuLabel(i); }, [&](const wxString &t) { menuBar->SetMenuLabel(i, t); });
    TranslateComponent(menuBar->GetMenu(i));
  }
}

void TranslateComponent(wxWindow *window) {
  if (!window) return;
  if (auto *menuBar = dynamic_cast<wxMenuBar *>(window)) {
    TranslateComponent(menuBar);
    return;
  }
  TranslateOwn(window);
  if (auto *frame = dynamic_cast<wxFrame *>(window)) TranslateComponent(frame->GetMenuBar());
  // Copy the list: a translated label may make a control re-create children.
  wxWindowList children = window->GetChildren();
  for (wxWindow *child : children) TranslateComponent(child);
}

namespace {

// One side of a window kept inside the area: its start and length.
std::pair<int, int> Inside(int pos, int size, int areaPos, int areaSize) {
  size = std::min(size, areaSize);
  if (pos + size > areaPos + areaSize) pos = areaPos + areaSize - size;
  if (pos < areaPos) pos = areaPos;
  return {pos, size};
}

// The form as a window the program places on the screen: a top-level window
// that is no MDI child (which lies inside its main window's client area).
wxTopLevelWindow *PlacedWindow(wxWindow *form) {
  if (!form->IsTopLevel() || dynamic_cast<wxMDIChildFrame *>(form)) return nullptr;
  return dynamic_cast<wxTopLevelWindow *>(form);
}

// The main window over which `form` is centred; null when there is none or
// the form is the main window itself.
wxWindow *MainWindowFor(const wxWindow *form) {
  wxWindow *main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  return main == form ? nullptr : main;
}

// Puts `form` at `place`; a place smaller than the form's least size lowers
// that first (the toolkit keeps a window no smaller than its least size).
void PutAt(wxWindow &form, const wxRect &place) {
  const wxSize least = form.GetMinSize();
  if (least.x > place.width || least.y > place.height)
    form.SetMinSize(wxSize(std::min(least.x, place.width), std::min(least.y, place.height)));
  if (place.GetSize() == form.GetSize())
    form.SetPosition(place.GetPosition());
  else
    form.SetSize(place);
}

// `window` moved into `area`, its size first cut to the area's.
wxRect KeepInsideArea(const wxRect &window, const wxRect &area) {
  const auto [x, width] = Inside(window.x, window.width, area.x, area.width);
  const auto [y, height] = Inside(window.y, window.height, area.y, area.height);
  return wxRect(x, y, width, height);
}

// The work area of the screen that shows `window` most; of the first
// screen without a window.
wxRect WorkAreaOf(const wxWindow *window) {
  const int display = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
  return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

// `window` moved (and made smaller) into the work area of its screen.
void KeepInsideWorkArea(wxTopLevelWindow &window) {
  const wxRect now = window.GetRect();
  const wxRect inside = KeepInsideArea(now, WorkAreaOf(&window));
  if (inside != now) PutAt(window, inside);
}

// Keeps the frame of a shown window inside the work area once the window
// manager has put it on the screen. Before that the toolkit knows neither
// the window manager's borders nor the size the window takes from its
// contents: under xfwm4 a preview asked for at 64,68 with its inside 978
// px wide came up with a frame of 988 px, 28 px past a screen of 1024. So
// the frame is looked at when the events of the show are done (an idle
// moment) and, where it stands outside, asked for moved inside (smaller
// only where it is larger than the area). The window manager's answer is
// waited for (a round trip through it, WhenWindowManagerAnswered): the
// frame is looked at again only then, and the keeper ends once the frame
// stands inside, once the window manager answered and left the frame where
// it stood (it refused: a tiling one keeps its own place), and after a few
// requests at most. What the user does to the window after is left as it
// is.
class frameKeeperT {
 public:
  static void Start(wxTopLevelWindow &window) {
    auto *keeper = new frameKeeperT(window);  // deletes itself in Stop()
    window.Bind(wxEVT_IDLE, &frameKeeperT::OnIdle, keeper);
    window.Bind(wxEVT_DESTROY, &frameKeeperT::OnDestroy, keeper);
  }

 private:
  explicit frameKeeperT(wxTopLevelWindow &window) : window_(window) {}

  void OnIdle(wxIdleEvent &event) {
    event.Skip();
    if (Done()) Stop();
  }
  void OnDestroy(wxWindowDestroyEvent &event) {
    event.Skip();
    if (event.GetEventObject() == &window_) Stop();
  }
  void Stop() {
    window_.Unbind(wxEVT_IDLE, &frameKeeperT::OnIdle, this);
    window_.Unbind(wxEVT_DESTROY, &frameKeeperT::OnDestroy, this);
    delete this;
  }

  // True when there is nothing more to do.
  bool Done() {
    if (window_.IsBeingDeleted() || !window_.IsShown()) return true;
    if (*waiting_) return false;  // the window manager's answer is still to come
    const std::optional<wxRect> frame = FrameOnScreen(window_);
    if (!frame) return false;  // not framed and shown by the window manager yet
    const int display = wxDisplay::GetFromPoint(wxPoint(frame->x + frame->width / 2, frame->y + frame->height / 2));
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxRect inside = KeepInsideArea(*frame, area);
    if (inside == *frame) return true;
    // Answered, and the frame stands where it stood when asked: refused.
    if (asked_ && *frame == *asked_) return true;
    if (asks_ == kMostAsks) return true;
    ++asks_;
    asked_ = *frame;
    // The toolkit keeps a window no smaller than its least size.
    const wxSize cut = frame->GetSize() - inside.GetSize();
    const wxSize least = window_.GetMinSize();
    if ((cut.x > 0 && least.x > 0) || (cut.y > 0 && least.y > 0))
      window_.SetMinSize(wxSize(least.x > 0 ? std::max(1, least.x - std::max(0, cut.x)) : least.x,
                                least.y > 0 ? std::max(1, least.y - std::max(0, cut.y)) : least.y));
    AskFrameRect(window_, inside);
    *waiting_ = true;
    // Kept by the answer, which may come after the keeper has gone.
    WhenWindowManagerAnswered(window_, [waiting = waiting_] {
      *waiting = false;
      wxWakeUpIdle();
    });
    return false;
  }

  static constexpr int kMostAsks = 3;
  wxTopLevelWindow &window_;
  int asks_ = 0;
  std::optional<wxRect> asked_;  // the frame as it stood when last asked
  std::shared_ptr<bool> waiting_ = std::make_shared<bool>(false);
};

}  // namespace

wxRect CentreOverMainWindow(const wxRect &form, const wxRect &mainWindow, const wxRect &area) {
  return KeepInsideArea(wxRect(mainWindow.x + (mainWindow.width - form.width) / 2,
                               mainWindow.y + (mainWindow.height - form.height) / 2, form.width, form.height),
                        area);
}

wxPoint llFormCreated(wxWindow *form) {
  TranslateComponent(form);
  wxWindow *main = PlacedWindow(form) ? MainWindowFor(form) : nullptr;
  if (!main) return wxDefaultPosition;
  const wxRect place = CentreOverMainWindow(form->GetRect(), main->GetRect(), WorkAreaOf(main));
  PutAt(*form, place);
  return place.GetPosition();
}

void llFormShowing(wxWindow *form, const wxPoint &placedAt) {
  wxTopLevelWindow *window = PlacedWindow(form);
  if (!window) return;
  wxWindow *main = MainWindowFor(form);
  if (main && placedAt != wxDefaultPosition && form->GetPosition() == placedAt)
    PutAt(*form, CentreOverMainWindow(form->GetRect(), main->GetRect(), WorkAreaOf(main)));
  KeepInsideWorkArea(*window);
}

void llFormShown(wxWindow *form) {
  wxTopLevelWindow *window = PlacedWindow(form);
  if (!window) return;
  KeepInsideWorkArea(*window);
  // The main window stands where its settings put it and follows the
  // window manager's answers itself.
  if (dynamic_cast<wxDialog *>(window) || MainWindowFor(window)) frameKeeperT::Start(*window);
}
