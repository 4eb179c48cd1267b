#!/usr/bin/env bash
# Builds the benchmarks in Release and runs every one; each prints its figure next to its goal
# (counters such as core%, speedup, goal_ms). docs/performance.md explains the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# ccache (when installed) then reuses objects across checkouts of the project.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
build="$root/build-bench"
jobs=$(nproc)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGREEL_TESTS=OFF -DGREEL_BENCHMARKS=ON
cmake --build "$build" -j "$jobs" --target engine_bench processor_bench analysis_bench editor_bench editor_load greel

# Medians of five runs: the machine may be busy with other work.
args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_display_aggregates_only=true)
"$build/bench/engine/engine_bench" "${args[@]}"
"$build/bench/processor/processor_bench" "${args[@]}"
"$build/bench/usersound/analysis_bench" "${args[@]}"
# The editor paints into a software image, but JUCE's GUI still wants a display.
# The open editor's message thread, still and playing, in a real window (10 s each).
if [ -n "${DISPLAY:-}" ]; then
    "$build/bench/editor/editor_bench" "${args[@]}"
    "$build/bench/editor/editor_load" 10
else
    xvfb-run -a "$build/bench/editor/editor_bench" "${args[@]}"
    xvfb-run -a "$build/bench/editor/editor_load" 10
fi

# Peak memory of hour-long renders, which stream to their output.
bash "$root/bench/tools/render-memory.sh" "$build/tools/greel"

# The machine against its peers through real LV2 and VST3 hosting (installs DrumGizmo and
# Hydrogen's samples from Debian); bench/peers/run.sh says how.
BUILD="$build" JOBS="$jobs" bash "$root/bench/peers/run.sh"
