// A JACK client of the tests' own: the transport's timebase master with a tempo and meter map, a
// player of timed transport actions, and a recorder of what comes into its two input ports with
// the transport frame of every cycle. Usage: jack-timeline <script> <recording prefix>
//
// The script, one command a line:
//   map <bar> <beats per minute> <beats per bar> <beat type>   the meter and tempo from that bar on
//   at <seconds> start | stop | locate <bar> | stall <milliseconds> | quit
// Bars count from 1, as JACK's do; the tempo counts beats of the beat type. "stall" holds one
// process cycle up for that long, so that the server misses its deadline (an xrun).
//
// Once active it says "ready" and waits (up to 20 s) until something is connected to its first
// input; the script's times count from then. It writes <prefix>.f32 (the two inputs interleaved
// as 32-bit floats), <prefix>.cycles (one line a cycle: its first recorded sample, its length,
// rolling or not, the transport frame) and <prefix>.xruns (the recorded sample at each xrun the
// server reported).
#include <jack/jack.h>
#include <jack/transport.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
struct Section
{
    int bar;
    double bpm, beatsPerBar, beatType;
    double startFrame = 0.0; // worked out once the rate is known
};

struct Action
{
    double seconds;
    std::string what;
    double value = 0.0;
};

struct Cycle
{
    uint64_t sample;
    uint32_t frames;
    bool rolling;
    jack_nframes_t frame;
};

std::vector<Section> sections;
double rate = 48000.0;
jack_port_t* inputs[2];

double framesPerBeat (const Section& s) { return 60.0 / s.bpm * rate; }

void layOut()
{
    for (size_t i = 1; i < sections.size(); ++i)
    {
        const auto& p = sections[i - 1];
        sections[i].startFrame = p.startFrame + (sections[i].bar - p.bar) * p.beatsPerBar * framesPerBeat (p);
    }
}

const Section& sectionAt (double frame)
{
    size_t i = 0;
    while (i + 1 < sections.size() && sections[i + 1].startFrame <= frame)
        ++i;
    return sections[i];
}

double frameOfBar (int bar)
{
    const Section* s = &sections[0];
    for (const auto& c : sections)
        if (c.bar <= bar)
            s = &c;
    return s->startFrame + (bar - s->bar) * s->beatsPerBar * framesPerBeat (*s);
}

void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void*)
{
    const auto& s = sectionAt (pos->frame);
    const double fpb = framesPerBeat (s);
    const double beats = (pos->frame - s.startFrame) / fpb;
    const auto barsIn = (int) std::floor (beats / s.beatsPerBar);
    const double inBar = beats - barsIn * s.beatsPerBar;
    pos->valid = JackPositionBBT;
    pos->bar = s.bar + barsIn;
    pos->beat = (int) std::floor (inBar) + 1;
    pos->tick = (int) std::floor ((inBar - std::floor (inBar)) * 1920.0);
    pos->ticks_per_beat = 1920.0;
    pos->beats_per_bar = (float) s.beatsPerBar;
    pos->beat_type = (float) s.beatType;
    pos->beats_per_minute = s.bpm;
    pos->bar_start_tick = 0.0;
}

jack_client_t* client = nullptr;
std::vector<float> recording; // preallocated: the process callback only copies into it
std::vector<Cycle> cycleLog;
std::atomic<size_t> cyclesDone { 0 };
std::atomic<int> stallMs { 0 };
std::atomic<uint64_t> recordedFrames { 0 };
std::vector<uint64_t> xrunLog;
std::atomic<size_t> xruns { 0 };

int onXrun (void*)
{
    if (const size_t n = xruns.load(); n < xrunLog.size())
    {
        xrunLog[n] = recordedFrames.load();
        xruns.store (n + 1);
    }
    return 0;
}

int process (jack_nframes_t frames, void*)
{
    if (const int ms = stallMs.exchange (0); ms > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (ms));
    jack_position_t pos;
    const bool rolling = jack_transport_query (client, &pos) == JackTransportRolling;
    const size_t n = cyclesDone.load (std::memory_order_relaxed);
    const uint64_t at = recordedFrames.load (std::memory_order_relaxed);
    if (n < cycleLog.size() && (at + frames) * 2 <= recording.size())
    {
        cycleLog[n] = { at, frames, rolling, pos.frame };
        const auto* l = static_cast<const float*> (jack_port_get_buffer (inputs[0], frames));
        const auto* r = static_cast<const float*> (jack_port_get_buffer (inputs[1], frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            recording[(at + i) * 2] = l[i];
            recording[(at + i) * 2 + 1] = r[i];
        }
        recordedFrames.store (at + frames, std::memory_order_relaxed);
        cyclesDone.store (n + 1, std::memory_order_release);
    }
    return 0;
}

bool readScript (const char* path, std::vector<Action>& actions)
{
    std::ifstream in (path);
    std::string line;
    while (std::getline (in, line))
    {
        std::istringstream words (line);
        std::string command;
        if (! (words >> command) || command[0] == '#')
            continue;
        if (command == "map")
        {
            Section s {};
            if (! (words >> s.bar >> s.bpm >> s.beatsPerBar >> s.beatType))
                return false;
            sections.push_back (s);
        }
        else if (command == "at")
        {
            Action a;
            if (! (words >> a.seconds >> a.what))
                return false;
            words >> a.value;
            actions.push_back (a);
        }
        else
            return false;
    }
    return ! sections.empty() && sections[0].bar == 1;
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<Action> actions;
    if (argc != 3 || ! readScript (argv[1], actions))
    {
        std::fprintf (stderr, "usage: jack-timeline <script> <recording prefix> (see the source for the script)\n");
        return 2;
    }
    client = jack_client_open ("timeline", JackNoStartServer, nullptr);
    if (client == nullptr)
    {
        std::fprintf (stderr, "jack-timeline: no JACK server\n");
        return 3;
    }
    rate = jack_get_sample_rate (client);
    layOut();
    recording.assign ((size_t) (rate * 120.0) * 2, 0.0f);
    cycleLog.resize ((size_t) (rate * 120.0 / 16.0));
    inputs[0] = jack_port_register (client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs[1] = jack_port_register (client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    xrunLog.resize (100000);
    jack_set_process_callback (client, process, nullptr);
    jack_set_xrun_callback (client, onXrun, nullptr);
    if (jack_set_timebase_callback (client, 0, timebase, nullptr) != 0 || jack_activate (client) != 0)
    {
        std::fprintf (stderr, "jack-timeline: cannot become the timebase master\n");
        return 3;
    }
    jack_transport_stop (client);
    jack_transport_locate (client, 0);
    std::printf ("ready\n");
    std::fflush (stdout);
    for (int wait = 0; wait < 2000 && jack_port_connected (inputs[0]) == 0; ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    const auto start = std::chrono::steady_clock::now();
    for (const auto& a : actions)
    {
        std::this_thread::sleep_until (start + std::chrono::duration<double> (a.seconds));
        if (a.what == "start")
            jack_transport_start (client);
        else if (a.what == "stop")
            jack_transport_stop (client);
        else if (a.what == "locate")
            jack_transport_locate (client, (jack_nframes_t) std::lround (frameOfBar ((int) a.value)));
        else if (a.what == "stall")
            stallMs.store ((int) a.value);
        else if (a.what == "quit")
            break;
    }
    jack_deactivate (client);
    jack_client_close (client);

    const std::string prefix = argv[2];
    if (auto* f = std::fopen ((prefix + ".f32").c_str(), "wb"))
    {
        std::fwrite (recording.data(), sizeof (float), (size_t) recordedFrames.load() * 2, f);
        std::fclose (f);
    }
    if (auto* f = std::fopen ((prefix + ".cycles").c_str(), "w"))
    {
        for (size_t i = 0; i < cyclesDone.load(); ++i)
        {
            const auto& c = cycleLog[i];
            std::fprintf (f, "%llu %u %d %u\n", (unsigned long long) c.sample, c.frames, c.rolling ? 1 : 0, c.frame);
        }
        std::fclose (f);
    }
    if (auto* f = std::fopen ((prefix + ".xruns").c_str(), "w"))
    {
        for (size_t i = 0; i < xruns.load(); ++i)
            std::fprintf (f, "%llu\n", (unsigned long long) xrunLog[i]);
        std::fclose (f);
    }
    return 0;
}
