/* A logging LV2 instrument of the tests' own: it writes every time:Position a host hands it, with
 * every key, the key's atom type, the message's frame offset and the block's size, one line a
 * message, to the file named by GREEL_POSITION_LOG. Runs of blocks without a message are one line.
 * It writes on the audio thread: it is a measuring tool, never shipped. */
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define RECORDER_URI "https://pellmore.audio/tests/position-recorder"

typedef struct
{
    LV2_URID_Map* map;
    LV2_URID_Unmap* unmap;
    LV2_URID position, object, blank, intType, longType, floatType, doubleType;
    const LV2_Atom_Sequence* input;
    float* out[2];
    FILE* log;
    uint32_t quietSize;
    uint64_t quietBlocks, sample;
} Recorder;

static const void* feature (const LV2_Feature* const* features, const char* uri)
{
    for (; features != NULL && *features != NULL; ++features)
        if (strcmp ((*features)->URI, uri) == 0)
            return (*features)->data;
    return NULL;
}

static LV2_Handle instantiate (const LV2_Descriptor* d, double rate, const char* bundle, const LV2_Feature* const* features)
{
    (void) d;
    (void) bundle;
    Recorder* self = calloc (1, sizeof (Recorder));
    self->map = (LV2_URID_Map*) feature (features, LV2_URID__map);
    self->unmap = (LV2_URID_Unmap*) feature (features, LV2_URID__unmap);
    if (self->map == NULL)
    {
        free (self);
        return NULL;
    }
#define MAP(uri) self->map->map (self->map->handle, uri)
    self->position = MAP (LV2_TIME__Position);
    self->object = MAP (LV2_ATOM__Object);
    self->blank = MAP (LV2_ATOM__Blank);
    self->intType = MAP (LV2_ATOM__Int);
    self->longType = MAP (LV2_ATOM__Long);
    self->floatType = MAP (LV2_ATOM__Float);
    self->doubleType = MAP (LV2_ATOM__Double);
#undef MAP
    const char* path = getenv ("GREEL_POSITION_LOG");
    self->log = fopen (path != NULL ? path : "/dev/null", "a");
    if (self->log != NULL)
        fprintf (self->log, "# rate %.0f\n", rate);
    return self;
}

static void connect (LV2_Handle h, uint32_t port, void* data)
{
    Recorder* self = h;
    if (port == 0)
        self->input = data;
    else if (port <= 2)
        self->out[port - 1] = data;
}

static const char* keyName (Recorder* self, LV2_URID key)
{
    const char* uri = self->unmap != NULL ? self->unmap->unmap (self->unmap->handle, key) : NULL;
    if (uri == NULL)
        return "?";
    const char* hash = strrchr (uri, '#');
    return hash != NULL ? hash + 1 : uri;
}

static void flushQuiet (Recorder* self)
{
    if (self->quietBlocks > 0)
        fprintf (self->log, "quiet %" PRIu64 " x %u\n", self->quietBlocks, self->quietSize);
    self->quietBlocks = 0;
}

static void writeValue (Recorder* self, const LV2_Atom* value)
{
    const void* body = value + 1;
    if (value->type == self->intType)
        fprintf (self->log, " int %" PRId32, *(const int32_t*) body);
    else if (value->type == self->longType)
        fprintf (self->log, " long %" PRId64, *(const int64_t*) body);
    else if (value->type == self->floatType)
        fprintf (self->log, " float %.9g", *(const float*) body);
    else if (value->type == self->doubleType)
        fprintf (self->log, " double %.17g", *(const double*) body);
    else
        fprintf (self->log, " type-%u size %u", value->type, value->size);
}

static void run (LV2_Handle h, uint32_t frames)
{
    Recorder* self = h;
    for (int c = 0; c < 2; ++c)
        if (self->out[c] != NULL)
            memset (self->out[c], 0, frames * sizeof (float));
    if (self->log == NULL)
        return;
    int messages = 0;
    if (self->input != NULL)
        LV2_ATOM_SEQUENCE_FOREACH (self->input, ev)
        {
            const LV2_Atom_Object* obj = (const LV2_Atom_Object*) &ev->body;
            if ((obj->atom.type != self->object && obj->atom.type != self->blank) || obj->body.otype != self->position)
                continue;
            if (messages++ == 0)
                flushQuiet (self);
            fprintf (self->log, "block %u at %" PRId64, frames, ev->time.frames);
            LV2_ATOM_OBJECT_FOREACH (obj, prop)
            {
                fprintf (self->log, " %s", keyName (self, prop->key));
                writeValue (self, &prop->value);
            }
            fputc ('\n', self->log);
        }
    if (messages == 0)
    {
        if (self->quietBlocks > 0 && self->quietSize != frames)
            flushQuiet (self);
        self->quietSize = frames;
        ++self->quietBlocks;
    }
    else
        fflush (self->log);
    self->sample += frames;
}

static void deactivate (LV2_Handle h)
{
    Recorder* self = h;
    if (self->log != NULL)
    {
        flushQuiet (self);
        fflush (self->log);
    }
}

static void cleanup (LV2_Handle h)
{
    Recorder* self = h;
    if (self->log != NULL)
    {
        flushQuiet (self);
        fclose (self->log);
    }
    free (self);
}

static const LV2_Descriptor descriptor = { RECORDER_URI, instantiate, connect, NULL, run, deactivate, cleanup, NULL };

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index) { return index == 0 ? &descriptor : NULL; }
