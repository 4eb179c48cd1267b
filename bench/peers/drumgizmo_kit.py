#!/usr/bin/env python3
"""Writes a DrumGizmo kit of Hydrogen's TR-808 samples for the machine's eight notes (36 to 43:
kick, snare, hat, open hat, tom, clap, rim, perc), its MIDI map, and the plug-in's configuration
with both velocity modifiers off, so every render of the beat plays the same samples."""
import os
import sys

SAMPLES = "/usr/share/hydrogen/data/drumkits/TR808EmulationKit"
TRACKS = [("Kick", "808_Kick_Long"), ("Snare", "808_Snare_1"), ("Hat", "808_Hat_Closed"),
          ("OpenHat", "808_Hat_Open"), ("Tom", "808_Tom_Low"), ("Clap", "808_Clap"),
          ("Rim", "808_Clave"), ("Perc", "808_Conga")]


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: drumgizmo_kit.py FOLDER")
    folder = os.path.abspath(sys.argv[1])
    for sub in ("instruments", "samples"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    instruments = []
    for name, sample in TRACKS:
        audio = os.path.join(SAMPLES, sample + ".flac")
        if not os.path.exists(audio):
            raise SystemExit(f"missing {audio}: install Debian's hydrogen")
        # The kit names its files relative to the instrument's own file.
        link = os.path.join(folder, "samples", sample + ".flac")
        if not os.path.lexists(link):
            os.symlink(audio, link)
        audio = "../samples/" + sample + ".flac"
        with open(os.path.join(folder, "instruments", name + ".xml"), "w") as f:
            f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<instrument version="2.0" name="{name}">\n'
                    f' <samples>\n  <sample name="{name}-1" power="1">\n'
                    f'   <audiofile channel="Left" file="{audio}" filechannel="1"/>\n'
                    f'   <audiofile channel="Right" file="{audio}" filechannel="1"/>\n'
                    f'  </sample>\n </samples>\n</instrument>\n')
        instruments.append(f'  <instrument name="{name}" file="instruments/{name}.xml">\n'
                           f'   <channelmap in="Left" out="Left" main="true"/>\n'
                           f'   <channelmap in="Right" out="Right" main="true"/>\n  </instrument>\n')
    with open(os.path.join(folder, "drumkit.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<drumkit version="2.0" name="TR808" samplerate="44100">\n'
                ' <channels>\n  <channel name="Left"/>\n  <channel name="Right"/>\n </channels>\n'
                ' <instruments>\n' + "".join(instruments) + ' </instruments>\n</drumkit>\n')
    with open(os.path.join(folder, "midimap.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<midimap>\n'
                + "".join(f' <map note="{36 + i}" instr="{name}"/>\n' for i, (name, _) in enumerate(TRACKS))
                + '</midimap>\n')
    with open(os.path.join(folder, "config.xml"), "w") as f:
        f.write('<config version="1.0">\n'
                f'  <value name="drumkitfile">{folder}/drumkit.xml</value>\n'
                f'  <value name="midimapfile">{folder}/midimap.xml</value>\n'
                '  <value name="enable_velocity_modifier">false</value>\n'
                '  <value name="enable_velocity_randomiser">false</value>\n'
                '</config>\n')


main()
