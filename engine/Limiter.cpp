#include "engine/Limiter.h"
#include "engine/LimiterRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace greel
{
namespace
{
constexpr float ceiling = 0.92f;

// The window's maxima four samples at a time, with the comparisons of std::max lane by lane, so
// every lane gives the bits the one-sample form gives, NaNs included.
constexpr int width = 4;
using Floats = float __attribute__ ((vector_size (16)));

inline Floats load (const float* p) noexcept
{
    Floats v;
    std::memcpy (&v, p, sizeof v);
    return v;
}
inline void store (float* p, Floats v) noexcept { std::memcpy (p, &v, sizeof v); }
inline Floats splat (float x) noexcept { return Floats { x, x, x, x }; }
inline Floats maxOf (Floats a, Floats b) noexcept { return a < b ? b : a; }
inline Floats firstLane (Floats v) noexcept { return __builtin_shufflevector (v, v, 0, 0, 0, 0); }
inline Floats lastLane (Floats v) noexcept { return __builtin_shufflevector (v, v, 3, 3, 3, 3); }

// The window's maxima pass NaN peaks over; as zeros they are passed over too, and with no NaNs
// among values that are not negative a maximum comes out the same taken in any order.
inline Floats nanAsZero (Floats peaks) noexcept { return maxOf (Floats {}, peaks); }
// Each lane the maximum of itself and the lanes before it, of values that are neither negative nor NaN.
inline Floats maximumSoFar (Floats v) noexcept
{
    v = maxOf (v, __builtin_shufflevector (Floats {}, v, 0, 4, 5, 6));
    return maxOf (v, __builtin_shufflevector (Floats {}, v, 0, 1, 4, 5));
}
// Each lane the maximum of itself and the lanes after it, likewise.
inline Floats maximumFromHere (Floats v) noexcept
{
    v = maxOf (v, __builtin_shufflevector (v, Floats {}, 1, 2, 3, 4));
    return maxOf (v, __builtin_shufflevector (v, Floats {}, 2, 3, 4, 5));
}
} // namespace

void Limiter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const int lookAhead = (int) (0.0015 * newSampleRate);
    delayLength = lookAhead < 9 ? 8 : lookAhead;
    delayLeft.assign ((size_t) delayLength, 0.0f);
    delayRight.assign ((size_t) delayLength, 0.0f);
    peaks.assign ((size_t) delayLength, 0.0f);
    tailMaxima.assign ((size_t) delayLength + 1, 0.0f);
    stretchGains.assign ((size_t) delayLength, 0.0f);
    blockMaximum = 0.0f;
    writeIndex = 0;
    zerosIn = 0;
    resting = false;
    gain = 1.0f;
    attack = (float) (1.0 - std::exp (-1.0 / (0.0005 * newSampleRate)));
    release = (float) (1.0 - std::exp (-1.0 / (0.12 * newSampleRate)));
}

void Limiter::process (float* left, float* right, int count) noexcept
{
    zerosIn = 0;
    resting = false;
    limit (left, right, count);
}

void Limiter::processSilence (float* left, float* right, int count) noexcept
{
    if (resting)
    {
        writeIndex = (int) ((writeIndex + (int64_t) count) % delayLength);
        return;
    }
    limit (left, right, count);
    zerosIn = (int) std::min<int64_t> ((int64_t) zerosIn + count, delayLength);
    // With the window all zeros the target is 1; a gain that its step towards 1 leaves where it is
    // then stays, and every output is a zero times it.
    const float g = gain;
    resting = zerosIn == delayLength && g + (1.0f - g) * (g > 1.0f ? attack : release) == g;
    if (resting)
    {
        // The previous block's tails inside the window are zeros by now; those outside it are
        // never read again, so clearing them all keeps the next start of a block from seeing them.
        std::fill (tailMaxima.begin(), tailMaxima.end(), 0.0f);
        blockMaximum = 0.0f;
    }
}

void Limiter::limit (float* left, float* right, int count) noexcept
{
    // In stretches up to the ring's end, so that within one the ring positions simply follow the samples.
    while (count > 0)
    {
        const int w = writeIndex;
        if (w == 0)
            startBlock();
        const int n = std::min (count, delayLength - w);
        processStretch (left, right, n);
        left += n;
        right += n;
        count -= n;
        writeIndex = w + n == delayLength ? 0 : w + n;
    }
}

// The maximum of the last delayLength peaks, as a scan of the ring would find it (the ring's
// initial zeros never matter: peaks are not negative): the window at ring position p holds the
// previous block's positions after p and the current block up to p. A maximum at or below the
// ceiling gives the same target as any other, so after a block that stayed below it the tails
// need only be at or below it too: no scan, and zeros only where an older block left them above.
void Limiter::startBlock() noexcept
{
    float* const tails = tailMaxima.data();
    if (blockMaximum > ceiling)
    {
        // From the end: the positions past the last whole four one at a time, then four at a time.
        const int fours = delayLength - delayLength % width;
        float tail = tails[delayLength];
        for (int k = delayLength - 1; k >= fours; --k)
            tails[k] = tail = std::max (tail, peaks[(size_t) k]);
        Floats tailLanes = splat (tail);
        for (int k = fours - width; k >= 0; k -= width)
        {
            tailLanes = maxOf (maximumFromHere (nanAsZero (load (peaks.data() + k))), tailLanes);
            store (tails + k, tailLanes);
            tailLanes = firstLane (tailLanes);
        }
    }
    else if (tails[0] > ceiling)
    {
        std::fill (tails, tails + delayLength, 0.0f);
    }
    blockMaximum = 0.0f;
}

namespace
{
// The last few samples of a stretch one at a time, written out: as a loop the compiler vectorises
// them, with overlap checks that cost more than the three samples at most.
template <typename Step>
inline void lastFew (int from, int count, Step step) noexcept
{
    static_assert (width == 4);
    if (from < count)
        step (from);
    if (from + 1 < count)
        step (from + 1);
    if (from + 2 < count)
        step (from + 2);
}
} // namespace

void Limiter::processStretch (float* left, float* right, int count) noexcept
{
    const int w = writeIndex;
    float* const peak = peaks.data() + w;
    float* const delayedLeft = delayLeft.data() + w;
    float* const delayedRight = delayRight.data() + w;
    // tails[i]: the maximum over the previous block's part of the window at sample i.
    const float* const tails = tailMaxima.data() + w + 1;
    float* const gains = stretchGains.data();
    const int fours = count - count % width;

    // The peaks and the block's maximum so far.
    const float maximum = limiting::peaks (vectorPath, left, right, peak, count, blockMaximum);

    // The window's maximum only rises within a block and its older part only falls, so at or
    // below the ceiling at both ends means a target of 1 throughout; a gain that the step towards
    // 1 leaves as it is then holds for the whole stretch.
    const bool quiet = ! (maximum > ceiling) && ! (tails[0] > ceiling);
    const float attackStep = attack, releaseStep = release;
    float g = gain;
    const bool steady = quiet && g + (1.0f - g) * (g > 1.0f ? attackStep : releaseStep) == g;
    if (quiet && ! steady && ! (g > 1.0f))
    {
        // A gain at or below 1 stays there stepping towards 1 (for one below 1/2, 1 - g rounds up by
        // at most 2^-25, too little to carry the sum past 1), so the step is release throughout.
#pragma GCC unroll 2
        for (int i = 0; i < count; ++i)
        {
            g += (1.0f - g) * releaseStep;
            gains[i] = g;
        }
    }
    else if (! steady)
    {
        // The targets first, four at a time, from the window's maximum m at each sample: the
        // ceiling over the larger of m and the ceiling is the ceiling over m above it and exactly 1
        // at or below it.
        Floats mostLanes = splat (blockMaximum);
        for (int i = 0; i < fours; i += width)
        {
            mostLanes = maxOf (maximumSoFar (nanAsZero (load (peak + i))), mostLanes);
            const Floats m = maxOf (mostLanes, load (tails + i));
            store (gains + i, splat (ceiling) / maxOf (splat (ceiling), m));
            mostLanes = lastLane (mostLanes);
        }
        float most = mostLanes[0];
        lastFew (fours, count, [&] (int i) {
            most = std::max (most, peak[i]);
            const float m = std::max (most, tails[i]);
            gains[i] = m > ceiling ? ceiling / m : 1.0f;
        });
#pragma GCC unroll 2
        for (int i = 0; i < count; ++i)
        {
            const float target = gains[i];
            g += (target - g) * (g > target ? attackStep : releaseStep);
            gains[i] = g;
        }
    }
    gain = g;
    blockMaximum = maximum;

    // Out goes the delayed sample at its gain, in comes the new one. The delayed samples' peaks are
    // the previous block's from here on, so a window at or below the ceiling there and a gain not
    // above 1 keep them inside full scale: the clip would leave them as they are.
    const bool clip = ! (steady && ! (g > 1.0f) && ! (tailMaxima[(size_t) w] > ceiling));
    limiting::delay (vectorPath, left, right, delayedLeft, delayedRight, steady ? nullptr : gains, g, clip, count);
}
} // namespace greel
