// The lane kernels, included twice by LaneRender.cpp: once as plain x86-64 code and once under
// an AVX2 target, each time in its own namespace (hence no include guard), GREEL_WIDE
// telling which. The conversions and mask tests take AVX's single instructions where the target
// has them; GCC's generic forms of them go through halves.
namespace
{
#include "engine/WideBasics.h"

#if GREEL_WIDE
GREEL_LANE Doubles toDoubles (Ints x) noexcept { return _mm256_cvtepi32_pd ((__m128i) x); }
GREEL_LANE Ints truncate (Doubles x) noexcept { return (Ints) _mm256_cvttpd_epi32 (x); }
GREEL_LANE unsigned bits (Mask m) noexcept { return (unsigned) _mm256_movemask_pd ((__m256d) m); }
#else
GREEL_LANE Doubles toDoubles (Ints x) noexcept { return __builtin_convertvector (x, Doubles); }
GREEL_LANE Ints truncate (Doubles x) noexcept { return __builtin_convertvector (x, Ints); }
GREEL_LANE unsigned bits (Mask m) noexcept
{
    const auto halves = __builtin_shufflevector (m, m, 0, 1) | __builtin_shufflevector (m, m, 2, 3);
    if ((halves[0] | halves[1]) == 0)
        return 0;
    return (unsigned) (m[0] & 1) | (unsigned) (m[1] & 2) | (unsigned) (m[2] & 4) | (unsigned) (m[3] & 8);
}
#endif

using Running = Group::Running;

// One lane of a vector, read or replaced, without making the vector addressable.
GREEL_LANE double lane (Doubles v, int l) noexcept { return __builtin_bit_cast (std::array<double, width>, v)[(size_t) l]; }

template <typename Vector, typename Value>
GREEL_LANE void setLane (Vector& v, int l, Value x) noexcept
{
    auto a = __builtin_bit_cast (std::array<Value, width>, v);
    a[(size_t) l] = x;
    v = __builtin_bit_cast (Vector, a);
}

GREEL_LANE Doubles take (const Group& g, Running& s, int k) noexcept
{
    const Doubles v = s.values[k];
    s.values[k] = v * g.factors[k];
    return v;
}

// Each lane's recorded part at this sample; the lanes then move on by one.
GREEL_LANE Doubles nextPart (const Group& g, Running& s) noexcept
{
#if GREEL_WIDE
    // The masked form, with every lane on: the plain one leaves GCC seeing an undefined source.
    const Doubles v = _mm256_mask_i32gather_pd (_mm256_setzero_pd(), g.partBase, (__m128i) s.partAt,
                                                _mm256_castsi256_pd (_mm256_set1_epi64x (-1)), 8);
#else
    const Doubles v = { g.partBase[s.partAt[0]], g.partBase[s.partAt[1]], g.partBase[s.partAt[2]], g.partBase[s.partAt[3]] };
#endif
    s.partAt += g.partStep;
    return v;
}

GREEL_LANE Doubles turn (const Group& g, Running& s, int k) noexcept
{
    const Doubles sine = s.rotorSine[k], cosine = s.rotorCosine[k];
    s.rotorSine[k] = sine * g.rotorStepCosine[k] + cosine * g.rotorStepSine[k];
    s.rotorCosine[k] = cosine * g.rotorStepCosine[k] - sine * g.rotorStepSine[k];
    return sine;
}

// The sine or, in the lanes marked in g.shapes, the triangle of the phase.
GREEL_LANE Doubles wave (const Group& g, Doubles phase) noexcept
{
    const Doubles sine = g.anyOther ? fastSine (phase) : Doubles {};
    return g.anyShape ? (g.shapes != 0 ? triangle (phase) : sine) : sine;
}

// The parity of each lane's half-turn count of sin (angular t) (1 where the sine is negative), as
// greel::sineSign decides it away from the crossings. The count is taken from angular / pi times
// the time, which differs from the sine's own argument over pi by a few units in the last place:
// only a count within 1e-7 of a whole number could tell them apart, and such lanes are marked in
// `unsure`, where the library's sine decides as in greel::sineSign.
// Counts from 1e8 up go to the library's sine too (`far`), which also keeps the conversion defined;
// a render that cannot reach them leaves that test out.
template <bool far>
GREEL_LANE Ints halfTurnParity (Doubles angularOverPi, Doubles time, Mask& unsure) noexcept
{
    const Doubles halfTurns = angularOverPi * time;
    const Doubles bounded = far ? (halfTurns < 1.0e8 ? halfTurns : 1.0e8) : halfTurns;
    const Ints whole = truncate (bounded);
    const Doubles fraction = halfTurns - toDoubles (whole);
    const Doubles fromMiddle = (Doubles) ((Bits) (fraction - 0.5) & 0x7FFFFFFFFFFFFFFFull);
    if constexpr (far)
        unsure |= (fromMiddle >= 0.5 - 1.0e-7) | (halfTurns >= 1.0e8);
    else
        unsure |= fromMiddle >= 0.5 - 1.0e-7;
    return whole & 1;
}

struct Kick
{
    GREEL_LANE static Floats step (Group& g, Running& s, unsigned, Doubles& running) noexcept
    {
        const Floats n = drawNoise (s.noise);
        s.phase1 += g.constants[0] * (1.0 + g.constants[1] * take (g, s, 1)) * g.phaseStep;
        const Doubles amp = take (g, s, 0);
        const Doubles body = wave (g, s.phase1) * amp;
        const Doubles driven = (g.constants[2] * take (g, s, 2) * toDoubles (n) + body) * g.constants[3] * 1.6;
        running = amp;
        return toFloats (tanhWithin20 (toDoubles (toFloats (driven)))) * g.scale;
    }
};

struct Snare
{
    GREEL_LANE static Floats step (Group& g, Running& s, unsigned anchored, Doubles& running) noexcept
    {
        const Floats n = drawNoise (s.noise);
        if (g.partBase != nullptr)
            return finish (g, s, n, nextPart (g, s), running);
        const Doubles pitch = (1.0 + g.constants[2] * take (g, s, 1)) * g.phaseStep;
        s.phase1 += g.constants[0] * pitch;
        s.phase2 += g.constants[1] * pitch;
        Doubles sine1 {}, sine2 {};
        if (g.anyShape)
        {
            // Snares without a pitch envelope turn rotors, settled from the phases at each anchor.
            if (const unsigned settle = anchored & bits (g.shapes); settle != 0)
                for (int l = 0; l < width; ++l)
                    if ((settle >> l & 1) != 0)
                    {
                        setLane (s.rotorSine[0], l, std::sin (lane (s.phase1, l)));
                        setLane (s.rotorCosine[0], l, std::cos (lane (s.phase1, l)));
                        setLane (s.rotorSine[1], l, std::sin (lane (s.phase2, l)));
                        setLane (s.rotorCosine[1], l, std::cos (lane (s.phase2, l)));
                    }
            sine1 = turn (g, s, 0);
            sine2 = turn (g, s, 1);
        }
        if (g.anyOther)
        {
            sine1 = g.shapes != 0 ? sine1 : fastSine (s.phase1);
            sine2 = g.shapes != 0 ? sine2 : fastSine (s.phase2);
        }
        return finish (g, s, n, sine1 * take (g, s, 2) * 0.5 + sine2 * take (g, s, 3) * 0.3, running);
    }

    // The noise under its envelope, on the body.
    GREEL_LANE static Floats finish (Group& g, Running& s, Floats n, Doubles body, Doubles& running) noexcept
    {
        s.stateA += g.scale * (n - s.stateA);
        const Doubles noiseEnv = take (g, s, 0);
        running = noiseEnv;
        return toFloats (g.constants[3] * noiseEnv * toDoubles (n - s.stateA) + body);
    }
};

struct Hat
{
    GREEL_LANE static Floats step (Group& g, Running& s, unsigned, Doubles& running) noexcept
    {
        const Floats n = drawNoise (s.noise);
        const Doubles metal = g.partBase != nullptr ? nextPart (g, s) : g.nearTurns ? Hat::metal<true> (g, s) : Hat::metal<false> (g, s);
        s.stateB += g.scale * (n - s.stateB);
        const Doubles env = take (g, s, 0);
        running = env;
        return toFloats (env * (metal + g.constants[1] * toDoubles (n - s.stateB) * 1.4) * 0.9);
    }

    // Whether this render's half-turn counts may reach 1e8: its last time times the fastest partial.
    GREEL_LANE static bool nearTurns (const Group& g, int count) noexcept
    {
        double latest = 0.0, fastest = 0.0;
        for (int l = 0; l < width; ++l)
        {
            latest = std::max (latest, lane (g.running.time, l) + (count + 1) * lane (g.dt, l));
            for (int k = 0; k < 6; ++k)
                fastest = std::max (fastest, lane (g.angularOverPi[k], l));
        }
        return ! (latest * fastest < 0.5e8);
    }

    // As drum::hatMetal: the metal as the mix takes it.
    template <bool far>
    GREEL_LANE static Doubles metal (Group& g, Running& s) noexcept
    {
        // Six square partials: the sum of their signs is 6 less twice the number that are negative.
        Ints negative {};
        Mask unsure {};
        for (int k = 0; k < 6; ++k)
            negative += halfTurnParity<far> (g.angularOverPi[k], s.time, unsure);
        Doubles square = 6.0 - 2.0 * toDoubles (negative);
        if (const unsigned lanes = bits (unsure) & g.live; lanes != 0)
            for (int l = 0; l < width; ++l)
                if ((lanes >> l & 1) != 0)
                {
                    double sum = 0.0;
                    for (int k = 0; k < 6; ++k)
                        sum += sineSign (lane (g.angular[k], l) * lane (s.time, l));
                    setLane (square, l, sum);
                }
        const Doubles metal = g.constants[0] * square;
        s.stateA += g.scale * (toFloats (metal) - s.stateA);
        return (metal - toDoubles (s.stateA)) * 0.6;
    }
};

struct Clap
{
    GREEL_LANE static Floats step (Group& g, Running& s, unsigned anchored, Doubles& running) noexcept
    {
        // decays[1] holds the sum of the bursts begun so far: worked afresh at each anchor, and a
        // burst is added as it begins. Both are rare: the lanes are only visited when one is due.
        if (anchored != 0)
            for (int l = 0; l < width; ++l)
                if ((anchored >> l & 1) != 0)
                {
                    setLane (s.values[1], l, 0.0);
                    setLane (s.nextBurst, l, 0.0);
                    g.burstsStarted[l] = 0;
                }
        if (const unsigned begun = bits (s.nextBurst <= s.time) & g.live; begun != 0)
            for (int l = 0; l < width; ++l)
                if ((begun >> l & 1) != 0)
                {
                    const auto& c = Hit::claps[g.hits[l]->voice];
                    const double t = lane (s.time, l);
                    double sum = lane (s.values[1], l);
                    int& b = g.burstsStarted[l];
                    for (; b < c.bursts && b * c.spacing <= t; ++b)
                        sum += 0.9 * std::exp (-(t - b * c.spacing) / c.burstTime);
                    setLane (s.values[1], l, sum);
                    setLane (s.nextBurst, l, b < c.bursts ? b * c.spacing : 1.0e300);
                }
        if (anchored != 0)
            for (int l = 0; l < width; ++l)
                if ((anchored >> l & 1) != 0 && lane (s.values[1], l) < drum::silentEnvelope)
                    setLane (s.values[1], l, 0.0);
        const Floats n = drawNoise (s.noise);
        const Doubles env = 0.6 * take (g, s, 0) + take (g, s, 1);
        s.stateA += g.scale * (n - s.stateA);
        s.stateB += g.scaleB * (s.stateA - s.stateB);
        running = env;
        return toFloats (env * toDoubles (s.stateA - s.stateB) * 2.4);
    }
};

// The rim family: its sines turn at constant speeds as rotors, settled from the time at each anchor.
struct Rim
{
    GREEL_LANE static Floats step (Group& g, Running& s, unsigned anchored, Doubles& running) noexcept
    {
        for (int l = 0; l < width; ++l)
            if ((anchored >> l & 1) != 0)
                for (int k = 0; k < 2; ++k)
                {
                    const double phase = lane (g.angular[k], l) * lane (s.time, l);
                    setLane (s.rotorSine[k], l, std::sin (phase));
                    setLane (s.rotorCosine[k], l, std::cos (phase));
                }
        const Doubles env = take (g, s, 0);
        const Doubles sines = g.constants[0] * turn (g, s, 0) + g.constants[1] * turn (g, s, 1);
        const Floats n = drawNoise (s.noise);
        running = env;
        return toFloats (sines * env * g.constants[2] + toDoubles (n) * take (g, s, 1) * g.constants[3]);
    }
};

struct Pitched
{
    GREEL_LANE static Floats step (Group& g, Running& s, unsigned, Doubles& running) noexcept
    {
        const Floats n = drawNoise (s.noise);
        s.phase1 += g.constants[0] * (1.0 + g.constants[1] * take (g, s, 1)) * g.phaseStep;
        const Doubles amp = take (g, s, 0);
        running = amp;
        return toFloats (wave (g, s.phase1) * amp * g.constants[2] + take (g, s, 2) * toDoubles (n) * g.constants[3]);
    }
};

// The first sample at or after `from` at which a sounding lane re-anchors its envelopes.
GREEL_LANE int nextAnchor (const Group& g, int from) noexcept
{
    int next = 1 << 30;
    for (int l = 0; l < width; ++l)
        if ((g.live >> l & 1) != 0)
            next = std::min (next, from + (Hit::anchorInterval - (g.steps[l] + from) % Hit::anchorInterval) % Hit::anchorInterval);
    return next;
}

// An envelope worked afresh from the time, as drum::anchorDue does.
GREEL_LANE void anchorEnvelope (const Hit& h, int k, double time, Doubles& value, int l) noexcept
{
    if (k >= h.decayCount)
        return;
    const double v = std::exp (-time / h.decays[k].tau);
    setLane (value, l, v < drum::silentEnvelope ? 0.0 : v);
}

// The lanes due at sample j re-anchor their envelopes.
GREEL_LANE unsigned anchor (const Group& g, Running& s, int j) noexcept
{
    unsigned anchored = 0;
    for (int l = 0; l < width; ++l)
        if ((g.live >> l & 1) != 0 && (g.steps[l] + j) % Hit::anchorInterval == 0)
        {
            anchored |= 1u << l;
            const Hit& h = *g.hits[l];
            const double t = lane (s.time, l);
            anchorEnvelope (h, 0, t, s.values[0], l);
            anchorEnvelope (h, 1, t, s.values[1], l);
            anchorEnvelope (h, 2, t, s.values[2], l);
            anchorEnvelope (h, 3, t, s.values[3], l);
        }
    return anchored;
}

// Of the lanes whose running envelope is near its end, those the formula ends now.
GREEL_LANE unsigned ending (const Group& g, const Running& s, unsigned near) noexcept
{
    unsigned ends = 0;
    for (int l = 0; l < width; ++l)
    {
        const double t = lane (s.time, l);
        if ((near >> l & 1) == 0 || t <= lane (g.earliestEnd, l))
            continue;
        const Hit& h = *g.hits[l];
        const double formula = g.kernel == Kernel::clap ? drum::clapEnvelope (h, t) : std::exp (-t / h.decays[0].tau);
        if (formula < lane (g.threshold, l))
            ends |= 1u << l;
    }
    return ends;
}

// An ended lane falls silent and is no longer anchored or tested.
GREEL_LANE void end (Group& g, Running& s, int l) noexcept
{
    g.hits[l]->active = false;
    g.live &= ~(1u << l);
    setLane (s.velocity, l, 0.0f);
    setLane (g.partStep, l, 0);
    setLane (s.values[0], l, 0.0);
    setLane (s.values[1], l, 0.0);
    setLane (s.values[2], l, 0.0);
    setLane (s.values[3], l, 0.0);
}

// Adds n samples of the lanes (each sample's four lanes, scaled by their velocity) into left and
// right, four samples at a time: turned so that each vector holds one lane's four samples, then
// summed as (lane 0 + lane 1) + (lane 2 + lane 3) with each lane's gain, as one sample at a time
// would. `heard` has room for three samples past n.
GREEL_LANE void mix (const Group& g, Floats* heard, float* left, float* right, int n) noexcept
{
    for (int j = n; j % 4 != 0; ++j)
        heard[j] = Floats {};
    const Floats gl0 = Floats {} + g.gainLeft[0], gl1 = Floats {} + g.gainLeft[1];
    const Floats gl2 = Floats {} + g.gainLeft[2], gl3 = Floats {} + g.gainLeft[3];
    const Floats gr0 = Floats {} + g.gainRight[0], gr1 = Floats {} + g.gainRight[1];
    const Floats gr2 = Floats {} + g.gainRight[2], gr3 = Floats {} + g.gainRight[3];
    for (int j = 0; j < n; j += 4)
    {
        const Floats a = heard[j], b = heard[j + 1], c = heard[j + 2], d = heard[j + 3];
        const Floats ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5), ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
        const Floats cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5), cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
        const Floats lane0 = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
        const Floats lane1 = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
        const Floats lane2 = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
        const Floats lane3 = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
        const Floats mixLeft = (lane0 * gl0 + lane1 * gl1) + (lane2 * gl2 + lane3 * gl3);
        const Floats mixRight = (lane0 * gr0 + lane1 * gr1) + (lane2 * gr2 + lane3 * gr3);
        if (n - j >= 4)
        {
            Floats outLeft, outRight;
            std::memcpy (&outLeft, left + j, sizeof outLeft);
            std::memcpy (&outRight, right + j, sizeof outRight);
            outLeft += mixLeft;
            outRight += mixRight;
            std::memcpy (left + j, &outLeft, sizeof outLeft);
            std::memcpy (right + j, &outRight, sizeof outRight);
            continue;
        }
        for (int k = 0; k < n - j; ++k)
        {
            left[j + k] += mixLeft[k];
            right[j + k] += mixRight[k];
        }
    }
}

template <typename Model>
GREEL_LANE int run (Group& g, float* left, float* right, int count) noexcept
{
    constexpr int chunk = 128;
    const Doubles nearLevel = g.threshold * drum::endMargin;
    if constexpr (std::is_same_v<Model, Hat>)
        g.nearTurns = Hat::nearTurns (g, count);
    Running s = g.running;
    int done = 0, due = nextAnchor (g, 0);
    while (done < count && g.live != 0)
    {
        // The lanes go through a local buffer, which cannot alias the running state.
        Floats heard[chunk + 3];
        const int wanted = std::min (chunk, count - done);
        int n = 0;
        for (; n < wanted && g.live != 0; ++n)
        {
            const int j = done + n;
            unsigned anchored = 0;
            if (j == due)
            {
                anchored = anchor (g, s, j);
                due = nextAnchor (g, j + 1);
            }
            Doubles running;
            const Floats d = Model::step (g, s, anchored, running);
            const unsigned near = bits (running < nearLevel) & g.live;
            const unsigned ends = near != 0 ? ending (g, s, near) : 0u;
            s.smooth = s.smooth + (d - s.smooth) * g.toneCoefficient;
            s.time += g.dt;
            heard[n] = s.smooth * s.velocity;
            if (ends != 0)
                for (int e = 0; e < width; ++e)
                    if ((ends >> e & 1) != 0)
                        end (g, s, e);
        }
        mix (g, heard, left + done, right + done, n);
        done += n;
    }
    g.running = s;
    return done;
}

int renderAny (Group& g, float* left, float* right, int count) noexcept
{
    switch (g.kernel)
    {
        case Kernel::kick: return run<Kick> (g, left, right, count);
        case Kernel::snare: return run<Snare> (g, left, right, count);
        case Kernel::hat: return run<Hat> (g, left, right, count);
        case Kernel::clap: return run<Clap> (g, left, right, count);
        case Kernel::pitched: return run<Pitched> (g, left, right, count);
        case Kernel::rim: return run<Rim> (g, left, right, count);
        case Kernel::none: break;
    }
    return 0;
}

} // namespace
