#include "util/gui/UDeferredCall.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

// The windows whose calls run now, innermost last (a call may run the
// event loop, and another window's call runs inside it), and the windows
// closed meanwhile whose destruction waits for them. Weak: a window may
// still go another way (its parent deleted with its children).
std::vector<wxWeakRef<wxWindow>> &Running() {
  static std::vector<wxWeakRef<wxWindow>> running;
  return running;
}

std::vector<wxWeakRef<wxWindow>> &Held() {
  static std::vector<wxWeakRef<wxWindow>> held;
  return held;
}

bool CallRunsWithin(const wxWindow &window) {
  return std::any_of(Running().begin(), Running().end(), [&](const wxWeakRef<wxWindow> &w) {
    return w && (w.get() == &window || window.IsDescendant(w.get()));
  });
}

bool IsHeld(const wxWindow &window) {
  return std::any_of(Held().begin(), Held().end(), [&](const wxWeakRef<wxWindow> &w) { return w.get() == &window; });
}

void ForgetGone(std::vector<wxWeakRef<wxWindow>> &windows) {
  windows.erase(std::remove_if(windows.begin(), windows.end(), [](const wxWeakRef<wxWindow> &w) { return !w; }),
                windows.end());
}

// After a call: the held windows that no running call stands in any more
// are destroyed now (one destroy may take other held windows with it).
void DestroyReleased() {
  auto &held = Held();
  for (bool again = true; again;) {
    again = false;
    ForgetGone(held);
    for (auto it = held.begin(); it != held.end(); ++it) {
      wxWindow *w = it->get();
      if (CallRunsWithin(*w)) continue;
      held.erase(it);
      w->Destroy();
      again = true;
      break;
    }
  }
}

class RunningScope {
 public:
  explicit RunningScope(wxWindow &window) { Running().emplace_back(&window); }
  ~RunningScope() {
    Running().pop_back();
    DestroyReleased();
  }
  RunningScope(const RunningScope &) = delete;
  RunningScope &operator=(const RunningScope &) = delete;
};

}  // namespace

bool WindowClosed(const wxWindow &window) {
  return window.IsBeingDeleted() || IsHeld(window) ||
         (wxTheApp && wxTheApp->IsScheduledForDestruction(const_cast<wxWindow *>(&window)));
}

void CallAfterOn(wxWindow &window, std::function<void()> call) {
  // Queued on the window itself, so that its deletion takes the call with
  // it; the weak reference is the second guard, for a handler chain that
  // outlives the window.
  wxWeakRef<wxWindow> ref(&window);
  window.CallAfter([ref, call = std::move(call)] {
    wxWindow *w = ref.get();
    if (!w || WindowClosed(*w)) return;
    RunningScope running(*w);
    call();
  });
}

bool HoldDestroyWhileCallsRun(wxWindow &window) {
  if (!CallRunsWithin(window)) return false;
  if (!IsHeld(window)) {
    Held().emplace_back(&window);
    // A frame or dialog leaves the screen now, as its Destroy would do.
    if (window.IsTopLevel()) window.Hide();
  }
  return true;
}

namespace {

int &WorkYieldDepth() {
  static int depth = 0;
  return depth;
}

}  // namespace

WorkYieldScope::WorkYieldScope() { ++WorkYieldDepth(); }

WorkYieldScope::~WorkYieldScope() {
  // What waited for the work gets its turn at the next idle time.
  if (--WorkYieldDepth() == 0 && wxTheApp) wxWakeUpIdle();
}

bool WorkYielding() { return WorkYieldDepth() > 0; }

void YieldForWork() {
  if (!wxTheApp) return;
  WorkYieldScope scope;
  wxTheApp->Yield(true);
}
