// The built VST3 under the treatment real hosts give it: many instances, every usual rate and
// block size, automation on every block, state calls while playing, processing from another
// thread, suspend and resume, and the editor opened while audio runs.
#include "tests/support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <thread>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadGreel (double rate = 44100.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, GREEL_VST3_BUNDLE);
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*types[0], rate, block, error);
}

// Host order: nine globals (tempo, swing, grow, level, run, pattern, length, sync, rate), then
// eight per track (tune, decay, tone, lvl, pan, mute, solo, voice).
enum Global { tempo, swing, grow, level, run, pattern, length, sync, rate };

juce::AudioProcessorParameter& param (juce::AudioPluginInstance& plugin, int index)
{
    return *plugin.getParameters()[index];
}

// The machine's own clock at 120 bpm, so the beat plays whatever the host's transport does.
void playOwnClock (juce::AudioPluginInstance& plugin)
{
    param (plugin, sync).setValue (0.0f);
    param (plugin, run).setValue (1.0f);
    param (plugin, pattern).setValue (1.0f);
    auto& t = param (plugin, tempo);
    t.setValue (t.getValueForText ("120"));
}

// Every sample a host could receive: finite and never denormal.
struct OutputCheck
{
    long bad = 0;
    long nonZero = 0;
    long zeroRun = 0;

    void take (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            bool silent = true;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                const float x = buffer.getSample (c, i);
                if (! std::isfinite (x) || (x != 0.0f && std::abs (x) < FLT_MIN))
                    ++bad;
                silent = silent && x == 0.0f;
            }
            nonZero += silent ? 0 : 1;
            zeroRun = silent ? zeroRun + 1 : 0;
        }
    }
};

void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int numSamples,
              OutputCheck& check, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, numSamples);
    block.clear();
    plugin.processBlock (block, midi);
    check.take (block, numSamples);
}

// An audio thread that plays 256-sample blocks until stop is set, resting pauseMs between them.
std::thread playUntil (std::atomic<bool>& stop, juce::AudioPluginInstance& plugin, OutputCheck& check, int pauseMs = 0)
{
    return std::thread ([&stop, &plugin, &check, pauseMs] {
        juce::AudioBuffer<float> buffer (2, 256);
        while (! stop)
        {
            process (plugin, buffer, 256, check);
            if (pauseMs > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
        }
    });
}

// The parameters an automation lane would move, leaving the clock's own settings alone.
bool automatable (int index)
{
    if (index < 9)
        return index == swing || index == grow || index == level;
    return index < 9 + 64;
}

// The value the plug-in itself would save for a parameter: the host's state wraps the plug-in's
// own block (magic, length, XML) in JUCE's Base64 form under "IComponent".
float savedPlainValue (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr
        || ! component.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText()))
        return NAN;
    auto state = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    if (state == nullptr)
        return NAN;
    for (auto* p : state->getChildWithTagNameIterator ("PARAM"))
        if (p->getStringAttribute ("id") == id)
            return (float) p->getDoubleAttribute ("value");
    return NAN;
}

// The wrapper tells the host of a new latency through the message loop: wait for it, as a host
// would, rather than for a fixed time that a loaded machine can overrun.
void expectLatencySettlesAt (juce::AudioPluginInstance& plugin, int expected)
{
    greeltest::pumpUntil ([&] { return plugin.getLatencySamples() == expected; });
    EXPECT_EQ (plugin.getLatencySamples(), expected);
}
} // namespace

TEST (HostedRobustness, ManyInstancesComeAndGo)
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> alive;
    for (int round = 0; round < 24; ++round)
    {
        alive.push_back (loadGreel());
        ASSERT_NE (alive.back(), nullptr);
        auto& plugin = *alive.back();
        playOwnClock (plugin);
        plugin.prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        OutputCheck check;
        for (int b = 0; b < 20; ++b)
            process (plugin, buffer, 256, check);
        EXPECT_EQ (check.bad, 0);
        EXPECT_GT (check.nonZero, 0);
        // Instances die in another order than they were made, some without being released.
        if (round % 3 == 2)
        {
            alive[1]->releaseResources();
            alive.erase (alive.begin() + 1);
            alive.erase (alive.begin());
        }
    }
    alive.clear();
}

TEST (HostedRobustness, EveryRateAndBlockSizePlaysCleanAndFallsSilent)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int sizes[] = { 1, 7, 64, 512, 4096, 0 }; // 0: sizes varying block by block, up to 1024
    for (double sampleRate : rates)
    {
        for (int size : sizes)
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, block " + juce::String (size));
            auto plugin = loadGreel (sampleRate, size > 0 ? size : 1024);
            ASSERT_NE (plugin, nullptr);
            playOwnClock (*plugin);
            const int maxBlock = size > 0 ? size : 1024;
            plugin->prepareToPlay (sampleRate, maxBlock);
            expectLatencySettlesAt (*plugin, std::max (8, (int) (0.0015 * sampleRate)));

            juce::AudioBuffer<float> buffer (2, maxBlock);
            OutputCheck check;
            juce::Random random (7);
            const int playSamples = (int) (0.6 * sampleRate);
            int played = 0;
            const auto& params = plugin->getParameters();
            for (int b = 0; played < playSamples; ++b)
            {
                const int n = size > 0 ? size : 1 + random.nextInt (maxBlock);
                // Automation: one parameter moves on every block.
                const int index = random.nextInt (9 + 64);
                if (automatable (index))
                    params[index]->setValue (random.nextFloat());
                juce::MidiBuffer midi;
                if (b % 50 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + b % 8, (juce::uint8) 110), n - 1);
                // Mid-way the host saves and restores the state, as an undo step would.
                if (played < playSamples / 2 && played + n >= playSamples / 2)
                {
                    juce::MemoryBlock state;
                    plugin->getStateInformation (state);
                    plugin->setStateInformation (state.getData(), (int) state.getSize());
                }
                process (*plugin, buffer, n, check, midi);
                played += n;
            }
            EXPECT_GT (check.nonZero, 0);

            // Pattern off and no MIDI: once the tails end, exact silence.
            param (*plugin, pattern).setValue (0.0f);
            const long quiet = (long) (0.5 * sampleRate);
            for (long rendered = 0; rendered < (long) (12 * sampleRate) && check.zeroRun < quiet;)
            {
                const int n = size > 0 ? size : 1 + random.nextInt (maxBlock);
                process (*plugin, buffer, n, check);
                rendered += n;
            }
            EXPECT_GE (check.zeroRun, quiet);
            EXPECT_EQ (check.bad, 0);
            plugin->releaseResources();
        }
    }
}

TEST (HostedRobustness, ZeroSampleBlocksOnlyFlushParameters)
{
    auto plugin = loadGreel();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // No message loop runs here, so only the flush can bring the value to the plug-in.
    for (float v : { 0.0f, 0.3f, 1.0f })
    {
        param (*plugin, grow).setValue (v);
        plugin->processBlock (empty, midi);
        EXPECT_NEAR (savedPlainValue (*plugin, "grow"), v, 1e-6f);
    }
    // A flush does not disturb the blocks around it.
    playOwnClock (*plugin);
    juce::AudioBuffer<float> buffer (2, 512);
    OutputCheck check;
    for (int b = 0; b < 100; ++b)
    {
        process (*plugin, buffer, 512, check);
        plugin->processBlock (empty, midi);
    }
    EXPECT_EQ (check.bad, 0);
    EXPECT_GT (check.nonZero, 0);
}

TEST (HostedRobustness, OnlyTheStereoOutputArrangementIsTaken)
{
    auto plugin = loadGreel();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    juce::AudioProcessor::BusesLayout withInput;
    withInput.inputBuses.add (juce::AudioChannelSet::stereo());
    withInput.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->setBusesLayout (withInput));
    juce::AudioProcessor::BusesLayout quad;
    quad.outputBuses.add (juce::AudioChannelSet::quadraphonic());
    EXPECT_FALSE (plugin->setBusesLayout (quad));
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

TEST (HostedRobustness, AudioRunsOnAnotherThreadAndSurvivesSuspendAndResume)
{
    auto plugin = loadGreel();
    ASSERT_NE (plugin, nullptr);
    playOwnClock (*plugin);
    OutputCheck check;
    auto playOnAudioThread = [&] (int blocks) {
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 480);
            for (int b = 0; b < blocks; ++b)
                process (*plugin, buffer, 480, check);
        });
        audio.join();
    };
    for (double sampleRate : { 48000.0, 96000.0, 44100.0 })
    {
        const long before = check.nonZero;
        plugin->prepareToPlay (sampleRate, 480);
        expectLatencySettlesAt (*plugin, (int) (0.0015 * sampleRate));
        playOnAudioThread (200);
        EXPECT_GT (check.nonZero, before);
        plugin->releaseResources();
    }
    EXPECT_EQ (check.bad, 0);
}

TEST (HostedRobustness, StateComesBackByteForByte)
{
    auto first = loadGreel();
    ASSERT_NE (first, nullptr);
    juce::Random random (3);
    for (int i = 0; i < 9 + 64; ++i)
        param (*first, i).setValue (random.nextFloat());
    juce::MemoryBlock saved, again;
    first->getStateInformation (saved);
    auto second = loadGreel();
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    second->getStateInformation (again);
    EXPECT_EQ (saved, again);
    // The plug-in's own values came across, not the defaults.
    EXPECT_NEAR (savedPlainValue (*second, "swing"), savedPlainValue (*first, "swing"), 1e-6f);
    EXPECT_NE (savedPlainValue (*second, "swing"), 0.0f);
}

TEST (HostedRobustness, TwoThreadsAutomateAtOnceWhileAudioRuns)
{
    auto plugin = loadGreel();
    ASSERT_NE (plugin, nullptr);
    playOwnClock (*plugin);
    plugin->prepareToPlay (44100.0, 256);
    std::atomic<bool> stop { false };
    OutputCheck check;
    auto audio = playUntil (stop, *plugin, check);
    auto automate = [&] (int seed) {
        juce::Random random (seed);
        for (int k = 0; k < 20000; ++k)
        {
            const int index = random.nextInt (9 + 64);
            if (automatable (index))
                param (*plugin, index).setValue (random.nextFloat());
        }
    };
    std::thread a (automate, 1), b (automate, 2);
    a.join();
    b.join();
    // Both threads end on known values: each parameter holds one of them.
    param (*plugin, grow).setValue (0.25f);
    std::thread c ([&] { param (*plugin, swing).setValue (0.75f); });
    c.join();
    stop = true;
    audio.join();
    EXPECT_EQ (check.bad, 0);
    EXPECT_FLOAT_EQ (param (*plugin, grow).getValue(), 0.25f);
    EXPECT_FLOAT_EQ (param (*plugin, swing).getValue(), 0.75f);
    for (int i = 0; i < 9 + 64; ++i)
        EXPECT_TRUE (std::isfinite (param (*plugin, i).getValue())) << i;
}

TEST (HostedRobustness, EditorOpensAndClosesWhileProcessing)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto plugin = loadGreel();
    ASSERT_NE (plugin, nullptr);
    playOwnClock (*plugin);
    plugin->prepareToPlay (44100.0, 256);
    std::atomic<bool> stop { false };
    OutputCheck check;
    auto audio = playUntil (stop, *plugin, check, 2);
    for (int round = 0; round < 4; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    stop = true;
    audio.join();
    EXPECT_EQ (check.bad, 0);
    EXPECT_GT (check.nonZero, 0);
}
