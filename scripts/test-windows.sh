#!/usr/bin/env bash
# Cross-builds the Windows VST3 and its tests with MinGW-w64 and runs them under Wine: the unit
# suites that make sense on Windows, the hosted VST3 (its editor under a virtual display), its
# render against the Linux VST3's, and Steinberg's validator. Uses the Linux build of the same
# checkout (build-tests, made by scripts/test.sh) for that render and for the beats' presets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The same ccache settings as the Linux builds, so a fresh clone's cross build reuses objects too.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
linux="$root/build-tests"
build="$root/build-windows"
jobs=${GREEL_JOBS:-$(nproc)}

cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGREEL_TESTS=ON -DGREEL_BENCHMARKS=ON
cmake --build "$linux" -j "$jobs" --target QVGreel_VST3 QVGreel_Beats hosted_render

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    -DGREEL_TESTS=ON -DGREEL_BENCHMARKS=OFF -DGREEL_LINUX_BUILD="$linux"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
