#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and
# runs the whole test suite there, viewer tests included, with no display. Any sanitizer
# report, leaks included, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-asan

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIMEVIEW_SANITIZE=ON -DMIMEVIEW_WERROR=ON \
    -DMIMEVIEW_BUILD_VIEWER=ON -DMIMEVIEW_BUILD_TESTS=ON >/dev/null
ninja -C "$build"

export QT_QPA_PLATFORM=offscreen
# abort_on_error: a report ends the process at once and ctest sees a crash, whatever the
# program would have returned.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
