#!/usr/bin/env python3
"""Joins WAV files of 32-bit float samples, as `greel render` writes them, end to end into one.
Each part fades out over its last 10 ms, so a drum still ringing where it ends does not click off.
Prints where each part starts.
    usage: join-wavs.py OUT.wav PART.wav...
"""
import array
import os
import struct
import sys


def fail(why):
    sys.exit("join-wavs: " + why)


def read(path):
    """The 'fmt ' chunk's bytes and the samples of a WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        fail(path + " is not a WAV file")
    chunks, at = {}, 12
    while at + 8 <= len(data):
        name, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        chunks[name] = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    fmt = chunks.get(b"fmt ")
    if fmt is None or b"data" not in chunks or struct.unpack("<HHIIHH", fmt[:16])[0] != 3:
        fail(path + " is not a WAV file of 32-bit float samples")
    samples = array.array("f")
    samples.frombytes(chunks[b"data"])
    if sys.byteorder != "little":
        samples.byteswap()
    return fmt, samples


def main(out, parts):
    fmt, joined, starts = None, array.array("f"), []
    for path in parts:
        part_fmt, samples = read(path)
        if fmt is not None and part_fmt != fmt:
            fail(path + " has another sample rate or channel count than " + parts[0])
        fmt = part_fmt
        channels, rate = struct.unpack("<HI", fmt[2:8])
        fade = min(len(samples) // channels, rate // 100)
        for i in range(fade):
            gain = (fade - 1 - i) / fade
            for c in range(channels):
                samples[len(samples) - (fade - i) * channels + c] *= gain
        starts.append((len(joined) / channels / rate, os.path.splitext(os.path.basename(path))[0]))
        joined.extend(samples)
    if sys.byteorder != "little":
        joined.byteswap()
    body = joined.tobytes()
    with open(out, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(body)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(body)) + body)
    for seconds, name in starts:
        print("  %d:%04.1f  %s" % (seconds // 60, seconds % 60, name))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        fail("usage: join-wavs.py OUT.wav PART.wav...")
    main(sys.argv[1], sys.argv[2:])
