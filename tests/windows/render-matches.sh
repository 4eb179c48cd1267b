#!/usr/bin/env bash
# Renders the Linux VST3 and the Windows VST3 (under Wine) with the same host program built for
# each, and passes when the two renders are the same bytes.
# Usage: render-matches.sh OUT LINUX_RENDER LINUX_BUNDLE WINDOWS_BUNDLE WINDOWS_RENDER_COMMAND...
set -euo pipefail
out=$1 linux_render=$2 linux_bundle=$3 windows_bundle=$4
shift 4
mkdir -p "$out"
rm -f "$out/linux.raw" "$out/windows.raw"

echo "Linux:"
"$linux_render" "$linux_bundle" "$out/linux.raw"
echo "Windows:"
# Wine shows the Linux root as drive Z:.
"$@" "Z:$windows_bundle" "Z:$out/windows.raw"

ls -l "$out/linux.raw" "$out/windows.raw"
cmp "$out/linux.raw" "$out/windows.raw"
echo "bit-identical"
