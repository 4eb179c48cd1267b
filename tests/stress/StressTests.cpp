// The audio thread renders blocks as fast as it can while this thread, as the host's message
// thread, edits the pattern, moves parameters, loads, clears and auditions sounds and saves and
// restores whole states. Under ThreadSanitizer this is the proof that the two threads share only
// what the design lets them share.
#include "StressSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
double runSeconds()
{
    const char* text = std::getenv ("GREEL_STRESS_SECONDS");
    // atof returns 0 for text it cannot parse, so such text, like zero or a negative value, falls
    // back to five seconds.
    const double seconds = text != nullptr ? std::atof (text) : 0.0;
    return seconds > 0.0 ? seconds : 5.0;
}

// Starts rendering as soon as it is built; finish must run before destruction, or the joinable
// std::thread ends the program.
struct AudioThread
{
    GreelAudioProcessor& machine;
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<long> badSamples { 0 };
    std::thread thread;

    explicit AudioThread (GreelAudioProcessor& m) : machine (m)
    {
        // The thread starts in the constructor body, after stop, blocks and badSamples are already
        // initialised.
        thread = std::thread ([this] { run(); });
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Reserved up front, so adding an event in the loop does not need to grow the buffer.
        midi.ensureSize (256);
        uint32_t seed = 1;
        while (! stop.load())
        {
            seed = seed * 1664525u + 1013904223u;
            // Mostly a usual block size, sometimes a ragged one, now and then a single sample.
            const int size = (seed >> 28) == 0 ? 1 : (seed >> 27) < 6 ? (int) (seed >> 8) % 512 + 1 : 256;
            // Wraps the same channel pointers with a shorter length, so no block allocates.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, size);
            midi.clear();
            // About one block in five gets a note-on for notes 36 to 43, at an offset inside the
            // block.
            if ((seed >> 20) % 5 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (int) (seed >> 12) % 8, (juce::uint8) 100),
                               (int) (seed >> 4) % size);
            machine.processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < size; ++i)
                    if (! std::isfinite (block.getSample (c, i)) || std::abs (block.getSample (c, i)) > 2.0f)
                        badSamples.fetch_add (1);
            blocks.fetch_add (1);
        }
    }

    void finish()
    {
        stop = true;
        thread.join();
    }
};

struct Counts
{
    long cells = 0, parameters = 0, loads = 0, installs = 0, clears = 0, previews = 0, saves = 0, restores = 0;
    long total() const { return cells + parameters + loads + installs + clears + previews + saves + restores; }
};
} // namespace

TEST (Stress, MessageThreadChangesEverythingWhileTheAudioThreadPlays)
{
    const auto folder = juce::File::createTempFile ("greel-stress");
    folder.createDirectory();
    const juce::File files[] = {
        stress::writeWav (folder.getChildFile ("mono.wav"), { stress::burst (44100, 11025, 0.8f, 1) }, 44100.0),
        stress::writeWav (folder.getChildFile ("stereo.wav"),
                          { stress::burst (96000, 24000, 0.7f, 2), stress::burst (96000, 24000, 0.5f, 3) }, 48000.0),
        stress::writeWav (folder.getChildFile ("long.wav"),
                          { stress::burst (220500, 22050, 0.9f, 4), stress::burst (220500, 22050, 0.9f, 5) }, 22050.0),
        stress::writeWav (folder.getChildFile ("float.wav"), { stress::burst (8000, 2000, 1.5f, 6) }, 8000.0, 32),
        stress::writeWav (folder.getChildFile ("tiny.wav"), { stress::burst (63, 63, 0.5f, 7) }, 44100.0),
        folder.getChildFile ("missing.wav"),
    };
    folder.getChildFile ("noise.wav").replaceWithText ("RIFF not really a wave file");

    GreelAudioProcessor machine;
    machine.prepareToPlay (44100.0, 512);
    auto set = [&machine] (const char* id, float plain) {
        auto* p = machine.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set ("sync", 0.0f);
    set ("run", 1.0f);
    set ("tempo", 240.0f);
    set ("grow", 1.0f);

    // A plain state plus mono and stereo legacy variants; these three stay in the pool for the
    // whole run.
    const auto plain = stress::saved (machine);
    const auto legacyMono = stress::withLegacySound (plain, stress::burst (8000, 2000, 0.8f, 8), nullptr);
    const auto rightChannel = stress::burst (6000, 1500, 0.6f, 10);
    const auto legacyStereo = stress::withLegacySound (plain, stress::burst (6000, 1500, 0.6f, 9), &rightChannel);
    std::vector<juce::MemoryBlock> states { plain, legacyMono, legacyStereo };

    auto& parameters = machine.getParameters();
    // A fixed seed repeats the same sequence of edits, though thread timing still varies.
    juce::Random random (20240601);
    Counts done;
    AudioThread audio (machine);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (runSeconds());
    while (std::chrono::steady_clock::now() < end)
    {
        const int track = random.nextInt (8);
        const auto& file = files[(size_t) random.nextInt ((int) std::size (files))];
        // Out of 40: 13 cell edits, 14 parameter moves, 2 loads, 1 install, 2 clears, 6 previews,
        // 1 save and 1 restore.
        switch (random.nextInt (40))
        {
            case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
            case 12:
                machine.pattern.setCell (track, random.nextInt (16), random.nextInt (128));
                machine.pattern.setEffect (track, random.nextInt (16), random.nextInt (10));
                ++done.cells;
                break;
            case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23:
            case 24: case 25: case 26:
            {
                // Any parameter but the play switches, which stay on so the pattern keeps playing.
                auto* p = parameters[random.nextInt (parameters.size())];
                if (p != machine.apvts.getParameter ("run") && p != machine.apvts.getParameter ("pattern"))
                    p->setValueNotifyingHost (random.nextFloat());
                ++done.parameters;
                break;
            }
            case 27: case 28:
                machine.loadTrackSample (track, file);
                ++done.loads;
                break;
            case 29:
                machine.installTrackSample (track, stress::burst (2000 + random.nextInt (20000), 3000, 0.7f, 11),
                                            44100.0, "made", {}, {});
                ++done.installs;
                break;
            case 30: case 31:
                machine.clearTrackSample (track);
                ++done.clears;
                break;
            case 32: case 33: case 34: case 35: case 36: case 37:
                // The preview file is read on this thread; the audio side only receives the
                // finished kit.
                if (auto kit = greel::readPreviewKit (file))
                    machine.previewKitHandOver (std::move (kit));
                ++done.previews;
                break;
            case 38:
                states.push_back (stress::saved (machine));
                // The pool is capped at 12 by dropping index 3, the oldest save, so the three
                // starting states always remain.
                if (states.size() > 12)
                    states.erase (states.begin() + 3);
                ++done.saves;
                break;
            default:
            {
                const auto& state = states[(size_t) random.nextInt ((int) states.size())];
                machine.setStateInformation (state.getData(), (int) state.getSize());
                // A restored state may have the play switches off; turning them back on keeps the
                // pattern running.
                set ("run", 1.0f);
                set ("pattern", 1.0f);
                ++done.restores;
                break;
            }
        }
        // Waits 0 to 3 ms between edits, so edits land at varying points in the audio thread's
        // blocks.
        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (3000)));
    }

    // Pattern off: once every tail has ended, nothing may still sound.
    set ("pattern", 0.0f);
    const long blocksBeforeSilence = audio.blocks.load();
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    audio.finish();
    EXPECT_EQ (audio.badSamples.load(), 0);
    // Blocks rendered during the 50 ms pause show the audio thread was still running when the
    // pattern stopped.
    EXPECT_GT (audio.blocks.load(), blocksBeforeSilence);

    // The longest tail: a four-second sound at the lowest tune and a pitched step, or a preview.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int blocksToIdle = 0;
    // The limit is 40 × 44100 / 512 = 3445 blocks, about forty seconds.
    for (; blocksToIdle < 40 * 44100 / 512 && ! stress::allVoicesIdle (machine); ++blocksToIdle)
        machine.processBlock (buffer, midi);
    EXPECT_TRUE (stress::allVoicesIdle (machine));
    // The limiter's look-ahead still holds the last few milliseconds.
    for (int b = 0; b < 3; ++b)
        machine.processBlock (buffer, midi);
    // The sum of the two channels' magnitudes must be exactly zero, not just small.
    EXPECT_EQ (buffer.getMagnitude (0, 0, 512) + buffer.getMagnitude (1, 0, 512), 0.0f);

    // The final state survives a round trip through a new instance byte for byte.
    const auto last = stress::saved (machine);
    GreelAudioProcessor other;
    other.setStateInformation (last.getData(), (int) last.getSize());
    const auto again = stress::saved (other);
    // On a mismatch, the message names which attributes or parameters changed.
    EXPECT_TRUE (again == last) << stress::stateDifferences (last, again).toStdString();

    std::printf ("stress: %ld operations (%ld cells, %ld parameters, %ld loads, %ld installs, %ld clears, "
                 "%ld previews, %ld saves, %ld restores), %ld blocks rendered, %d blocks until every voice was idle\n",
                 done.total(), done.cells, done.parameters, done.loads, done.installs, done.clears, done.previews,
                 done.saves, done.restores, audio.blocks.load(), blocksToIdle);
    // Restores are 1 case in 40, so a run this long is expected to do some.
    EXPECT_GT (done.restores, 0);
    EXPECT_GT (audio.blocks.load(), 1000);
    folder.deleteRecursively();
}

// What the stress run above found, in its shortest form: a legacy sound survives the restore of a
// state without one, and the next save must still read back to the same bytes.
TEST (Stress, StateSavedAfterMixedRestoresComesBackByteForByte)
{
    GreelAudioProcessor machine;
    const auto plain = stress::saved (machine);
    const auto legacy = stress::withLegacySound (plain, stress::burst (8000, 2000, 0.8f, 8), nullptr);
    machine.setStateInformation (legacy.getData(), (int) legacy.getSize());
    // Restoring the plain state after the legacy one leaves the legacy sound in place, as the
    // comment above the test says.
    machine.setStateInformation (plain.getData(), (int) plain.getSize());
    const auto first = stress::saved (machine);

    GreelAudioProcessor other;
    other.setStateInformation (first.getData(), (int) first.getSize());
    const auto again = stress::saved (other);
    // The second instance must save exactly the bytes it was given.
    EXPECT_TRUE (again == first) << stress::stateDifferences (first, again).toStdString();
}
