/*
 * Loads the JACK client library at run time and fills one Library table with its entry points, so
 * the program never links against JACK. library() runs load on its first call and afterwards hands
 * every caller the same table, or the same nullptr. A missing library or any missing symbol gives
 * nullptr. On success, JACK's error and info output is silenced before the table is returned.
 */
#include "standalone/JackLibrary.h"

#include <dlfcn.h>

namespace greel::jack
{
namespace
{
// Function is deduced from the field passed in, so dlsym's untyped address is cast to exactly that
// field's pointer type; the result is false when the symbol is absent.
template <typename Function>
bool find (void* handle, Function& function, const char* name)
{
    function = reinterpret_cast<Function> (dlsym (handle, name));
    return function != nullptr;
}

const Library* load()
{
    // RTLD_NOW resolves every symbol at once rather than on first call, and RTLD_LOCAL keeps the
    // library's symbols out of the global lookup.
    void* handle = dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;

    static Library lib;
    // The chain stops at the first missing name, and the partly filled table is then never handed
    // out.
    const bool complete = find (handle, lib.clientOpen, "jack_client_open")
                          && find (handle, lib.clientClose, "jack_client_close")
                          && find (handle, lib.activate, "jack_activate")
                          && find (handle, lib.deactivate, "jack_deactivate")
                          && find (handle, lib.setProcessCallback, "jack_set_process_callback")
                          && find (handle, lib.onShutdown, "jack_on_shutdown")
                          && find (handle, lib.sampleRate, "jack_get_sample_rate")
                          && find (handle, lib.bufferSize, "jack_get_buffer_size")
                          && find (handle, lib.portRegister, "jack_port_register")
                          && find (handle, lib.portBuffer, "jack_port_get_buffer")
                          && find (handle, lib.portName, "jack_port_name")
                          && find (handle, lib.getPorts, "jack_get_ports")
                          && find (handle, lib.free, "jack_free")
                          && find (handle, lib.connect, "jack_connect")
                          && find (handle, lib.midiEventCount, "jack_midi_get_event_count")
                          && find (handle, lib.midiEventGet, "jack_midi_event_get")
                          && find (handle, lib.midiClearBuffer, "jack_midi_clear_buffer")
                          && find (handle, lib.midiEventWrite, "jack_midi_event_write")
                          && find (handle, lib.transportQuery, "jack_transport_query")
                          && find (handle, lib.setLatencyCallback, "jack_set_latency_callback")
                          && find (handle, lib.portSetLatencyRange, "jack_port_set_latency_range")
                          && find (handle, lib.portGetLatencyRange, "jack_port_get_latency_range")
                          && find (handle, lib.recomputeTotalLatencies, "jack_recompute_total_latencies")
                          && find (handle, lib.setErrorFunction, "jack_set_error_function")
                          && find (handle, lib.setInfoFunction, "jack_set_info_function");
    if (! complete)
        return nullptr;

    // Failures are quiet: no server running is an ordinary answer, not a message for stderr.
    lib.setErrorFunction ([] (const char*) {});
    lib.setInfoFunction ([] (const char*) {});
    // The library stays loaded for the life of the program: its threads may outlive a client.
    return &lib;
}
} // namespace

const Library* library()
{
    // A function-local static is initialised once, even when several threads ask for it together,
    // and a failed load is kept rather than retried.
    static const Library* const lib = load();
    return lib;
}
} // namespace greel::jack
