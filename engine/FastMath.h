#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace greel
{
// Elementary functions for the drum models' inner loops, without library calls, each far inside
// the models' tolerance of the library's result.

// The series below are templates so that the lanes (engine/LaneMath.h) run the very same
// operations on vectors of four doubles; they are forced inline so that they take the instruction
// set of the function they end up in.
#define GREEL_SERIES [[gnu::always_inline]] inline

// x = k x (head + tail) + r with k whole and r at most half a step from zero: the sum `shifted`
// holds k in its low bits, and k itself comes back exactly by taking the shift off again.
template <typename T>
struct Reduced
{
    T shifted, remainder;
};

template <typename T>
GREEL_SERIES Reduced<T> reduce (T x, double stepsPerUnit, double head, double tail) noexcept
{
    constexpr double roundingShift = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer
    const T shifted = x * stepsPerUnit + roundingShift;
    const T k = shifted - roundingShift;
    return { shifted, (x - k * head) - k * tail };
}

// The sine and cosine series of x's distance r from the nearest multiple of pi/2, and that
// multiple: the rounded sum `shifted` holds it in its low bits. Both series run to their 11th/12th
// power (errors below 1e-11 for |r| <= pi/4), in pairs (Estrin's scheme) to keep the chain of
// dependent operations short. Beyond |x| of about 1e6 the reduction loses about one unit of x's
// last place, which is also all the precision x itself has.
template <typename T>
struct QuarterTurn
{
    T shifted, sine, cosine;
};

template <typename T>
GREEL_SERIES QuarterTurn<T> quarterTurn (T x) noexcept
{
    constexpr double twoOverPi = 0.63661977236758134308;
    constexpr double halfPiHead = 1.57079632673412561417; // first 33 bits of pi / 2
    constexpr double halfPiTail = 6.07710050650619224932e-11; // pi / 2 minus the head
    const auto [shifted, r] = reduce (x, twoOverPi, halfPiHead, halfPiTail);
    const T u = r * r, u2 = u * u, u4 = u2 * u2;
    const T s = r + r * u * ((-1.0 / 6 + u * (1.0 / 120)) + u2 * (-1.0 / 5040 + u * (1.0 / 362880))
                             + u4 * (-1.0 / 39916800));
    const T c = (1.0 + u * (-1.0 / 2)) + u2 * (1.0 / 24 + u * (-1.0 / 720))
              + u4 * ((1.0 / 40320 + u * (-1.0 / 3628800)) + u2 * (1.0 / 479001600));
    return { shifted, s, c };
}

// sin(x) without a library call: quadrant 0..3 gives s, c, -s, -c.
inline double fastSine (double x) noexcept
{
    const auto q = quarterTurn (x);
    uint64_t turns;
    std::memcpy (&turns, &q.shifted, sizeof turns);
    const double v = (turns & 1) != 0 ? q.cosine : q.sine;
    return (turns & 2) != 0 ? -v : v;
}

// The same value as fastSine, chosen with bit masks instead of branches, for loops that vectorise.
inline double fastSineLanes (double x) noexcept
{
    const auto q = quarterTurn (x);
    uint64_t turns, sineBits, cosineBits;
    std::memcpy (&turns, &q.shifted, sizeof turns);
    std::memcpy (&sineBits, &q.sine, sizeof sineBits);
    std::memcpy (&cosineBits, &q.cosine, sizeof cosineBits);
    const uint64_t odd = 0 - (turns & 1);
    const uint64_t bits = ((cosineBits & odd) | (sineBits & ~odd)) ^ ((turns & 2) << 62);
    double v;
    std::memcpy (&v, &bits, sizeof v);
    return v;
}

// e^x for x from -700 to 700 is 2^k times the series of the remainder (|r| <= ln 2 / 2) to its
// 9th power in Estrin's scheme, relative error below 1e-11: the series, and the rounded sum that
// holds k.
template <typename T>
GREEL_SERIES Reduced<T> expSeries (T x) noexcept
{
    constexpr double log2e = 1.44269504088896338700;
    constexpr double ln2Head = 6.93147180369123816490e-01;
    constexpr double ln2Tail = 1.90821492927058770002e-10;
    const auto [shifted, r] = reduce (x, log2e, ln2Head, ln2Tail);
    const T r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const T p = ((1.0 + r) + r2 * (1.0 / 2 + r * (1.0 / 6)))
              + r4 * ((1.0 / 24 + r * (1.0 / 120)) + r2 * (1.0 / 720 + r * (1.0 / 5040)))
              + r8 * (1.0 / 40320 + r * (1.0 / 362880));
    return { shifted, p };
}

// e^x for x from -700 to 700, free of branches like fastSine.
inline double fastExp (double x) noexcept
{
    const auto [shifted, p] = expSeries (x);
    // The rounded sum's low bits hold k; adding the exponent bias and shifting makes 2^k.
    uint64_t bits;
    std::memcpy (&bits, &shifted, sizeof bits);
    bits = (bits + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return p * scale;
}

// tanh (x) for |x| <= 20, in double; free of branches.
inline double tanhWithin20 (double x) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const uint64_t sign = bits & 0x8000000000000000ull;
    bits ^= sign;
    double a;
    std::memcpy (&a, &bits, sizeof a);
    const double e = fastExp (-2.0 * a);
    const double t = (1.0 - e) / (1.0 + e);
    std::memcpy (&bits, &t, sizeof bits);
    bits |= sign;
    double v;
    std::memcpy (&v, &bits, sizeof v);
    return v;
}

// tanh of a single-precision value, worked in double and rounded once: within a unit of the last
// float place of the exact value (beyond 20 it is +-1 in float anyway).
inline float fastTanh (float x) noexcept
{
    return (float) tanhWithin20 ((double) std::clamp (x, -20.0f, 20.0f));
}

// +1 when std::sin (x) > 0, else -1, for x >= 0, exactly as the library's sine decides it: away
// from the zero crossings the half-turn count decides; within 1e-7 of a half turn (where the
// rounding of x / pi could tip the count) the library's sine itself is asked.
inline double sineSign (double x) noexcept
{
    constexpr double oneOverPi = 0.31830988618379067154;
    const double halfTurns = x * oneOverPi;
    if (halfTurns < 1.0e8)
    {
        const auto whole = (int32_t) halfTurns;
        const double fraction = halfTurns - (double) whole;
        if (fraction > 1.0e-7 && fraction < 1.0 - 1.0e-7)
            return (double) (1 - 2 * (whole & 1));
    }
    return std::sin (x) > 0.0 ? 1.0 : -1.0;
}
} // namespace greel
