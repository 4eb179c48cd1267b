// Makes every format's presets from the beat files named on the command line (the build runs it on
// beats/*.beat):
//   OUT/lv2/manifest.ttl    the beats' LV2 presets, for the bundle's manifest
//   OUT/vst3/NAME.vstpreset each beat's VST3 preset, named as the beat
// A beat file the reader refuses, or a name used twice, fails the build with the reason.
#include "presets/Lv2Presets.h"
#include "presets/VstPresetFile.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <set>

namespace
{
int fail (const juce::String& problem)
{
    std::cerr << "greel_beat_presets: " << problem << "\n";
    return 1;
}

bool write (const juce::File& file, const void* data, size_t size)
{
    return file.getParentDirectory().createDirectory() && file.replaceWithData (data, size);
}

bool write (const juce::File& file, const juce::String& text)
{
    return write (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return fail ("usage: greel_beat_presets OUT BEAT_FILE...");
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // Made afresh, so a beat taken out of the library leaves nothing behind.
    for (const char* folder : { "lv2", "vst3" })
        out.getChildFile (folder).deleteRecursively();

    const auto classId = greel::vst3ComponentClassId();
    auto manifest = greel::lv2BeatManifestHead();
    std::set<juce::String> names { "default" }; // the LV2 bundle's program preset is called that
    for (int i = 2; i < argc; ++i)
    {
        const juce::File source (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        const auto file = source.getFileNameWithoutExtension();
        greel::Beat beat;
        if (! source.existsAsFile())
            return fail (source.getFullPathName() + ": no such file");
        if (auto problem = greel::readBeat (source.loadFileAsString(), beat); problem.isNotEmpty())
            return fail (source.getFullPathName() + ": " + problem);
        if (! names.insert (beat.name.toLowerCase()).second)
            return fail (source.getFullPathName() + ": another preset is named '" + beat.name + "' too");

        const auto preset = greel::vstPresetFile (classId, beat.state);
        if (! write (out.getChildFile ("vst3/" + beat.name + ".vstpreset"), preset.getData(), preset.getSize()))
            return fail ("cannot write into " + out.getFullPathName());
        manifest << greel::lv2BeatManifestEntry (file, beat);
    }
    if (! write (out.getChildFile ("lv2/manifest.ttl"), manifest))
        return fail ("cannot write into " + out.getFullPathName());
    return 0;
}
