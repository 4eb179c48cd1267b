#!/usr/bin/env bash
# Plays an LV2 plug-in in jalv, headless, on a private JACK server (dummy driver) whose transport
# the tests' own client (jack-timeline) masters, plays by its script and records from the
# plug-in's first two outputs.
#   transport-session.sh <jack-timeline> <LV2_PATH> <plug-in URI> <state folder> <script> <prefix> <period>
# Exit 0: played, the recording is at <prefix>.*; 75: a host (jackd or jalv) died or never came
# up, worth a run afresh; anything else: a failure.
set -u
timeline=$1 lv2path=$2 uri=$3 state=$4 script=$5 prefix=$6 period=$7
export JACK_DEFAULT_SERVER="greel-transport-$$-$RANDOM" LV2_PATH="$lv2path"
jalv_pid= timeline_pid=
jackd -r -d dummy -r 48000 -p "$period" > "$prefix.jackd.log" 2>&1 &
jackd_pid=$!
# jackd does not always end on SIGTERM: what is still there after two seconds is killed.
stop() {
    exec 3>&- 2>/dev/null
    for pid in $timeline_pid $jalv_pid $jackd_pid; do
        kill "$pid" 2>/dev/null
        for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
    done
    wait 2>/dev/null
}
trap stop EXIT
jack_wait -w -t 10 > /dev/null || exit 75

# jalv reads commands from its input and quits at its end: the input stays open until the end.
mkfifo "$prefix.commands"
jalv -x -n greel -l "$state" "$uri" < "$prefix.commands" > "$prefix.jalv.log" 2>&1 &
jalv_pid=$!
exec 3> "$prefix.commands"
ports=
for _ in $(seq 100); do
    ports=$(jack_lsp 2>/dev/null | grep '^greel:' | grep -i out | head -2)
    [ "$(echo "$ports" | grep -c .)" = 2 ] && break
    kill -0 "$jalv_pid" 2>/dev/null || exit 75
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
kill -0 "$jalv_pid" 2>/dev/null || exit 75
kill -0 "$jackd_pid" 2>/dev/null || exit 75
exit 0
