#pragma once

// What the standalone program's tests start and stop: a private JACK server, the program
// itself, and a JACK client of the test's own that records the program, plays it MIDI and
// drives the transport.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GreelAudioProcessor;

namespace greel::test
{
// A child process with its output in a log file; killed if still running at the end.
class Child
{
public:
    Child (const std::vector<std::string>& command, const juce::File& log);
    ~Child();

    bool running();
    // Sends the signal and waits up to the given time; the exit code, or -1 if it did not end.
    int stop (int signal, int milliseconds);
    bool started() const { return pid > 0; }

private:
    int pid = -1;
    int status = -1;
};

// The full path of a program on PATH, or empty.
std::string onPath (const std::string& program);

// Runs xdotool commands joined by "&&" in a shell; true when all succeeded.
bool xdotool (const juce::String& commands);
// The xdotool command that focuses the program's window (%1 in the commands after it).
extern const juce::String focusWindow;

// Calls until it returns true or the time is up.
template <typename Condition>
bool within (int milliseconds, Condition condition)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (20);
    }
    return true;
}

// A JACK client that records two audio inputs and a MIDI input from its activation on, with the
// transport of every cycle, and sends note-ons at given recorded frames, each at its exact frame
// within the cycle. It can be the transport's timebase master.
class JackProbe
{
public:
    struct Note
    {
        int frame;
        int number;
    };

    struct Heard
    {
        int frame;
        std::array<uint8_t, 3> bytes;
    };

    // The transport during the cycle that starts at a recorded frame.
    struct Cycle
    {
        int start, length;
        int64_t transportFrame;
        bool rolling;
    };

    JackProbe (int framesToRecord, std::vector<Note> notes);
    ~JackProbe();

    bool ok() const { return client != nullptr; }
    // Recording and the note schedule count from activation.
    bool activate();
    bool connect (const char* from, const char* to);
    std::vector<std::string> ports (const char* pattern, const char* type, unsigned long flags) const;
    int recorded() const { return recordedFrames.load(); }
    bool done() const { return recorded() >= (int) left.size(); }
    const char* inputName (int side) const;
    const char* midiName() const;
    const char* midiInputName() const;

    // Bars of four quarters at bpm, with `startQuarters` at transport frame 0; before activation.
    bool becomeTimebaseMaster (double bpm, double startQuarters);
    void startTransport();
    void stopTransport();
    void locateTransport (int64_t frame);
    // The capture latency a port declares, or -1.
    int captureLatency (const char* port) const;

    // Left plus right, as far as recorded.
    std::vector<float> mix() const;
    // |left| + |right|, as far as recorded: nothing cancels out.
    std::vector<float> loudness() const;
    // As far as recorded, once done.
    std::vector<Heard> midiHeard() const;
    std::vector<Cycle> cycles() const;

private:
    jack_client_t* client = nullptr;
    jack_port_t* inputs[2] = {};
    jack_port_t* midiOut = nullptr;
    jack_port_t* midiIn = nullptr;
    std::vector<float> left, right;
    std::vector<Note> schedule;
    std::vector<Heard> heard;
    std::vector<Cycle> cycleLog;
    std::atomic<int> heardCount { 0 };
    std::atomic<int> cycleCount { 0 };
    std::atomic<int> recordedFrames { 0 };
    double masterBpm = 120.0, masterStart = 0.0;

    static int process (jack_nframes_t frames, void* self);
    static void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void* self);
};

// The recorded frames at which the rolling transport passed a transport frame.
std::vector<int> recordedFramesOf (const std::vector<JackProbe::Cycle>& cycles, int64_t transportFrame);

// The program under a test: its own settings folder, and (when asked) its own JACK server.
class StandaloneTest : public ::testing::Test
{
protected:
    static constexpr int rate = 48000;

    juce::File folder = juce::File::createTempFile ("greel-standalone");
    std::string server;
    std::unique_ptr<Child> jackd;
    std::unique_ptr<Child> program;

    void SetUp() override;
    void TearDown() override;

    juce::String log (const char* name) const { return folder.getChildFile (name).loadFileAsString(); }
    juce::File settingsFile() const { return folder.getChildFile ("config/Tollbrook/QV Greel.settings"); }
    // ALSA sees only a device that plays into nothing (or, by default, no device at all).
    void giveAlsaANullDevice();

    void startJack();
    void startProgram (std::vector<std::string> arguments);
    // Waits for the program's ports and checks their names, kinds and directions.
    void expectPorts (const JackProbe& probe);
    // Once the program plays, activates the probe and connects the program's outputs (audio and
    // MIDI) to it, and the probe's MIDI to the program when it sends notes.
    void connect (JackProbe& probe, bool sendMidi);
    // Connects and records until the probe is full.
    void listen (JackProbe& probe, bool sendMidi);
    void quitsCleanly();
    // Waits for a visible window whose name matches the pattern.
    bool windowShown (const std::string& namePattern, int milliseconds);
    // Settings as the program leaves them, with the given machine kept and maybe more values.
    void keepMachine (const juce::MemoryBlock& machine, const juce::String& more = {});
    // Opens the Options menu (the button at the title bar's left) and presses the keys, named as
    // xdotool names them; true when all were sent.
    bool inOptionsMenu (const juce::String& keys);
    // A value of the settings file the program left, or empty.
    juce::String savedSetting (const juce::String& name) const;
    // The machine the program keeps in its settings file, as a state block.
    juce::MemoryBlock keptMachine() const;
    // A machine the test made, saved in the test's folder.
    juce::File writeMachine (const char* name, GreelAudioProcessor& machine) const;
};
} // namespace greel::test
