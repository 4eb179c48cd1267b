#!/usr/bin/env bash
# Builds everything with the tests and benchmarks, then runs the whole suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# ccache (when installed) then reuses objects across checkouts of the project.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# The sanitizer and fuzzing builds carry debug information; without this ccache would key them
# on the checkout's folder, and a fresh clone would build them cold.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="$root/build-tests"
jobs=$(nproc)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGREEL_TESTS=ON -DGREEL_BENCHMARKS=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# --- Windows: the VST3 cross-built with MinGW-w64, and its tests under Wine against this build. ---
bash "$root/scripts/test-windows.sh"

# --- Sanitizers: the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer. ---
# Any report fails the test it happens in; tests/sanitizers/ubsan.supp lists the only reports
# accepted, each JUCE's own and explained there.
asan="$root/build-asan"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGREEL_ASAN=ON -DGREEL_BENCHMARKS=OFF
cmake --build "$asan" -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp" \
    ctest --test-dir "$asan" --output-on-failure -j "$jobs"

# --- Fuzzing: each libFuzzer target for a bounded minute from its committed seeds. ---
bash "$root/scripts/fuzz.sh" 60
