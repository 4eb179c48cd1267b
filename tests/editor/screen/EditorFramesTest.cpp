// The timer repaints only what changed: a screen that gets only those repaints must show, after
// every tick, exactly what a paint of the whole window shows at that moment.
#include "ScreenRig.h"

#include "family/ScalingEditor.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace screen;

namespace
{
struct Playing : OwnMachine
{
    std::unique_ptr<family::ScalingEditor> frame;
    GreelAudioProcessorEditor* editor = nullptr;
    juce::Rectangle<int> openedAt;

    explicit Playing (float scale)
    {
        auto content = std::make_unique<GreelAudioProcessorEditor> (machine);
        editor = content.get();
        editor->stopTimer();
        frame = std::make_unique<family::ScalingEditor> (machine, std::move (content));
        openedAt = frame->getBounds();
        frame->setSize (juce::roundToInt (760 * scale), juce::roundToInt (520 * scale));
        machine.prepareToPlay (44100.0, 512);
    }
    // The frame keeps its size in the user's settings when it goes: give it back the one it opened at.
    ~Playing() { frame->setBounds (openedAt); }

    void set (const juce::String& id, float plain)
    {
        auto* p = machine.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
    void play (int samples)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        juce::MidiBuffer midi;
        machine.processBlock (buffer, midi);
    }
};

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), (size_t) a.getWidth() * 4) != 0)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}
} // namespace

TEST (EditorFrames, RepaintingOnlyWhatChangedShowsEveryFrameAsAWholePaint)
{
    // Playing the default beat with greels (arcs that end at the playhead), through bar changes,
    // a muted track, a stop and a start; at the window's own size and at an uneven scale.
    for (const float scale : { 1.0f, 1.37f })
    {
        Playing rig (scale);
        rig.set ("sync", 0.0f);
        rig.set ("run", 1.0f);
        rig.set ("tempo", 200.0f);
        rig.set ("grow", 0.8f);
        const auto size = rig.frame->getLocalBounds();
        juce::Image screen (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
        int partial = 0, nothing = 0;
        for (int t = 0; t < 300; ++t)
        {
            if (t == 100)
                rig.set ("mute2", 1.0f);
            if (t == 150)
                rig.set ("run", 0.0f);
            if (t == 270)
                rig.set ("run", 1.0f);
            // About 25 ms of audio between ticks, in blocks that do not line up with them.
            rig.play (t % 3 == 0 ? 512 : 300);
            rig.play (t % 3 == 0 ? 590 : 800);

            const auto area = rig.editor->tick();
            const auto whole = area.containsRectangle (rig.editor->getLocalBounds());
            partial += ! area.isEmpty() && ! whole ? 1 : 0;
            nothing += area.isEmpty() ? 1 : 0;
            {
                juce::Graphics g (screen);
                juce::RectangleList<int> onScreen;
                for (const auto& r : area)
                    onScreen.add (rig.frame->getLocalArea (rig.editor, r));
                g.reduceClipRegion (onScreen);
                rig.frame->paintEntireComponent (g, false);
            }
            const auto expected = rig.frame->createComponentSnapshot (size, true, 1.0f);
            ASSERT_EQ (differingPixels (screen, expected), 0) << "scale " << scale << ", tick " << t;
        }
        // Most ticks while playing repaint a part; stopped, the screen comes to rest.
        EXPECT_GT (partial, 150) << scale;
        EXPECT_GT (nothing, 20) << scale;
    }
}
