// What the open editor costs its message thread: the machine's own window (its scaling frame)
// on a display, an audio thread processing blocks in real time, and the message loop running,
// with the machine stopped and then playing its default beat. Prints the message thread's CPU
// time as a share of one core next to the goals. Needs a display (xvfb-run gives one).
//
//   editor_load [seconds per case, 10 by default] [blank | still | playing]
#include "editor/PluginEditor.h"
#include "family/ScalingEditor.h"
#include "processor/PluginProcessor.h"
#include "tests/support/BareDisplay.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace
{
double threadSeconds();

// A host's window around the plug-in's frame. It paints first and paints over its children
// last, so the time between the two is what painting the frame and the editor took.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::Component& frameToShow)
    {
        addAndMakeVisible (frameToShow);
        setSize (frameToShow.getWidth(), frameToShow.getHeight());
    }
    void paint (juce::Graphics&) override { paintStarted = threadSeconds(); }
    void paintOverChildren (juce::Graphics&) override { painting += threadSeconds() - paintStarted; }

    double painting = 0.0;

private:
    double paintStarted = 0.0;
};

// The editor, with the time its ticks take.
class TimedEditor : public GreelAudioProcessorEditor
{
public:
    using GreelAudioProcessorEditor::GreelAudioProcessorEditor;
    void timerCallback() override
    {
        const double start = threadSeconds();
        GreelAudioProcessorEditor::timerCallback();
        ticking += threadSeconds() - start;
    }
    double ticking = 0.0;
};

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

void set (GreelAudioProcessor& machine, const char* id, float plain)
{
    auto* p = machine.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

struct Share
{
    double thread = 0.0; // the whole message thread
    double editor = 0.0; // the editor's ticks and the window's painting
};

// The message thread's share of a core over `seconds` with the editor open on `machine`; with
// `blank`, a plain window of the same size instead: the framework's own floor.
Share messageThreadShare (GreelAudioProcessor& machine, double seconds, bool blank)
{
    constexpr int block = 512;
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (block / 44100.0);
        auto next = std::chrono::steady_clock::now();
        while (! stop.load())
        {
            machine.processBlock (buffer, midi);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    });

    TimedEditor* editor = nullptr;
    std::unique_ptr<juce::Component> frame;
    if (blank)
    {
        frame = std::make_unique<juce::Component>();
        frame->setSize (760, 520);
    }
    else
    {
        auto content = std::make_unique<TimedEditor> (machine);
        editor = content.get();
        frame = std::make_unique<family::ScalingEditor> (machine, std::move (content));
    }
    auto window = std::make_unique<HostWindow> (*frame);
    window->setTopLeftPosition (40, 40);
    window->addToDesktop (juce::ComponentPeer::windowIsResizable);
    window->setVisible (true);
    auto* loop = juce::MessageManager::getInstance();
    loop->runDispatchLoopUntil (1500); // the window maps and paints itself whole first
    const double ticking = editor != nullptr ? editor->ticking : 0.0, painting = window->painting;
    const double before = threadSeconds();
    loop->runDispatchLoopUntil ((int) (seconds * 1000.0));
    Share share;
    share.thread = 100.0 * (threadSeconds() - before) / seconds;
    share.editor = 100.0 * ((editor != nullptr ? editor->ticking - ticking : 0.0) + window->painting - painting) / seconds;
    window.reset();
    if (! blank)
        machine.editorBeingDeleted (static_cast<juce::AudioProcessorEditor*> (frame.get()));
    frame.reset();
    stop.store (true);
    audio.join();
    return share;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 10.0;
    if (! (seconds > 0.0))
    {
        std::fprintf (stderr, "usage: editor_load [seconds per case]\n");
        return 2;
    }
    // The frame writes its scale to the shared settings file: keep the user's own out of it.
    const auto home = juce::File::createTempFile ("editor-load-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    greel::testing::makeWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    struct Case
    {
        const char* name;
        const char* key;
        bool playing, blank;
        double goal;
    };
    const juce::String only = argc > 2 ? argv[2] : "";
    for (const Case c : { Case { "a blank window (the floor)", "blank", false, true, 0.0 },
                          Case { "the editor, still (stopped)", "still", false, false, 0.5 },
                          Case { "the editor, playing the default beat", "playing", true, false, 2.0 } })
    {
        if (only.isNotEmpty() && only != c.key)
            continue;
        GreelAudioProcessor machine;
        set (machine, "sync", 0.0f);
        set (machine, "tempo", 120.0f);
        set (machine, "run", c.playing ? 1.0f : 0.0f);
        machine.prepareToPlay (44100.0, 512);
        const auto share = messageThreadShare (machine, seconds, c.blank);
        std::printf ("%-38s message thread %5.2f %% of a core", c.name, share.thread);
        if (! c.blank)
            std::printf (", of which the editor's ticks and painting %5.3f %%   goal %.1f %%", share.editor, c.goal);
        std::printf ("\n");
    }
    home.deleteRecursively();
    return 0;
}
