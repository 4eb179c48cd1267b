#!/usr/bin/env python3
"""Reads run.sh's lines "ROUND SECONDS NAME PERCENT" and prints the net figures (each render less
its host's floor in the same round), their median and range over the rounds, and the ratios."""
import statistics
import sys
from collections import defaultdict

raw = defaultdict(dict)
for line in open(sys.argv[1]):
    parts = line.split()
    if len(parts) == 4:
        raw[(int(parts[1]), int(parts[0]))][parts[2]] = float(parts[3])

NETS = [
    ("the machine's LV2, no notes at all", "lv2_machine_silent", "lv2_floor_silent", "<= 0.005"),
    ("the machine's VST3, no notes at all", "vst3_machine_silent", "vst3_floor_silent", "<= 0.005"),
    ("the machine's LV2, the beat", "lv2_machine_beat", "lv2_floor_beat", "<= DrumGizmo"),
    ("DrumGizmo's LV2, the beat", "lv2_drumgizmo_beat", "lv2_floor_beat", ""),
    ("the machine's VST3, the beat", "vst3_machine_beat", "vst3_floor_beat", "within 10 % of the LV2"),
    ("the other build's LV2, the beat", "lv2_before_beat", "lv2_floor_beat", ""),
    ("the other build's VST3, the beat", "vst3_before_beat", "vst3_floor_beat", ""),
]
RATIOS = [
    ("machine LV2 / DrumGizmo LV2", "the machine's LV2, the beat", "DrumGizmo's LV2, the beat", "<= 1"),
    ("machine VST3 / machine LV2", "the machine's VST3, the beat", "the machine's LV2, the beat", "0.9 .. 1.1"),
    ("other build's LV2 / DrumGizmo LV2", "the other build's LV2, the beat", "DrumGizmo's LV2, the beat", ""),
    ("machine LV2 / other build's LV2", "the machine's LV2, the beat", "the other build's LV2, the beat", ""),
]


def spread(values, digits):
    med = statistics.median(values)
    return f"{med:.{digits}f} ({min(values):.{digits}f} .. {max(values):.{digits}f})"


for seconds in sorted({s for s, _ in raw}):
    rounds = [raw[k] for k in sorted(raw) if k[0] == seconds]
    print(f"\n{seconds} s renders, {len(rounds)} rounds: % of one core, net of the host; median (range)")
    print(f"| {'Instrument (same host)':40} | {'Net % of a core':28} | Goal |")
    nets = {}
    for label, name, floor, goal in NETS:
        values = [r[name] - r[floor] for r in rounds if name in r and floor in r]
        if values:
            nets[label] = values
            print(f"| {label:40} | {spread(values, 4):28} | {goal} |")
    floors = [r["lv2_floor_beat"] for r in rounds if "lv2_floor_beat" in r]
    if floors:
        print(f"| {'(the lilv host, no-op, the beat)':40} | {spread(floors, 4):28} | |")
    for label, top, bottom, goal in RATIOS:
        if top in nets and bottom in nets:
            ratios = [a / b for a, b in zip(nets[top], nets[bottom]) if b > 0]
            if ratios:
                print(f"| {label:40} | {spread(ratios, 2):28} | {goal} |")
