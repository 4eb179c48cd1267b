#!/usr/bin/env python3
"""Turns a Standard MIDI File into the peer renders' beat file: "loop FRAMES", then one line
"FRAME STATUS NOTE VELOCITY" per note message, at the given sample rate. The loop is the file's
whole bars (4/4 at its tempo)."""
import sys


def read_vlq(data, i):
    value = 0
    while True:
        b = data[i]
        i += 1
        value = (value << 7) | (b & 0x7F)
        if b < 0x80:
            return value, i


def notes_of(path):
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        raise SystemExit(f"{path} is not a MIDI file")
    division = int.from_bytes(data[12:14], "big")
    if division & 0x8000:
        raise SystemExit("SMPTE time in the MIDI file is not supported")
    i, tempo, events = 8 + int.from_bytes(data[4:8], "big"), 500000, []
    while i < len(data):
        length = int.from_bytes(data[i + 4:i + 8], "big")
        chunk, i = data[i + 8:i + 8 + length], i + 8 + length
        j, tick, status = 0, 0, 0
        while j < len(chunk):
            delta, j = read_vlq(chunk, j)
            tick += delta
            if chunk[j] == 0xFF:
                kind = chunk[j + 1]
                size, j = read_vlq(chunk, j + 2)
                if kind == 0x51:
                    tempo = int.from_bytes(chunk[j:j + 3], "big")
                j += size
                continue
            if chunk[j] in (0xF0, 0xF7):
                size, j = read_vlq(chunk, j + 1)
                j += size
                continue
            if chunk[j] & 0x80:
                status, j = chunk[j], j + 1
            kind = status & 0xF0
            size = 1 if kind in (0xC0, 0xD0) else 2
            if kind in (0x80, 0x90):
                events.append((tick, status, chunk[j], chunk[j + 1]))
            j += size
    return division, tempo, sorted(events)


def main():
    if len(sys.argv) != 4:
        raise SystemExit("usage: beat.py FILE.mid RATE OUT.txt")
    division, tempo, events = notes_of(sys.argv[1])
    rate = float(sys.argv[2])
    seconds_per_tick = tempo / 1e6 / division
    last = max((t for t, *_ in events), default=0)
    bars = last // (4 * division) + 1
    with open(sys.argv[3], "w") as out:
        out.write(f"loop {round(bars * 4 * division * seconds_per_tick * rate)}\n")
        for tick, status, note, velocity in events:
            out.write(f"{round(tick * seconds_per_tick * rate)} {status} {note} {velocity}\n")


main()
