// What the toolkit leaves out, done on the native window system (GTK):
// close buttons on the tabs of the MDI children, menu items that are
// hidden rather than only disabled, and one window taking the program's
// input over any number of modal windows. Without GTK the calls do nothing
// (or only what wx itself can) and the queries answer "none".
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

class wxDialog;
class wxMDIChildFrame;
class wxMDIParentFrame;
class wxMenuItem;
class wxTopLevelWindow;
class wxWindow;

// Gives the tab of every child of `frame`, present and future, a close
// button beside its title; a click runs `close` with that child (after the
// click's own event has ended). Titles set later keep their button.
void InstallTabCloseButtons(wxMDIParentFrame &frame, std::function<void(wxMDIChildFrame &)> close);

// Runs `changed` whenever another child of `frame` has become the current
// tab, right after the window system made it so (no event is queued for
// it). The child's own activation event comes before that, while the frame
// still names the child before it as the active one.
void WhenActiveChildChanged(wxMDIParentFrame &frame, std::function<void()> changed);

// The close button on the tab of `child` in screen pixels; empty when the
// tab has none or it is not on the screen.
wxRect TabCloseButtonRect(const wxMDIChildFrame &child);
// The title the tab of `child` shows; empty when it has no tab.
wxString TabTitle(const wxMDIChildFrame &child);

// True when the window system shows `window` now (mapped, so its screen
// position can be asked); a window shown in wx terms may not be yet.
bool WindowOnScreen(const wxWindow &window);

// Places and sizes are the toolkit's pixels, as wx has them: what the X
// server tells is divided by the window's scale (GDK_SCALE).

// The frame of the top-level `window` on the screen, as the window system
// has it now: its inside widened by the borders and title bar that the
// window manager puts around it; where it tells none, the window manager's
// outermost window around it as the server shows it (the window itself
// without a window manager). Empty while the window is not on the screen.
std::optional<wxRect> FrameOnScreen(const wxTopLevelWindow &window);

// Where a top-level window stands: its frame (as FrameOnScreen), whether
// the window manager shows it maximised, and whether it shows it in any
// state of its own.
struct windowPlaceT {
  wxRect frame;
  // What the frame adds to the inside (width and height).
  wxSize borders;
  // Maximised both ways.
  bool maximized = false;
  // In a state of the window manager's: maximised either way, full
  // screen, shaded or minimised; the frame's size or place is then the
  // window manager's, not the user's.
  bool held = false;
  // The place the window came on the screen at (WhenPlacementSettles).
  bool cameOnScreen = false;
  // The frames the window system told the window stood at since the place
  // given before (WhenPlacementSettles), in the order of its events: where
  // the window stood between, which a later change (the user's) may have
  // left behind by the time the place is read.
  std::vector<wxRect> toldSince;
  // Maximised or full screen, and the place given before, in no state,
  // covered this frame: that place was a step of the window manager's into
  // this state (one that sizes a window before it says it is maximised may
  // answer a round trip between), not the user's.
  bool undoesLast = false;

  // True when the window system told that the window stood at `rect`
  // since the place given before.
  bool ToldItStoodAt(const wxRect &rect) const {
    return std::find(toldSince.begin(), toldSince.end(), rect) != toldSince.end();
  }
};

// What the window manager added to the place of a frame asked to stand at
// `asked` that stands at `place` (the same size): where it puts another
// corner than the frame's at the place asked for (twm the frame window
// inside its border, i3 the inside). Never more than the frame's own
// borders (place.borders), however wide; empty when nothing was added, the
// size differs, or the frame stands farther off (a place of the window
// manager's own choice, or a user's move).
std::optional<wxPoint> OffsetAdded(const wxRect &asked, const windowPlaceT &place);

// The place of the top-level `window` now, frame and state read together
// from the window system, with the frames told since the place given last
// where WhenPlacementSettles follows it. A state counts only where the
// running window manager supports it (WindowManagerMaximizes for the
// maximised one): without one the toolkit may call a window maximised
// although nothing is. Empty while the window is not on the screen.
std::optional<windowPlaceT> WindowPlace(const wxTopLevelWindow &window);

// The work area (the screen without the desktop's panels) of the screen
// `point` is on, else of the nearest one, in the toolkit's pixels; the
// first screen's as wx has it without a window system to ask.
wxRect WorkAreaAt(const wxPoint &point);

// True when the running window manager maximises windows (it says so);
// false with none, or one that never does (twm, a tiling one).
bool WindowManagerMaximizes(const wxWindow &window);

// Asks the window system to put the frame of the top-level `window` at
// `frame`, the window manager's borders counted as they are now; a window
// not on the screen yet is sized as wx sizes it. The window manager may
// grant it later, or not at all: its answer comes as a change of place
// (WhenPlacementSettles).
void AskFrameRect(wxTopLevelWindow &window, const wxRect &frame);

// Runs `answered` once the window manager has dealt with every request
// the program sent it before this call (a round trip through it: it may
// have granted a request for the place of `window`, or refused it), or
// when it gave no answer within about a second; at once, after the events
// at hand, without a window system to ask. Nothing runs once `window` has
// gone.
void WhenWindowManagerAnswered(wxTopLevelWindow &window, std::function<void()> answered);

// Runs `settled` with the place of the top-level `window` (WindowPlace)
// whenever the window manager has finished a change of it: moved, sized,
// maximised, restored, its borders changed, mapped: a change counts once
// the window manager has dealt with all it did before a round trip through
// it (xfwm4 sizes a window to the screen before it calls it maximised: the
// two come together here, or `undoesLast` says that the place before was a
// step into the state); a window manager that gives no answer within about
// a second (stopped, or replaced by another) is asked again at once, and
// its late answer still counts (desktop::settleFollowerT). And once at
// once, marked `cameOnScreen`, as the
// window first comes on the screen, before anyone can have moved it. An
// empty `settled` stops it; a later call replaces the earlier.
void WhenPlacementSettles(wxTopLevelWindow &window, std::function<void(const windowPlaceT &)> settled);

// Shows or hides a menu item (a separator too) in its menu; wx menus can
// only enable and disable. The item keeps its id and check state, so the
// menu still answers for it.
void ShowMenuItem(wxMenuItem &item, bool show);
// False when the item is hidden; true without a native item to ask.
bool MenuItemShown(const wxMenuItem &item);

// The newest modal dialog that shows, the one that takes the program's
// input; null when none does.
wxDialog *NewestModalDialog();

// Brings the shown top-level `window` over the program's other windows and
// makes it the active one, as long as the user works in the program: when
// the window manager has made a window of another program the active one
// or given it the input focus, nothing changes and that window keeps the
// keyboard (a transfer that waits raises its window again and again, and
// would otherwise take the keyboard from an editor the user went to). A
// window that has the keyboard already is left as it is.
void RaiseOverOwnWindows(wxWindow &window);

// While it lives, `window` alone takes the clicks and keys of the program,
// as the newest modal window would, however many modal windows are open
// below it: every other shown and enabled top-level window is disabled.
// `closable` (may be null) loses its clicks and keys on the window system
// only and stays enabled for wx, so that the window manager's close
// request still reaches its close handler (the toolkit drops it for a
// disabled window).
//
// A modal window loses its hold on the input (its grab) and the control
// that has its keyboard while it is disabled, and enabling it gives back
// neither; the end gives back each window's state, its keyboard control,
// the holds in their order, and the keyboard to the control that had it
// (else to the newest window given back), so Escape and Enter act there as
// before, also in a window below that becomes the active one later.
//
// A window below that the window system makes the active one (the window
// manager raises a clicked window and gives it, or the newest modal window
// above it, the keyboard) brings `window` back on top with the keyboard. A
// window of another program that the user activates keeps the keyboard.
//
// When the program had the keyboard at the end, the window that had it
// before `window` took the input is made the window manager's active one
// again, once the events of the end are done; when that window has gone
// meanwhile (a settings window that closes because its transfer was
// cancelled), the nearest of its owners that still shows, or a modal
// window above that one, is.
class InputTakerCT {
 public:
  InputTakerCT(wxWindow &window, wxWindow *closable);
  ~InputTakerCT();
  InputTakerCT(const InputTakerCT &) = delete;
  InputTakerCT &operator=(const InputTakerCT &) = delete;

 private:
  struct heldT {
    wxWeakRef<wxWindow> window;
    bool disabled = false;  // by wx; else on the window system only
    // The control inside the window that had the keyboard (a window
    // system object; null when none or without one).
    std::shared_ptr<void> keyboard;
    // While set, the window coming active brings the taking window back
    // over it (null without a window system to watch).
    std::shared_ptr<void> keepBelow;
  };
  std::vector<heldT> held_;
  // The modal windows that held the input, the oldest first.
  std::vector<wxWeakRef<wxWindow>> holds_;
  wxWeakRef<wxWindow> focus_;
  // The taking window, and the top-level window that had the keyboard
  // before it.
  wxWeakRef<wxWindow> window_, before_;
};
