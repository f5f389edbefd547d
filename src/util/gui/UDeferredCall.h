// Calls a window queues on itself, bound to the window's life.
//
// The toolkit drops the calls still queued on a window when it deletes the
// window, but not one that is running: a call that runs the event loop
// inside (a yield of the busy indicator, a message box) lets a close of its
// window through, and a window that is no top-level window (a child of the
// main window) is deleted at once by its Destroy. The call then goes on
// with a window that is gone. Here a running call holds its window's
// destruction until it has returned, and a queued call is dropped when its
// window was closed before its turn.
#pragma once

#include <functional>

class wxWindow;

// Queues `call` to run from the event loop after the current event, as
// wxEvtHandler::CallAfter does, on behalf of `window`: at its turn the call
// is dropped when the window is gone, being deleted, scheduled for
// destruction (a closed frame or dialog) or closed while a call of its own
// ran (WindowClosed).
void CallAfterOn(wxWindow &window, std::function<void()> call);

// For a form's Destroy: true when a call queued with CallAfterOn runs on
// `window` or on a window inside it at this moment; the window then counts
// as closed (WindowClosed) and is destroyed as soon as the last such call
// has returned, and Destroy returns at once. False: nothing runs there, the
// window is destroyed now.
bool HoldDestroyWhileCallsRun(wxWindow &window);

// True when `window` was closed while a call of its own ran (its
// destruction waits for that call), or is being deleted or scheduled for
// destruction. A call that ran the event loop asks this before it goes on
// with the window: false means the window still stands.
bool WindowClosed(const wxWindow &window);

// Runs the events that came while work of the program is still on the
// stack (a busy indicator's status update, the wait of a transfer or of
// another program): the work goes on afterwards with the windows it holds.
// A command that would close windows asks WorkYielding and waits until the
// work has returned.
void YieldForWork();

// Marks a wait of its own kind (events dispatched by hand) as such a yield.
class WorkYieldScope {
 public:
  WorkYieldScope();
  ~WorkYieldScope();
  WorkYieldScope(const WorkYieldScope &) = delete;
  WorkYieldScope &operator=(const WorkYieldScope &) = delete;
};

// True while a YieldForWork or a WorkYieldScope runs.
bool WorkYielding();
