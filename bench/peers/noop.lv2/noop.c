/* An instrument that does nothing but clear its outputs: the host's floor for bench/peers. */
#include <lv2/core/lv2.h>

#include <stdlib.h>
#include <string.h>

/* Holds the address connected to port 0 and the two output buffers. */
typedef struct
{
    const void* events;
    float* out[2];
} Noop;

static LV2_Handle instantiate (const LV2_Descriptor* d, double rate, const char* path, const LV2_Feature* const* f)
{
    (void) d, (void) rate, (void) path, (void) f;
    /* calloc zeroes the struct, so no port is set until connect runs; on allocation failure it
       returns NULL. */
    return calloc (1, sizeof (Noop));
}

static void connect (LV2_Handle h, uint32_t port, void* data)
{
    Noop* self = (Noop*) h;
    /* Port 0 is the event input, ports 1 and 2 are the outputs; any higher port is ignored. */
    if (port == 0)
        self->events = data;
    else if (port <= 2)
        self->out[port - 1] = (float*) data;
}

static void run (LV2_Handle h, uint32_t frames)
{
    Noop* self = (Noop*) h;
    /* Expects both outputs to have been connected and at least frames floats long. */
    memset (self->out[0], 0, frames * sizeof (float));
    memset (self->out[1], 0, frames * sizeof (float));
}

static void cleanup (LV2_Handle h) { free (h); }

static const LV2_Descriptor descriptor = { "https://pellmore.audio/bench/noop", instantiate, connect, NULL, run, NULL, cleanup, NULL };

/* Index 0 is the only plug-in this library offers. */
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index) { return index == 0 ? &descriptor : NULL; }
