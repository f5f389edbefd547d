#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc, as the normal build) into build-asan/ (or $QB_ASAN_BUILD_DIR) and runs
# every test there; arguments go to ctest (e.g. -R Igc). Run it before ending
# an issue. The first fault ends its test with the report on the output;
# leaks count as faults, except the known ones of the GTK stack listed in
# tools/sanitize/lsan.supp. GUI tests get displays of their own as in the
# normal build; the benchmarks are not built.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build=${QB_ASAN_BUILD_DIR:-build-asan}
jobs=${QB_JOBS:-$(nproc)}
here=$(pwd)

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS"
QB_BUILD_DIR=$build QB_JOBS=$jobs bash tools/build.sh \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DQB_BUILD_BENCH=OFF -DQB_TEST_TIMEOUT=600

# The programs the tests start inherit these settings.
# Full stacks on allocation (GLib has no frame pointers), so that the leak
# suppressions can name the function that made an allocation.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$here/tools/sanitize/lsan.supp:print_suppressions=0"
# GLib's slice allocator hides frees from the leak checker; the desktop
# accessibility bridge (a D-Bus session of its own) is of no use on a
# virtual display.
export G_SLICE=always-malloc
export NO_AT_BRIDGE=1
cd "$build"
exec ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
