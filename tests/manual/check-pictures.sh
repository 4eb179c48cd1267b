#!/usr/bin/env bash
# Remakes every picture of docs/manual.md into a private folder and fails when one differs from the
# committed file, when one is missing, or when the manual shows a picture the script does not make.
#   usage: check-pictures.sh GREEL SOURCE_ROOT
set -euo pipefail
greel=$1
root=$2
committed="$root/docs/manual"
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT

bash "$root/scripts/manual-pictures.sh" "$greel" "$fresh" >/dev/null

rm -f remade-*.png
status=0
made=$(cd "$fresh" && ls *.png)
kept=$(cd "$committed" && ls *.png)
if [ "$made" != "$kept" ]; then
    echo "docs/manual/ holds other pictures than scripts/manual-pictures.sh makes:"
    diff <(echo "$kept") <(echo "$made") || true
    status=1
fi

for name in $made; do
    if [ -f "$committed/$name" ] && ! cmp -s "$fresh/$name" "$committed/$name"; then
        # Left beside the test for a look; scripts/manual-pictures.sh remakes the committed one.
        cp "$fresh/$name" "remade-$name"
        echo "docs/manual/$name differs from the screen as drawn now (see $PWD/remade-$name)"
        status=1
    fi
done

for name in $(grep -o 'manual/[A-Za-z0-9_-]*\.png' "$root/docs/manual.md" | sed 's#manual/##' | sort -u); do
    if ! grep -qx "$name" <<<"$made"; then
        echo "docs/manual.md shows $name, which scripts/manual-pictures.sh does not make"
        status=1
    fi
done
for name in $made; do
    grep -q "manual/$name" "$root/docs/manual.md" || { echo "docs/manual.md does not show $name"; status=1; }
done
exit $status
