/*
 * Starts the program and a private JACK server as logged child processes, and gives tests a JACK
 * client of their own. SetUp points the settings folder, the server name and the ALSA
 * configuration into a temporary folder through environment variables, which each child inherits
 * when it is spawned. startJack and startProgram then spawn the children. TearDown kills the
 * program before stopping the server, then deletes the folder. JackProbe fills fixed-size buffers
 * from JACK's process thread and publishes how far it got through atomic counters, which the test
 * thread reads. Every wait polls through within with a time limit.
 */
#include "StandaloneRig.h"

#include "processor/PluginProcessor.h"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace greel::test
{
// argv points into the strings of command, which stay alive until the spawn returns.
Child::Child (const std::vector<std::string>& command, const juce::File& log)
{
    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back (const_cast<char*> (word.c_str()));
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Both streams go to the log file: stdout is opened in append mode, and stderr is duplicated
    // from it.
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t child = -1;
    // posix_spawnp looks argv[0] up on PATH. If the spawn fails, pid stays -1 and started() is
    // false.
    if (posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        pid = child;
    posix_spawn_file_actions_destroy (&actions);
}

// A child still running is killed and reaped here, so none outlives the test.
Child::~Child()
{
    if (running())
    {
        kill (pid, SIGKILL);
        waitpid (pid, &status, 0);
    }
}

// A status of -1 means the child has not been reaped yet. Once waitpid collects it, the status is
// kept, and later calls return false without calling waitpid again.
bool Child::running()
{
    if (pid <= 0 || status != -1)
        return false;
    int result = 0;
    if (waitpid (pid, &result, WNOHANG) == pid)
    {
        status = result;
        return false;
    }
    return true;
}

// The result follows the shell's convention: the exit code, or 128 plus the signal number. For
// example, a child ended by SIGINT gives 130, and one that handled SIGINT and exited normally
// gives 0.
int Child::stop (int signal, int milliseconds)
{
    if (running())
        kill (pid, signal);
    if (! within (milliseconds, [this] { return ! running(); }))
        return -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

// Empty PATH entries are skipped, and the first folder that holds a file of that name wins.
std::string onPath (const std::string& program)
{
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});
    for (const auto& folder : folders)
    {
        const auto file = juce::File (folder).getChildFile (program);
        if (folder.isNotEmpty() && file.existsAsFile())
            return file.getFullPathName().toStdString();
    }
    return {};
}

// Runs through sh -c so that chained commands work. It returns false if the shell does not start,
// runs longer than 10 seconds, or exits with a nonzero code.
bool xdotool (const juce::String& commands)
{
    juce::ChildProcess run;
    return run.start (juce::StringArray { "sh", "-c", commands }) && run.waitForProcessToFinish (10000) && run.getExitCode() == 0;
}

const juce::String focusWindow = "xdotool search --onlyvisible --name '^QV Greel$' windowfocus --sync";

// The buffers are sized once here and never grow on the audio thread. heard holds 4096 events.
// cycleLog holds one entry per 16 frames plus 16 more: for 4800 frames that is 316 entries, more
// than the 19 cycles of 256 frames those frames take.
JackProbe::JackProbe (int framesToRecord, std::vector<Note> notes)
    : left ((size_t) framesToRecord), right ((size_t) framesToRecord), schedule (std::move (notes)),
      heard (4096), cycleLog ((size_t) framesToRecord / 16 + 16)
{
    // A busy server now and then fails a new client while it tells the others of it: try again.
    for (int attempt = 0; attempt < 5 && client == nullptr; ++attempt)
        if ((client = jack_client_open ("greel-probe", JackNoStartServer, nullptr)) == nullptr)
            juce::Thread::sleep (200);
    // If the client never opened, no ports are registered and ok() reports false.
    if (client == nullptr)
        return;
    inputs[0] = jack_port_register (client, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs[1] = jack_port_register (client, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    midiOut = jack_port_register (client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    midiIn = jack_port_register (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // The callback is set now but only runs after activate().
    jack_set_process_callback (client, process, this);
}

JackProbe::~JackProbe()
{
    if (client != nullptr)
        jack_client_close (client);
}

bool JackProbe::activate() { return jack_activate (client) == 0; }
bool JackProbe::connect (const char* from, const char* to) { return jack_connect (client, from, to) == 0; }

// jack_get_ports returns a null-terminated list that must be freed with jack_free; a null list
// gives an empty result.
std::vector<std::string> JackProbe::ports (const char* pattern, const char* type, unsigned long flags) const
{
    std::vector<std::string> names;
    if (const char** list = jack_get_ports (client, pattern, type, flags))
    {
        for (auto** name = list; *name != nullptr; ++name)
            names.emplace_back (*name);
        jack_free (list);
    }
    return names;
}

const char* JackProbe::inputName (int side) const { return jack_port_name (inputs[side]); }
const char* JackProbe::midiName() const { return jack_port_name (midiOut); }
const char* JackProbe::midiInputName() const { return jack_port_name (midiIn); }

// The tempo and start are stored before the callback is registered, because timebase reads them on
// every call. A condition of 0 takes the timebase over even if another master holds it.
bool JackProbe::becomeTimebaseMaster (double bpm, double startQuarters)
{
    masterBpm = bpm;
    masterStart = startQuarters;
    return jack_set_timebase_callback (client, 0, timebase, this) == 0;
}

void JackProbe::startTransport() { jack_transport_start (client); }
void JackProbe::stopTransport() { jack_transport_stop (client); }
void JackProbe::locateTransport (int64_t frame) { jack_transport_locate (client, (jack_nframes_t) frame); }

// Returns -1 when the port is missing, or when it declares a range rather than a single latency.
int JackProbe::captureLatency (const char* port) const
{
    auto* found = jack_port_by_name (client, port);
    if (found == nullptr)
        return -1;
    jack_latency_range_t range {};
    jack_port_get_latency_range (found, JackCaptureLatency, &range);
    return range.min == range.max ? (int) range.min : -1;
}

// Bounded by the frames recorded so far. Opposite signals in the two channels cancel each other
// here, which loudness avoids.
std::vector<float> JackProbe::mix() const
{
    const int n = std::min (recorded(), (int) left.size());
    std::vector<float> sum ((size_t) n);
    for (int i = 0; i < n; ++i)
        sum[(size_t) i] = left[(size_t) i] + right[(size_t) i];
    return sum;
}

std::vector<float> JackProbe::loudness() const
{
    const int n = std::min (recorded(), (int) left.size());
    std::vector<float> sum ((size_t) n);
    for (int i = 0; i < n; ++i)
        sum[(size_t) i] = std::abs (left[(size_t) i]) + std::abs (right[(size_t) i]);
    return sum;
}

// Only the first heardCount entries have been written.
std::vector<JackProbe::Heard> JackProbe::midiHeard() const
{
    return { heard.begin(), heard.begin() + heardCount.load() };
}

std::vector<JackProbe::Cycle> JackProbe::cycles() const
{
    return { cycleLog.begin(), cycleLog.begin() + cycleCount.load() };
}

// Runs on JACK's thread with recordedFrames as the write position. count is clipped to the room
// left: with 4800 frames, 4608 already recorded and a 256-frame cycle, count is 192.
int JackProbe::process (jack_nframes_t frames, void* self)
{
    auto& probe = *static_cast<JackProbe*> (self);
    const int start = probe.recorded();
    const int count = std::min ((int) frames, (int) probe.left.size() - start);

    void* midi = jack_port_get_buffer (probe.midiOut, frames);
    // The MIDI output is cleared every cycle, even once recording is full, so events from an
    // earlier cycle are never sent again.
    jack_midi_clear_buffer (midi);
    // Each scheduled note whose frame falls within this cycle is written at its offset: a note at
    // frame 24202 in a cycle starting at 24064 goes out at offset 138.
    for (const auto& note : probe.schedule)
        if (note.frame >= start && note.frame < start + (int) frames)
        {
            // A note-on on the first MIDI channel, at velocity 100.
            const unsigned char noteOn[3] = { 0x90, (unsigned char) note.number, 100 };
            jack_midi_event_write (midi, (jack_nframes_t) (note.frame - start), noteOn, 3);
        }

    // Once the buffers are full, nothing more is logged or recorded.
    if (count <= 0)
        return 0;

    jack_position_t position {};
    const bool rolling = jack_transport_query (probe.client, &position) == JackTransportRolling;
    // Each entry is written before the count is raised, so any reader sees only complete entries.
    if (const int c = probe.cycleCount.load(); c < (int) probe.cycleLog.size())
    {
        probe.cycleLog[(size_t) c] = { start, (int) frames, (int64_t) position.frame, rolling };
        probe.cycleCount.store (c + 1);
    }

    void* heardMidi = jack_port_get_buffer (probe.midiIn, frames);
    const auto events = jack_midi_get_event_count (heardMidi);
    for (uint32_t i = 0; i < events; ++i)
    {
        jack_midi_event_t event;
        const int h = probe.heardCount.load();
        // Only three-byte events are kept, and only while there is room for them.
        if (jack_midi_event_get (&event, heardMidi, i) == 0 && event.size == 3 && h < (int) probe.heard.size())
        {
            // The event's time within the cycle becomes a recorded frame.
            probe.heard[(size_t) h] = { start + (int) event.time, { event.buffer[0], event.buffer[1], event.buffer[2] } };
            probe.heardCount.store (h + 1);
        }
    }

    const auto* l = static_cast<const float*> (jack_port_get_buffer (probe.inputs[0], frames));
    const auto* r = static_cast<const float*> (jack_port_get_buffer (probe.inputs[1], frames));
    std::copy (l, l + count, probe.left.begin() + start);
    std::copy (r, r + count, probe.right.begin() + start);
    // The position is published last, after both channels have been copied.
    probe.recordedFrames.store (start + count);
    return 0;
}

// Bars of four quarters counted from the master's start, ticks in double resolution so the
// position is exact to the frame.
void JackProbe::timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void* self)
{
    const auto& probe = *static_cast<const JackProbe*> (self);
    const double ticksPerBeat = 1920.0;
    // Worked example with masterStart 0, 120 bpm and frame 60000 at 48 kHz: 2.5 quarters, which
    // gives bars 0, beat 2 and ticks 960, reported as bar 1, beat 3.
    const double quarters = probe.masterStart + position->frame / (double) position->frame_rate * probe.masterBpm / 60.0;
    const double bars = std::floor (quarters / 4.0);
    const double beat = std::floor (quarters - 4.0 * bars);
    const double ticks = (quarters - 4.0 * bars - beat) * ticksPerBeat;
    position->valid = (jack_position_bits_t) (JackPositionBBT | JackTickDouble);
    position->bar = (int32_t) bars + 1;
    position->beat = (int32_t) beat + 1;
    position->tick = (int32_t) ticks;
    position->tick_double = ticks;
    // Ticks are counted from the master's start, so bar n starts at 7680 times n.
    position->bar_start_tick = bars * 4.0 * ticksPerBeat;
    position->beats_per_bar = 4.0f;
    position->beat_type = 4.0f;
    position->ticks_per_beat = ticksPerBeat;
    position->beats_per_minute = probe.masterBpm;
}

// A locate can make the transport pass the same frame more than once, so every match is returned.
// Example: a rolling cycle starting at recorded frame 512, 256 frames long, with transport frame
// 1000; transport frame 1100 maps to recorded frame 612.
std::vector<int> recordedFramesOf (const std::vector<JackProbe::Cycle>& cycles, int64_t transportFrame)
{
    std::vector<int> frames;
    for (const auto& cycle : cycles)
        if (cycle.rolling && transportFrame >= cycle.transportFrame && transportFrame < cycle.transportFrame + cycle.length)
            frames.push_back (cycle.start + (int) (transportFrame - cycle.transportFrame));
    return frames;
}

void StandaloneTest::SetUp()
{
    // The process id and the test name keep this server's name apart from other test runs on the
    // same machine.
    server = "greel-test-" + std::to_string (getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE (folder.createDirectory());
    // The program keeps its settings here, talks to no JACK server but the test's own, and finds
    // no sound card whatever the machine running the tests has.
    setenv ("XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("JACK_DEFAULT_SERVER", server.c_str(), 1);
    const auto alsa = folder.getChildFile ("alsa.conf");
    ASSERT_TRUE (alsa.replaceWithText ("# no devices\n"));
    setenv ("ALSA_CONFIG_PATH", alsa.getFullPathName().toRawUTF8(), 1);
    // Waiting for the server means being refused by it a few times first.
    jack_set_error_function ([] (const char*) {});
    jack_set_info_function ([] (const char*) {});
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs an X display (run under xvfb-run)";
}

void StandaloneTest::TearDown()
{
    // The program is killed first, and only then is the server stopped, allowing 5 seconds for
    // SIGTERM.
    program.reset();
    if (jackd != nullptr)
        jackd->stop (SIGTERM, 5000);
    jackd.reset();
    // What the program and the server said, for a failure seen far away (in CI).
    if (HasFailure())
        for (const char* name : { "program.log", "jackd.log" })
            std::cout << "--- " << name << ":\n" << log (name) << std::endl;
    folder.deleteRecursively();
}

void StandaloneTest::giveAlsaANullDevice()
{
    // Replaces the empty configuration written in SetUp; it must run before the program starts to
    // take effect.
    ASSERT_TRUE (folder.getChildFile ("alsa.conf").replaceWithText ("pcm.default { type null }\n"));
}

void StandaloneTest::startJack()
{
    const auto path = onPath ("jackd");
    ASSERT_FALSE (path.empty()) << "jackd is not installed (Debian package jackd2)";
    // Synchronous mode: the dummy driver waits for every client, so a busy test machine
    // delays cycles instead of dropping them, and frame counts stay exact; a client starved of
    // the processor for a while (a loaded machine, a sanitizer build) is waited for too.
    const std::vector<std::string> command { path, "-S", "-t", "5000", "-n", server, "-d", "dummy", "-r", std::to_string (rate), "-p", "256" };
    const auto serverUp = []
    {
        // Opening a client without starting a server succeeds only once this server answers.
        auto* client = jack_client_open ("greel-wait", JackNoStartServer, nullptr);
        if (client != nullptr)
            jack_client_close (client);
        return client != nullptr;
    };
    // Other tests on the machine may hold all the servers JACK allows for a while: wait a turn.
    for (int attempt = 0; attempt < 30; ++attempt)
    {
        folder.getChildFile ("jackd.log").deleteFile();
        jackd = std::make_unique<Child> (command, folder.getChildFile ("jackd.log"));
        // The wait ends when the server answers or when jackd has exited; the start counts only if
        // jackd is still running.
        if (within (10000, [&] { return serverUp() || ! jackd->running(); }) && jackd->running())
            return;
        // Only the "Too many servers" refusal is retried, after 2 seconds; any other failure ends
        // the loop with the log shown.
        if (! log ("jackd.log").contains ("Too many servers"))
            break;
        juce::Thread::sleep (2000);
    }
    FAIL() << log ("jackd.log");
}

void StandaloneTest::startProgram (std::vector<std::string> arguments)
{
    // The executable named by GREEL_STANDALONE becomes argv[0], ahead of the test's arguments.
    arguments.insert (arguments.begin(), GREEL_STANDALONE);
    program = std::make_unique<Child> (arguments, folder.getChildFile ("program.log"));
    ASSERT_TRUE (program->started());
}

void StandaloneTest::expectPorts (const JackProbe& probe)
{
    const std::vector<std::string> audio { "QV Greel:left", "QV Greel:right" };
    const std::vector<std::string> midiIn { "QV Greel:midi_in" }, midiOut { "QV Greel:midi_out" };
    // The wait is on the MIDI output alone; once it appears, the other ports are checked right
    // away, four in all.
    ASSERT_TRUE (within (10000, [&] { return probe.ports ("^QV Greel:", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput) == midiOut; }))
        << log ("program.log");
    EXPECT_EQ (probe.ports ("^QV Greel:", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput), audio);
    EXPECT_EQ (probe.ports ("^QV Greel:", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput), midiIn);
    EXPECT_EQ (probe.ports ("^QV Greel:", nullptr, 0).size(), 4u);
}

void StandaloneTest::connect (JackProbe& probe, bool sendMidi)
{
    // The program declares its outputs' latency just before its first cycle: from then on it plays.
    ASSERT_TRUE (within (10000, [&] { return probe.captureLatency ("QV Greel:midi_out") > 0; })) << log ("program.log");
    // Recording and the note schedule count from activation, so frame 0 falls after the program
    // already plays.
    ASSERT_TRUE (probe.activate());
    ASSERT_TRUE (probe.connect ("QV Greel:left", probe.inputName (0)));
    ASSERT_TRUE (probe.connect ("QV Greel:right", probe.inputName (1)));
    ASSERT_TRUE (probe.connect ("QV Greel:midi_out", probe.midiInputName()));
    if (sendMidi)
        ASSERT_TRUE (probe.connect (probe.midiName(), "QV Greel:midi_in"));
}

void StandaloneTest::listen (JackProbe& probe, bool sendMidi)
{
    // If connecting failed, listening is skipped instead of waiting 20 seconds for nothing.
    ASSERT_NO_FATAL_FAILURE (connect (probe, sendMidi));
    ASSERT_TRUE (within (20000, [&] { return probe.done(); }));
}

void StandaloneTest::quitsCleanly()
{
    // A clean quit means the program exits with code 0 within 10 seconds of SIGINT.
    EXPECT_EQ (program->stop (SIGINT, 10000), 0) << log ("program.log");
}

bool StandaloneTest::windowShown (const std::string& namePattern, int milliseconds)
{
    const auto xdotool = onPath ("xdotool");
    EXPECT_FALSE (xdotool.empty()) << "xdotool is not installed";
    return within (milliseconds, [&]
    {
        juce::ChildProcess search;
        return search.start (juce::StringArray { xdotool, "search", "--onlyvisible", "--name", namePattern })
               && search.waitForProcessToFinish (5000) && search.getExitCode() == 0;
    });
}

void StandaloneTest::keepMachine (const juce::MemoryBlock& machine, const juce::String& more)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    // The settings are written as the program's XML properties, with the machine stored in base64.
    // more is inserted as raw XML, for extra VALUE elements.
    ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"machine\" val=\""
                                                 + machine.toBase64Encoding() + "\"/>\n" + more + "</PROPERTIES>\n"));
}

bool StandaloneTest::inOptionsMenu (const juce::String& keys)
{
    // JUCE names its menu windows "menu": the keys go once one is up.
    return xdotool (focusWindow + " mousemove --window %1 30 12 click 1"
                    + " && timeout 10 xdotool search --sync --onlyvisible --name '^menu$' > /dev/null && xdotool key " + keys);
}

// The val attribute is returned if present; otherwise the first child element as XML text;
// otherwise an empty string, which is also what a missing or unreadable file gives.
juce::String StandaloneTest::savedSetting (const juce::String& name) const
{
    if (const auto settings = juce::XmlDocument::parse (settingsFile()))
        for (auto* value : settings->getChildIterator())
            if (value->getStringAttribute ("name") == name)
                return value->hasAttribute ("val") ? value->getStringAttribute ("val")
                                                   : (value->getFirstChildElement() != nullptr ? value->getFirstChildElement()->toString() : juce::String());
    return {};
}
juce::MemoryBlock StandaloneTest::keptMachine() const
{
    juce::MemoryBlock kept;
    // A missing setting decodes to an empty block.
    kept.fromBase64Encoding (savedSetting ("machine"));
    return kept;
}

juce::File StandaloneTest::writeMachine (const char* name, GreelAudioProcessor& machine) const
{
    juce::MemoryBlock state;
    // The file holds exactly the state bytes the processor produces.
    machine.getStateInformation (state);
    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (file.replaceWithData (state.getData(), state.getSize()));
    return file;
}
} // namespace greel::test
