/*
 * Builds the machine's screen: six pads in two lists, the sample browser and the MIDI drag handle,
 * then polls the processor every 25 ms. Each tick turns new entries of the processor's hit log
 * into ripples, ages them and repaints only the area takeChangedArea reports. The track pads carry
 * the selected track in their parameter ids, so they are rebound whenever the selection changes.
 * Opening or closing the browser resizes the content through the enclosing scaling frame when
 * there is one. Parameter writes go through the parameter objects so attachments and the host
 * follow.
 */
#include "editor/PluginEditor.h"

#include "editor/PadFaces.h"
#include "family/ScalingEditor.h"
#include "pattern/MidiBeatFile.h"
#include "processor/AudioFileReading.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
constexpr int baseWidth = 760;
constexpr int browserWidth = 250;
constexpr int baseHeight = 520;
} // namespace

GreelAudioProcessorEditor::GreelAudioProcessorEditor (GreelAudioProcessor& owner)
    : processor (owner)
{
    midiDrag.setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    // Each pad is heap-owned by its list, so the returned reference stays valid even when a later
    // push_back reallocates the vector.
    auto makePad = [this] (std::vector<std::unique_ptr<greel::PadGlyph>>& list, const juce::String& label) -> greel::PadGlyph&
    {
        auto pad = std::make_unique<greel::PadGlyph> (processor.apvts, label);
        pad->setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        list.push_back (std::move (pad));
        addAndMakeVisible (*list.back());
        return *list.back();
    };

    using namespace greel::padFaces;
    struct PadPlan
    {
        std::vector<std::unique_ptr<greel::PadGlyph>>& list;
        const char* label;
        // The draw and text fields take the function pointer types of drawPitch and textPitch, so
        // every face in the table must share those signatures.
        decltype (&drawPitch) draw;
        decltype (&textPitch) text;
        const char* tooltip;
    };
    const PadPlan pads[] = {
        { trackPads, "PITCH", drawPitch, textPitch,
          "Pitch and decay of the selected track: drag sideways to tune it up or down, up to make it ring longer." },
        { trackPads, "TONE", drawTone, textTone,
          "Tone and level of the selected track: drag sideways from dark to bright, up for louder." },
        { trackPads, "PAN", drawPan, textPan, "Where the selected track sits, left to right: drag sideways." },
        { globalPads, "GREELS", drawGreels, textGreels,
          "Greels: how much grows from the hits you plant, answers a few steps away that change from bar to bar. "
          "Drag up for more; nothing means only what you planted plays." },
        { globalPads, "SWING", drawSwing, textSwing, "Swing: drag up to make the off-beat steps late." },
        { globalPads, "LEVEL", drawLevel, textLevel, "The whole machine's level." },
    };
    // Table order fixes the indices: trackPads get PITCH, TONE and PAN, globalPads get GREELS,
    // SWING and LEVEL. The bind calls, resized and bindTrackSliders all rely on this order.
    for (const auto& plan : pads)
    {
        auto& pad = makePad (plan.list, plan.label);
        pad.draw = plan.draw;
        pad.text = plan.text;
        pad.setTooltip (plan.tooltip);
    }

    // Global pads drive only their upward axis; the empty sideways id leaves that axis unbound.
    globalPads[0]->bind ({}, "grow");
    globalPads[1]->bind ({}, "swing");
    globalPads[2]->bind ({}, "level");

    addChildComponent (browser);
    browser.onHear = [this] (const juce::File& file) { hearFile (file); };
    browser.onClose = [this] { closeBrowser(); };
    browser.onGive = [this] (const juce::File& file) { giveFileToSelectedTrack (file); };

    addAndMakeVisible (midiDrag);
    midiDrag.makeFile = [this] { return writeMidiFile(); };
    // The beat is about to play from the host's track: the machine must not play it twice.
    midiDrag.onPickUp = [this] { setParameter ("pattern", 0.0f); };
    midiDrag.setTooltip ("Drag the beat out as a MIDI file onto a track in your host (four bars, with the greels as "
                         "they grow, the swing and the softened double hits). Greel stops playing the pattern itself "
                         "when you pick it up, so it is not heard twice (the play button turns it back on). A click "
                         "saves it on your Desktop instead.");

    bindTrackSliders();

    // Hits from before the editor opened are not shown.
    hitLogRead = processor.hitLogCount.load();

    setWantsKeyboardFocus (true); // for the undo keys
    setSize (baseWidth, baseHeight);
    // Each tick ages ripples by 0.025 and drops them past 0.5, so a ripple lasts about 21 ticks,
    // roughly half a second.
    startTimer (25);
}

GreelAudioProcessorEditor::~GreelAudioProcessorEditor()
{
    // Stopped first so no tick can run while the editor is being torn down.
    stopTimer();
    // Closed in the middle of a gesture on the grid: what it did so far is one edit.
    processor.history.endEdit();
}

void GreelAudioProcessorEditor::resized()
{
    // The browser sits at x = 760, past the base width, so it only shows once opening it has
    // widened the editor.
    browser.setBounds (baseWidth, 0, browserWidth, getHeight());
    midiDrag.setBounds (358, 10, 70, 26);

    // Pad centres fall on columns 70.5 apart starting at 62: columns 4 to 6 for track pads, 7 to 9
    // for global pads. Each pad is 72 wide, so it starts 36 left of its centre, e.g. i = 0 gives
    // 62 + 282 − 36 = 308.
    for (int i = 0; i < (int) trackPads.size(); ++i)
        trackPads[(size_t) i]->setBounds ((int) (62 + (i + 4) * 70.5) - 36, 408, 72, 76);
    for (int j = 0; j < (int) globalPads.size(); ++j)
        globalPads[(size_t) j]->setBounds ((int) (62 + (j + 7) * 70.5) - 36, 408, 72, 76);
}

void GreelAudioProcessorEditor::timerCallback()
{
    for (const auto& area : tick())
        repaint (area);
}

juce::RectangleList<int> GreelAudioProcessorEditor::tick()
{
    // Unsigned arithmetic: the count may wrap after years of playing.
    const auto n = (unsigned) processor.hitLogCount.load();
    auto read = (unsigned) hitLogRead;
    // The log is a ring of 128 entries (read & 127). Unsigned subtraction gives the unread count
    // even across wrap; e.g. n = 300, read = 100 leaves 200 unread, so reading restarts at 172.
    if (n - read >= 129u)
        read = n - 128u; // older entries have been overwritten

    for (; read != n; ++read)
    {
        // Entry layout: low byte is the track, next byte the velocity out of 127, bit 16 the grown
        // flag. The ripple's step is the currently shown step, not one stored in the entry.
        const int entry = processor.hitLog[read & 127u].load();
        Ripple ripple;
        ripple.track = entry & 0xFF;
        ripple.step = processor.shownStep.load();
        ripple.velocity = (float) ((entry >> 8) & 0xFF) / 127.0f;
        ripple.grown = ((entry >> 16) & 1) != 0;
        ripples.push_back (ripple);
    }
    hitLogRead = (int) read;

    for (auto& ripple : ripples)
        ripple.age += 0.025f;
    ripples.erase (std::remove_if (ripples.begin(), ripples.end(), [] (const Ripple& r) { return r.age > 0.5f; }),
                   ripples.end());

    return takeChangedArea();
}

void GreelAudioProcessorEditor::bindTrackSliders()
{
    const auto t = selectedTrack;
    // tid builds the per-track id. PAN has no upward parameter.
    trackPads[0]->bind (GreelAudioProcessor::tid ("tune", t), GreelAudioProcessor::tid ("decay", t));
    trackPads[1]->bind (GreelAudioProcessor::tid ("tone", t), GreelAudioProcessor::tid ("lvl", t));
    trackPads[2]->bind (GreelAudioProcessor::tid ("pan", t), {});
}

void GreelAudioProcessorEditor::setBrowserOpen (bool open)
{
    browserOpen = open;
    browser.setVisible (open);
    setBaseWidth (open ? baseWidth + browserWidth : baseWidth);
    // Focus goes to the browser's tree so keys reach its list.
    if (open)
        browser.tree.grabKeyboardFocus();
}

void GreelAudioProcessorEditor::closeBrowser()
{
    browserOpen = false;
    browser.setVisible (false);
    setBaseWidth (baseWidth);
}

// Walks up the parents to find a scaling frame. If one is found, it is asked for the new content
// size so it can scale the window; otherwise the editor sizes itself.
void GreelAudioProcessorEditor::setBaseWidth (int width)
{
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (auto* frame = dynamic_cast<family::ScalingEditor*> (parent))
        {
            frame->setContentSize (width, baseHeight);
            return;
        }
    }
    setSize (width, baseHeight);
}

void GreelAudioProcessorEditor::hearFile (const juce::File& file)
{
    // A file that yields no preview kit is ignored.
    if (auto kit = greel::readPreviewKit (file))
        processor.previewKitHandOver (std::move (kit));
}

void GreelAudioProcessorEditor::giveFileToSelectedTrack (const juce::File& file)
{
    processor.loadTrackSample (selectedTrack, file);
}

juce::File GreelAudioProcessorEditor::writeMidiFile()
{
    // The exported beat is four bars long.
    return greel::writeMidiBeat (processor.makeMidiFile (4));
}

float GreelAudioProcessorEditor::value (const juce::String& id) const
{
    // An unknown id reads as 0.
    if (auto* raw = processor.apvts.getRawParameterValue (id))
        return raw->load();
    return 0.0f;
}

void GreelAudioProcessorEditor::setParameter (const juce::String& id, float plainValue)
{
    if (auto* parameter = processor.apvts.getParameter (id))
    {
        // These are the same two calls setValueNotifyingHost makes: store, then notify listeners
        // and the host. No begin or end gesture surrounds them, and an unknown id does nothing.
        const auto normalised = parameter->convertTo0to1 (plainValue);
        parameter->setValue (normalised);
        parameter->sendValueChangedMessageToListeners (normalised);
    }
}

void GreelAudioProcessorEditor::toggleParameter (const juce::String& id)
{
    // Any value above 0.5 flips to 0, anything else to 1.
    setParameter (id, value (id) > 0.5f ? 0.0f : 1.0f);
}

bool GreelAudioProcessorEditor::hasUserSound (int track) const
{
    // A track counts as user-loaded if it has its own kit, or if the legacy kit assigns it a slot
    // (index 0 or above).
    return processor.trackKits[track] != nullptr
           || (processor.legacyKit != nullptr && processor.legacyKit->assigned[(size_t) track] >= 0);
}

void GreelAudioProcessorEditor::selectTrack (int track)
{
    selectedTrack = track;
    // Rebinding happens before the repaint so the pads show the new track's values.
    bindTrackSliders();
    repaint();
}
