#!/usr/bin/env bash
# The machine against its peers, through hosts: the same beat (the typical beat's notes, 120 bpm,
# 44.1 kHz, 512-sample blocks) rendered offline by a small lilv host of our own through the
# machine's LV2, DrumGizmo's LV2 (a kit of Hydrogen's TR-808 samples) and a no-op instrument (the
# host's own cost), and by a VST3 render loop through the machine's VST3 and a no-op; plus the
# machine with no notes at all. Rounds are interleaved; every figure is net of its host's floor
# in the same round. It prints; it does not judge. Not part of the test command.
#
#   bash bench/peers/run.sh            (ROUNDS=5 SECONDS_LONG=600 SECONDS_SHORT=10 by default)
#   BEFORE=/path/to/other/build-bench bash bench/peers/run.sh
#                                      (also the beat through another build's LV2 and VST3, in
#                                       the same rounds: the code before a change against now)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/bench/peers"
rounds=${ROUNDS:-5}
long=${SECONDS_LONG:-600}
short=${SECONDS_SHORT:-10}
build="${BUILD:-$root/build-bench}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

# The peers come from Debian: DrumGizmo, and Hydrogen for its TR-808 samples.
bash "$root/scripts/install-deps.sh" drumgizmo hydrogen

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGREEL_TESTS=OFF -DGREEL_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target lv2_render vst3_render bench_noop greel QVGreel_LV2 QVGreel_VST3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$build/bench/peers"
lv2="$build/QVGreel_artefacts/Release/LV2/QV Greel.lv2"
vst3="$build/QVGreel_artefacts/Release/VST3/QV Greel.vst3"

# The typical beat (bench/processor's TypicalBeat44k512: greels 0.35, 120 bpm) as the machine
# exports it, four bars looped.
pattern=$(python3 - <<'PY'
cells = [[0] * 16 for _ in range(8)]
for s in range(16):
    if s % 4 == 0: cells[0][s] = 112
    if s in (4, 12): cells[1][s] = 100; cells[5][s] = 90
    cells[2][s] = 80 if s % 2 == 0 else 60
    if s in (6, 14): cells[3][s] = 70
    if s in (13, 15): cells[4][s] = 85
    if s in (3, 11): cells[6][s] = 75
    if s in (7, 10): cells[7][s] = 70
print("".join("%02x" % v for row in cells for v in row))
PY
)
"$build/tools/greel" midi --pattern "$pattern" --set grow=0.35 --set tempo=120 --bars 4 --out "$work/beat.mid" >/dev/null
python3 "$here/beat.py" "$work/beat.mid" 44100 "$work/beat.txt"
python3 "$here/drumgizmo_kit.py" "$work/kit"

noop=(--uri https://pellmore.audio/bench/noop --bundle "$bin/noop.lv2")
machine=(--uri https://pellmore.audio/plugins/qv-greel --bundle "$lv2")
drumgizmo=(--uri http://drumgizmo.org/lv2 --config "$work/kit/config.xml" --wait-for-sound)
beat=(--beat "$work/beat.txt")

# One figure: the core_percent a render prints.
figure() { "$@" 2>/dev/null | sed -n 's/.*core_percent \([0-9.]*\).*/\1/p'; }

before=()
if [ -n "${BEFORE:-}" ]; then
    before=(--uri https://pellmore.audio/plugins/qv-greel --bundle "$BEFORE/QVGreel_artefacts/Release/LV2/QV Greel.lv2")
    beforeVst3="$BEFORE/QVGreel_artefacts/Release/VST3/QV Greel.vst3"
fi

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
results="$work/results"
: >"$results"
for seconds in "$short" "$long"; do
    for round in $(seq "$rounds"); do
        {
            echo "$seconds lv2_floor_silent $(figure "$bin/lv2_render" "${noop[@]}" --seconds "$seconds")"
            echo "$seconds lv2_machine_silent $(figure "$bin/lv2_render" "${machine[@]}" --seconds "$seconds")"
            echo "$seconds vst3_floor_silent $(figure "$bin/vst3_render" --noop --seconds "$seconds")"
            echo "$seconds vst3_machine_silent $(figure "$bin/vst3_render" --plugin "$vst3" --seconds "$seconds")"
            echo "$seconds lv2_floor_beat $(figure "$bin/lv2_render" "${noop[@]}" "${beat[@]}" --seconds "$seconds")"
            echo "$seconds lv2_machine_beat $(figure "$bin/lv2_render" "${machine[@]}" "${beat[@]}" --seconds "$seconds")"
            echo "$seconds lv2_drumgizmo_beat $(figure "$bin/lv2_render" "${drumgizmo[@]}" "${beat[@]}" --seconds "$seconds")"
            echo "$seconds vst3_floor_beat $(figure "$bin/vst3_render" --noop "${beat[@]}" --seconds "$seconds")"
            echo "$seconds vst3_machine_beat $(figure "$bin/vst3_render" --plugin "$vst3" "${beat[@]}" --seconds "$seconds")"
            if [ ${#before[@]} -gt 0 ]; then
                echo "$seconds lv2_before_beat $(figure "$bin/lv2_render" "${before[@]}" "${beat[@]}" --seconds "$seconds")"
                echo "$seconds vst3_before_beat $(figure "$bin/vst3_render" --plugin "$beforeVst3" "${beat[@]}" --seconds "$seconds")"
            fi
        } | sed "s/^/$round /" >>"$results"
    done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$here/report.py" "$results"
