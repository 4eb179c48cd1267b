#!/usr/bin/env bash
# Builds the plug-in in Release, installs the VST3 and LV2 bundles where hosts look, and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# ccache (when installed) then reuses objects across checkouts of the project.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
build="$root/build-release"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGREEL_TESTS=OFF -DGREEL_BENCHMARKS=OFF
cmake --build "$build" --target QVGreel_All greel QVGreel_Desktop

artefacts="$build/QVGreel_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/QV Greel.vst3" "$HOME/.lv2/QV Greel.lv2"
cp -r "$artefacts/VST3/QV Greel.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/QV Greel.lv2" "$HOME/.lv2/"
# The beats as VST3 presets, where hosts' preset browsers look; presets of the user's own there stay.
vst3presets="$HOME/.vst3/presets/Pellmore Audio/QV Greel"
mkdir -p "$vst3presets"
cp "$build/presets/beats/vst3/"*.vstpreset "$vst3presets/"
# The standalone program with its menu entry and icons, under the user's own data folder.
cmake --install "$build" --prefix "$HOME/.local" > /dev/null
if command -v update-desktop-database > /dev/null; then
    update-desktop-database -q "$HOME/.local/share/applications" || true
fi

echo
echo "Installed:"
echo "  VST3        $HOME/.vst3/QV Greel.vst3"
echo "  VST3 beats  $vst3presets"
echo "  LV2         $HOME/.lv2/QV Greel.lv2"
echo "  Standalone  $HOME/.local/bin/qv-greel (menu entry \"QV Greel\": $HOME/.local/share/applications/qv-greel.desktop)"
echo "  greel tool  $build/tools/greel"

# The demo: eight bars of the default beat, once with a little growth and once with all of it and swing.
demo="$root/out"
mkdir -p "$demo"
greel="$build/tools/greel"
"$greel" render --bars 8 --set grow=0.35 --out "$demo/default-beat-greels-35.wav"
"$greel" render --bars 8 --set grow=1 --set swing=0.5 --out "$demo/default-beat-greels-100-swing.wav"
"$greel" midi --bars 4 --set grow=0.35 --out "$demo/Greel beat.mid"

# A medley of the library: a few bars each of beats far apart, one after the other in one file.
parts=$(mktemp -d)
trap 'rm -rf "$parts"' EXIT
medley=(house:4 boom-bap:2 bossa-nova:2 shuffle:2 trap:4 jungle:4 industrial:4)
files=()
for part in "${medley[@]}"; do
    beat=${part%%:*}
    "$greel" render --beat "$beat" --bars "${part#*:}" --out "$parts/$beat.wav" > /dev/null
    files+=("$parts/$beat.wav")
done
echo
echo "The beats' medley, $demo/beats-medley.wav (greel beats lists them all):"
python3 "$root/scripts/join-wavs.py" "$demo/beats-medley.wav" "${files[@]}"

echo
echo "Demo files (32-bit float WAV at 44.1 kHz, and a four-bar MIDI file):"
ls -1 "$demo"/* | sed 's/^/  /'
