// What the window manager asks of a window, sent the way the window system
// delivers it: the close request of the title bar's close box (and of
// Alt+F4 where the window manager takes that key). And a real window
// manager on the test's display, for the tests of what happens when the
// user clicks a window that the window manager then raises and gives the
// keyboard: the bare test display has none, and there a click raises
// nothing and moves no keyboard focus.
//
// Header only, for the GUI test programs (they get GTK's headers with the
// GUI library).
#pragma once

#include <wx/toplevel.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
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
    std::vector<std::string> args = {"openbox", "--sm-disable", "--startup", "touch '" + ready + "'"};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = 0;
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
  ~ScopedWindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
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

// The window that the window manager has made the active one, as it tells
// every client (the root window's _NET_ACTIVE_WINDOW): the program's
// top-level window that has the keyboard, read from the window system
// rather than from the toolkit's idea of it. Null when no window is active
// or the active one is no window of the program.
inline wxTopLevelWindow *ActiveWindowOfWindowManager() {
#ifdef GDK_WINDOWING_X11
  GdkWindow *root = gdk_get_default_root_window();
  if (!root || !GDK_IS_X11_WINDOW(root)) return nullptr;
  GdkAtom type = GDK_NONE;
  gint format = 0, length = 0;
  guchar *data = nullptr;
  unsigned long id = 0;
  if (gdk_property_get(root, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"), GDK_NONE, 0, 1, FALSE, &type,
                       &format, &length, &data) &&
      data && format == 32) {
    // Items of 32 bits come as longs, as Xlib hands them over.
    if (length >= static_cast<gint>(sizeof(unsigned long)))
      std::memcpy(&id, data, sizeof id);
    else if (length >= 4) {
      std::uint32_t small = 0;
      std::memcpy(&small, data, sizeof small);
      id = small;
    }
  }
  g_free(data);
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
// (makes another window the active one) while the object lives, also when
// the window gets it back at once: a test sees so that the window manager
// acted on a click elsewhere.
class KeyboardLossWatch {
 public:
  explicit KeyboardLossWatch(wxTopLevelWindow &window) : widget_(window.GetHandle()) {
    if (widget_) {
      g_object_ref(widget_);
      id_ = g_signal_connect(widget_, "notify::is-active", G_CALLBACK(OnActive), &count_);
    }
  }
  ~KeyboardLossWatch() {
    if (!widget_) return;
    if (g_signal_handler_is_connected(widget_, id_)) g_signal_handler_disconnect(widget_, id_);
    g_object_unref(widget_);
  }
  KeyboardLossWatch(const KeyboardLossWatch &) = delete;
  KeyboardLossWatch &operator=(const KeyboardLossWatch &) = delete;

  int Count() const { return count_; }

 private:
  static void OnActive(GObject *object, GParamSpec *, gpointer count) {
    if (!gtk_window_is_active(GTK_WINDOW(object))) ++*static_cast<int *>(count);
  }
  GtkWidget *widget_;
  gulong id_ = 0;
  int count_ = 0;
};
#endif

}  // namespace qbtest
