#!/usr/bin/env bash
# Peak memory of long renders, which stream to their output: the goal is under 64 MB however long
# the render. Prints each render's peak resident size and time; judges nothing.
# Usage: bench/tools/render-memory.sh [path/to/greel]   (default: build-bench/tools/greel)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
greel=${1:-$root/build-bench/tools/greel}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

measure() {
    local what=$1
    shift
    # The summary goes to standard error when the data goes to standard output.
    /usr/bin/time -f "%M %e" -o "$folder/time" "$greel" render "$@" > /dev/null 2> "$folder/said" \
        || { cat "$folder/said" >&2; exit 1; }
    awk -v what="$what" '{ printf "%-62s peak %6.1f MB (goal < 64)  %6.1f s\n", what, $1 / 1024, $2 }' "$folder/time"
}

measure "one hour at 44.1 kHz, to a file" --seconds 3600 --out "$folder/hour.wav"
rm -f "$folder/hour.wav"
measure "House, 1000 bars, to /dev/null" --beat house --bars 1000 --out /dev/null
measure "one hour at 384 kHz (an RF64 file), to /dev/null" --seconds 3600 --rate 384000 --out /dev/null
measure "one hour at 44.1 kHz, 16 bits, looped, to standard output" --seconds 3600 --bits 16 --loop --out -
