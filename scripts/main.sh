#!/usr/bin/env bash
# Builds the plug-in in Release, installs the VST3 and LV2 bundles where hosts look, and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-release"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGREEL_TESTS=OFF -DGREEL_BENCHMARKS=OFF
cmake --build "$build" --target QVGreel_All greel

artefacts="$build/QVGreel_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/QV Greel.vst3" "$HOME/.lv2/QV Greel.lv2"
cp -r "$artefacts/VST3/QV Greel.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/QV Greel.lv2" "$HOME/.lv2/"

echo
echo "Installed:"
echo "  VST3        $HOME/.vst3/QV Greel.vst3"
echo "  LV2         $HOME/.lv2/QV Greel.lv2"
echo "  Standalone  $artefacts/Standalone/QV Greel"
echo "  greel tool  $build/tools/greel"
echo
"$build/tools/greel" params
