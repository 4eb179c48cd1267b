/*
 * Sets up a machine from the machine options and writes its MIDI file of --bars bars, then counts
 * the note-ons on the file's first track and reports the bars and hits. The machine starts fresh
 * each run, and applyTo's first problem refuses the command before any file is written.
 */
#include "processor/PluginProcessor.h"
#include "tools/Command.h"
#include "tools/MachineOptions.h"
#include "tools/Options.h"
#include "tools/OutputFile.h"
#include "tools/Wording.h"

#include <memory>

namespace greel::cli
{
namespace
{
struct MidiOptions
{
    MachineOptions machine;
    long bars = 4;
    std::string out;
};
} // namespace

CommandRun midiCommand (CLI::App& app)
{
    auto o = std::make_shared<MidiOptions>();
    o->machine.addTo (app);
    addWhole (app, "--bars", o->bars, 1, 1000, "pattern bars of the beat; the file ends where the last one does");
    addText (app, "--out", "FILE.mid", o->out, "the MIDI file to write", fileToWrite, Need::required);

    return [o] (const Console& console)
    {
        GreelAudioProcessor machine;
        if (auto problem = o->machine.applyTo (machine); ! problem.empty())
            return console.refuse (problem);
        // The tool's machine plays on its own clock, so its tempo is the tempo parameter.
        machine.shownTempo.store (machine.apvts.getRawParameterValue ("tempo")->load());

        const auto beat = machine.makeMidiFile ((int) o->bars);
        // A failed write returns its code at once, and no summary is printed.
        if (const int code = writeOutput (console, o->out, [&] (juce::OutputStream& out) { return beat.writeTo (out); }); code != 0)
            return code;
        long notes = 0;
        // Only track 0 is counted, so the hit count covers the note-ons on that track alone.
        const auto& track = *beat.getTrack (0);
        for (int i = 0; i < track.getNumEvents(); ++i)
            notes += track.getEventPointer (i)->message.isNoteOn() ? 1 : 0;
        // Read after applyTo, so a --set of length or rate is reflected in the bars reported.
        const int length = (int) machine.apvts.getRawParameterValue ("length")->load();
        const int rate = (int) machine.apvts.getRawParameterValue ("rate")->load();
        // Standard output may be the file itself.
        auto& said = o->out == "-" ? console.err : console.out;
        said << o->out << ": " << barsHeard (o->bars, length, rate) << ", " << counted (notes, "hit") << "\n";
        return 0;
    };
}
} // namespace greel::cli
