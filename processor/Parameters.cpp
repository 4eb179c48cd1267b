/*
 * Builds the plug-in's parameter layout: nine global parameters, then eight for each of the eight
 * tracks. Each track's ids are made by tid from a prefix and the track number. floatParam makes
 * every continuous control with a linear range and a step. voiceList gives each track's sound
 * choice the names that voiceName picks for that track.
 */
#include "processor/PluginProcessor.h"
#include "processor/TrackSlots.h"

namespace
{
// Ids carry version hint 1 and are never renamed: hosts store automation under them.
juce::ParameterID id (const juce::String& name) { return { name, 1 }; }

// A skew of 1 keeps the range linear, and the step snaps values. For tempo, steps of 0.1 across 40
// to 220 give 1801 positions. The label is shown with the value and may be empty.
std::unique_ptr<juce::AudioParameterFloat> floatParam (const juce::String& pid, const juce::String& name,
                                                       float start, float end, float step, float def,
                                                       const juce::String& label = {})
{
    return std::make_unique<juce::AudioParameterFloat> (id (pid), name,
                                                        juce::NormalisableRange<float> (start, end, step, 1.0f), def,
                                                        juce::AudioParameterFloatAttributes().withLabel (label));
}

// One name per voice, in voice order, so the index the choice parameter stores is the voice index
// that voiceName takes.
juce::StringArray voiceList (int track)
{
    juce::StringArray names;
    for (int v = 0; v < greel::numVoices; ++v)
        names.add (GreelAudioProcessor::voiceName (track, v));
    return names;
}
} // namespace

// Plain concatenation with no separator: tune and 3 give tune3. The parameter ids and the saved
// sample keys are both built this way, so its output must not change.
juce::String GreelAudioProcessor::tid (const char* prefix, int track)
{
    return juce::String (prefix) + juce::String (track);
}

const char* GreelAudioProcessor::voiceName (int track, int voice)
{
    // Tracks 6 and 7 each have their own list; every other track uses the common one.
    const auto& list = track == 6 ? greel::rimVoices : track == 7 ? greel::percVoices : greel::commonVoices;
    // An out-of-range voice is clamped: -1 gives the first name and anything past the end gives
    // the last.
    return list[juce::jlimit (0, greel::numVoices - 1, voice)];
}

juce::AudioProcessorValueTreeState::ParameterLayout GreelAudioProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("tempo", "Tempo", 40.0f, 220.0f, 0.1f, 100.0f, "bpm"),
                floatParam ("swing", "Swing", 0.0f, 1.0f, 0.01f, 0.0f),
                floatParam ("grow", "Greels", 0.0f, 1.0f, 0.01f, 0.35f),
                floatParam ("level", "Level", -24.0f, 6.0f, 0.1f, 0.0f, "dB"),
                std::make_unique<juce::AudioParameterBool> (id ("run"), "Run", false),
                std::make_unique<juce::AudioParameterBool> (id ("pattern"), "Play the pattern", true),
                std::make_unique<juce::AudioParameterInt> (id ("length"), "Steps", 4, 16, 16),
                std::make_unique<juce::AudioParameterBool> (id ("sync"), "Sync to host", true),
                std::make_unique<juce::AudioParameterChoice> (id ("rate"), "Rate",
                                                              juce::StringArray (greel::rateNames, 5), 1));

    // The order of the add calls fixes the parameters' indices: first the globals, then the tracks
    // one after another.
    for (int t = 0; t < 8; ++t)
    {
        const juce::String name (greel::trackPrefixes[t]);
        // The defaults for tone and sound come from per-track tables, so each track starts with
        // its own sound.
        layout.add (floatParam (tid ("tune", t), name + " tune", -12.0f, 12.0f, 0.01f, 0.0f),
                    floatParam (tid ("decay", t), name + " decay", 0.0f, 1.0f, 0.001f, 0.5f),
                    floatParam (tid ("tone", t), name + " tone", 0.0f, 1.0f, 0.001f, greel::defaultTone[t]),
                    floatParam (tid ("lvl", t), name + " level", -30.0f, 6.0f, 0.1f, 0.0f, "dB"),
                    floatParam (tid ("pan", t), name + " pan", -1.0f, 1.0f, 0.001f, 0.0f),
                    std::make_unique<juce::AudioParameterBool> (id (tid ("mute", t)), name + " mute", false),
                    std::make_unique<juce::AudioParameterBool> (id (tid ("solo", t)), name + " solo", false),
                    std::make_unique<juce::AudioParameterChoice> (id (tid ("voice", t)), name + " sound",
                                                                  voiceList (t), greel::defaultVoice[t]));
    }
    return layout;
}
