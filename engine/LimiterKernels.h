// The limiter's loops over samples, included twice by LimiterRender.cpp: once as plain x86-64 code
// (four samples at a time) and once under an AVX2 target (eight), each time in its own namespace
// (hence no include guard), GREEL_WIDE telling which. Lane by lane they make the comparisons of
// std::abs, std::max and std::clamp, so every lane gives the bits the one-sample form gives, NaNs
// included; the last few samples go one at a time.
namespace
{
#if GREEL_WIDE
constexpr int width = 8;
#else
constexpr int width = 4;
#endif
using Floats = float __attribute__ ((vector_size (4 * width)));
using Ints = int32_t __attribute__ ((vector_size (4 * width)));

GREEL_LANE Floats load (const float* p) noexcept { return lanes::load<Floats> (p); }
using lanes::store;
GREEL_LANE Floats splat (float x) noexcept { return Floats {} + x; }
GREEL_LANE Floats magnitude (Floats v) noexcept { return (Floats) ((Ints) v & 0x7FFFFFFF); }
GREEL_LANE Floats maxOf (Floats a, Floats b) noexcept { return a < b ? b : a; }
// std::clamp (v, -1, 1): below -1 just where min (1, v) is, NaN left as it is.
GREEL_LANE Floats clampToFullScale (Floats v) noexcept
{
    const Floats belowHighest = 1.0f < v ? splat (1.0f) : v;
    return -1.0f > belowHighest ? splat (-1.0f) : belowHighest;
}

// The peaks of count samples into peak, and the maximum of them and `most`. std::max passes NaNs
// over and peaks have no negative zeros, so the maximum comes out the same taken in any order.
float peaks (const float* left, const float* right, float* peak, int count, float most) noexcept
{
    const int whole = count - count % width;
    Floats lanes = splat (most);
    for (int i = 0; i < whole; i += width)
    {
        const Floats p = maxOf (magnitude (load (left + i)), magnitude (load (right + i)));
        store (peak + i, p);
        lanes = maxOf (lanes, p);
    }
    for (int k = 0; k < width; ++k)
        most = std::max (most, lanes[k]);
    for (int i = whole; i < count; ++i)
    {
        peak[i] = std::max (std::abs (left[i]), std::abs (right[i]));
        most = std::max (most, peak[i]);
    }
    return most;
}

// Out goes each delayed sample at its gain (one for all, or gains[i] where given), clipped to full
// scale where `clip`, and in comes the new one.
template <bool each, bool clip>
void delayAll (float* left, float* right, float* delayedLeft, float* delayedRight, const float* gains, float gain, int count) noexcept
{
    const int whole = count - count % width;
    for (int i = 0; i < whole; i += width)
    {
        const Floats g = each ? load (gains + i) : splat (gain);
        const Floats l = load (left + i), r = load (right + i);
        const Floats outLeft = load (delayedLeft + i) * g, outRight = load (delayedRight + i) * g;
        store (left + i, clip ? clampToFullScale (outLeft) : outLeft);
        store (right + i, clip ? clampToFullScale (outRight) : outRight);
        store (delayedLeft + i, l);
        store (delayedRight + i, r);
    }
    for (int i = whole; i < count; ++i)
    {
        const float g = each ? gains[i] : gain;
        const float l = left[i], r = right[i];
        left[i] = clip ? std::clamp (delayedLeft[i] * g, -1.0f, 1.0f) : delayedLeft[i] * g;
        right[i] = clip ? std::clamp (delayedRight[i] * g, -1.0f, 1.0f) : delayedRight[i] * g;
        delayedLeft[i] = l;
        delayedRight[i] = r;
    }
}

void delay (float* left, float* right, float* delayedLeft, float* delayedRight, const float* gains, float gain, bool clip,
            int count) noexcept
{
    if (gains != nullptr)
        delayAll<true, true> (left, right, delayedLeft, delayedRight, gains, gain, count);
    else if (clip)
        delayAll<false, true> (left, right, delayedLeft, delayedRight, gains, gain, count);
    else
        delayAll<false, false> (left, right, delayedLeft, delayedRight, gains, gain, count);
}
} // namespace
