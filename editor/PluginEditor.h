#pragma once

#include "editor/PadGlyph.h"
#include "family/FileBrowserPanel.h"
#include "pattern/MidiDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class GreelAudioProcessor;

// The machine's screen, drawn at a fixed 760 by 520 (1010 by 520 with the sample browser
// open); the scaling frame around it takes care of the window's size.
class GreelAudioProcessorEditor : public juce::Component,
                                  public juce::FileDragAndDropTarget,
                                  public juce::DragAndDropContainer,
                                  public juce::DragAndDropTarget,
                                  public juce::Timer
{
public:
    explicit GreelAudioProcessorEditor (GreelAudioProcessor&);
    ~GreelAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    // Undo and redo of the pattern's edits.
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override;

    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int x, int y) override;
    void fileDragEnter (const juce::StringArray&, int x, int y) override;
    void fileDragExit (const juce::StringArray&) override;
    void fileDragMove (const juce::StringArray&, int x, int y) override;

    void timerCallback() override;
    // One tick of the timer: new hits become ripples, ripples age; returns what must be repainted.
    juce::RectangleList<int> tick();

    struct Cell
    {
        int row = -1, step = -1;
    };
    static Cell cellAt (juce::Point<float>);
    static int glyphAt (juce::Point<float>);

    // The count shown above a step at a rate choice, and a name cut to fit the voice box.
    static juce::String countLabel (int step, int rate);
    static juce::String voiceBoxName (const juce::String& name);

    void stepVoice (int direction);
    void fxMenu (int row, int step);
    // The effect menu as it opens for a cell, and what a chosen id does to that cell.
    juce::PopupMenu buildFxMenu (int row, int step) const;
    void applyFxChoice (int row, int step, int id);
    void setBrowserOpen (bool open);
    void bindTrackSliders();

    // Browser and MIDI handle callbacks.
    void hearFile (const juce::File&);
    void closeBrowser();
    void giveFileToSelectedTrack (const juce::File&);
    juce::File writeMidiFile();

    struct Ripple
    {
        int track = 0;
        int step = -1;
        float age = 0.0f;
        float velocity = 0.0f;
        bool grown = false;
    };

    int dropTrack = -1;
    juce::Point<float> mousePos { -100.0f, -100.0f };
    GreelAudioProcessor& processor;
    std::vector<std::unique_ptr<greel::PadGlyph>> trackPads;
    std::vector<std::unique_ptr<greel::PadGlyph>> globalPads;
    family::FileBrowserPanel browser;
    bool browserOpen = false;
    greel::MidiDrag midiDrag;
    int selectedTrack = 0;
    int hoveredTrack = -1;
    int hoveredRow = -1, hoveredStep = -1;
    float gridX = 112.0f, gridY = 82.0f;
    float cellW = 34.0f, cellH = 37.0f;
    bool dragOver = false;
    int dragMode = 0;
    float startTempo = 100.0f;
    int dragRow = -1, dragStep = -1;
    int startVelocity = 0;
    int startY = 0;
    bool moved = false;
    std::vector<Ripple> ripples;
    int hitLogRead = 0;

    // What the screen shows, so that a tick repaints only what changed (EditorFrames.cpp).
    struct Shown
    {
        // Parameters, cells, effect codes, the mouse and the editor's own modes: when any of
        // these changes, the whole face is repainted.
        static constexpr int faceSize = 7 + 3 * 8 + 2 * 128 + 9;
        std::array<float, faceSize> face {};
        std::array<const void*, 9> kits {};
        std::array<juce::String, 8> names;
        // What moves while the machine plays, repainted where it is.
        int step = -1, bar = 0;
        std::array<float, 8> levels {};
        std::vector<juce::Rectangle<int>> ripples;
        bool valid = false;
    };
    Shown shown;
    // What the editor would show now.
    Shown capture() const;
    // The parts of the face that differ from what it last showed, which becomes what it shows.
    juce::RectangleList<int> takeChangedArea();

private:
    // Parameters in their own units; setting goes through the parameter object so that
    // attachments and the host hear of it.
    float value (const juce::String& id) const;
    void setParameter (const juce::String& id, float plainValue);
    void toggleParameter (const juce::String& id);
    bool hasUserSound (int track) const;
    void selectTrack (int track);
    void setBaseWidth (int width);
    int dropTargetAt (juce::Point<float>) const;
    void pressPlay();
    void clearTrack (int track);

    void addStepArea (juce::RectangleList<int>& area, const Shown& frame) const;

    // Drawing, in the order paint runs it.
    void paintGrid (juce::Graphics&, int length, float grow, int shownStep, int bar);
    void paintRipples (juce::Graphics&);
    void paintTrackGlyphs (juce::Graphics&);
    void paintVoiceSelector (juce::Graphics&);
    void paintMuteSolo (juce::Graphics&);
    void paintDropTarget (juce::Graphics&);
    void paintTransport (juce::Graphics&, int shownStep);
    void paintTextButtons (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GreelAudioProcessorEditor)
};
