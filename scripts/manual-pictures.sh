#!/usr/bin/env bash
# Makes every picture of docs/manual.md with `greel snapshot`, each from the machine state written
# on its command line below.
#   usage: scripts/manual-pictures.sh [GREEL [FOLDER]]
#   GREEL   the greel tool (default: build-release/tools/greel, which scripts/main.sh builds)
#   FOLDER  where the pictures go (default: docs/manual)
# The pictures are drawn inside a private X server of fixed size, so the effect menu can open and
# nothing of the user's own desktop (its scale, its settings) reaches them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
greel=$(realpath "${1:-$root/build-release/tools/greel}")
out=$(mkdir -p "${2:-$root/docs/manual}" && cd "${2:-$root/docs/manual}" && pwd)

if [ -z "${GREEL_PICTURES_X:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "manual-pictures: xvfb-run is missing (package xvfb)" >&2; exit 1; }
    GREEL_PICTURES_X=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$greel" "$out"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

# table FORMAT T:S=V ...   128 values, track-major: V on track T at step S, 0 elsewhere
table() {
    local format=$1 i a
    shift
    local -a values=()
    for i in {0..127}; do values[i]=0; done
    for a in "$@"; do
        local t=${a%%:*} rest=${a#*:}
        values[t * 16 + ${rest%%=*}]=${rest#*=}
    done
    for i in {0..127}; do printf "$format" "${values[i]}"; done
}
grid() { table '%02x' "$@"; } # the --pattern text: velocities 1..127
fx() { table '%x' "$@"; }     # the --effects text: effect codes 1..9

# Each picture is made by a process of its own, all at once; `finish` waits for them.
pids=()
snap() {
    local name=$1
    shift
    "$greel" snapshot "$@" --out "$out/$name.png" >/dev/null &
    pids+=($!)
}
finish() {
    local pid failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    return $failed
}

# Row centres: 100.5 + 37 r; step centres: 129 + 34 s (base coordinates, 760 by 520).
classic=(0:0=112 0:4=112 0:8=112 0:12=112 1:4=100 1:12=100 2:2=80 2:6=80 2:10=80 2:14=80 3:15=70)

# Sounds for the browser and for a track of its own, made by the machine's own voices.
sounds="$work/sounds"
mkdir -p "$sounds/loops"
"$greel" hit --track 0 --voice 3 --out "$sounds/kick linn.wav" >/dev/null
"$greel" hit --track 1 --voice 4 --out "$sounds/snare take 2.wav" >/dev/null
"$greel" hit --track 2 --voice 5 --tone 0.4 --out "$sounds/hat closed.wav" >/dev/null
"$greel" hit --track 7 --voice 2 --out "$sounds/shaker.wav" >/dev/null
"$greel" hit --track 7 --voice 4 --out "$sounds/loops/bongo.wav" >/dev/null

# --- The tour: the whole screen while playing, with the mouse over the CLAP row's buttons. ---
snap tour --pattern "$(grid "${classic[@]}" 5:12=90)" --effects "$(fx 1:12=5)" \
    --set grow=0.5 --step 6 --hover 714,285.5 \
    --annotate "glyph:0,counts/nw,at:333:75/n,cell:0:4/n,cell:1:3/sw,at:537:124/n,mute:5/nw,play,tempo,rate,voice,tone/n,swing/n,midi,file,clear,classic,resize"

# --- The grid. ---
snap grid-plant --pattern "$(grid 0:0=8 0:2=40 0:4=70 0:6=100 0:8=127)" --set grow=0 \
    --hover 503,100.5 --annotate "cell:0:0/s,cell:0:8/s,cell:0:11/s" --scale 1.5 --crop 96,54,440,90
snap grid-drag-plant --pattern "$(grid "${classic[@]}")" --set grow=0 \
    --press 163,174.5 --drag-to 197,174.5 --drag-to 231,174.5 --drag-to 265,174.5 --drag-to 299,174.5 \
    --drag-to 333,174.5 --drag-to 367,174.5 --annotate "cell:2:1/n,cell:2:7/n" --crop 20,120,660,80
snap effect-menu --pattern "$(grid "${classic[@]}")" --effects "$(fx 1:4=5)" --set grow=0 --menu 1,4 \
    --crop 220,110,270,330
snap effect-marks --pattern "$(grid 1:0=100 1:1=100 1:2=100 1:3=100 1:4=100 1:5=100 1:6=100 1:7=100 1:8=100)" \
    --effects "$(fx 1:0=1 1:1=2 1:2=3 1:3=4 1:4=5 1:5=6 1:6=7 1:7=8 1:8=9)" --set grow=0 --scale 2 \
    --annotate "at:129:120/n,at:163:120/n,at:197:120/n,at:231:120/n,at:265:120/n,at:299:120/n,at:333:120/n,at:367:120/n,at:401:120/n" \
    --crop 108,88,314,68

# --- Greels: the same planted beat in three bars. ---
beat=("${classic[@]}" 4:8=90)
snap greels-bars-1-2 --pattern "$(grid "${beat[@]}")" --set grow=0.8 --step 0 --bar 0 \
    --annotate "cell:0:0/s,at:163:88/n,cell:0:2/se" --crop 20,52,660,220
snap greels-little --pattern "$(grid "${beat[@]}")" --set grow=0.25 --crop 20,52,660,220
snap greels-all --pattern "$(grid "${beat[@]}")" --set grow=1 --crop 20,52,660,220
snap greels-bars-3-4 --pattern "$(grid "${beat[@]}")" --set grow=0.8 --step 0 --bar 2 --crop 20,52,660,220
snap greels-bar-4 --pattern "$(grid "${beat[@]}")" --set grow=0.8 --step 0 --bar 3 \
    --annotate "cell:4:12/nw,cell:4:15/ne" --crop 20,52,660,232

# --- The track column: HAT selected, OPEN HAT muted, SNARE soloed, the mouse on CLAP's M. ---
snap tracks --pattern "$(grid "${classic[@]}")" --set grow=0 --set mute3=1 --set solo1=1 --select 2 \
    --hover 688,285.5 --annotate "glyph:2,glyph:3,solo:1/ne,mute:5/nw,solo:5/n,clear:5/n" --crop 0,80,760,230

# --- Voices and your own sound. ---
snap voice --pattern "$(grid "${classic[@]}")" --set grow=0 --sample "1=$sounds/snare take 2.wav" \
    --set voice1=6 --select 1 --annotate "at:78:124/ne,voice-left,voice,voice-right,sound-clear" \
    --scale 1.5 --crop 20,82,330,400
snap drop --pattern "$(grid "${classic[@]}")" --set grow=0 --file-over 300,211.5 --crop 0,150,760,130
snap browser --pattern "$(grid "${classic[@]}")" --set grow=0 --browse "$sounds" --browse-select "snare take 2.wav" \
    --annotate "file,browser-close,browser-places,browser-parent,browser-list,browser-hint" --crop 640,0,370,520

# --- The pads. ---
snap pads --annotate "pitch,tone,pan,greels,swing,level" --press 344,432 --scale 1.5 --crop 304,378,456,110
snap pads-turned --set tune0=7 --set decay0=0.9 --set tone0=0.2 --set lvl0=-6 --set pan0=-0.6 \
    --set grow=1 --set swing=0.7 --set level=-3 --press 555,432 --scale 1.5 --crop 304,400,456,90

# --- Transport. ---
snap transport-sync --annotate "play,tempo,rate" --scale 2 --crop 38,380,200,75
snap transport-free --set sync=0 --set tempo=128 --set run=1 --set rate=3 --step 5 --scale 2 --crop 38,405,200,50
snap transport-off --set pattern=0 --scale 2 --crop 38,405,200,50
snap counts-triplets --set rate=3 --set grow=0 --scale 1.5 --crop 100,56,570,18

# --- Beats of the library, as they come. ---
for beat in trap shuffle industrial; do
    snap "beats-$beat" --beat "$beat"
done

# --- The top bar: CLEAR, CLASSIC, the MIDI handle, FILE. ---
snap top-bar --annotate "clear,classic,midi,file" --scale 1.5 --crop 200,0,560,62

# --- The window at its smallest. ---
snap small-window --scale 0.7 --annotate "resize"

finish
ls "$out"/*.png | wc -l | sed 's/$/ pictures in '"${out//\//\\/}"'/'
