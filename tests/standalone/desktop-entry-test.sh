#!/bin/sh
# Installs the program into a temporary prefix, as the main job does into ~/.local, and checks
# the menu entry with desktop-file-validate, the program it starts and the icons it names.
#   desktop-entry-test.sh CMAKE BUILD-DIR
set -eu
cmake=$1
build=$2
if ! command -v desktop-file-validate >/dev/null; then
    echo "desktop-file-validate is not installed (Debian package desktop-file-utils)"
    exit 1
fi
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

entry="$prefix/share/applications/qv-greel.desktop"
desktop-file-validate "$entry"
grep -qx 'Name=QV Greel' "$entry"
grep -qx 'Icon=qv-greel' "$entry"
grep -qx "Exec=\"$prefix/bin/qv-greel\" %f" "$entry"
test -x "$prefix/bin/qv-greel"

for size in 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/qv-greel.png"
    # A PNG's width and height stand big-endian at bytes 16 and 20.
    dimensions=$(od -An -j16 -N8 -tu1 "$icon" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
    if [ "$dimensions" != "${size}x${size}" ]; then
        echo "$icon is $dimensions"
        exit 1
    fi
done
echo "desktop entry, program and icons installed and valid"
