// Sounds dropped on track rows, auditioned from the browser, and the MIDI handle's callbacks.
#include "ScreenRig.h"

#include "family/ScalingEditor.h"

#include <gtest/gtest.h>

using namespace screen;

TEST (EditorDrop, DropPositionMapsToTheRowInsideTheGridsBand)
{
    struct Case
    {
        int x, y, track;
    };
    // The grid band runs from x 20 to 664 and y 82 to 377, with eight rows of 37 px. For example,
    // y 200 gives (200 - 82) / 37 = 3.2, so row 3.
    const Case cases[] = {
        { 20, 90, 0 },   { 19, 90, -1 },  { 664, 150, 1 }, { 665, 150, -1 }, { 400, 82, 0 },
        { 400, 81, -1 }, { 400, 377, 7 }, { 400, 378, -1 }, { 60, 200, 3 },   { 300, 470, -1 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.editor.fileDragEnter ({ "/tmp/a.wav" }, c.x, c.y);
        EXPECT_TRUE (rig.editor.dragOver);
        EXPECT_EQ (rig.editor.dropTrack, c.track) << c.x << ", " << c.y;
        // A drag move re-maps the row, so the highlight follows the pointer.
        rig.editor.fileDragMove ({ "/tmp/a.wav" }, 400, 100);
        EXPECT_EQ (rig.editor.dropTrack, 0);
        // Leaving clears both the highlight and the row.
        rig.editor.fileDragExit ({ "/tmp/a.wav" });
        EXPECT_FALSE (rig.editor.dragOver);
        EXPECT_EQ (rig.editor.dropTrack, -1);
    }
}

TEST (EditorDrop, ThreeFilesDroppedOnSnareLoadOnlyTheFirstAndSelectSnare)
{
    TempFolder temp;
    const auto first = writeWav (temp.folder.getChildFile ("first.wav"), 2000, 1, 44100.0);
    const auto second = writeWav (temp.folder.getChildFile ("second.wav"), 3000, 2, 44100.0);
    const auto third = writeWav (temp.folder.getChildFile ("third.wav"), 4000, 1, 44100.0);

    Rig rig;
    // Enter comes first, as a host would send it; the drop then carries three files.
    rig.editor.fileDragEnter ({ first.getFullPathName() }, 300, (int) rowCentreY (1));
    rig.editor.filesDropped ({ first.getFullPathName(), second.getFullPathName(), third.getFullPathName() }, 300,
                             (int) rowCentreY (1));

    EXPECT_FALSE (rig.editor.dragOver);
    EXPECT_EQ (rig.editor.dropTrack, -1);
    ASSERT_NE (rig.machine.trackKits[1], nullptr);
    EXPECT_EQ (rig.machine.trackSampleNames[1], "first");
    // Only the first file is loaded, as its 2000-sample length shows.
    EXPECT_EQ (rig.machine.trackKits[1]->mono.size(), 2000u);
    EXPECT_EQ (juce::roundToInt (rig.param ("voice1")), 6);
    EXPECT_EQ (rig.editor.selectedTrack, 1);
    // Selecting the track rebinds the track pads to that track's parameters.
    EXPECT_EQ (rig.editor.trackPads[0]->xParam, rig.machine.apvts.getParameter ("tune1"));
    for (int t = 0; t < 8; ++t)
        if (t != 1)
            EXPECT_EQ (rig.machine.trackKits[t], nullptr) << t;
}

TEST (EditorDrop, ADropOutsideTheGridLoadsNothingAndClearsTheHighlight)
{
    TempFolder temp;
    const auto file = writeWav (temp.folder.getChildFile ("x.wav"), 2000, 1, 44100.0);
    Rig rig;
    rig.editor.fileDragEnter ({ file.getFullPathName() }, 300, 100);
    ASSERT_EQ (rig.editor.dropTrack, 0);
    // One drop lands right of the grid and one below it; neither may load anything.
    rig.editor.filesDropped ({ file.getFullPathName() }, 700, 100);
    rig.editor.filesDropped ({ file.getFullPathName() }, 300, 400);
    EXPECT_EQ (rig.editor.dropTrack, -1);
    EXPECT_FALSE (rig.editor.dragOver);
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (rig.machine.trackKits[t], nullptr);
    EXPECT_EQ (rig.editor.selectedTrack, 0);
}

TEST (EditorDrop, ABrowserItemDroppedOnARowLoadsTheBrowsersSelectedFile)
{
    TempFolder temp;
    const auto file = writeWav (temp.folder.getChildFile ("clap.wav"), 1500, 1, 44100.0);
    Rig rig;

    // Only items described as "greelfile" are accepted; any other description is refused.
    juce::DragAndDropTarget::SourceDetails item { "greelfile", &rig.editor.browser.tree, { 400, (int) rowCentreY (5) } };
    juce::DragAndDropTarget::SourceDetails other { "somethingelse", &rig.editor.browser.tree, { 400, 100 } };
    EXPECT_TRUE (rig.editor.isInterestedInDragSource (item));
    EXPECT_FALSE (rig.editor.isInterestedInDragSource (other));
    EXPECT_TRUE (rig.editor.shouldDrawDragImageWhenOver());

    rig.editor.browser.showFolder (temp.folder);
    rig.editor.browser.tree.refresh(); // the tree's root item still names the home folder
    // Selection is retried until the tree has listed the file and the selection takes.
    ASSERT_TRUE (pumpUntil ([&]
    {
        rig.editor.browser.tree.setSelectedFile (file);
        return rig.editor.browser.tree.getSelectedFile() == file;
    }));

    // The row comes from the drag item's position, here row 5's centre.
    rig.editor.itemDragEnter (item);
    EXPECT_TRUE (rig.editor.dragOver);
    EXPECT_EQ (rig.editor.dropTrack, 5);
    rig.editor.itemDropped (item);
    EXPECT_FALSE (rig.editor.dragOver);
    EXPECT_EQ (rig.editor.dropTrack, -1);
    ASSERT_NE (rig.machine.trackKits[5], nullptr);
    EXPECT_EQ (rig.machine.trackSampleNames[5], "clap");
    EXPECT_EQ (rig.editor.selectedTrack, 5);

    // The file vanished after it was listed: nothing is loaded.
    file.deleteFile();
    juce::DragAndDropTarget::SourceDetails onKick { "greelfile", &rig.editor.browser.tree, { 400, 90 } };
    // The drop still takes the browser's selection, which now names a deleted file. Neither a load
    // nor a change of selection follows.
    rig.editor.itemDropped (onKick);
    EXPECT_EQ (rig.machine.trackKits[0], nullptr);
    EXPECT_EQ (rig.editor.selectedTrack, 5);
}

TEST (EditorBrowser, HearingAFileHandsTheFirstFiveSecondsToThePreviewVoice)
{
    TempFolder temp;
    Rig rig;
    // The request counter is compared with its value at the start, so only this test's handoffs
    // are counted.
    const auto before = rig.machine.previewRequests.load();

    // 80000 stereo samples at 8000 Hz is 10 s; the first 5 s is 40000 samples.
    rig.editor.browser.onHear (writeWav (temp.folder.getChildFile ("long.wav"), 80000, 2, 8000.0));
    ASSERT_EQ (rig.machine.previewRequests.load(), before + 1);
    const auto* kit = rig.machine.previewKitPtr.load();
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit, rig.machine.previewKit.get());
    EXPECT_EQ (kit->rate, 8000.0);
    ASSERT_EQ (kit->mono.size(), 40000u); // 5 s of 10 s
    // Judging by the expected values, the written file has 0.1 in the left channel and 0.2 in the
    // right; the mono buffer holds their mean.
    EXPECT_NEAR (kit->mono[123], (0.1f + 0.2f) / 2.0f, 1.0e-5f);
    ASSERT_EQ (kit->left.size(), 40000u);
    EXPECT_NEAR (kit->left[0], 0.1f, 1.0e-5f);
    EXPECT_NEAR (kit->right[39999], 0.2f, 1.0e-5f);
    // The preview kit has one slice covering all of its samples at unity gain, and no slot
    // assigned.
    ASSERT_EQ (kit->slices.size(), 1u);
    EXPECT_EQ (kit->slices[0].start, 0);
    EXPECT_EQ (kit->slices[0].length, 40000);
    EXPECT_EQ (kit->slices[0].gain, 1.0f);
    for (auto a : kit->assigned)
        EXPECT_EQ (a, -1);

    // Mono files keep no channels of their own.
    rig.editor.browser.onHear (writeWav (temp.folder.getChildFile ("mono.wav"), 64, 1, 44100.0));
    EXPECT_EQ (rig.machine.previewRequests.load(), before + 2);
    EXPECT_EQ (rig.machine.previewKitPtr.load()->mono.size(), 64u);
    EXPECT_TRUE (rig.machine.previewKitPtr.load()->left.empty());

    // Too short, or not sound at all: the running preview stays.
    const auto* kept = rig.machine.previewKitPtr.load();
    // A 64-sample file is accepted and a 63-sample one is not, so 64 is the shortest sound
    // accepted here.
    rig.editor.browser.onHear (writeWav (temp.folder.getChildFile ("short.wav"), 63, 1, 44100.0));
    const auto text = temp.folder.getChildFile ("notes.wav");
    text.replaceWithText ("not a sound");
    rig.editor.browser.onHear (text);
    EXPECT_EQ (rig.machine.previewRequests.load(), before + 2);
    EXPECT_EQ (rig.machine.previewKitPtr.load(), kept);
}

TEST (EditorBrowser, GivingAFileLoadsItOnTheSelectedTrack)
{
    TempFolder temp;
    Rig rig;
    rig.editor.selectedTrack = 6;
    rig.editor.browser.onGive (writeWav (temp.folder.getChildFile ("wood.wav"), 1000, 1, 44100.0));
    ASSERT_NE (rig.machine.trackKits[6], nullptr);
    EXPECT_EQ (rig.machine.trackSampleNames[6], "wood");
}

TEST (EditorMidi, PickingUpTheHandleStopsThePatternAndItsFileHoldsTheBeat)
{
    Rig rig;
    // The pattern parameter starts above 0.5; picking up the handle drops it below.
    ASSERT_GT (rig.param ("pattern"), 0.5f);
    rig.editor.midiDrag.onPickUp();
    EXPECT_LT (rig.param ("pattern"), 0.5f);

    // Growth is off so the MIDI file holds only the planted hits.
    rig.set ("grow", 0.0f);
    const auto file = rig.editor.midiDrag.makeFile();
    EXPECT_EQ (file.getFileName(), "Greel beat.mid");
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    ASSERT_TRUE (in.openedOk() && midi.readFrom (in));
    ASSERT_EQ (midi.getNumTracks(), 1);
    int kicks = 0;
    for (const auto* event : *midi.getTrack (0))
        if (event->message.isNoteOn() && event->message.getNoteNumber() == 36)
            ++kicks;
    EXPECT_EQ (kicks, 16) << "four bars of the default beat's four kicks, nothing grown";
}

TEST (EditorLayout, ChildrenSitWhereTheScreenPutsThem)
{
    Rig rig;
    EXPECT_EQ (rig.editor.getBounds(), juce::Rectangle<int> (0, 0, 760, 520));
    EXPECT_EQ (rig.editor.midiDrag.getBounds(), juce::Rectangle<int> (358, 10, 70, 26));
    EXPECT_EQ (rig.editor.browser.getBounds(), juce::Rectangle<int> (760, 0, 250, 520));
    EXPECT_FALSE (rig.editor.browser.isVisible());
    // Pads are spaced 70 or 71 px apart.
    const int xs[] = { 308, 378, 449, 519, 590, 660 };
    const char* labels[] = { "PITCH", "TONE", "PAN", "GREELS", "SWING", "LEVEL" };
    for (int i = 0; i < 6; ++i)
    {
        // The first three pads are track pads and the last three are global pads.
        auto& pad = i < 3 ? *rig.editor.trackPads[(size_t) i] : *rig.editor.globalPads[(size_t) i - 3];
        EXPECT_EQ (pad.getBounds(), juce::Rectangle<int> (xs[i], 408, 72, 76)) << labels[i];
        EXPECT_EQ (pad.label, labels[i]);
        EXPECT_TRUE (pad.isVisible());
    }
    EXPECT_EQ (rig.editor.globalPads[0]->yParam, rig.machine.apvts.getParameter ("grow"));
    EXPECT_EQ (rig.editor.globalPads[1]->yParam, rig.machine.apvts.getParameter ("swing"));
    EXPECT_EQ (rig.editor.globalPads[2]->yParam, rig.machine.apvts.getParameter ("level"));
    // The LEVEL pad has no sideways axis.
    EXPECT_EQ (rig.editor.globalPads[2]->xParam, nullptr);
    EXPECT_EQ (rig.editor.trackPads[0]->yParam, rig.machine.apvts.getParameter ("decay0"));
}

TEST (EditorLayout, TheHostGetsTheScreenInsideTheScalingFrameAndTheBrowserWidensIt)
{
    GreelAudioProcessor machine;
    std::unique_ptr<juce::AudioProcessorEditor> frame (machine.createEditor());
    ASSERT_NE (dynamic_cast<family::ScalingEditor*> (frame.get()), nullptr);
    EXPECT_EQ (frame->getWidth(), 760);
    EXPECT_EQ (frame->getHeight(), 520);

    GreelAudioProcessorEditor* editor = nullptr;
    // The editor sits two levels below the frame, inside the frame's content holder.
    for (auto* child : frame->getChildren())
        for (auto* grandChild : child->getChildren())
            if (auto* e = dynamic_cast<GreelAudioProcessorEditor*> (grandChild))
                editor = e;
    ASSERT_NE (editor, nullptr);

    // 1140 wide is scale 1.5. Opening the browser widens the content to 1010 and the window to
    // 1010 * 1.5 = 1515.
    frame->setSize (1140, 780);
    editor->setBrowserOpen (true);
    EXPECT_EQ (frame->getWidth(), 1515);
    EXPECT_EQ (frame->getHeight(), 780);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1010, 520));
    editor->setBrowserOpen (false);
    // Closing the browser returns to 760 content at the same scale, so the window is 1140 again.
    EXPECT_EQ (frame->getWidth(), 1140);
    EXPECT_EQ (editor->getWidth(), 760);
}
