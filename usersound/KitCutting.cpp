/*
 * Splits the levelled mono recording into hits and prepares them for measuring. Onset detection
 * looks at 1024-sample frames 256 samples apart and takes peaks of the summed band flux as cuts in
 * `slices`. Each cut then moves to the first loud block, and cuts that bring no rise in level or
 * sharpness are dropped. If that leaves at most one cut, loud quarter-second windows are added
 * instead. The cuts are then put in time order, capped and handed to measureSlices; every step
 * reads `mono` and `rate` and rewrites `slices` in place.
 */
#include "usersound/Kit.h"
#include "usersound/SampleMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace greel
{
namespace
{
constexpr int hop = 256;
constexpr int frameSize = 1024;
constexpr int halfFrame = frameSize / 2;

int frameCount (size_t n)
{
    // Counts the frames that fit wholly inside n samples, less a margin. For example, n = 44100
    // gives 172 - 4 = 168 frames, and the last one spans samples 42752 to 43775; any n up to 1024
    // gives 0.
    return n < (size_t) frameSize + 1 ? 0 : (int) (n / hop) - 4;
}
} // namespace

void Kit::cutAndMeasure()
{
    // Below 8 frames the peak picker finds nothing, so short sounds go straight to the loud-window
    // fallback.
    if (frameCount (mono.size()) >= 8)
    {
        pickOnsets (onsetFunction());
        refineCuts();
        dropWeakCuts();
    }
    // Also runs when onset detection found one cut or none, so a single-hit sound can still get up
    // to 8 windows.
    if (slices.size() <= 1)
        addLoudWindows();
    // Must come before measureSlices, which ends each slice at the next one's start.
    orderAndCap();
    measureSlices();
}

// Spectral flux of the log magnitude in three bands (below 200 Hz, to 2.5 kHz, above), each band
// scaled by its own mean and maximum so a loud kick cannot drown the hats.
std::vector<float> Kit::onsetFunction() const
{
    const int frames = frameCount (mono.size());
    if (frames <= 0)
        return {};

    float window[frameSize];
    // Hann window; the 1023 divisor makes it symmetric and zero at both ends.
    for (int k = 0; k < frameSize; ++k)
        window[k] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) k / 1023.0f);

    // d is the bin index of 200 Hz for a 1024-point transform (bin width rate / 1024). At 44100
    // Hz, d = 4 and highEdge = 58 (2.5 kHz). At low rates the fallbacks keep at least one bin in
    // the low band and two in the middle band.
    const int d = (int) (204800.0 / rate);
    const int lowEdge = d < 3 ? 2 : d;
    const int highEdge = std::max ((int) (2560000.0 / rate), d < 3 ? 4 : d + 2);

    juce::dsp::FFT fft (10);
    std::vector<float> buffer (2 * frameSize);
    // Starts at zero, so the first frame's whole level counts as a rise.
    std::vector<float> previous (halfFrame, 0.0f);
    std::vector<float> flux[3];
    for (auto& f : flux)
        f.assign ((size_t) frames, 0.0f);

    for (int i = 0; i < frames; ++i)
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        const float* x = mono.data() + (size_t) i * hop;
        for (int k = 0; k < frameSize; ++k)
            buffer[(size_t) k] = x[k] * window[k];
        // With true, only the non-negative half is computed; bin j lands interleaved, real at 2j
        // and imaginary at 2j + 1. Bin 0 is skipped below.
        fft.performRealOnlyForwardTransform (buffer.data(), true);

        for (int j = 1; j < halfFrame; ++j)
        {
            const float m = std::hypot (buffer[(size_t) (2 * j)], buffer[(size_t) (2 * j + 1)]);
            const float level = std::log1p (m * 30.0f / 1024.0f * 8.0f);
            // Only increases count, so bins that are decaying add nothing.
            const float rise = std::max (0.0f, level - previous[(size_t) j]);
            previous[(size_t) j] = level;
            const int band = j < lowEdge ? 0 : (j < highEdge ? 1 : 2);
            flux[band][(size_t) i] += rise;
        }
    }

    std::vector<float> novelty ((size_t) frames, 0.0f);
    for (const auto& f : flux)
    {
        double sum = 0.0;
        float top = 0.000000001f;
        for (auto v : f)
        {
            sum += v;
            top = std::max (top, v);
        }
        // Divides each band by its mean plus 15 % of its peak; the tiny constants keep a silent
        // band from dividing by zero.
        const double norm = sum / (double) frames + 0.15 * top + 0.000001;
        for (int i = 0; i < frames; ++i)
            novelty[(size_t) i] += (float) (f[(size_t) i] / norm);
    }
    return novelty;
}

// Local maxima above a moving threshold; hits closer than 70 ms keep only the stronger cut.
void Kit::pickOnsets (const std::vector<float>& novelty)
{
    const int frames = (int) novelty.size();
    if (frames < 8)
        return;

    // Half-width of the moving mean in frames; at 44100 Hz w = 68, so frame j averages frames j -
    // 68 to j + 67.
    const int w = (int) (rate * 0.4 / hop);
    std::vector<float> threshold ((size_t) frames);
    for (int j = 0; j < frames; ++j)
    {
        const int from = std::max (0, j - w);
        const int to = std::min (j + w, frames);
        double sum = 0.0;
        for (int k = from; k < to; ++k)
            sum += novelty[(size_t) k];
        const double mean = to > from ? sum / (to - from) : 0.0;
        threshold[(size_t) j] = (float) (0.35 + 1.6 * mean);
    }

    // At 44100 Hz minGap is 12 frames; `last` starts two gaps back so the first peak is always
    // accepted.
    const int minGap = (int) (rate * 0.07 / hop);
    int last = -2 * minGap;
    // Skips the edges, where the ±3 neighbourhood would be cut short.
    for (int c = 2; c <= frames - 3; ++c)
    {
        const float v = novelty[(size_t) c];
        if (! (v > threshold[(size_t) c]))
            continue;
        bool isPeak = true;
        // A value equal to a neighbour still passes, so a flat top can yield several candidates,
        // which the gap rule then merges.
        for (int k = -3; k <= 3 && isPeak; ++k)
            if (c + k >= 0 && c + k < frames && novelty[(size_t) (c + k)] > v)
                isPeak = false;
        if (! isPeak)
            continue;

        if (c - last >= minGap)
        {
            Slice s;
            s.start = hop * c;
            // Strength is the margin over the threshold; dropWeakCuts and orderAndCap use it
            // later.
            s.strength = v - threshold[(size_t) c];
            slices.push_back (s);
            last = c;
        }
        else if (! slices.empty() && v > slices.back().strength)
        {
            // A closer peak replaces the previous cut when its novelty exceeds that cut's stored
            // margin. `last` moves too, so the gap is measured from the newest peak.
            slices.back().start = hop * c;
            slices.back().strength = v - threshold[(size_t) c];
            last = c;
        }
    }
}

// Moves each cut to just before the first 32-sample block that reaches a fifth of the local peak.
void Kit::refineCuts()
{
    const int n = (int) mono.size();
    for (auto& s : slices)
    {
        // Searches from 128 samples before the cut to 1536 after it, stopping 64 samples short of
        // the end so each 32-sample block stays inside the buffer.
        const int lo = std::max (s.start, 128) - 128;
        const int hi = std::min (s.start + 1536, n - 64);
        if (lo >= hi)
            continue;

        float top = 0.0f;
        for (int b = lo; b < hi; b += 32)
            top = std::max (top, samples::maxAbs (mono.data() + b, 32));
        // Near-silent stretches keep their cut unchanged.
        if (top < 0.0001f)
            continue;

        for (int b = lo; b < hi; b += 32)
            if (samples::maxAbs (mono.data() + b, 32) > 0.2f * top)
            {
                // Leaves one block of margin before the first block above 20 % of the local peak,
                // clamped at the buffer start.
                s.start = std::max (b - 32, 0);
                break;
            }
    }
}

// Keeps a cut only where the sound gets louder or sharper than just before it, or the onset was strong.
void Kit::dropWeakCuts()
{
    if (slices.empty())
        return;

    const int n = (int) mono.size();
    float strongest = 0.000000001f;
    for (const auto& s : slices)
        strongest = std::max (strongest, s.strength);

    // At 44100 Hz, 529 samples after the cut are compared with 1543 samples starting 1984 before
    // it. The earlier window therefore ends 441 samples before the cut.
    const int post = (int) (0.012 * rate);
    const int preOffset = (int) (0.045 * rate);
    const int preLength = (int) (0.035 * rate);
    const float* x = mono.data();

    std::vector<Slice> kept;
    for (const auto& s : slices)
    {
        const int a = std::max (s.start, 0);
        const int b = std::max (s.start - preOffset, 0);
        // edgeRms reads one sample before its start, so these starts are kept at 1 or more.
        const int a1 = std::max (s.start, 1);
        const int b1 = std::max (s.start - preOffset, 1);
        const float postRms = samples::rms (x + a, std::min (n - a, post));
        const float preRms = samples::rms (x + b, std::min (n - b, preLength));
        const float postEdge = samples::edgeRms (x + a1, std::min (n - a1, post));
        const float preEdge = samples::edgeRms (x + b1, std::min (n - b1, preLength));

        // Any one test suffices: RMS up by 30 % plus a floor, first-difference RMS up likewise
        // (bright hits at similar level), or a margin above 30 % of the strongest.
        if (postRms > 1.3f * preRms + 0.004f || postEdge > 1.3f * preEdge + 0.002f
            || s.strength > 0.3f * strongest)
            kept.push_back (s);
    }
    slices = std::move (kept);
}

// Fallback for sounds without clear onsets: the loudest quarter-second windows, a window apart.
void Kit::addLoudWindows()
{
    const int n = (int) mono.size();
    // At 44100 Hz win = 11025; windows start every half window, so neighbours overlap by half.
    const int win = (int) (0.25 * rate);
    // No fallback when the sound is not longer than one window.
    if (win >= n)
        return;
    const int half = std::max (win / 2, 1);

    std::vector<std::pair<float, int>> windows;
    for (int p = 0; p + win < n; p += half)
    {
        double energy = 0.0;
        // Sums every fourth sample only, which is enough for ranking.
        for (int k = 0; k < win; k += 4)
            energy += (double) mono[(size_t) (p + k)] * (double) mono[(size_t) (p + k)];
        windows.emplace_back ((float) energy, p);
    }
    if (windows.empty())
        return;

    std::sort (windows.begin(), windows.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
    // Windows below 2 % of the loudest are never added.
    const float floor = 0.02f * windows.front().first;

    for (const auto& [energy, p] : windows)
    {
        // The cap of 8 also counts any cut already present from onset detection.
        if (slices.size() >= 8 || energy < floor)
            break;
        bool apart = true;
        for (const auto& s : slices)
            if (std::abs (s.start - p) < win)
                apart = false;
        if (! apart)
            continue;
        Slice s;
        s.start = p;
        // Fixed strength, used only if orderAndCap has to cap.
        s.strength = 0.1f;
        slices.push_back (s);
    }
}

// Time order; past 160 cuts only the strongest are measured.
void Kit::orderAndCap()
{
    auto byStart = [] (const Slice& a, const Slice& b) { return a.start < b.start; };
    std::sort (slices.begin(), slices.end(), byStart);
    if (slices.size() > 160)
    {
        // std::sort is not stable, so which of several equal strengths survive is unspecified. The
        // final sort restores time order for measureSlices.
        std::sort (slices.begin(), slices.end(), [] (const Slice& a, const Slice& b) { return a.strength > b.strength; });
        slices.resize (160);
        std::sort (slices.begin(), slices.end(), byStart);
    }
}
} // namespace greel
