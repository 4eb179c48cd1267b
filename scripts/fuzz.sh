#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Each run starts from the committed seeds (tests/fuzz/corpus/<target>) and grows a scratch copy
# in build-fuzz/corpus/<target>; a crash leaves its input in build-fuzz/crashes/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# ccache (when installed) then reuses objects across checkouts of the project.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# The sanitizer and fuzzing builds carry debug information; without this ccache would key them
# on the checkout's folder, and a fresh clone would build them cold.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="$root/build-fuzz"
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_state fuzz_audiofile fuzz_lv2_position)
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
# A fixed seed makes a run follow the same inputs each time (how far it gets depends on the
# machine's speed), so a bounded run in CI replays ground already covered by longer runs.
seed=${FUZZ_SEED:-1}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGREEL_FUZZ=ON -DGREEL_TESTS=OFF -DGREEL_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp"
status=0
passed=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    crashes="$build/crashes/$target"
    mkdir -p "$corpus" "$crashes"
    echo "== $target: $seconds s"
    if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -seed="$seed" -rss_limit_mb=3072 -max_len=65536 -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "$root/tests/fuzz/corpus/$target" \
        2> "$build/$target.log"; then
        status=1
        tail -n 60 "$build/$target.log"
    else
        passed=$((passed + 1))
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/$target.log" || true
done
echo "fuzz: $passed passed, $(( ${#targets[@]} - passed )) failed"
exit $status
