// Proves that block processing never allocates memory and never takes a lock: this test binary
// replaces the global allocation functions and interposes the pthread locking calls, and counts
// every call made on the thread that runs processBlock while it runs.
#include "Rig.h"
#include "../standalone/FakeDevices.h"

#include "processor/Lv2PatchBridge.h"
#include "processor/Lv2TimeReader.h"
#include "standalone/MachinePlayer.h"
#include "tests/support/TimePositionForge.h"

#include <gtest/gtest.h>

#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>

namespace
{
std::atomic<bool> watching { false };
std::atomic<long> allocations { 0 };
std::atomic<long> locks { 0 };
std::thread::id audioThread;

bool onWatchedThread() noexcept
{
    return watching.load (std::memory_order_relaxed) && std::this_thread::get_id() == audioThread;
}

void* countedAlloc (std::size_t size)
{
    if (onWatchedThread())
        allocations.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

template <typename Fn>
Fn real (const char* name)
{
    return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
}
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* m)
{
    static auto next = real<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    if (onWatchedThread())
        locks.fetch_add (1);
    return next (m);
}

int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static auto next = real<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    if (onWatchedThread())
        locks.fetch_add (1);
    return next (m);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    static auto next = real<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    if (onWatchedThread())
        locks.fetch_add (1);
    return next (l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    static auto next = real<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    if (onWatchedThread())
        locks.fetch_add (1);
    return next (l);
}

int sem_wait (sem_t* s)
{
    static auto next = real<int (*) (sem_t*)> ("sem_wait");
    if (onWatchedThread())
        locks.fetch_add (1);
    return next (s);
}
}

namespace
{
std::shared_ptr<const greel::Kit> clickKit (int length)
{
    auto kit = std::make_shared<greel::Kit>();
    kit->mono.assign ((size_t) length, 0.25f);
    kit->rate = 48000.0;
    greel::Slice slice;
    slice.length = length;
    kit->slices.push_back (slice);
    return kit;
}

// Watches the calling thread from now on, after proving that the watch sees an allocation and a
// lock there: otherwise the zeros the tests expect would prove nothing.
void watchThisThread()
{
    audioThread = std::this_thread::get_id();
    watching = true;
    auto* probe = new int (3);
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock (&mutex);
    pthread_mutex_unlock (&mutex);
    watching = false;
    delete probe;
    ASSERT_EQ (allocations.load(), 1);
    ASSERT_EQ (locks.load(), 1);
    allocations = 0;
    locks = 0;
}
} // namespace

TEST (Realtime, ProcessBlockNeitherAllocatesNorLocks)
{
    ASSERT_NO_FATAL_FAILURE (watchThisThread());

    Rig rig (48000.0, 64);
    for (int i = 0; i < 128; ++i)
    {
        rig.machine.pattern.cells[i].store (i % 3 == 0 ? 0 : 100);
        rig.machine.pattern.effects[i].store (i % 10);
    }
    rig.set ("grow", 1.0f);
    rig.set ("swing", 0.5f);
    rig.set ("rate", 2.0f);
    rig.set ("voice5", 6.0f); // the clap plays a sound of its own
    rig.machine.installTrackSample (5, std::vector<float> (4000, 0.3f), 48000.0, "click", {}, {});
    rig.hostPlays (140.0, 0.0);

    long blocks = 0;
    for (int round = 0; round < 40; ++round)
    {
        // Message-thread work between blocks: a new preview, a moved parameter, a changed cell.
        rig.machine.previewKitHandOver (clickKit (2000 + round));
        rig.set ("tune3", (float) (round % 12));
        rig.machine.pattern.setEffect (round % 8, round % 16, round % 10);

        for (int b = 0; b < 100; ++b, ++blocks)
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi = noteOns ({ { 36 + b % 8, b % 64 }, { 38, 5 } }, 90);
            watching = true;
            rig.machine.processBlock (buffer, midi);
            watching = false;
            auto pos = *rig.head.info.getPpqPosition();
            rig.head.info.setPpqPosition (pos + 64.0 / 48000.0 * 140.0 / 60.0);
        }
    }
    EXPECT_EQ (blocks, 4000);
    EXPECT_GT (rig.machine.hitLogCount.load(), 1000);

    // Then the host stops and the pattern is off: the voices ring out and the machine falls
    // silent (the blocks that skip the engine's and the limiter's work), one note comes and goes.
    rig.hostStops();
    rig.set ("pattern", 0.0f);
    rig.set ("run", 0.0f);
    for (int b = 0; b < 8000; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi = b == 6000 ? noteOns ({ { 42, 3 } }, 90) : juce::MidiBuffer();
        watching = true;
        rig.machine.processBlock (buffer, midi);
        watching = false;
    }
    EXPECT_TRUE (rig.machine.limiter.isResting());
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
}

TEST (Realtime, UndoAndRedoOnTheMessageThreadLeaveTheAudioThreadAlone)
{
    ASSERT_NO_FATAL_FAILURE (watchThisThread());

    Rig rig (48000.0, 64);
    for (auto& cell : rig.machine.pattern.cells)
        cell.store (90);
    rig.set ("grow", 0.5f);
    rig.hostPlays (150.0, 0.0);

    // The message thread edits the pattern and walks its history back and forth while blocks run.
    std::atomic<bool> stop { false };
    std::atomic<long> walks { 0 };
    std::thread messageThread ([&]
    {
        auto& history = rig.machine.history;
        for (int n = 0; ! stop.load(); ++n)
        {
            {
                const greel::PatternHistory::Scope edit (history);
                for (int s = 0; s < 16; ++s)
                {
                    rig.machine.pattern.setCell (n % 8, s, (n + s) % 3 == 0 ? 0 : 20 + (n * 7 + s) % 100);
                    rig.machine.pattern.setEffect (n % 8, s, (n + s) % 10);
                }
            }
            for (int k = 0; k < 3; ++k)
                history.undo();
            for (int k = 0; k < 3; ++k)
                history.redo();
            walks.fetch_add (1);
        }
    });

    long blocks = 0;
    for (; blocks < 4000 || walks.load() < 200; ++blocks)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        watching = true;
        rig.machine.processBlock (buffer, midi);
        watching = false;
        auto pos = *rig.head.info.getPpqPosition();
        rig.head.info.setPpqPosition (pos + 64.0 / 48000.0 * 150.0 / 60.0);
    }
    stop = true;
    messageThread.join();

    EXPECT_GE (walks.load(), 200);
    EXPECT_EQ (rig.machine.history.undoSteps(), greel::PatternHistory::maxSteps) << "the walks did edit";
    EXPECT_GT (rig.machine.hitLogCount.load(), 100);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
}

// The LV2 build reads each block's time:Position on the audio thread: Ardour's count-in, a steady
// roll, a tempo map, loop seams, a stop and untrustworthy values, with nothing allocated or locked.
TEST (Realtime, Lv2PositionsNeitherAllocateNorLock)
{
    ASSERT_NO_FATAL_FAILURE (watchThisThread());

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    Rig rig (48000.0, 256);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    rig.machine.hostPositionOf = greel::PositionOf::output;
    for (int i = 0; i < 128; ++i)
    {
        rig.machine.pattern.cells[i].store (100);
        rig.machine.pattern.effects[i].store (i % 10);
    }
    rig.set ("grow", 1.0f);

    lv2test::Urids urids;
    const greel::Lv2TimeReader reader (urids.map);
    lv2test::Sequence atoms (urids);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    long blocks = 0;
    double quarters = -0.05;
    for (int64_t frame = -512; blocks < 3000; frame += 256, ++blocks)
    {
        const double bpm = blocks < 1500 ? 120.0 : 90.0 + (double) (blocks % 300) / 10.0;
        if (blocks % 700 == 699)
            quarters = 2.0; // a loop seam
        const auto bar = (int64_t) std::floor (std::max (quarters, 0.0) / 4.0);
        atoms.clear();
        if (blocks % 900 == 450)
            atoms.position (0, { { LV2_TIME__speed, lv2test::Type::Float, 0.0 } }); // a stop
        else if (blocks % 97 == 13)
            atoms.position (17, { { LV2_TIME__beatsPerMinute, lv2test::Type::Double, nan }, { LV2_TIME__bar, lv2test::Type::Long, 1.0e15 } });
        else
            atoms.position (0, lv2test::ardourPosition (frame, frame < 0 ? 0.0 : 1.0, bar, std::max (quarters, 0.0) - 4.0 * (double) bar, bpm));

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        watching = true;
        rig.machine.hostPosition.receive (reader.read (atoms.atoms()), 256);
        rig.machine.processBlock (buffer, midi);
        watching = false;
        quarters += 256.0 / 48000.0 * bpm / 60.0;
    }
    EXPECT_GT (rig.machine.hitLogCount.load(), 1000);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
}

// The LV2 build's patch messages on the audio thread: sets in every numeric type, gets of one value
// and of all, hostile sets, and a note beside them for JUCE, with the answers written after the
// block; nothing allocated or locked. The parameters themselves follow on the message thread.
TEST (Realtime, Lv2PatchMessagesNeitherAllocateNorLock)
{
    ASSERT_NO_FATAL_FAILURE (watchThisThread());

    Rig rig (48000.0, 256);
    lv2test::Urids urids;
    greel::Lv2PatchBridge bridge (urids.map, rig.machine.apvts, "urn:greel:machine");
    lv2test::Sequence atoms (urids);
    alignas (8) uint8_t output[1 << 14] {};
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output);
    LV2_Atom_Forge outForge;
    lv2_atom_forge_init (&outForge, &urids.map);

    auto& f = atoms.forge;
    auto message = [&] (const char* type, const char* property, auto&& value) {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&f, 0);
        lv2_atom_forge_object (&f, &frame, 0, urids (type));
        if (property != nullptr)
        {
            lv2_atom_forge_key (&f, urids (LV2_PATCH__property));
            lv2_atom_forge_urid (&f, urids ((std::string ("urn:greel:machine:") + property).c_str()));
        }
        value();
        lv2_atom_forge_pop (&f, &frame);
    };
    auto withValue = [&] (auto&& forgeValue) {
        return [&f, &urids, forgeValue] { lv2_atom_forge_key (&f, urids (LV2_PATCH__value)); forgeValue(); };
    };
    const uint8_t note[3] { 0x90, 36, 100 };

    long told = 0;
    for (int block = 0; block < 200; ++block)
    {
        atoms.clear();
        message (LV2_PATCH__Set, "tempo", withValue ([&] { lv2_atom_forge_int (&f, 90 + block % 50); }));
        message (LV2_PATCH__Set, "length", withValue ([&] { lv2_atom_forge_long (&f, 4 + block % 12); }));
        message (LV2_PATCH__Set, "swing", withValue ([&] { lv2_atom_forge_float (&f, 0.5f); }));
        message (LV2_PATCH__Set, "tone2", withValue ([&] { lv2_atom_forge_double (&f, 1.0e300); }));
        message (LV2_PATCH__Set, "mute3", withValue ([&] { lv2_atom_forge_bool (&f, true); }));
        message (LV2_PATCH__Set, "tempo", withValue ([&] { lv2_atom_forge_string (&f, "fast", 4); }));
        message (LV2_PATCH__Get, block % 2 == 0 ? "decay1" : nullptr, [] {});
        lv2_atom_forge_frame_time (&f, 12);
        lv2_atom_forge_atom (&f, 3, urids (LV2_MIDI__MidiEvent));
        lv2_atom_forge_write (&f, note, 3);

        lv2_atom_forge_set_buffer (&outForge, output, sizeof (output));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&outForge, &sequence, 0);
        lv2_atom_forge_pop (&outForge, &sequence);

        watching = true;
        const auto* forJuce = bridge.take (atoms.atoms());
        bridge.answer (out, sizeof (output) - sizeof (LV2_Atom));
        watching = false;

        // JUCE is handed the note alone, and the machine plays the block at the tempo just set.
        ASSERT_EQ (forJuce->atom.size, sizeof (LV2_Atom_Sequence_Body) + sizeof (LV2_Atom_Event) + 8);
        ASSERT_EQ (rig.machine.apvts.getRawParameterValue ("tempo")->load(), 90.0f + (float) (block % 50));
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
            ++told;
        if (block % 20 == 0)
            bridge.applyPending();
    }
    bridge.applyPending();
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);

    // All values at the first block (and at the odd ones, which ask for all), one at the even ones.
    EXPECT_EQ (told, 73 + 100 * 73 + 99 * 1);
    EXPECT_EQ (rig.machine.apvts.getRawParameterValue ("tempo")->load(), 90.0f + 199 % 50);
    EXPECT_EQ (rig.machine.apvts.getRawParameterValue ("length")->load(), 4.0f + 199 % 12);
    EXPECT_EQ (rig.machine.apvts.getRawParameterValue ("tone2")->load(), 1.0f);
    EXPECT_EQ (rig.machine.apvts.getRawParameterValue ("mute3")->load(), 1.0f);
    EXPECT_EQ (rig.machine.apvts.getParameter ("tempo")->convertFrom0to1 (rig.machine.apvts.getParameter ("tempo")->getValue()), 90.0f + 199 % 50);
}

// The standalone program's audio callback around block processing: the transport handed to the
// machine, MIDI from an input, and the notes going out through the device's port.
TEST (Realtime, TheStandalonePlayerNeitherAllocatesNorLocks)
{
    ASSERT_NO_FATAL_FAILURE (watchThisThread());

    GreelAudioProcessor machine;
    for (int i = 0; i < 128; ++i)
    {
        machine.pattern.cells[i].store (i % 3 == 0 ? 0 : 100);
        machine.pattern.effects[i].store (i % 10);
    }
    for (const auto& [id, value] : { std::pair { "grow", 1.0f }, { "swing", 0.5f }, { "rate", 1.0f } })
        machine.apvts.getParameter (id)->setValueNotifyingHost (machine.apvts.getParameter (id)->convertTo0to1 (value));

    greel::test::FakePortsDevice device (48000.0, 64);
    device.sent.reserve (1 << 16);
    device.moment.rolling = true;
    device.moment.hasBeats = true;
    device.moment.bpm = 140.0;
    greel::MachinePlayer player (machine);
    player.audioDeviceAboutToStart (&device);

    std::vector<float> left (256), right (256);
    float* outputs[2] = { left.data(), right.data() };
    for (int cycle = 0; cycle < 4000; ++cycle)
    {
        player.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 36 + cycle % 8, (juce::uint8) 90));
        device.cycleStart = cycle * 256;
        watching = true;
        player.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 256, {});
        watching = false;
        device.moment.frame += 256;
        device.moment.quarterNotes += 256 / 48000.0 * 140.0 / 60.0;
    }
    player.audioDeviceStopped();

    EXPECT_GT (device.sent.size(), 1000u);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
}
