#!/usr/bin/env python3
"""A random walk of clicks and keys over Quillbar, to find what ends it.

    python3 tools/randomwalk.py --program build-asan/runtime/program/quillbar \
        --events 2000 --seed 7 --out /tmp/walk7

Starts a virtual display (Xvfb) with openbox, a fresh home whose settings
choose the German language module, and the program (best the build of
tools/sanitize.sh's flags). It opens flights through "Datei öffnen" (IGC
files of --igc, by default ../shared/data/igc) and then sends a sequence of
events drawn from --seed: clicks and double clicks anywhere on the screen,
Escape, Return, Tab, Alt+F4, Ctrl+F4, Ctrl+Tab, F1, Ctrl+O, menu keys
(Alt+letter, arrows), more flights through "Datei öffnen", the log book
switched (closed through "Datenbank schließen", which closes its windows,
another one opened through "Datenbank öffnen", and flights opened again),
and closes that are vetoed and repeated. A program that ends by itself is
started again. The walk stops at the first crash (a signal, an exit code of
128 or more) or sanitizer report; the seed, the events sent and the
program's output stay in --out (events.log, run-<n>.err, result.txt).

The same seed sends the same events (the program's answers may come at
other moments: a crash found is replayed with --seed and its events.log).
Needs Xvfb, openbox and xdotool (apt-get install xvfb openbox xdotool).
It is a tool beside the tests, not a test: it waits with short pauses.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import time

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "AddressSanitizer:DEADLYSIGNAL", "ERROR: UndefinedBehaviorSanitizer")

# The menus' mnemonics of the German language module and some others.
MENU_LETTERS = "dbofhnaexsl"
KEYS = ["Escape", "Return", "Tab", "alt+F4", "ctrl+F4", "ctrl+Tab", "F1", "ctrl+o",
        "Up", "Down", "Left", "Right", "shift+Tab", "space", "shift+F2"]


class Walk:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.out = os.path.abspath(args.out)
        self.program = os.path.abspath(args.program)
        self.runtime = os.path.dirname(os.path.dirname(self.program))
        self.igc = sorted(os.path.join(args.igc, f) for f in os.listdir(args.igc)
                          if f.lower().endswith(".igc"))
        self.width, self.height = (int(v) for v in args.screen.split("x"))
        self.display = None
        self.xvfb = self.wm = self.proc = None
        self.err = None
        self.events = 0
        self.restarts = 0
        # Opens and switches tried, and those that got as far as the file
        # dialog taking the path (the dialog gone, the main window active).
        self.flight_tries = 0
        self.flights = 0
        self.switch_tries = 0
        self.switches = 0
        self.run = 0
        self.log = None

    # ---------------------------------------------------------------- set-up
    def prepare(self):
        if os.path.exists(self.out):
            shutil.rmtree(self.out)
        os.makedirs(self.out)
        self.home = os.path.join(self.out, "home")
        self.config = os.path.join(self.home, ".config")
        os.makedirs(os.path.join(self.config, "Velmar"))
        with open(os.path.join(self.config, "Velmar", "Quillbar.conf"), "w") as f:
            f.write("[Desktop]\nLanguageDll=QBWRESGE.DLL\n")
        # A second log book to switch to: the seed's empty one.
        self.data = os.path.join(self.home, "Documents", "Quillbar")
        os.makedirs(self.data)
        seed = os.path.join(self.runtime, "Data", "Quillbar.qbdb")
        self.other = os.path.join(self.home, "Zweites.qbdb")
        shutil.copyfile(seed, self.other)
        # Links and browsers open nothing.
        bindir = os.path.join(self.out, "bin")
        os.makedirs(bindir)
        for name in ("xdg-open", "x-www-browser", "sensible-browser", "firefox"):
            path = os.path.join(bindir, name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
            os.chmod(path, 0o755)
        # openbox without its root menu (which starts programs).
        rc = open("/etc/xdg/openbox/rc.xml").read()
        rc = rc.replace("<menu>root-menu</menu>", "<menu>client-list-combined-menu</menu>")
        self.rc = os.path.join(self.out, "openbox-rc.xml")
        with open(self.rc, "w") as f:
            f.write(rc)
        self.log = open(os.path.join(self.out, "events.log"), "w")
        self.log.write("seed %d\n" % self.args.seed)

    def env(self, program=False):
        e = dict(os.environ)
        e.update({
            "DISPLAY": self.display, "HOME": self.home, "XDG_CONFIG_HOME": self.config,
            "PATH": os.path.join(self.out, "bin") + ":" + e.get("PATH", ""),
            "LANG": "de_DE.UTF-8", "G_SLICE": "always-malloc", "NO_AT_BRIDGE": "1",
            "BROWSER": "true",
            "ASAN_OPTIONS": ("halt_on_error=1:detect_leaks=%d:fast_unwind_on_malloc=0:"
                             "check_initialization_order=1:strict_init_order=1:"
                             "detect_stack_use_after_return=1:strict_string_checks=1"
                             % (1 if self.args.leaks else 0)),
            "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
            "LSAN_OPTIONS": "suppressions=%s:print_suppressions=0" % os.path.join(
                os.path.dirname(os.path.abspath(__file__)), "sanitize", "lsan.supp"),
        })
        e.pop("QUILLBAR_AUTOCLOSE_MS", None)
        if program:
            # Freed memory filled (for a build without the sanitizers): a
            # call through a freed object ends the program at once.
            e["MALLOC_PERTURB_"] = "190"
        return e

    def start_display(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (self.width, self.height),
             "-nolisten", "tcp", "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.out, "xvfb.log"), "w"))
        os.close(w)
        # The server writes the number and the line's end apart: the pipe
        # stays open until both came (it ends the server when it cannot write).
        text = b""
        while not text.endswith(b"\n"):
            part = os.read(r, 16)
            if not part:
                break
            text += part
        os.close(r)
        number = text.decode().strip()
        self.display = ":" + number
        self.wm = subprocess.Popen(["openbox", "--config-file", self.rc], env=self.env(),
                                   stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(self.out, "openbox.log"), "w"))
        # The window manager has taken the screen when it names an active
        # window (its own, on the root).
        for _ in range(100):
            if self.x("getdisplaygeometry").strip():
                break
            time.sleep(0.1)
        time.sleep(1.0)

    def start_program(self):
        self.run += 1
        self.err = os.path.join(self.out, "run-%d.err" % self.run)
        self.proc = subprocess.Popen([self.program], env=self.env(program=True), stdout=subprocess.DEVNULL,
                                     stderr=open(self.err, "w"), start_new_session=True)
        self.note("start run %d (pid %d)" % (self.run, self.proc.pid))
        # The main window and its log book window come up.
        for _ in range(100):
            if self.windows():
                break
            if self.proc.poll() is not None:
                return
            time.sleep(0.2)
        # The start's picture goes and the main window ("Quillbar") takes the
        # keyboard.
        for _ in range(100):
            if self.x("getactivewindow", "getwindowname").strip() == "Quillbar":
                break
            if self.proc.poll() is not None:
                return
            time.sleep(0.2)
        time.sleep(0.5)
        # Flight windows beside the log book window.
        for _ in range(self.rng.randint(2, 4)):
            self.open_flight()

    # ---------------------------------------------------------------- X
    def x(self, *cmd, check=False):
        return subprocess.run(["xdotool"] + list(cmd), env=self.env(), stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, timeout=30).stdout

    def windows(self):
        if self.proc is None:
            return []
        out = self.x("search", "--onlyvisible", "--pid", str(self.proc.pid))
        return out.split()

    def settle(self):
        # Every request of xdotool is done when it returns (it syncs with the
        # server); a short pause lets the program answer.
        time.sleep(self.args.pause * (0.5 + self.rng.random()))

    def note(self, text):
        self.log.write(text + "\n")
        self.log.flush()

    def key(self, k):
        self.note("key %s" % k)
        self.x("key", "--clearmodifiers", k)
        self.events += 1
        self.settle()

    def click(self, x, y, button=1, repeat=1):
        self.note("click %d,%d button %d x%d" % (x, y, button, repeat))
        self.x("mousemove", "--sync", str(x), str(y), "click", "--repeat", str(repeat),
               "--delay", "60", str(button))
        self.events += 1
        self.settle()

    def active(self):
        return self.x("getactivewindow").strip()

    def wait_new_window(self, before, cap=10.0):
        """True once another window than `before` is the active one (a dialog)."""
        end = time.time() + cap
        while time.time() < end:
            if self.proc.poll() is not None:
                return False
            if self.active() not in ("", before):
                return True
            time.sleep(0.1)
        return False

    def type_path(self, path):
        """Types `path` into the file chooser's location field; true once the
        chooser has gone and another window of the program (the main window,
        or a question or box it answers with) is the active one."""
        chooser = self.active()
        self.key("ctrl+l")
        self.note("type %s" % path)
        self.x("type", "--delay", "5", path)
        self.events += 1
        self.settle()
        self.key("Return")
        return self.wait_new_window(chooser)

    def open_flight(self):
        """Datei öffnen (Datei menu, "ö&ffnen") on an IGC file, then Return in
        its flight list opens the flight. While a flight list is up, the
        command brings that list to the front instead: Ctrl+F4 closes it and
        the command is given again."""
        self.note("# open flight")
        self.flight_tries += 1
        path = self.rng.choice(self.igc)
        for attempt in range(2):
            before = self.active()
            self.key("alt+d")
            self.key("f")
            if self.wait_new_window(before, cap=4.0):
                if not self.type_path(path):
                    self.note("# the file dialog did not take the log")
                    return
                time.sleep(1.0)
                # A log that names no time zone asks for the offset: the
                # proposed one.
                if self.x("getactivewindow", "getwindowname").strip() != "Quillbar":
                    self.key("Return")
                    time.sleep(0.5)
                break
            if attempt == 0:
                self.key("ctrl+F4")
        else:
            self.note("# no file dialog came")
            return
        # A double click on the list's first row (below the menu, the tools,
        # the tabs and the list's header) opens its flight.
        x, y = self.origin()
        self.click(x + 40, y + 128, 1, 2)
        time.sleep(0.8)
        self.flights += 1

    def origin(self):
        """The top left corner of the active window's inside."""
        out = self.x("getactivewindow", "getwindowgeometry", "--shell")
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values.get("X", 0)), int(values.get("Y", 0))

    def switch_logbook(self):
        """Datenbank schließen (Alt+D, C: the log book and every window of it
        close, each unsaved flight asking first), then Datenbank öffnen (Ctrl+O, offered only while no log book
        is open) on the other log book or the first one, and flights opened
        again."""
        self.note("# switch log book")
        self.switch_tries += 1
        path = self.rng.choice([self.other, os.path.join(self.data, "Quillbar.qbdb")])
        self.key("alt+d")
        self.key("c")
        time.sleep(0.5)
        # Each flight not yet in the log book asks whether to save it: no
        # (a yes goes on to the log book's own questions).
        for _ in range(12):
            if self.proc.poll() is not None:
                return
            if self.x("getactivewindow", "getwindowname").strip() == "Quillbar":
                break
            self.key("alt+n")
            time.sleep(0.5)
        before = self.active()
        self.key("ctrl+o")
        if not self.wait_new_window(before):
            self.note("# no file dialog came")
            return
        if not self.type_path(path):
            self.note("# the file dialog did not take the log book")
            return
        time.sleep(1.0)
        self.switches += 1
        for _ in range(self.rng.randint(1, 2)):
            self.open_flight()

    def close_repeated(self):
        """A close, answered or not, and another one at once."""
        self.note("# close repeated")
        for _ in range(self.rng.randint(2, 3)):
            self.key(self.rng.choice(["alt+F4", "alt+F4", "ctrl+F4"]))
        if self.rng.random() < 0.7:
            self.key(self.rng.choice(["Escape", "Tab", "Return"]))

    def step(self):
        r = self.rng.random()
        if r < 0.30:
            x, y = self.rng.randrange(self.width), self.rng.randrange(self.height)
            b = self.rng.choice([1, 1, 1, 1, 1, 3])
            self.click(x, y, b, self.rng.choice([1, 1, 1, 2]))
        elif r < 0.78:
            self.key(self.rng.choice(KEYS))
        elif r < 0.88:
            self.key("alt+" + self.rng.choice(MENU_LETTERS))
            for _ in range(self.rng.randint(0, 3)):
                self.key(self.rng.choice(["Down", "Down", "Right", "Left", "Up"]))
            self.key(self.rng.choice(["Return", "Escape", "Escape"]))
        elif r < 0.93:
            self.open_flight()
        elif r < 0.96:
            self.switch_logbook()
        else:
            self.close_repeated()

    # ---------------------------------------------------------------- checks
    def report(self):
        try:
            text = open(self.err, errors="replace").read()
        except OSError:
            return None
        for mark in SANITIZER_MARKS:
            if mark in text:
                return mark
        return None

    def check(self):
        """None while the program runs or ended cleanly; else what ended it."""
        mark = self.report()
        if mark:
            # The sanitizer ends the program once its report is written out
            # (with the stacks, which take a while to name).
            try:
                self.proc.wait(300)
            except subprocess.TimeoutExpired:
                pass
            return "sanitizer report (%s)" % mark
        rc = self.proc.poll()
        if rc is None:
            return None
        if rc < 0:
            return "signal %d" % -rc
        if rc >= 128:
            return "exit %d" % rc
        self.note("run %d ended with exit %d" % (self.run, rc))
        return None

    def stop_program(self):
        if self.proc and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
            except ProcessLookupError:
                pass

    def walk(self):
        self.prepare()
        self.start_display()
        found = None
        try:
            self.start_program()
            while self.events < self.args.events:
                found = self.check()
                if found:
                    break
                if self.proc.poll() is not None:
                    self.restarts += 1
                    self.start_program()
                    continue
                self.step()
            if not found:
                time.sleep(1.0)
                found = self.check()
        finally:
            self.stop_program()
            for p in (self.wm, self.xvfb):
                if p:
                    p.terminate()
                    p.wait()
        result = ("seed %d: %d events, %d runs (%d restarts), %d of %d flight opens through Datei öffnen "
                  "gave the file dialog a log, %d of %d log book switches gave it a log book: %s\n"
                  % (self.args.seed, self.events, self.run, self.restarts, self.flights, self.flight_tries,
                     self.switches, self.switch_tries, found or "nothing found"))
        if found:
            result += "report: %s\n" % self.err
        with open(os.path.join(self.out, "result.txt"), "w") as f:
            f.write(result)
        sys.stdout.write(result)
        return 1 if found else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--program", required=True, help="the quillbar program of a built run-time tree")
    p.add_argument("--events", type=int, default=1000)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--out", required=True, help="folder of the walk's home, log and reports (emptied)")
    # The shared logs beside the project (or beside the folder of its worktrees).
    igc = [os.path.join(here, *[".."] * n, "shared", "data", "igc") for n in (2, 3)]
    p.add_argument("--igc", default=next((d for d in igc if os.path.isdir(d)), igc[0]))
    p.add_argument("--screen", default="1280x1024")
    p.add_argument("--pause", type=float, default=0.15, help="mean pause after an event, in seconds")
    p.add_argument("--leaks", action="store_true", help="let the leak checker report at each exit")
    args = p.parse_args()
    sys.exit(Walk(args).walk())


if __name__ == "__main__":
    main()
