#pragma once

#include "processor/PluginProcessor.h"

// The machine's own state bytes (what the VST3 and LV2 builds save) with the default kick alone,
// short and without greels, so that each kick is a clean onset after silence. withChanges adds a
// planted roll on the Clap and another tempo, so that a restore has something to carry.
// rimOnTheRight pans the kick hard left and makes the Rim (note 42, no pattern steps) short and hard
// right, so that notes sent to the Rim sound on the right channel alone, apart from the kick.
inline juce::MemoryBlock kickOnlyState (bool withChanges = false, bool rimOnTheRight = false)
{
    GreelAudioProcessor machine;
    auto set = [&] (const char* id, float plain) {
        auto* p = machine.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set ("grow", 0.0f);
    set ("decay0", 0.0f);
    set ("voice0", 3.0f);
    for (const char* mute : { "mute1", "mute2", "mute3" })
        set (mute, 1.0f);
    if (rimOnTheRight)
    {
        set ("pan0", -1.0f);
        set ("decay6", 0.0f);
        set ("voice6", 3.0f);
        set ("pan6", 1.0f);
    }
    if (withChanges)
    {
        machine.pattern.setCell (5, 3, 90);
        machine.pattern.setEffect (5, 3, 4);
        set ("tempo", 133.0f);
    }
    juce::MemoryBlock bytes;
    machine.getStateInformation (bytes);
    return bytes;
}

// The machine's state bytes as an LV2 preset in Turtle: `subject` is the preset's URI (<> for a
// state file of its own, as jalv's -l reads), with a label when one is given.
inline juce::String lv2PresetTurtle (const juce::String& subject, const juce::String& label, const juce::MemoryBlock& state)
{
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           + subject + " a pset:Preset ;\n"
           "\tlv2:appliesTo <https://pellmore.audio/plugins/qv-greel> ;\n"
           + (label.isEmpty() ? juce::String() : "\trdfs:label \"" + label + "\" ;\n")
           + "\tstate:state [ <https://pellmore.audio/plugins/qv-greel:StateString> \"" + state.toBase64Encoding() + "\" ] .\n";
}
