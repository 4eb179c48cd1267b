#!/usr/bin/env bash
# LV2's own tools on a copy of the built bundle: lv2ls lists exactly the plug-in's URI, lv2info
# describes it (presets included) without a word on stderr and with no e-mail that is a file,
# lv2_validate finds no error in its Turtle.
# Usage: lv2-tools-test.sh <bundle folder>. Fails when a tool is missing.
set -euo pipefail
uri="https://pellmore.audio/plugins/qv-greel"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lv2"
cp -r "$1" "$work/lv2/QV Greel.lv2"

listed=$(LV2_PATH="$work/lv2" lv2ls)
[ "$listed" = "$uri" ] || { echo "lv2ls listed: $listed"; exit 1; }

LV2_PATH="$work/lv2" lv2info "$uri" >"$work/info.txt" 2>"$work/info.err"
[ ! -s "$work/info.err" ] || { echo "lv2info warned:"; cat "$work/info.err"; exit 1; }
grep -q "Name: *QV Greel" "$work/info.txt"
grep -q "Author: *Pellmore Audio" "$work/info.txt"
! grep -q "Author Email: *file:" "$work/info.txt" || { grep "Author Email" "$work/info.txt"; exit 1; }

# lv2_validate passes its arguments on unquoted: run it where the file names have no spaces. The
# beats' presets are in the manifest.
cd "$work/lv2/QV Greel.lv2"
report=$(lv2_validate manifest.ttl dsp.ttl ui.ttl 2>&1)
echo "$report" | grep -q "^Found 0 errors" || { echo "$report" | grep -v '^Skipping'; exit 1; }
