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
#include <wx/evtloop.h>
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

// A left click at the centre of `win`, sent through the window system: it
// reaches the window only when a user's click would (a modal window elsewhere
// blocks it, a hidden or covered window does not get it).
inline void ClickThroughWindowSystem(wxWindow *win) {
  const wxSize size = win->GetClientSize();
  const wxPoint centre = win->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
  wxUIActionSimulator sim;
  sim.MouseMove(centre);
  PumpPending();
  sim.MouseClick();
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

}  // namespace qbtest
