#pragma once

// What the standalone program's tests start and stop: a private JACK server, the program
// itself, and a JACK client of the test's own that records the program and plays it MIDI.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <string>
#include <vector>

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

// A JACK client that records two audio inputs from its activation on and sends note-ons at
// given recorded frames, each at its exact frame within the cycle.
class JackProbe
{
public:
    struct Note
    {
        int frame;
        int number;
    };

    JackProbe (int framesToRecord, std::vector<Note> notes);
    ~JackProbe();

    bool ok() const { return client != nullptr; }
    // Recording and the note schedule count from activation.
    bool activate();
    bool connect (const char* from, const char* to);
    std::vector<std::string> ports (const char* pattern, const char* type, unsigned long flags) const;
    bool done() const { return recorded.load() >= (int) left.size(); }
    const char* inputName (int side) const;
    const char* midiName() const;

    // Left plus right, as far as recorded.
    std::vector<float> mix() const;

private:
    jack_client_t* client = nullptr;
    jack_port_t* inputs[2] = {};
    jack_port_t* midiOut = nullptr;
    std::vector<float> left, right;
    std::vector<Note> schedule;
    std::atomic<int> recorded { 0 };

    static int process (jack_nframes_t frames, void* self);
};
} // namespace greel::test
