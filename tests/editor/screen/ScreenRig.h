#pragma once

#include "tests/support/MessageLoop.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace screen
{
inline juce::Point<float> cellCentre (int row, int step)
{
    return { 112.0f + ((float) step + 0.5f) * 34.0f, 82.0f + ((float) row + 0.5f) * 37.0f };
}

inline float rowCentreY (int row)
{
    return 82.0f + ((float) row + 0.5f) * 37.0f;
}

const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// An editor over a machine, without a window; mouse gestures are fed to the editor as events.
struct EditorOver
{
    GreelAudioProcessorEditor editor;
    juce::Point<float> down;
    juce::ModifierKeys buttons = left;

    explicit EditorOver (GreelAudioProcessor& machine) : editor (machine) { editor.stopTimer(); }

    juce::MouseEvent event (juce::Point<float> at) const
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, buttons,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, const_cast<GreelAudioProcessorEditor*> (&editor),
                 const_cast<GreelAudioProcessorEditor*> (&editor), now, down, now, 1, at != down };
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = left)
    {
        down = at;
        buttons = mods;
        editor.mouseDown (event (at));
    }
    void dragTo (juce::Point<float> at) { editor.mouseDrag (event (at)); }
    void release (juce::Point<float> at) { editor.mouseUp (event (at)); }
    void click (juce::Point<float> at, juce::ModifierKeys mods = left)
    {
        press (at, mods);
        release (at);
    }
};

// Base classes are built in order: the machine exists before the screen that edits it.
struct OwnMachine
{
    GreelAudioProcessor machine;
};

// A machine and its editor without a window.
struct Rig : OwnMachine, EditorOver
{
    Rig() : EditorOver (machine) {}

    float param (const juce::String& id) const { return machine.apvts.getRawParameterValue (id)->load(); }
    void set (const juce::String& id, float plain)
    {
        auto* p = machine.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
    int cell (int row, int step) const { return machine.pattern.cell (row, step); }
    int code (int row, int step) const { return machine.pattern.effect (row, step); }
};

// A fresh empty folder, removed with the object.
struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("editor-screen");
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

// A WAV file whose channel c holds the constant (c + 1) / 10, so mixes are easy to work by hand.
inline juce::File writeWav (const juce::File& file, int frames, int channels, double rate)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.1f * (float) (c + 1));
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

using greeltest::pumpUntil;
} // namespace screen
