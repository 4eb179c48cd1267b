#!/bin/sh
# Installs the program into a temporary prefix, as the main job does into ~/.local, and checks
# the menu entry with desktop-file-validate, the program it starts, the icons it names, and the
# type of machine files it opens as the desktop's databases learn it.
#   desktop-entry-test.sh CMAKE BUILD-DIR
set -eu
cmake=$1
build=$2
for tool in desktop-file-validate:desktop-file-utils update-mime-database:shared-mime-info; do
    if ! command -v "${tool%%:*}" >/dev/null; then
        echo "${tool%%:*} is not installed (Debian package ${tool#*:})"
        exit 1
    fi
done
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

entry="$prefix/share/applications/qv-greel.desktop"
desktop-file-validate "$entry"
grep -qx 'Name=QV Greel' "$entry"
grep -qx 'Icon=qv-greel' "$entry"
grep -qx "Exec=\"$prefix/bin/qv-greel\" %f" "$entry"
test -x "$prefix/bin/qv-greel"

# Files named *.greel are machine files, and the program is what opens them.
grep -qx 'MimeType=application/x-qv-greel;' "$entry"
grep -qx '50:application/x-qv-greel:\*.greel' "$prefix/share/mime/globs2"
grep -qx 'application/x-qv-greel=qv-greel.desktop;' "$prefix/share/applications/mimeinfo.cache"

for size in 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/qv-greel.png"
    # A PNG's width and height stand big-endian at bytes 16 and 20.
    dimensions=$(od -An -j16 -N8 -tu1 "$icon" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
    if [ "$dimensions" != "${size}x${size}" ]; then
        echo "$icon is $dimensions"
        exit 1
    fi
done
echo "desktop entry, program, icons and file type installed and valid"
