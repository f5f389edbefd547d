#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Each GUI
# test starts a virtual display of its own (tests/support/own_display.sh),
# so GUI and headless tests all run in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh
build=${QB_BUILD_DIR:-build}
jobs=${QB_JOBS:-$(nproc)}
cd "$build"
exec ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
