// What the window manager asks of a window, sent the way the window system
// delivers it: the close request of the title bar's close box (and of
// Alt+F4 where the window manager takes that key). And a real window
// manager on the test's display, for the tests of what happens when the
// user clicks a window that the window manager then raises and gives the
// keyboard: the bare test display has none, and there a click raises
// nothing and moves no keyboard focus. With it: a window of another
// program, what the window manager tells of every program's windows (the
// active one, their frames, titles and owners), requests to it as a task
// bar sends them, and a wait until it has dealt with the program's own.
//
// Header only, for the GUI test programs (they get GTK's headers with the
// GUI library).
#pragma once

#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#endif

#include "support/TestSupport.h"

extern char **environ;

namespace qbtest {

// Asks `window` to close as the close box does. The request goes through
// the toolkit's event dispatch as the window manager's does: a window that
// the toolkit does not let close (disabled, or below another modal window)
// ignores it, where wxWindow::Close() would always reach the handler. The
// request is queued; the caller waits for its effect.
inline void CloseThroughWindowManager(wxTopLevelWindow &window) {
#ifdef __WXGTK__
  GtkWidget *widget = window.GetHandle();
  if (widget && GTK_IS_WINDOW(widget)) gtk_window_close(GTK_WINDOW(widget));
#else
  window.Close();
#endif
}

// Starts the program `args` (the first one, looked up on PATH) with
// nothing on its input, its output on the descriptor `output` (also its
// errors when `errors`), which the caller keeps; 0 when it did not start.
inline pid_t StartProgram(std::vector<std::string> args, int output, bool errors) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    if (errors) posix_spawn_file_actions_adddup2(&actions, output, 2);
  }
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Ends a program that StartProgram started (nothing for 0) and waits for it.
inline void EndProgram(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

// A small stacking window manager (openbox, with the settings it ships:
// a click focuses and raises the window, title bars with close boxes) on
// the display of the test while the object lives. Start it before the
// test's windows show. Running() is false when the program is missing or
// did not take the display within a generous cap; the test then skips
// (tools/deps.sh installs it).
class ScopedWindowManager {
 public:
  ScopedWindowManager() {
    const std::string ready = (dir_.path() / "ready").string();
    const std::string log = (dir_.path() / "wm.log").string();
    // The window manager runs the command once it manages the screen; its
    // output goes to a file, so that nothing waits for it on a pipe.
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = StartProgram({"openbox", "--sm-disable", "--startup", "touch '" + ready + "'"}, output, true);
    if (output >= 0) close(output);
    if (pid_ == 0) {
      why_ = "openbox does not run here (tools/deps.sh installs it)";
      return;
    }
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(ready)) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        why_ = "openbox ended at its start: " + Log();
        return;
      }
      if (std::chrono::steady_clock::now() > cap) {
        why_ = "openbox did not take the display: " + Log();
        return;
      }
      // The window manager's start is no event of ours to wait for: look
      // again after a short pause, within the cap above.
      usleep(20 * 1000);
    }
    running_ = true;
  }
  ~ScopedWindowManager() { EndProgram(pid_); }
  ScopedWindowManager(const ScopedWindowManager &) = delete;
  ScopedWindowManager &operator=(const ScopedWindowManager &) = delete;

  bool Running() const { return running_; }
  // Why it does not run; empty when it does.
  const std::string &Why() const { return why_; }

 private:
  std::string Log() const {
    try {
      return ReadFileBytes(dir_.path() / "wm.log");
    } catch (...) {
      return {};
    }
  }

  TempDir dir_;
  pid_t pid_ = 0;
  bool running_ = false;
  std::string why_;
};

// A window of another program on the test's display while the object
// lives: the small X client tests/support/otherwindow (`program`), at
// `place` (where a user put it), titled `title`. Ended with the object.
class OtherProgramWindow {
 public:
  OtherProgramWindow(const std::string &program, const std::string &title, wxPoint place) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = StartProgram({program, title, std::to_string(place.x), std::to_string(place.y)}, out[1], false);
    close(out[1]);
    output_ = out[0];
    fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
  }
  ~OtherProgramWindow() {
    if (output_ >= 0) close(output_);
    EndProgram(pid_);
  }
  OtherProgramWindow(const OtherProgramWindow &) = delete;
  OtherProgramWindow &operator=(const OtherProgramWindow &) = delete;

  // Its window once it is on the screen (the program says so on its
  // output, read here without waiting); 0 before, and when it did not start.
  unsigned long Id() {
    char buffer[64];
    for (ssize_t n; id_ == 0 && (n = read(output_, buffer, sizeof buffer)) > 0;) {
      said_.append(buffer, static_cast<size_t>(n));
      if (said_.find('\n') != std::string::npos) id_ = std::stoul(said_);
    }
    return id_;
  }

 private:
  pid_t pid_ = 0;
  int output_ = -1;
  std::string said_;
  unsigned long id_ = 0;
};

#ifdef __WXGTK__
// The program's top-level windows in the order in which the window manager
// stacks them, the lowest first; windows it does not stack (hidden ones)
// are left out. Empty without a window manager that tells its order.
inline std::vector<wxTopLevelWindow *> StackedTopLevels() {
  std::vector<wxTopLevelWindow *> out;
  GList *stack = gdk_screen_get_window_stack(gdk_screen_get_default());
  for (GList *it = stack; it; it = it->next) {
    auto *gdkWindow = static_cast<GdkWindow *>(it->data);
    for (wxWindow *w : wxTopLevelWindows) {
      GtkWidget *widget = w->GetHandle();
      if (widget && gtk_widget_get_window(widget) == gdkWindow)
        if (auto *top = dynamic_cast<wxTopLevelWindow *>(w)) out.push_back(top);
    }
    g_object_unref(gdkWindow);
  }
  g_list_free(stack);
  return out;
}

// True when `window` has the keyboard: the window system made it the
// active window.
inline bool HasKeyboard(const wxTopLevelWindow &window) {
  GtkWidget *widget = window.GetHandle();
  return widget && GTK_IS_WINDOW(widget) && gtk_window_is_active(GTK_WINDOW(widget));
}

#ifdef GDK_WINDOWING_X11
// The toolkit's own connection to the X server: what a test sends on it
// reaches the window manager after every request the program sent before.
inline Display *ToolkitXDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// The 32-bit items of a window's property (window ids, numbers); empty
// when the window has none of that name, or is gone.
inline std::vector<unsigned long> WindowProperty32(unsigned long window, const char *name) {
  Display *x = ToolkitXDisplay();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char *data = nullptr;
  std::vector<unsigned long> items;
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  const int rc = XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1024, False, AnyPropertyType, &type,
                                    &format, &count, &rest, &data);
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  // Items of 32 bits come as longs, as Xlib hands them over.
  if (rc == Success && data && format == 32) {
    const auto *longs = reinterpret_cast<const unsigned long *>(data);
    items.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return items;
}

// The window that the window manager has made the active one (the root
// window's _NET_ACTIVE_WINDOW), whichever program it belongs to; 0 when
// none is.
inline unsigned long ActiveWindowId() {
  const auto items = WindowProperty32(DefaultRootWindow(ToolkitXDisplay()), "_NET_ACTIVE_WINDOW");
  return items.empty() ? 0 : items[0];
}

// A request about `window` to the window manager, sent to the root window
// as the window manager's protocol has it.
inline void SendWindowManagerRequest(unsigned long window, const char *request, long first, long second,
                                     long third = 0, long fourth = 0) {
  Display *x = ToolkitXDisplay();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, request, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  event.xclient.data.l[1] = second;
  event.xclient.data.l[2] = third;
  event.xclient.data.l[3] = fourth;
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(x);
}

// Makes the window `window` (of any program) the active one as a task bar
// does when the user clicks its button (source 2, a pager: the window
// manager grants it without weighing whose turn it is).
inline void ActivateThroughWindowManager(unsigned long window) {
  SendWindowManagerRequest(window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
}

// Asks the window manager to close the window `window` (of any program) as
// its close box does.
inline void CloseThroughWindowManager(unsigned long window) {
  SendWindowManagerRequest(window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
}

// Maximises the window `window` (of any program), or restores it to its
// size before, as its title bar's maximise and restore buttons do (and a
// double click on an empty part of its menu or tool bar, which GTK hands
// to the window manager): both halves of the maximised state go in one
// request (source 2, a pager, which the window manager grants at once).
inline void MaximizeThroughWindowManager(unsigned long window, bool maximize) {
  Display *x = ToolkitXDisplay();
  const long remove = 0, add = 1;
  SendWindowManagerRequest(window, "_NET_WM_STATE", maximize ? add : remove,
                           static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                           static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 2);
}
inline void RestoreThroughWindowManager(unsigned long window) { MaximizeThroughWindowManager(window, false); }

// Where the window `id` (of any program) shows its contents on the screen,
// without the window manager's frame; empty when it is gone.
inline wxRect ScreenRectOfWindow(unsigned long id) {
  Display *x = ToolkitXDisplay();
  XWindowAttributes attributes{};
  int rootX = 0, rootY = 0;
  Window child = None;
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  const bool known = XGetWindowAttributes(x, id, &attributes) != 0 &&
                     XTranslateCoordinates(x, id, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child) != 0;
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  return known ? wxRect(rootX, rootY, attributes.width, attributes.height) : wxRect();
}

// The windows of the process `pid` that the window manager manages (in its
// _NET_CLIENT_LIST, by their _NET_WM_PID), the oldest first.
inline std::vector<unsigned long> WindowsOfProcess(pid_t pid) {
  std::vector<unsigned long> windows;
  for (unsigned long id : WindowProperty32(DefaultRootWindow(ToolkitXDisplay()), "_NET_CLIENT_LIST")) {
    const auto owner = WindowProperty32(id, "_NET_WM_PID");
    if (!owner.empty() && owner[0] == static_cast<unsigned long>(pid)) windows.push_back(id);
  }
  return windows;
}

// The title of the window `id` (its WM_NAME); empty when it has none.
inline std::string WindowTitle(unsigned long id) {
  char *name = nullptr;
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  XFetchName(ToolkitXDisplay(), id, &name);
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  std::string title = name ? name : "";
  if (name) XFree(name);
  return title;
}

// True when the window manager holds the window `id` as a modal one (a
// box that waits for its answer).
inline bool WindowIsModal(unsigned long id) {
  const unsigned long modal = XInternAtom(ToolkitXDisplay(), "_NET_WM_STATE_MODAL", False);
  const auto state = WindowProperty32(id, "_NET_WM_STATE");
  return std::find(state.begin(), state.end(), modal) != state.end();
}

// True when the window manager shows the window `id` maximised (both
// ways).
inline bool WindowIsMaximized(unsigned long id) {
  Display *x = ToolkitXDisplay();
  const auto state = WindowProperty32(id, "_NET_WM_STATE");
  const auto has = [&](const char *name) {
    return std::find(state.begin(), state.end(), XInternAtom(x, name, False)) != state.end();
  };
  return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

// Where the window manager's frame around the window `id` stands on the
// screen: the window's contents widened by the frame's extents as the
// window manager tells them (_NET_FRAME_EXTENTS: left, right, top,
// bottom). Empty while it has not framed the window.
inline std::optional<wxRect> FrameRectOfWindow(unsigned long id) {
  const auto extents = WindowProperty32(id, "_NET_FRAME_EXTENTS");
  const wxRect inside = ScreenRectOfWindow(id);
  if (extents.size() != 4 || inside.IsEmpty()) return std::nullopt;
  const int left = static_cast<int>(extents[0]), right = static_cast<int>(extents[1]);
  const int top = static_cast<int>(extents[2]), bottom = static_cast<int>(extents[3]);
  return wxRect(inside.x - left, inside.y - top, inside.width + left + right, inside.height + top + bottom);
}

// A request that the window manager answers only once it has dealt with
// every request that the program sent it before (a window to make active,
// one to raise): the frame extents of a window of the test's own, which it
// sets as a property of that window. Done() asks the window system
// without waiting.
class WindowManagerRoundTrip {
 public:
  WindowManagerRoundTrip() {
    Display *x = ToolkitXDisplay();
    probe_ = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    SendWindowManagerRequest(probe_, "_NET_REQUEST_FRAME_EXTENTS", 0, 0);
  }
  ~WindowManagerRoundTrip() {
    XDestroyWindow(ToolkitXDisplay(), probe_);
    XFlush(ToolkitXDisplay());
  }
  WindowManagerRoundTrip(const WindowManagerRoundTrip &) = delete;
  WindowManagerRoundTrip &operator=(const WindowManagerRoundTrip &) = delete;

  bool Done() const { return !WindowProperty32(probe_, "_NET_FRAME_EXTENTS").empty(); }

 private:
  Window probe_ = None;
};
#endif

// The window that the window manager has made the active one, as it tells
// every client (the root window's _NET_ACTIVE_WINDOW): the program's
// top-level window that has the keyboard, read from the window system
// rather than from the toolkit's idea of it. Null when no window is active
// or the active one is no window of the program.
inline wxTopLevelWindow *ActiveWindowOfWindowManager() {
#ifdef GDK_WINDOWING_X11
  const unsigned long id = ActiveWindowId();
  if (id == 0) return nullptr;
  for (wxWindow *w : wxTopLevelWindows) {
    GtkWidget *widget = w->GetHandle();
    GdkWindow *own = widget ? gtk_widget_get_window(widget) : nullptr;
    if (own && GDK_IS_X11_WINDOW(own) && gdk_x11_window_get_xid(own) == id)
      return dynamic_cast<wxTopLevelWindow *>(w);
  }
#endif
  return nullptr;
}

// The title of the active window, for the messages of failures.
inline std::string ActiveWindowTitle() {
  wxTopLevelWindow *w = ActiveWindowOfWindowManager();
  return w ? "\"" + w->GetTitle().utf8_string() + "\"" : std::string("none of the program's windows");
}

// Counts the times the window system takes the keyboard from `window`
// (makes another window the active one) and gives it the keyboard, while
// the object lives, also when the window gets it back at once: a test sees
// so that the window manager acted on a click elsewhere, or that a window
// took the keyboard when it should not have.
class KeyboardWatch {
 public:
  explicit KeyboardWatch(wxTopLevelWindow &window) : widget_(window.GetHandle()) {
    if (widget_) {
      g_object_ref(widget_);
      id_ = g_signal_connect(widget_, "notify::is-active", G_CALLBACK(OnActive), &counts_);
    }
  }
  ~KeyboardWatch() {
    if (!widget_) return;
    if (g_signal_handler_is_connected(widget_, id_)) g_signal_handler_disconnect(widget_, id_);
    g_object_unref(widget_);
  }
  KeyboardWatch(const KeyboardWatch &) = delete;
  KeyboardWatch &operator=(const KeyboardWatch &) = delete;

  int Losses() const { return counts_.losses; }
  int Gains() const { return counts_.gains; }

 private:
  struct countsT {
    int losses = 0, gains = 0;
  };
  static void OnActive(GObject *object, GParamSpec *, gpointer data) {
    auto *counts = static_cast<countsT *>(data);
    ++(gtk_window_is_active(GTK_WINDOW(object)) ? counts->gains : counts->losses);
  }
  GtkWidget *widget_;
  gulong id_ = 0;
  countsT counts_;
};
#endif

}  // namespace qbtest
