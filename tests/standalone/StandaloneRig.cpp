#include "StandaloneRig.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace greel::test
{
Child::Child (const std::vector<std::string>& command, const juce::File& log)
{
    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back (const_cast<char*> (word.c_str()));
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t child = -1;
    if (posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        pid = child;
    posix_spawn_file_actions_destroy (&actions);
}

Child::~Child()
{
    if (running())
    {
        kill (pid, SIGKILL);
        waitpid (pid, &status, 0);
    }
}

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

int Child::stop (int signal, int milliseconds)
{
    if (running())
        kill (pid, signal);
    if (! within (milliseconds, [this] { return ! running(); }))
        return -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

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

JackProbe::JackProbe (int framesToRecord, std::vector<Note> notes)
    : left ((size_t) framesToRecord), right ((size_t) framesToRecord), schedule (std::move (notes))
{
    client = jack_client_open ("greel-probe", JackNoStartServer, nullptr);
    if (client == nullptr)
        return;
    inputs[0] = jack_port_register (client, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs[1] = jack_port_register (client, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    midiOut = jack_port_register (client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (client, process, this);
}

JackProbe::~JackProbe()
{
    if (client != nullptr)
        jack_client_close (client);
}

bool JackProbe::activate() { return jack_activate (client) == 0; }
bool JackProbe::connect (const char* from, const char* to) { return jack_connect (client, from, to) == 0; }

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

std::vector<float> JackProbe::mix() const
{
    const int n = std::min (recorded.load(), (int) left.size());
    std::vector<float> sum ((size_t) n);
    for (int i = 0; i < n; ++i)
        sum[(size_t) i] = left[(size_t) i] + right[(size_t) i];
    return sum;
}

int JackProbe::process (jack_nframes_t frames, void* self)
{
    auto& probe = *static_cast<JackProbe*> (self);
    const int start = probe.recorded.load();
    const int count = std::min ((int) frames, (int) probe.left.size() - start);

    void* midi = jack_port_get_buffer (probe.midiOut, frames);
    jack_midi_clear_buffer (midi);
    for (const auto& note : probe.schedule)
        if (note.frame >= start && note.frame < start + (int) frames)
        {
            const unsigned char noteOn[3] = { 0x90, (unsigned char) note.number, 100 };
            jack_midi_event_write (midi, (jack_nframes_t) (note.frame - start), noteOn, 3);
        }

    if (count > 0)
    {
        const auto* l = static_cast<const float*> (jack_port_get_buffer (probe.inputs[0], frames));
        const auto* r = static_cast<const float*> (jack_port_get_buffer (probe.inputs[1], frames));
        std::copy (l, l + count, probe.left.begin() + start);
        std::copy (r, r + count, probe.right.begin() + start);
        probe.recorded.store (start + count);
    }
    return 0;
}
} // namespace greel::test
