// Driving windows the way a user does: real clicks and keys sent through
// the window system (XTest under Xvfb), waits for the event a test checks,
// and scripts that act while a modal window runs its own loop.
//
//   GuiScript script;
//   script.Then([&] { return qbtest::FindShown<TDlgInstBaseCom>() != nullptr; })
//         .Then([&] { qbtest::ClickThroughWindowSystem(cancelButton()); return true; });
//   script.Start();
//   form.ShowModal();                 // the script runs inside the modal loop
//   EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
//
// Header only: the GUI test programs link wx, the shared support library
// does not.
#pragma once

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qbtest {

// Processes window events until `done` holds; false when `capSeconds` pass
// first. Between rounds it waits for the next event (at most 5 ms), so it
// neither spins nor sleeps a fixed time.
inline bool PumpUntil(const std::function<bool()> &done, int capSeconds = 60) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(capSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > cap) return false;
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    if (wxEventLoopBase *loop = wxEventLoopBase::GetActive()) {
      loop->DispatchTimeout(5);
    } else {
      wxEventLoop own;
      wxEventLoopActivator active(&own);
      own.DispatchTimeout(5);
    }
  }
  return true;
}

// A few rounds of what is pending, for layout and paint after a change.
inline void PumpPending() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

// Top-level windows that are shown now, oldest first.
inline std::vector<wxTopLevelWindow *> ShownTopLevels() {
  std::vector<wxTopLevelWindow *> out;
  for (wxWindow *w : wxTopLevelWindows)
    if (auto *t = dynamic_cast<wxTopLevelWindow *>(w); t && t->IsShown()) out.push_back(t);
  return out;
}

// The newest shown top-level window of type T, or nullptr.
template <class T>
T *FindShown() {
  auto all = ShownTopLevels();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (auto *t = dynamic_cast<T *>(*it)) return t;
  return nullptr;
}

// The modal dialog of type T that runs its loop now, or null, for the life
// of the object; also the platform's own dialogs (GTK's file and font
// dialogs), which are no top-level windows of the toolkit's list.
template <class T = wxDialog>
class RunningModal : public wxModalDialogHook {
 public:
  RunningModal() { Register(); }
  ~RunningModal() override { Unregister(); }
  T *Get() const { return running_; }

 protected:
  int Enter(wxDialog *dialog) override {
    if (auto *t = dynamic_cast<T *>(dialog)) running_ = t;
    return wxID_NONE;
  }
  void Exit(wxDialog *dialog) override {
    if (running_ && dialog == running_) running_ = nullptr;
  }

 private:
  T *running_ = nullptr;
};

// A left click at the centre of `win`, sent through the window system: it
// reaches the window only when a user's click would (a modal window elsewhere
// blocks it, a hidden or covered window does not get it).
inline void ClickThroughWindowSystem(const wxPoint &screen, int button = wxMOUSE_BTN_LEFT) {
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  PumpPending();
  sim.MouseClick(button);
  PumpPending();
}
inline void ClickThroughWindowSystem(wxWindow *win) {
  const wxSize size = win->GetClientSize();
  ClickThroughWindowSystem(win->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
}

// A drag with the left button from one screen point to another through the
// window system, in a few steps so the window sees the pointer move.
inline void DragThroughWindowSystem(const wxPoint &from, const wxPoint &to) {
  wxUIActionSimulator sim;
  sim.MouseMove(from);
  PumpPending();
  sim.MouseDown();
  PumpPending();
  for (int i = 1; i <= 4; ++i) {
    sim.MouseMove(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
    PumpPending();
  }
  sim.MouseUp();
  PumpPending();
}

// A key with modifiers (wxMOD_CONTROL, …) sent through the window system to
// the window that has the keyboard focus. `target`, when given, is raised
// and given the focus first, as a click on it would; the pointer moves over
// it too, because without a window manager the X server gives the keys to
// the window under the pointer.
inline void KeyThroughWindowSystem(int keycode, int modifiers = wxMOD_NONE,
                                   wxTopLevelWindow *target = nullptr) {
  wxUIActionSimulator sim;
  if (target) {
    target->Raise();
    target->SetFocus();
    const wxRect r = target->GetScreenRect();
    sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
    PumpUntil([&] {
      wxWindow *f = wxWindow::FindFocus();
      return f && wxGetTopLevelParent(f) == target;
    }, 10);
  }
  sim.Char(keycode, modifiers);
  PumpPending();
}

// An item of a popup menu as it showed.
struct PopupItemT {
  int id = 0;
  wxString label;
  bool enabled = false, checked = false, separator = false;
  int depth = 0;  // 0 the menu itself, 1 a submenu of it, ...
};

// Right-clicks at `screen` through the window system; when a popup menu
// opens, notes its items and types `keys` into it (Escape when none) to
// pick an item or close it. Returns the items; empty when no menu opened
// within `capSeconds`.
inline std::vector<PopupItemT> PopupThroughWindowSystem(const wxPoint &screen, std::vector<int> keys = {},
                                                        int capSeconds = 20) {
  // Whichever window the menu belongs to, its opening passes this filter.
  struct OpenFilter : wxEventFilter {
    std::vector<PopupItemT> items;
    bool opened = false;
    std::vector<int> keys;
    void Collect(wxMenu *menu, int depth) {
      for (wxMenuItem *mi : menu->GetMenuItems()) {
        items.push_back({mi->GetId(), mi->GetItemLabelText(), mi->IsEnabled(), mi->IsCheckable() && mi->IsChecked(),
                         mi->IsSeparator(), depth});
        if (wxMenu *sub = mi->GetSubMenu()) Collect(sub, depth + 1);
      }
    }
    int FilterEvent(wxEvent &event) override {
      if (event.GetEventType() != wxEVT_MENU_OPEN || opened) return Event_Skip;
      auto &e = static_cast<wxMenuEvent &>(event);
      if (!e.IsPopup() || !e.GetMenu()) return Event_Skip;
      opened = true;
      Collect(e.GetMenu(), 0);
      // The menu has the keyboard once it shows.
      wxTheApp->CallAfter([k = keys] {
        wxUIActionSimulator sim;
        for (int key : k) sim.Char(key);
      });
      return Event_Skip;
    }
  } filter;
  filter.keys = keys.empty() ? std::vector<int>{WXK_ESCAPE} : keys;
  wxEvtHandler::AddFilter(&filter);
  ClickThroughWindowSystem(screen, wxMOUSE_BTN_RIGHT);
  PumpUntil([&] { return filter.opened; }, capSeconds);
  PumpPending();
  wxEvtHandler::RemoveFilter(&filter);
  return filter.items;
}

// Steps run from the event loop by a timer, one after the other, also while
// a modal window runs its own loop; a step that returns false is tried again
// at the next tick. Steps must not block: one that opens a modal window
// should do it through CallAfter, so later steps keep running.
class GuiScript {
 public:
  GuiScript &Then(std::function<bool()> step) {
    steps_.push_back(std::move(step));
    return *this;
  }
  void Start(int tickMs = 10) {
    timer_ = std::make_unique<Ticker>(*this);
    timer_->Start(tickMs);
  }
  bool Finished() const { return steps_.empty(); }
  void Stop() {
    if (timer_) timer_->Stop();
  }
  ~GuiScript() { Stop(); }

 private:
  struct Ticker : wxTimer {
    explicit Ticker(GuiScript &s) : script(s) {}
    void Notify() override { script.Tick(); }
    GuiScript &script;
  };
  void Tick() {
    if (busy_ || steps_.empty()) return;
    busy_ = true;  // a step's own event processing must not re-enter it
    auto step = steps_.front();
    if (step()) steps_.pop_front();
    busy_ = false;
    if (steps_.empty()) Stop();
  }
  std::deque<std::function<bool()>> steps_;
  std::unique_ptr<Ticker> timer_;
  bool busy_ = false;
};

// Script steps that type `keycode` into the newest shown dialog of type T
// through the window system once the dialog shows, and wait until the key
// has reached the dialog (at most `capSeconds`). A dialog still up one turn
// after that ignored the key: it is ended with wxID_ABORT, so that its
// modal loop returns and the test sees the result.
template <class T>
GuiScript &TypeIntoDialog(GuiScript &script, int keycode, int capSeconds = 30) {
  auto arrived = std::make_shared<bool>(false);
  const auto cap = std::make_shared<std::chrono::steady_clock::time_point>();
  script.Then([] { return FindShown<T>() != nullptr && FindShown<T>()->IsShownOnScreen(); })
      .Then([arrived, keycode, cap, capSeconds] {
        *cap = std::chrono::steady_clock::now() + std::chrono::seconds(capSeconds);
        T *dialog = FindShown<T>();
        // Bound last, so it sees the key before the dialog's own handlers.
        dialog->Bind(wxEVT_CHAR_HOOK, [arrived, keycode](wxKeyEvent &e) {
          *arrived = *arrived || e.GetKeyCode() == keycode;
          e.Skip();
        });
        KeyThroughWindowSystem(keycode, wxMOD_NONE, dialog);
        return true;
      })
      .Then([arrived, cap] { return *arrived || std::chrono::steady_clock::now() > *cap; })
      .Then([] {
        if (T *dialog = FindShown<T>(); dialog && dialog->IsModal()) dialog->EndModal(wxID_ABORT);
        return true;
      });
  return script;
}

}  // namespace qbtest
