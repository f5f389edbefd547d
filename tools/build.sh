#!/usr/bin/env bash
# Configures and builds the suite into build/ (or $QB_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QB_BUILD_DIR:-build}
jobs=${QB_JOBS:-$(nproc)}
# With ccache (used when installed) as the compiler launcher: the GUI targets use precompiled
# headers, which ccache caches only with these two.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
launcher=()
if command -v ccache >/dev/null && [ "${QB_CCACHE:-1}" != 0 ]; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${QB_BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j "$jobs"
