#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. The GUI
# tests share one virtual display; the headless tests ignore it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh
build=${QB_BUILD_DIR:-build}
jobs=${QB_JOBS:-$(nproc)}
cd "$build"
exec xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
