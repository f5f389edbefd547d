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
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>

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

// The window managers the tests of windows' places run under: the ones
// people use, stacking and tiling, and none at all.
enum class WindowManagerET {
  kOpenbox,  // with the settings it ships: a click focuses and raises
  kXfwm4,    // under a session bus of its own, without its compositor
  kIcewm,    // with its task bar at the bottom of the screen
  kFluxbox,  // with its tool bar
  kTwm,      // publishes none of the window manager's properties of today
  kTwmPlacing,  // twm placing new windows itself (without UsePPosition)
  kTwmPlacingBorder40,  // ... with a border 40 pixels wide around each frame
  kTwmPlacingBorder90,  // ... 90 pixels wide
  kI3,       // tiling, every window floating
  kNone,     // nothing: the program's requests are granted as they come
};

// The name a test's parameters show for `kind` ("Xfwm4").
inline const char *WindowManagerName(WindowManagerET kind) {
  switch (kind) {
    case WindowManagerET::kOpenbox: return "Openbox";
    case WindowManagerET::kXfwm4: return "Xfwm4";
    case WindowManagerET::kIcewm: return "Icewm";
    case WindowManagerET::kFluxbox: return "Fluxbox";
    case WindowManagerET::kTwm: return "Twm";
    case WindowManagerET::kTwmPlacing: return "TwmPlacing";
    case WindowManagerET::kTwmPlacingBorder40: return "TwmPlacingBorder40";
    case WindowManagerET::kTwmPlacingBorder90: return "TwmPlacingBorder90";
    case WindowManagerET::kI3: return "I3";
    case WindowManagerET::kNone: return "NoWindowManager";
  }
  return "?";
}

// A window manager on the display of the test while the object lives
// (openbox unless told otherwise; for kNone nothing runs, and Running() is
// true). Start it before the test's windows show. Each one runs with a
// home folder of its own (its settings as it ships them, or the few lines
// written here), in a process group of its own that ends with the object.
// Running() is false when the program is missing or did not take the
// display within a generous cap; the test then skips (tools/deps.sh
// installs them).
class ScopedWindowManager {
 public:
  explicit ScopedWindowManager(WindowManagerET kind = WindowManagerET::kOpenbox) : kind_(kind) {
    if (kind == WindowManagerET::kNone) {
      running_ = true;
      return;
    }
    const std::filesystem::path home = dir_.path() / "home";
    std::filesystem::create_directories(home / ".config");
    const std::string ready = (dir_.path() / "ready").string();
    std::vector<std::string> args;
    switch (kind) {
      case WindowManagerET::kOpenbox:
        // It runs the command once it manages the screen.
        args = {"openbox", "--sm-disable", "--startup", "touch '" + ready + "'"};
        break;
      case WindowManagerET::kXfwm4:
        // Its settings come from a settings daemon that the session bus
        // starts.
        args = {"dbus-run-session", "--", "xfwm4", "--compositor=off"};
        break;
      case WindowManagerET::kIcewm:
        // It asks a window that is being closed whether its program still
        // answers, and ends with a fault of its own when the window goes
        // while its question shows (after 3 s): a program built with the
        // sanitizers may take that long to close. The question comes late.
        std::filesystem::create_directories(home / ".config" / "icewm");
        WriteText((home / ".config" / "icewm" / "preferences").string(), "PingTimeout=120\n");
        args = {"icewm"};
        break;
      case WindowManagerET::kFluxbox:
        args = {"fluxbox", "-no-slit"};
        break;
      case WindowManagerET::kTwm:
      case WindowManagerET::kTwmPlacing:
      case WindowManagerET::kTwmPlacingBorder40:
      case WindowManagerET::kTwmPlacingBorder90: {
        // Fonts of the server's own; new windows placed where the program
        // asks, else by the window manager, never by a click of the user's.
        // Placing: where the program asks is passed over (no UsePPosition),
        // as twm does by default. A wide border: what twm adds to a place
        // asked for is that border.
        const std::string rc = (dir_.path() / "twmrc").string();
        const char *border = kind == WindowManagerET::kTwmPlacingBorder40   ? "BorderWidth 40\n"
                             : kind == WindowManagerET::kTwmPlacingBorder90 ? "BorderWidth 90\n"
                                                                            : "";
        WriteText(rc, std::string("RandomPlacement\n") +
                          (kind == WindowManagerET::kTwm ? "UsePPosition \"on\"\n" : "") + border +
                          "NoGrabServer\nDecorateTransients\n"
                          "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                          "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n");
        args = {"twm", "-f", rc};
        break;
      }
      case WindowManagerET::kI3: {
        const std::string config = (dir_.path() / "i3config").string();
        WriteText(config,
                  "# i3 config file (v4)\n"
                  "font -misc-fixed-medium-r-normal--13-120-75-75-C-70-iso10646-1\n"
                  "for_window [class=\".*\"] floating enable\n"
                  "focus_follows_mouse no\n");
        args = {"i3", "-c", config};
        break;
      }
      case WindowManagerET::kNone:
        break;
    }
    if (!std::filesystem::exists("/usr/bin/" + args[0]) && !std::filesystem::exists("/bin/" + args[0])) {
      why_ = args[0] + " does not run here (tools/deps.sh installs it)";
      return;
    }
    const std::string log = (dir_.path() / "wm.log").string();
    // Its output goes to a file, so that nothing waits for it on a pipe.
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = StartInGroup(args, output, home);
    if (output >= 0) close(output);
    if (pid_ == 0) {
      why_ = args[0] + " did not start";
      return;
    }
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(kind == WindowManagerET::kOpenbox ? std::filesystem::exists(ready) : Manages())) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        why_ = args[0] + " ended at its start: " + Log();
        return;
      }
      if (std::chrono::steady_clock::now() > cap) {
        why_ = args[0] + " did not take the display: " + Log();
        return;
      }
      // The window manager's start is no event of ours to wait for: look
      // again after a short pause, within the cap above.
      usleep(20 * 1000);
    }
    EndProbe();
    running_ = true;
  }
  ~ScopedWindowManager() {
    EndProbe();
    if (pid_ <= 0) return;
    // The whole group: the session bus and what it started go too, and
    // none of them is left holding the display for the next one.
    // A window manager may not end on the request (fluxbox, now and then):
    // it is killed once the cap has passed.
    kill(-pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < cap) {
      if (!ended) ended = waitpid(pid_, &status, WNOHANG) == pid_;
      if (ended && kill(-pid_, 0) != 0) break;
      usleep(20 * 1000);
    }
    kill(-pid_, SIGKILL);
    if (!ended) waitpid(pid_, &status, 0);
  }
  ScopedWindowManager(const ScopedWindowManager &) = delete;
  ScopedWindowManager &operator=(const ScopedWindowManager &) = delete;

  bool Running() const { return running_; }
  // Its process (the leader of its group); 0 when none runs.
  pid_t Pid() const { return pid_; }
  // Why it does not run; empty when it does.
  const std::string &Why() const { return why_; }
  WindowManagerET Kind() const { return kind_; }

 private:
  static void WriteText(const std::string &path, const std::string &text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (write(fd, text.data(), text.size()) < 0) {
    }
    close(fd);
  }

  // Starts `args` (looked up on PATH) as the leader of a process group of
  // its own, with `home` for its home and settings folders.
  static pid_t StartInGroup(std::vector<std::string> args, int output, const std::filesystem::path &home) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
      const std::string item = *e;
      if (item.rfind("HOME=", 0) != 0 && item.rfind("XDG_CONFIG_HOME=", 0) != 0 && item.rfind("GDK_SCALE=", 0) != 0 &&
          item.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
        env.push_back(item);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0) {
      posix_spawn_file_actions_adddup2(&actions, output, 1);
      posix_spawn_file_actions_adddup2(&actions, output, 2);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // True once the window manager manages the screen: a window of the
  // test's own, shown, has been put into a frame of the window manager's
  // (every one of these frames the windows it manages; one that starts
  // later takes in the windows it finds), and one that speaks the window
  // managers' protocol of today has said so on the root window.
  bool Manages() {
    if (!probe_) {
      Display *x = XOpenDisplay(nullptr);
      if (!x) return false;
      const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
      XStoreName(x, window, "qb-window-manager-probe");
      XMapWindow(x, window);
      XFlush(x);
      probe_ = probeT{x, window};
    }
    Display *x = probe_->display;
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, probe_->window, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    if (kind_ == WindowManagerET::kTwm || kind_ == WindowManagerET::kTwmPlacing ||
        kind_ == WindowManagerET::kTwmPlacingBorder40 || kind_ == WindowManagerET::kTwmPlacingBorder90)
      return true;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, rest = 0;
    unsigned char *data = nullptr;
    const bool told = XGetWindowProperty(x, root, XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                         AnyPropertyType, &type, &format, &items, &rest, &data) == Success &&
                      data && items == 1;
    if (data) XFree(data);
    return told;
  }

  void EndProbe() {
    if (!probe_) return;
    XDestroyWindow(probe_->display, probe_->window);
    XCloseDisplay(probe_->display);
    probe_.reset();
  }

  std::string Log() const {
    try {
      return ReadFileBytes(dir_.path() / "wm.log");
    } catch (...) {
      return {};
    }
  }

  struct probeT {
    Display *display;
    Window window;
  };
  WindowManagerET kind_;
  TempDir dir_;
  pid_t pid_ = 0;
  bool running_ = false;
  std::string why_;
  std::optional<probeT> probe_;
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

// Sends the window `id` the message of the window manager's protocol
// `protocol` (WM_DELETE_WINDOW of a close box, _NET_WM_PING) over the
// connection `x`, with `stamp` as its time and the window in its third
// field, as a window manager sends it.
inline void SendWindowManagerProtocol(Display *x, unsigned long id, const char *protocol, long stamp) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, protocol, False));
  event.xclient.data.l[1] = stamp;
  event.xclient.data.l[2] = static_cast<long>(id);
  XSendEvent(x, id, False, NoEventMask, &event);
  XFlush(x);
}

// True once the program of the window `window` has handled every event the
// server sent it before: a ping of the window managers' protocol, which the
// toolkit answers to the root window in the order of its events, sent and
// waited for on a connection of its own. False when no answer came within
// a cap far above any.
inline bool ProgramHandledEventsBefore(unsigned long window) {
  Display *x = XOpenDisplay(nullptr);
  if (!x) return false;
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False), ping = XInternAtom(x, "_NET_WM_PING", False);
  static long stamp = 87654;
  const long mine = ++stamp;
  SendWindowManagerProtocol(x, window, "_NET_WM_PING", mine);
  bool answered = false;
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!answered && std::chrono::steady_clock::now() < cap) {
    while (!answered && XPending(x) > 0) {
      XEvent e;
      XNextEvent(x, &e);
      answered = e.type == ClientMessage && e.xclient.message_type == protocols &&
                 static_cast<Atom>(e.xclient.data.l[0]) == ping && e.xclient.data.l[1] == mine;
    }
    if (answered) break;
    pollfd wait{ConnectionNumber(x), POLLIN, 0};
    poll(&wait, 1, 200);
  }
  XCloseDisplay(x);
  return answered;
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

// True when the running window manager says it does `what` (one of the
// window manager's protocol's names in the root window's _NET_SUPPORTED).
inline bool WindowManagerSays(const char *what) {
  const auto supported = WindowProperty32(DefaultRootWindow(ToolkitXDisplay()), "_NET_SUPPORTED");
  const unsigned long atom = XInternAtom(ToolkitXDisplay(), what, False);
  return std::find(supported.begin(), supported.end(), atom) != supported.end();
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
// screen, in the server's pixels: the window's contents widened by the
// frame's extents as the window manager tells them (_NET_FRAME_EXTENTS:
// left, right, top, bottom); where it tells none (twm, or no window
// manager), the outermost window of the program's window as the server
// shows it (the window manager's frame, or the window itself), its border
// counted. Empty when the window is gone.
inline std::optional<wxRect> FrameRectOfWindow(unsigned long id) {
  const auto extents = WindowProperty32(id, "_NET_FRAME_EXTENTS");
  const wxRect inside = ScreenRectOfWindow(id);
  if (inside.IsEmpty()) return std::nullopt;
  if (extents.size() == 4) {
    const int left = static_cast<int>(extents[0]), right = static_cast<int>(extents[1]);
    const int top = static_cast<int>(extents[2]), bottom = static_cast<int>(extents[3]);
    return wxRect(inside.x - left, inside.y - top, inside.width + left + right, inside.height + top + bottom);
  }
  Display *x = ToolkitXDisplay();
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  Window outer = id;
  for (;;) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, outer, &root, &parent, &children, &count)) {
      outer = None;
      break;
    }
    if (children) XFree(children);
    if (parent == root || parent == None) break;
    outer = parent;
  }
  Window root = None;
  int left = 0, top = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  const bool known = outer != None && XGetGeometry(x, outer, &root, &left, &top, &width, &height, &border, &depth);
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  if (!known) return std::nullopt;
  return wxRect(left, top, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border));
}

// Moves and sizes the window `id` (of any program) as a task bar or a
// command line tool asks the window manager to (_NET_MOVERESIZE_WINDOW,
// the window's own gravity, source 2): the frame's corner at the place
// for the window managers that follow the protocol, the window's inside
// at the size. -1 leaves that value as it is.
inline void MoveResizeThroughWindowManager(unsigned long window, int x, int y, int width, int height) {
  long flags = 2L << 12;  // source: a pager
  if (x != -1) flags |= 1L << 8;
  if (y != -1) flags |= 1L << 9;
  if (width != -1) flags |= 1L << 10;
  if (height != -1) flags |= 1L << 11;
  Display *d = ToolkitXDisplay();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "_NET_MOVERESIZE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = flags;
  event.xclient.data.l[1] = x;
  event.xclient.data.l[2] = y;
  event.xclient.data.l[3] = width;
  event.xclient.data.l[4] = height;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(d);
}

// Moves the window `id` (of any program) to `x`, `y`, or sizes its inside
// to `width` x `height`, as another program does that configures it
// directly on the server (a window manager redirects it and decides; with
// none it is done at once). -1 leaves that value as it is.
inline void ConfigureWindowDirectly(unsigned long window, int x, int y, int width, int height) {
  XWindowChanges changes{};
  unsigned int mask = 0;
  if (x != -1) changes.x = x, mask |= CWX;
  if (y != -1) changes.y = y, mask |= CWY;
  if (width != -1) changes.width = width, mask |= CWWidth;
  if (height != -1) changes.height = height, mask |= CWHeight;
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  XConfigureWindow(ToolkitXDisplay(), window, mask, &changes);
  XFlush(ToolkitXDisplay());
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
}

// A request that the window manager answers only once it has dealt with
// every request that the program sent it before (a window to make active,
// one to raise): a new size of a window of the test's own that is never
// shown, which every window manager grants in its turn (the server at once
// where none runs); the frame extents request of the window managers'
// protocol is answered by some (fluxbox) only for the windows they manage.
// Done() asks the window system without waiting.
class WindowManagerRoundTrip {
 public:
  WindowManagerRoundTrip() {
    Display *x = ToolkitXDisplay();
    probe_ = XCreateSimpleWindow(x, DefaultRootWindow(x), -10, -10, 1, 1, 0, 0, 0);
    XResizeWindow(x, probe_, 2, 1);
    XFlush(x);
  }
  ~WindowManagerRoundTrip() {
    XDestroyWindow(ToolkitXDisplay(), probe_);
    XFlush(ToolkitXDisplay());
  }
  WindowManagerRoundTrip(const WindowManagerRoundTrip &) = delete;
  WindowManagerRoundTrip &operator=(const WindowManagerRoundTrip &) = delete;

  bool Done() const {
    Window root = None;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    return XGetGeometry(ToolkitXDisplay(), probe_, &root, &x, &y, &width, &height, &border, &depth) && width == 2;
  }

 private:
  Window probe_ = None;
};

// True once the program of the window `window` has read the window
// manager's answers to what it asked it on the events the server sent it
// before, and to what it asked on those answers, `steps` deep: the program
// has handled the events before a ping; then, `steps` times, the window
// manager has answered a request sent after that (so every request the
// program sent before) and the program has handled the events before
// another ping. `waitFor` lets the events run until its condition holds
// (false at its cap). What a user does next comes after all of it.
inline bool ProgramHeardTheWindowManager(unsigned long window, int steps,
                                         const std::function<bool(const std::function<bool()> &)> &waitFor) {
  if (!ProgramHandledEventsBefore(window)) return false;
  for (int step = 0; step < steps; ++step) {
    WindowManagerRoundTrip answered;
    if (!waitFor([&] { return answered.Done(); })) return false;
    if (!ProgramHandledEventsBefore(window)) return false;
  }
  return true;
}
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
