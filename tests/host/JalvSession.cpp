/*
 * Drives one host process under a private JACK server and records its plug-in's output. The
 * constructor builds a hidden temporary folder holding a copy of the bundle, starts `jackd` under
 * a name unique to this process and session, and opens the recorder client with retries. It then
 * makes the client timebase master, rolls the transport, starts the host with a pipe as its
 * standard input, and connects the plug-in's outputs. Each step that fails sets `problem` and
 * returns early. `record` hands the JACK thread a frame count through two atomics and waits for
 * it. The destructor ends the console, host, client and server in that order.
 */
#include "JalvSession.h"

#include <jack/jack.h>
#include <jack/transport.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment, appended to each child's.
extern char** environ;

namespace
{
constexpr double bpm = 120.0;
constexpr int rate = 48000;
// Recordings are capped at 60 s, which is 2 880 000 floats preallocated in `Jack::taken`.
constexpr size_t maxRecording = 60 * rate;

using Clock = std::chrono::steady_clock;

// Starts a program in a process group of its own (so that a wrapper such as xvfb-run goes with
// its children), its output appended to log, its input from the given pipe end (or nothing).
int spawn (const std::vector<std::string>& args, const juce::File& log, int input, const std::vector<std::string>& env)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    if (input >= 0)
        posix_spawn_file_actions_adddup2 (&files, input, 0);
    else
        posix_spawn_file_actions_addopen (&files, 0, "/dev/null", O_RDONLY, 0);
    // Standard output is opened on the log before `dup2(1, 2)`, so standard error follows it into
    // the same file; the `O_APPEND` mode keeps the host's and server's logs intact across spawns.
    posix_spawn_file_actions_addopen (&files, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&files, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    // Process group 0 makes the child its own group leader, so `kill(-pid, …)` in `stop` reaches
    // everything it starts.
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> environment (env);
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back (*e);
    // `posix_spawnp` takes `char* const[]`, and the strings outlive the call.
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    for (const auto& e : environment)
        envp.push_back (const_cast<char*> (e.c_str()));
    envp.push_back (nullptr);

    pid_t pid = -1;
    // `posix_spawnp` searches `PATH` for `argv[0]`. On failure the function returns -1, which
    // `stop` ignores and `hostEnded` reports as ended.
    const bool started = posix_spawnp (&pid, argv[0], &files, &attributes, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy (&files);
    posix_spawnattr_destroy (&attributes);
    return started ? pid : -1;
}

bool ended (int pid, std::chrono::milliseconds within)
{
    for (const auto until = Clock::now() + within;;)
    {
        // Any nonzero result counts as ended: the child reaped now, or an error such as a child
        // already reaped.
        if (waitpid (pid, nullptr, WNOHANG) != 0)
            return true;
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

// Asks a process group to end, then makes it.
void stop (int pid, int signal)
{
    // A pid of 0 or -1 would make `kill(-pid)` signal the caller's own group or process 1.
    if (pid <= 0)
        return;
    // A signal of 0 skips the request and only waits, then kills.
    if (signal != 0)
        kill (-pid, signal);
    if (! ended (pid, std::chrono::seconds (5)))
    {
        // The blocking `waitpid` reaps the leader after `SIGKILL`.
        kill (-pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
}
} // namespace

// The tests' JACK client: timebase master, transport, and the recorder.
struct JalvSession::Jack
{
    jack_client_t* client = nullptr;
    jack_port_t* in[2] {};
    // Allocated once, so the process callback never allocates.
    std::vector<float> taken = std::vector<float> (maxRecording);
    // Shared between `record` on the test's thread and `process` on JACK's thread.
    std::atomic<size_t> wanted { 0 }, written { 0 };

    static int process (jack_nframes_t frames, void* self)
    {
        auto& j = *static_cast<Jack*> (self);
        const auto* left = static_cast<const float*> (jack_port_get_buffer (j.in[0], frames));
        const auto* right = static_cast<const float*> (jack_port_get_buffer (j.in[1], frames));
        auto at = j.written.load();
        // Left and right are summed. Nothing is taken while `wanted` is 0, and `record` caps
        // `wanted` at `maxRecording`.
        for (jack_nframes_t i = 0; i < frames && at < j.wanted.load(); ++i)
            j.taken[at++] = left[i] + right[i];
        j.written.store (at);
        return 0;
    }

    // 4/4 at 120 bpm from frame 0, with ticks of 1/1920 beat.
    static void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void*)
    {
        // At frame 60000 this gives 1.25 s, so 2.5 beats: bar 1, beat 3, tick 960. At frame 96000
        // it gives 4 beats: bar 2, beat 1, with a bar start tick of 7680.
        const double beats = (double) pos->frame / rate * bpm / 60.0;
        const auto whole = (int64_t) beats;
        pos->valid = JackPositionBBT;
        pos->bar = (int32_t) (whole / 4) + 1;
        pos->beat = (int32_t) (whole % 4) + 1;
        pos->tick = (int32_t) ((beats - (double) whole) * 1920.0);
        pos->bar_start_tick = (double) (whole / 4) * 4.0 * 1920.0;
        pos->beats_per_bar = 4.0f;
        pos->beat_type = 4.0f;
        pos->ticks_per_beat = 1920.0;
        pos->beats_per_minute = bpm;
    }
};

JalvSession::JalvSession (const std::vector<std::string>& hostCommand)
    : folder (juce::File(), juce::TemporaryFile::useHiddenFile), jack (std::make_unique<Jack>())
{
    const auto dir = folder.getFile();
    dir.createDirectory();
    juce::File (GREEL_LV2_BUNDLE).copyDirectoryTo (dir.getChildFile ("lv2/QV Greel.lv2"));
    // The counter, together with the pid, keeps server names distinct across sessions and test
    // processes.
    static std::atomic<int> sessions { 0 };
    const std::string name = "greel-jalv-" + std::to_string (getpid()) + "-" + std::to_string (++sessions);
    // Both `jackd` and the host get these variables, so the host's client reaches this server and
    // loads this copy of the bundle.
    const std::vector<std::string> env { "JACK_DEFAULT_SERVER=" + name, "JACK_NO_AUDIO_RESERVATION=1",
                                         "LV2_PATH=" + dir.getChildFile ("lv2").getFullPathName().toStdString() };

    // A client slow on a loaded machine (the plug-in's first blocks) would be thrown out after
    // JACK's default half second, and the host would play on unheard.
    server = spawn ({ "jackd", "--no-realtime", "-t", "5000", "-n", name, "-d", "dummy", "-r", std::to_string (rate), "-p", "256" },
                    dir.getChildFile ("jackd.log"), -1, env);
    // Until the server answers, each try would print JACK's complaint.
    jack_set_error_function ([] (const char*) {});
    // These handlers are process-wide and stay in place after the session.
    jack_set_info_function ([] (const char*) {});
    // `JackNoStartServer` keeps the client from launching a server of its own. Opening is retried
    // every 50 ms for up to 20 s.
    for (const auto until = Clock::now() + std::chrono::seconds (20); jack->client == nullptr && Clock::now() < until;)
    {
        jack_status_t status;
        jack->client = jack_client_open ("greel-recorder", (jack_options_t) (JackNoStartServer | JackServerName), &status, name.c_str());
        if (jack->client == nullptr)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    if (jack->client == nullptr)
    {
        problem = "the JACK server did not start: " + dir.getChildFile ("jackd.log").loadFileAsString();
        return;
    }
    jack->in[0] = jack_port_register (jack->client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack->in[1] = jack_port_register (jack->client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (jack->client, &Jack::process, jack.get());
    // Conditional 0 makes this client timebase master even if another client holds the role.
    jack_set_timebase_callback (jack->client, 0, &Jack::timebase, jack.get());
    // The client must be active before the locate and start, so that `timebase` fills the
    // position.
    jack_activate (jack->client);

    // Rolling, with the bar and beat, before the host starts: jalv tells the plug-in the transport
    // only when it changes, so its first message must hold the whole position.
    jack_transport_locate (jack->client, 0);
    jack_transport_start (jack->client);
    for (const auto until = Clock::now() + std::chrono::seconds (10);; std::this_thread::sleep_for (std::chrono::milliseconds (10)))
    {
        jack_position_t position;
        if (jack_transport_query (jack->client, &position) == JackTransportRolling && (position.valid & JackPositionBBT) != 0)
            break;
        if (Clock::now() > until)
        {
            problem = "the transport did not roll";
            return;
        }
    }

    // The host reads its console from this pipe. The read end is closed here after the spawn so
    // that closing `console` gives the host end-of-file.
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
    {
        problem = "no pipe";
        return;
    }
    host = spawn (hostCommand, dir.getChildFile ("host.log"), pipeEnds[0], env);
    close (pipeEnds[0]);
    console = pipeEnds[1];

    // The plug-in's outputs appear once the host has loaded it, and take connections once the
    // host's client is active.
    for (const auto until = Clock::now() + std::chrono::seconds (30); Clock::now() < until && ! hostEnded();)
    {
        const char** ports = jack_get_ports (jack->client, "audio_out_[12]$", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        bool connected = ports != nullptr && ports[0] != nullptr && ports[1] != nullptr;
        for (int c = 0; connected && c < 2; ++c)
        {
            const int status = jack_connect (jack->client, ports[c], jack_port_name (jack->in[c]));
            // `EEXIST` counts as connected, so a retry after a partial success still succeeds.
            connected = status == 0 || status == EEXIST;
        }
        jack_free (ports);
        if (connected)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    // Reached after 30 s, or sooner if the host has ended.
    problem = "the host's plug-in did not come up: " + output();
}

JalvSession::~JalvSession()
{
    if (console >= 0)
        close (console); // jalv's console ends at the end of its input
    // The host gets 2 s to leave by itself before it is sent `SIGINT`.
    if (host > 0 && ! ended (host, std::chrono::seconds (2)))
        stop (host, SIGINT);
    // The recorder closes before the server stops under it.
    if (jack->client != nullptr)
        jack_client_close (jack->client);
    stop (server, SIGTERM);
}

void JalvSession::type (const std::string& line)
{
    const auto text = line + "\n";
    // Write errors are ignored, and nothing is written if the console pipe was never made.
    if (console >= 0)
        (void) ! write (console, text.data(), text.size());
}

std::vector<float> JalvSession::record (double seconds)
{
    const auto frames = std::min ((size_t) (seconds * rate), maxRecording);
    // `written` is reset before `wanted` is raised, so the callback starts at 0. For example, 2.0
    // s asks for 96000 frames and waits at most 2 × 4 + 5 = 13 s.
    jack->written.store (0);
    jack->wanted.store (frames);
    for (const auto until = Clock::now() + std::chrono::duration<double> (seconds * 4.0 + 5.0);
         jack->written.load() < frames && Clock::now() < until;)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    // Lowering `wanted` stops the callback. A timeout returns only the frames written so far.
    jack->wanted.store (0);
    return { jack->taken.begin(), jack->taken.begin() + (long) jack->written.load() };
}

int JalvSession::connections() const
{
    // The count is the connections on both inputs, or 0 if no client opened.
    return jack->client == nullptr ? 0 : jack_port_connected (jack->in[0]) + jack_port_connected (jack->in[1]);
}

// Each call rereads the whole log from disk.
juce::String JalvSession::output() const { return folder.getFile().getChildFile ("host.log").loadFileAsString(); }

juce::String JalvSession::serverLog() const { return folder.getFile().getChildFile ("jackd.log").loadFileAsString(); }

bool JalvSession::hostEnded()
{
    // The process is reaped once, and -1 keeps it from being waited on again. A host that never
    // started reads as ended too.
    if (host > 0 && waitpid (host, nullptr, WNOHANG) != 0)
        host = -1;
    return host <= 0;
}
