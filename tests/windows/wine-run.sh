#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, then stops that prefix's wineserver: one
# left running without a display makes a later run with a display fail.
# Usage: wine-run.sh PREFIX WINE PROGRAM [ARGUMENTS...]
set -uo pipefail
export WINEPREFIX=$1 WINEDEBUG=-all
# No Mono or Gecko: their installers would ask on a prefix's first start.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$2
shift 2
wineserver="$(dirname "$wine")/wineserver"

# A new prefix is a copy of one booted once beside it: booting takes Wine twenty seconds and
# 700 MB. Wine's own programs and libraries are shared as hard links; every other file (the
# registry among them, which Wine writes in place) is the prefix's own.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    booted="$(dirname "$WINEPREFIX")/.booted"
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$booted/system.reg" ]; then
            WINEPREFIX="$booted" "$wine" wineboot --init > /dev/null 2>&1
            WINEPREFIX="$booted" "$wineserver" -w
        fi
    ) 9> "$booted.lock"
    rm -rf "$WINEPREFIX"
    cp -al "$booted" "$WINEPREFIX"
    find "$WINEPREFIX" -type f ! -iname '*.dll' ! -iname '*.exe' -exec sh -c \
        'for f; do cp -p "$f" "$f.own" && mv -f "$f.own" "$f"; done' sh {} +
fi

"$wineserver" -k 2> /dev/null
"$wine" "$@"
status=$?
"$wineserver" -k 2> /dev/null
"$wineserver" -w 2> /dev/null
exit $status
