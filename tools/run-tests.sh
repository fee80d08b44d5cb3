#!/usr/bin/env bash
# Set-up, build and every test: first the normal build (build/), then the
# naming check, then the whole suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), whose programs the end-to-end
# tests then run, and last the Windows build (build-windows/) with its tests
# under Wine.
#   tools/run-tests.sh             both
#   tools/run-tests.sh --quick     the normal build only
set -euo pipefail
cd "$(dirname "$0")/.."
# Each part's time, for keeping the whole within CI's limit.
took() { echo "run-tests: $1 took $((SECONDS - start)) s"; start=$SECONDS; }
start=$SECONDS
tools/build.sh
(cd build && ctest --output-on-failure -j "$(nproc)" --timeout 300)
took "the normal build and its tests"
[ "${1:-}" = "--quick" ] && exit 0

# The naming rule over every source file (about two minutes on two cores).
tools/check-names.sh
took "the naming check"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTOCK_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$(nproc)" --timeout 600)
took "the sanitizer build and its tests"

tools/build-windows.sh --test
took "the Windows build and its tests under Wine"
