#!/usr/bin/env bash
# Plays an LV2 plug-in in a Linux host on a private JACK server (dummy driver) whose transport the
# tests' own client (jack-timeline) masters, plays by its script and records from the host's
# first two outputs.
#   transport-session.sh <jack-timeline> <LV2_PATH> <script> <prefix> <period> jalv <plug-in URI> <state folder>
#   transport-session.sh <jack-timeline> <LV2_PATH> <script> <prefix> <period> qtractor <session> <sequencer stand-in>
# jalv runs headless; Qtractor under a virtual display, with the stand-in for the ALSA sequencer
# preloaded, in a home of its own (<prefix>.home). Exit 0: played, the recording is at <prefix>.*;
# 75: a host (jackd, jalv or Qtractor) died or never came up, worth a run afresh; anything else: a
# failure.
set -u
timeline=$1 lv2path=$2 script=$3 prefix=$4 period=$5 host=$6
# One server name a host: JACK keeps a few server slots in shared memory, and a server that had to
# be killed leaves its slot taken until a server of the same name starts again.
export JACK_DEFAULT_SERVER="greel-transport-$host" LV2_PATH="$lv2path"
host_pid= timeline_pid=
# The server runs synchronously (-S): each cycle waits for every client, so what the recorder
# hears in a cycle is what the host played for that cycle's frame.
jackd -S -r -d dummy -r 48000 -p "$period" > "$prefix.jackd.log" 2>&1 &
jackd_pid=$!
# jackd does not always end on SIGTERM: what is still there after five seconds is killed. The host
# runs in a process group of its own (Qtractor's with its virtual display).
stop() {
    exec 3>&- 2>/dev/null
    for target in "$timeline_pid" "${host_pid:+-$host_pid}" "$jackd_pid"; do
        [ -n "$target" ] || continue
        kill -- "$target" 2>/dev/null
        for _ in $(seq 50); do kill -0 -- "$target" 2>/dev/null || break; sleep 0.1; done
        kill -9 -- "$target" 2>/dev/null
    done
    wait 2>/dev/null
}
trap stop EXIT
jack_wait -w -t 10 > /dev/null || exit 75

case "$host" in
jalv)
    # jalv reads commands from its input and quits at its end: the input stays open until the end.
    mkfifo "$prefix.commands"
    setsid jalv -x -n greel -l "$8" "$7" < "$prefix.commands" > "$prefix.host.log" 2>&1 &
    host_pid=$!
    exec 3> "$prefix.commands"
    pattern='^greel:.*out'
    ;;
qtractor)
    mkdir -p "$prefix.home"
    HOME="$prefix.home" setsid xvfb-run -a env LD_PRELOAD="$8" qtractor "$7" > "$prefix.host.log" 2>&1 &
    host_pid=$!
    pattern='^Qtractor:Master/out_'
    ;;
*)
    exit 2
    ;;
esac
ports=
for _ in $(seq 300); do
    ports=$(jack_lsp 2>/dev/null | grep "$pattern" | head -2)
    [ "$(echo "$ports" | grep -c .)" = 2 ] && break
    kill -0 "$host_pid" 2>/dev/null || exit 75
    sleep 0.1
done
[ "$(echo "$ports" | grep -c .)" = 2 ] || exit 75

"$timeline" "$script" "$prefix" > "$prefix.timeline.log" 2>&1 &
timeline_pid=$!
for _ in $(seq 100); do
    grep -q ready "$prefix.timeline.log" 2>/dev/null && break
    sleep 0.1
done
jack_connect "$(echo "$ports" | sed -n 1p)" timeline:in_l && jack_connect "$(echo "$ports" | sed -n 2p)" timeline:in_r || exit 75
wait "$timeline_pid" || exit 1
timeline_pid=
kill -0 "$host_pid" 2>/dev/null || exit 75
kill -0 "$jackd_pid" 2>/dev/null || exit 75
exit 0
