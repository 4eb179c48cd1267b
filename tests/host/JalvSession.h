#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

// One run of jalv (or another JACK host of LV2 plug-ins) with a private copy of the built bundle,
// on a private JACK server (dummy backend, 48 kHz, 256-frame periods) that a client of the tests'
// own drives: it is the timebase master (4/4 at 120 bpm from the transport's start), rolls the
// transport and records what the host's plug-in plays. Everything lives in a private folder and
// stops with the session.
class JalvSession
{
public:
    // host: the program and its options, the plug-in's URI last, e.g. { "jalv", "-s", URI }.
    explicit JalvSession (const std::vector<std::string>& host);
    ~JalvSession();

    // The server, the recorder and the plug-in's output ports are up; else problem says why.
    bool ready() const { return problem.isEmpty(); }
    juce::String problem;

    // A line on the host's console (its standard input).
    void type (const std::string& line);

    // The next seconds of the plug-in's output, left and right added.
    std::vector<float> record (double seconds);

    // How many of the plug-in's outputs the recorder hears now.
    int connections() const;

    // What the host and the JACK server printed so far.
    juce::String output() const;
    juce::String serverLog() const;

    // The host ended by itself (a crash, or it refused to start).
    bool hostEnded();

    struct Jack;

private:
    juce::TemporaryFile folder;
    std::unique_ptr<Jack> jack;
    int server = -1, host = -1, console = -1;
};
