// Proves that block processing never allocates memory and never takes a lock: this test binary
// replaces the global allocation functions and interposes the pthread locking calls, and counts
// every call made on the thread that runs processBlock while it runs.
#include "Rig.h"
#include "../standalone/FakeDevices.h"

#include "standalone/MachinePlayer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdlib>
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
