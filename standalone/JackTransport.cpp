#include "standalone/JackTransport.h"

#include <cmath>

namespace greel
{
namespace
{
bool usable (double value) { return std::isfinite (value) && value > 0.0; }
} // namespace

TransportMoment transportMoment (const jack_position_t& position, jack_transport_state_t state) noexcept
{
    TransportMoment moment;
    moment.rolling = state == JackTransportRolling;
    moment.frame = (int64_t) position.frame;

    const double tick = (position.valid & JackTickDouble) != 0 ? position.tick_double : (double) position.tick;
    if ((position.valid & JackPositionBBT) == 0 || position.bar < 1 || position.beat < 1 || ! (tick >= 0.0)
        || ! usable (position.beats_per_bar) || ! usable (position.beat_type) || ! usable (position.ticks_per_beat)
        || ! usable (position.beats_per_minute))
        return moment;

    // The master counts beats of its time signature's note value; the machine counts quarters.
    const double quartersPerBeat = 4.0 / position.beat_type;
    const double beats = (position.bar - 1) * (double) position.beats_per_bar + (position.beat - 1)
                         + tick / position.ticks_per_beat;
    moment.hasBeats = true;
    moment.bpm = position.beats_per_minute * quartersPerBeat;
    moment.quarterNotes = beats * quartersPerBeat;
    // The bar and beat may describe a moment some frames before the cycle.
    if ((position.valid & JackBBTFrameOffset) != 0 && position.frame_rate > 0)
        moment.quarterNotes += position.bbt_offset / (double) position.frame_rate * moment.bpm / 60.0;
    return moment;
}

void TransportHead::place (const TransportMoment& moment, int offset, double sampleRate, double machineTempo) noexcept
{
    // A stopped transport stays on its frame for the whole cycle.
    const int moved = moment.rolling ? offset : 0;
    const int64_t frame = moment.frame + moved;
    info = {};
    info.setIsPlaying (moment.rolling);
    info.setTimeInSamples (frame);
    info.setTimeInSeconds ((double) frame / sampleRate);
    if (moment.hasBeats)
    {
        info.setBpm (moment.bpm);
        info.setPpqPosition (moment.quarterNotes + moved / sampleRate * moment.bpm / 60.0);
    }
    else
    {
        info.setPpqPosition ((double) frame / sampleRate * machineTempo / 60.0);
    }
}
} // namespace greel
