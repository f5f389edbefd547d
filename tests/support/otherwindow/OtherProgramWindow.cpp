// A window of another program, for the tests of what the program does with
// the keyboard while the user works elsewhere: a plain X client of its own
// on the display in $DISPLAY, with nothing of the suite in it.
//
//   qb_other_window <title> <x> <y>
//
// Maps a 320 x 200 window titled <title> at the place the user asks for
// (<x> <y>, as a window manager places a window whose place the user gave),
// and once it is on the screen writes its window id in decimal and a line
// end to the standard output. It ends when the window manager closes it,
// on SIGTERM, or when the display goes. Exit code 1 when the display cannot
// be opened, 2 for wrong arguments.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qb_other_window <title> <x> <y>\n");
    return 2;
  }
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  constexpr unsigned kWidth = 320, kHeight = 200;
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "qb_other_window: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, kWidth, kHeight, 1,
                                            BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, argv[1]);
  // Takes the keyboard when the window manager gives it (input hint), and
  // stands where it was asked to (a place the user gave).
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(display, window, &hints);
  XSizeHints size{};
  size.flags = USPosition | USSize;
  size.x = x;
  size.y = y;
  size.width = kWidth;
  size.height = kHeight;
  XSetWMNormalHints(display, window, &size);
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(&pid), 1);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XSelectInput(display, window, StructureNotifyMask | KeyPressMask | ButtonPressMask | FocusChangeMask);
  XMapWindow(display, window);
  bool told = false;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && !told) {
      std::printf("%lu\n", static_cast<unsigned long>(window));
      std::fflush(stdout);
      told = true;
    } else if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
      break;
    }
  }
  XCloseDisplay(display);
  return 0;
}
