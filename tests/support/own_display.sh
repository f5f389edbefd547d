#!/usr/bin/env bash
# Test launcher of the GUI test programs: runs the command on a virtual
# display of its own, so GUI tests run in parallel without sharing a
# pointer, a keyboard focus or a clipboard. Listing the tests needs no
# display. Without Xvfb the command runs on the display at hand (if any).
set -u
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done
if ! command -v Xvfb >/dev/null; then
  echo "own_display.sh: Xvfb is missing; using DISPLAY=${DISPLAY:-}" >&2
  exec "$@"
fi

# A screen of 1600 x 1200 pixels; a test whose name holds "Screen<W>x<H>"
# ("...OnAScreen1600x1000") gets a screen of that size.
screen=1600x1200
for arg in "$@"; do
  if [[ "$arg" == --gtest_filter=* && "$arg" =~ Screen([0-9]+)x([0-9]+) ]]; then
    screen="${BASH_REMATCH[1]}x${BASH_REMATCH[2]}"
  fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/qbdisplay.XXXXXX") || exit 1
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server picks a free display number itself and writes it to the pipe
# once it takes clients (no race between parallel tests for a number). It
# ends by itself when its last client goes.
mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -terminate \
  3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 </dev/null &
xvfb=$!
number=
read -r -t 60 number <"$dir/displayfd"
if [ -z "$number" ]; then
  echo "own_display.sh: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
# The test's display has no session bus nor accessibility bus: without
# this the toolkit of every program on it looks for one, and each look
# may wait out the bus's time limit on a busy machine.
NO_AT_BRIDGE=1 DISPLAY=":$number" "$@"
rc=$?
exit $rc
