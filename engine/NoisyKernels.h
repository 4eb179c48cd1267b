// The noisy lanes' kernel, included twice by NoisyRender.cpp: once as plain x86-64 code and once
// under an AVX2 target, each time in its own namespace (hence no include guard), GREEL_WIDE
// telling which. Eight lanes of floats fill one AVX2 register (two SSE2 ones); eight doubles are a
// pair of vectors of four, as GCC splits wider generic vectors badly.
namespace
{
using Floats4 = float __attribute__ ((vector_size (16)));
using Floats8 = float __attribute__ ((vector_size (32)));
using Ints8 = int32_t __attribute__ ((vector_size (32)));
using Words8 = uint32_t __attribute__ ((vector_size (32)));
using lanes::Doubles;
using lanes::load;
using lanes::Mask;
using lanes::store;

struct Pair
{
    Doubles low, high;
};


GREEL_LANE Pair loadPair (const double* from) noexcept { return { load<Doubles> (from), load<Doubles> (from + 4) }; }

GREEL_LANE void storePair (double* to, Pair v) noexcept
{
    store (to, v.low);
    store (to + 4, v.high);
}

#if GREEL_WIDE
// a in the lanes whose mask is set (all ones), else b.
GREEL_LANE Doubles pick (Mask m, Doubles a, Doubles b) noexcept { return _mm256_blendv_pd (b, a, (__m256d) m); }

// The eight lanes' sums ((0 + 1) + (2 + 3)) + ((4 + 5) + (6 + 7)) of eight samples.
GREEL_LANE Floats8 pairSums (Floats8 a, Floats8 b) noexcept { return (Floats8) _mm256_hadd_ps ((__m256) a, (__m256) b); }

GREEL_LANE Doubles toDoubles (Floats4 x) noexcept { return _mm256_cvtps_pd (x); }
GREEL_LANE Floats4 toFloats (Doubles x) noexcept { return _mm256_cvtpd_ps (x); }
GREEL_LANE Pair toPair (Floats8 x) noexcept
{
    return { _mm256_cvtps_pd (_mm256_castps256_ps128 ((__m256) x)), _mm256_cvtps_pd (_mm256_extractf128_ps ((__m256) x, 1)) };
}

#else
GREEL_LANE Doubles pick (Mask m, Doubles a, Doubles b) noexcept { return (Doubles) (((Mask) a & m) | ((Mask) b & ~m)); }

// As _mm256_hadd_ps: the sums of neighbouring lanes, a's and b's interleaved by halves.
GREEL_LANE Floats8 pairSums (Floats8 a, Floats8 b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 2, 8, 10, 4, 6, 12, 14) + __builtin_shufflevector (a, b, 1, 3, 9, 11, 5, 7, 13, 15);
}

GREEL_LANE Doubles toDoubles (Floats4 x) noexcept { return __builtin_convertvector (x, Doubles); }
GREEL_LANE Floats4 toFloats (Doubles x) noexcept { return __builtin_convertvector (x, Floats4); }
GREEL_LANE Pair toPair (Floats8 x) noexcept
{
    return { toDoubles (__builtin_shufflevector (x, x, 0, 1, 2, 3)), toDoubles (__builtin_shufflevector (x, x, 4, 5, 6, 7)) };
}

#endif

// The running state, in registers while the lanes run.
struct State
{
    Words8 noise;
    Floats8 first, filtered, smooth;
    Pair time, envelope, second;

    explicit State (const Group& g) noexcept
        : noise (load<Words8> (g.noise)), first (load<Floats8> (g.first)), filtered (load<Floats8> (g.filtered)),
          smooth (load<Floats8> (g.smooth)), time (loadPair (g.time)), envelope (loadPair (g.envelope)), second (loadPair (g.second))
    {
    }
    void storeInto (Group& g) const noexcept
    {
        store (g.noise, noise);
        store (g.first, first);
        store (g.filtered, filtered);
        store (g.smooth, smooth);
        storePair (g.time, time);
        storePair (g.envelope, envelope);
        storePair (g.second, second);
    }
};

// Lane l of eight doubles, read or replaced.
GREEL_LANE double lane (const Pair& v, int l) noexcept
{
    return __builtin_bit_cast (std::array<double, half>, l < half ? v.low : v.high)[(size_t) (l % half)];
}

GREEL_LANE void setLane (Pair& v, int l, double x) noexcept
{
    Doubles& four = l < half ? v.low : v.high;
    auto a = __builtin_bit_cast (std::array<double, half>, four);
    a[(size_t) (l % half)] = x;
    four = __builtin_bit_cast (Doubles, a);
}

struct Envelopes
{
    Pair envelope, second;
};

// The lanes in `due` work their envelopes afresh from their time. Rare, and kept out of line so
// that the running state stays in registers around it.
[[gnu::noinline]] Envelopes anchorLanes (Group& g, Pair time, Envelopes e, unsigned due) noexcept
{
    for (int l = 0; l < width; ++l)
        if ((due >> l & 1) != 0)
        {
            double envelope = lane (e.envelope, l), second = lane (e.second, l);
            g.anchor (l, lane (time, l), envelope, second);
            setLane (e.envelope, l, envelope);
            setLane (e.second, l, second);
        }
    return e;
}

// When each sounding lane anchors in a run of n samples (at most one anchor interval): n where it
// does not.
struct Anchors
{
    int at[width];

    Anchors (const Group& g, int n) noexcept
    {
        for (int l = 0; l < width; ++l)
            at[l] = (g.live >> l & 1) != 0 ? (Hit::anchorInterval - g.steps[l] % Hit::anchorInterval) % Hit::anchorInterval : n;
    }
    int next() const noexcept { return *std::min_element (at, at + width); }
    // The lanes that anchor at sample i, taken off.
    unsigned take (int i, int n) noexcept
    {
        unsigned lanes = 0;
        for (int l = 0; l < width; ++l)
            if (at[l] == i)
            {
                lanes |= 1u << l;
                at[l] = n;
            }
        return lanes;
    }
};

// Lanes without a part read minus zero, which adds nothing.
constexpr double nothing[Hit::anchorInterval] = { -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0,
                                                  -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0,
                                                  -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0,
                                                  -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0,
                                                  -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0,
                                                  -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0,
                                                  -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0,
                                                  -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0,
                                                  -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0,
                                                  -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0,
                                                  -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0 };

// A run of n samples in which no clap burst begins and no lane may end, in two passes: first the
// recursions of the noise, its filters and the envelopes, kept in registers (the lanes that anchor
// on the way anchored as they go); then what depends on nothing running (each lane's formula, four
// lanes per instruction) with the tone filter. Each lane's sample is its model's one-voice form's;
// its sample as heard on each side goes to `left` and `right`. A half with no lane sounding is left
// out (`low`, `high`).
template <bool low, bool high>
void runFree (Group& g, Floats8* left, Floats8* right, int n) noexcept
{
    constexpr int most = Hit::anchorInterval;
    Floats8 noises[most];                            // the filtered noise of each sample
    Doubles heardLow[most], heardHigh[most];         // the envelope heard at each sample
    State s (g);
    const Floats8 coefficientA = load<Floats8> (g.coefficientA), coefficientB = load<Floats8> (g.coefficientB);
    const Ints8 twoStages = load<Ints8> (g.twoStages);
    Anchors anchors (g, n);
    for (int i = 0, due = anchors.next(); i < n; ++i)
    {
        if (i == due)
        {
            const Envelopes anchored = anchorLanes (g, s.time, { s.envelope, s.second }, anchors.take (i, n));
            s.envelope = anchored.envelope;
            s.second = anchored.second;
            due = anchors.next();
        }
        Words8 x = s.noise;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s.noise = x;
        // As drum::drawNoise: below 2^24 the signed conversion is exact.
        const Floats8 noise = __builtin_convertvector ((Ints8) (x & 0xFFFFFFu), Floats8) * (1.0f / 8388608.0f) - 1.0f;
        Floats8 in = noise;
        if constexpr (high)
        {
            // Only the clap has a first filter; elsewhere its zero coefficient keeps it at zero.
            s.first = s.first + coefficientA * (noise - s.first);
            in = twoStages != 0 ? s.first : noise;
        }
        s.filtered = s.filtered + coefficientB * (in - s.filtered);
        noises[i] = in - s.filtered;
        if constexpr (low)
        {
            heardLow[i] = s.envelope.low;
            s.envelope.low = s.envelope.low * load<Doubles> (g.factor);
            s.time.low = s.time.low + load<Doubles> (g.dt);
        }
        if constexpr (high)
        {
            heardHigh[i] = load<Doubles> (g.share + half) * s.envelope.high + s.second.high;
            s.envelope.high = s.envelope.high * load<Doubles> (g.factor + half);
            s.second.high = s.second.high * load<Doubles> (g.secondFactor + half);
            s.time.high = s.time.high + load<Doubles> (g.dt + half);
        }
    }
    const double* parts[width];
    for (int l = 0; l < width; ++l)
        parts[l] = g.reads[l] != 0 ? g.partBase + g.partAt[l] : nothing;
    // Read once: the stores to left and right could alias the group, so the compiler would not.
    const Doubles gLow = load<Doubles> (g.g), hLow = load<Doubles> (g.h), kLow = load<Doubles> (g.k);
    const Doubles gHigh = load<Doubles> (g.g + half), hHigh = load<Doubles> (g.h + half);
    const Mask gIsNoise = load<Mask> (g.gIsNoise + half), hIsNoise = load<Mask> (g.hIsNoise + half);
    const Floats8 tone = load<Floats8> (g.tone), velocity = load<Floats8> (g.velocity);
    const Floats8 gainLeft = load<Floats8> (g.gainLeft), gainRight = load<Floats8> (g.gainRight);
    Floats8 smooth = s.smooth;
    for (int i = 0; i < n; ++i)
    {
        const Pair noise = toPair (noises[i]);
        Pair out {};
        if constexpr (low)
        {
            // ((noise x g) x h + part) x envelope x k
            const Doubles part { parts[0][i], parts[1][i], parts[2][i], parts[3][i] };
            out.low = (noise.low * gLow * hLow + part) * heardLow[i] * kLow;
        }
        if constexpr (high)
        {
            // (envelope x G) x H + part
            const Doubles part { parts[4][i], parts[5][i], parts[6][i], parts[7][i] };
            const Doubles gain = pick (gIsNoise, noise.high, gHigh);
            out.high = heardHigh[i] * gain * pick (hIsNoise, noise.high, hHigh) + part;
        }
        const Floats8 y = __builtin_shufflevector (toFloats (out.low), toFloats (out.high), 0, 1, 2, 3, 4, 5, 6, 7);
        smooth = smooth + (y - smooth) * tone;
        const Floats8 scaled = smooth * velocity;
        left[i] = scaled * gainLeft;
        right[i] = scaled * gainRight;
    }
    s.smooth = smooth;
    for (int& at : g.partAt)
        at += n;
    s.storeInto (g);
}

void runFree (Group& g, Floats8* left, Floats8* right, int n) noexcept
{
    if (! g.anyHigh())
        runFree<true, false> (g, left, right, n);
    else if (! g.anyLow())
        runFree<false, true> (g, left, right, n);
    else
        runFree<true, true> (g, left, right, n);
}

// One sample with the end tests of the lanes that may end on it.
void runCareful (Group& g, Floats8* left, Floats8* right) noexcept
{
    double envelope[width], second[width], time[width];
    std::memcpy (envelope, g.envelope, sizeof envelope);
    std::memcpy (second, g.second, sizeof second);
    std::memcpy (time, g.time, sizeof time);
    runFree (g, left, right, 1);
    for (int l = 0; l < width; ++l)
        if ((g.live >> l & 1) != 0 && g.endFreeUntil[l] <= g.steps[l] && g.ends (l, envelope[l], second[l], time[l]))
            g.end (l);
}

// Adds n samples of the lanes, as heard on each side, into left and right; the buffers have room
// for three samples past n.
void mix (Floats8* heardLeft, Floats8* heardRight, float* left, float* right, int n) noexcept
{
    for (int j = n; j % 4 != 0; ++j)
        heardLeft[j] = heardRight[j] = Floats8 {};
    for (int i = 0; i < n; i += 4)
    {
        Floats8 c[4];
        for (int j = 0; j < 4; ++j)
            c[j] = __builtin_shufflevector (heardLeft[i + j], heardRight[i + j], 0, 1, 2, 3, 8, 9, 10, 11)
                 + __builtin_shufflevector (heardLeft[i + j], heardRight[i + j], 4, 5, 6, 7, 12, 13, 14, 15);
        const Floats8 sums = pairSums (pairSums (c[0], c[1]), pairSums (c[2], c[3]));
        if (n - i >= 4)
        {
            store (left + i, load<Floats4> (left + i) + __builtin_shufflevector (sums, sums, 0, 1, 2, 3));
            store (right + i, load<Floats4> (right + i) + __builtin_shufflevector (sums, sums, 4, 5, 6, 7));
            continue;
        }
        for (int j = 0; j < n - i; ++j)
        {
            left[i + j] += sums[j];
            right[i + j] += sums[4 + j];
        }
    }
}

int renderAny (Group& g, float* left, float* right, int count) noexcept
{
    constexpr int block = Hit::anchorInterval;
    int done = 0;
    while (done < count && g.live != 0)
    {
        // The lanes go through local buffers, which cannot alias the running state.
        Floats8 heardLeft[block + 3], heardRight[block + 3];
        const int wanted = std::min (block, count - done);
        int n = 0;
        while (n < wanted && g.live != 0)
        {
            g.settle();
            int run = g.freeRun (wanted - n);
            if (run > 0)
                runFree (g, heardLeft + n, heardRight + n, run);
            else
            {
                // The end tests come after the sample, on the lanes' steps before it.
                runCareful (g, heardLeft + n, heardRight + n);
                run = 1;
            }
            for (int& steps : g.steps)
                steps += run;
            n += run;
        }
        mix (heardLeft, heardRight, left + done, right + done, n);
        done += n;
    }
    return done;
}
} // namespace
