/*
 * Measures each cut slice of the levelled mono buffer. measureSlices walks the time-ordered slices
 * and hands each one to a single SliceMeter, with the next slice's start as its limit.
 * SliceMeter::measure moves the start back 4 ms and finds the length. It then fills peak and gain,
 * band shares, centroid, flatness, attack, decay, burst count, and pitch with periodicity. The
 * order matters: later steps read s.start, s.length and, for bursts, the band shares written
 * before them. One 4096-point transform and its buffer are reused for every slice.
 */
#include "usersound/Kit.h"
#include "usersound/SampleMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace greel
{
namespace
{
// Transform length (order 12 below); the real-only forward transform needs a buffer of twice this
// many floats.
constexpr int spectrumSize = 4096;

// Measures the slices of one levelled recording; one transform object serves every slice.
class SliceMeter
{
public:
    // Keeps a reference to the samples, so the vector must outlive the meter; n caches its size.
    SliceMeter (const std::vector<float>& samplesIn, double rateIn)
        : x (samplesIn), n ((int) samplesIn.size()), rate (rateIn), buffer (2 * spectrumSize)
    {
    }

    // Finds the slice's end (at most `limit`), then its level, spectrum, envelope, bursts and pitch.
    void measure (Slice& s, int limit)
    {
        // Adds 4 ms of pre-roll, clamped at 0; the shifted start is written back and used by every
        // later measure.
        s.start = std::max (s.start - (int) (0.004 * rate), 0);
        s.length = findLength (s.start, limit);
        s.peak = samples::maxAbs (x.data() + s.start, s.length);
        // Scales the peak to 0.9; near-silent slices keep unity gain instead of a huge factor.
        s.gain = s.peak > 0.0001f ? 0.9f / s.peak : 1.0f;
        // Must run before countBursts, which reads s.bands.
        spectrum (s);
        envelope (s);
        countBursts (s);
        periodicity (s);
    }

private:
    // The slice ends at four quiet 5 ms blocks in a row, at the next cut or after 1.6 s; never below 50 ms.
    int findLength (int start, int limit) const
    {
        const int early = std::min (start + (int) (0.12 * rate), limit);
        // quiet is 6 % of the peak in the first 120 ms. When that span is empty, quiet is 0 and no
        // block can count as quiet.
        const float quiet = early > start ? 0.06f * samples::maxAbs (x.data() + start, early - start) : 0.0f;

        int end = std::min (start + (int) (1.6 * rate), limit);
        // At 44100 Hz a block is 220 samples, and the scan begins 2205 samples (50 ms) in.
        const int block = std::max ((int) (0.005 * rate), 16);
        int quietBlocks = 0;
        for (int b = start + (int) (0.05 * rate); b + block < end; b += block)
        {
            if (quiet > samples::maxAbs (x.data() + b, block))
            {
                if (++quietBlocks == 4)
                {
                    // end is the start of the fourth quiet block, so the three before it stay in
                    // the slice.
                    end = b;
                    break;
                }
            }
            else
            {
                quietBlocks = 0;
            }
        }
        // The 50 ms minimum can reach past limit; only the end of the buffer bounds it.
        return std::min (n - start, std::max (end - start, (int) (0.05 * rate)));
    }

    // Band shares, centroid and flatness from one 4096-point spectrum of the slice's beginning.
    void spectrum (Slice& s)
    {
        // At most the first 4096 samples are analysed; the rest of the buffer stays as zero
        // padding.
        const int count = std::min ({ s.length, n - s.start, spectrumSize });
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        for (int k = 0; k < count; ++k)
        {
            // Fades the last 64 samples linearly. For count = 1000, fade is 1 up to k = 936, then
            // 63/64 at k = 937, down to 1/64 at k = 999.
            const float fade = k <= count - 64 ? 1.0f : (float) (count - k) / 64.0f;
            buffer[(size_t) k] = x[(size_t) (s.start + k)] * fade;
        }
        fft.performRealOnlyForwardTransform (buffer.data(), true);

        double bandPower[5] = {};
        // total starts at 1e-12 so a silent slice gives zero shares and centroid rather than a
        // division by zero.
        double total = 1e-12, weighted = 0.0, logSum = 0.0, linSum = 0.0;
        int flatBins = 0;
        // Uses bins 1 to 2047, skipping DC and Nyquist; bin k lies at rate * k / 4096 Hz, about
        // 10.8 Hz apart at 44100 Hz.
        for (int k = 1; k < spectrumSize / 2; ++k)
        {
            const double f = rate * k / spectrumSize;
            const double re = buffer[(size_t) (2 * k)];
            const double im = buffer[(size_t) (2 * k + 1)];
            const double p = re * re + im * im;
            const int band = f < 150.0 ? 0 : f < 500.0 ? 1 : f < 2000.0 ? 2 : f < 5000.0 ? 3 : 4;
            bandPower[band] += p;
            total += p;
            weighted += p * f;
            if (f > 200.0 && f < 12000.0)
            {
                ++flatBins;
                logSum += std::log (p + 1e-12);
                linSum += p;
            }
        }
        for (int b = 0; b < 5; ++b)
            s.bands[b] = (float) (bandPower[b] / total);
        s.centroid = (float) (weighted / total);
        // Geometric over arithmetic mean of power between 200 Hz and 12 kHz: near 1 for noise,
        // near 0 for a few strong partials. It is 0.5 when no bin falls in that range.
        s.flatness = flatBins >= 1 ? (float) (std::exp (logSum / flatBins) / (linSum / flatBins + 1e-12)) : 0.5f;
    }

    // Attack and decay from the RMS of 1.5 ms blocks.
    void envelope (Slice& s) const
    {
        // Only whole blocks are used; at 48000 Hz a block is 72 samples.
        const int block = std::max ((int) (0.0015 * rate), 8);
        std::vector<float> env;
        for (int m = 0; (m + 1) * block <= s.length; ++m)
            env.push_back (samples::rms (x.data() + s.start + m * block, block));

        int peakIndex = 0;
        float top = 0.000000001f;
        // Strict > keeps the first of several equal maxima.
        for (int m = 0; m < (int) env.size(); ++m)
            if (env[(size_t) m] > top)
            {
                top = env[(size_t) m];
                peakIndex = m;
            }
        // With no blocks, peakIndex stays 0, giving attack 0 and a decay of one block.
        const float threshold = env.empty() ? 1e-10f : 0.1f * top;

        // Blocks after a dip count too, so a second hit inside the slice lengthens the decay.
        int lastLoud = peakIndex;
        for (int m = peakIndex; m < (int) env.size(); ++m)
            if (env[(size_t) m] > threshold)
                lastLoud = m;

        // Attack runs to the start of the peak block; peak block 3 at 48000 Hz gives 216 / 48000 =
        // 4.5 ms. Decay spans the peak block through the last block above 10 % of it.
        s.attack = (float) (peakIndex * block / rate);
        s.decay = (float) (block * (lastLoud - peakIndex + 1) / rate);
    }

    // Separate bursts in the first 60 ms of 1 ms RMS blocks (a clap has several); low sounds count one.
    void countBursts (Slice& s) const
    {
        // If half or more of the power lies below 500 Hz, the slice counts as one burst without
        // analysis.
        if (s.bands[0] + s.bands[1] >= 0.5f)
        {
            s.bursts = 1;
            return;
        }

        const int block = std::max ((int) (0.001 * rate), 8);
        // At 44100 Hz a block is 44 samples, giving up to 60 blocks.
        const int blocks = std::min (s.length, (int) (0.06 * rate)) / block;
        std::vector<float> e;
        for (int m = 0; m < blocks; ++m)
            e.push_back (samples::rms (x.data() + s.start + m * block, block));
        if (e.empty())
            e.push_back (0.0f);

        // Walking backwards lets each average use the still-unsmoothed previous block.
        for (int m = (int) e.size() - 1; m >= 1; --m)
            e[(size_t) m] = 0.5f * (e[(size_t) m] + e[(size_t) (m - 1)]);

        float top = 0.000000001f;
        for (auto v : e)
            top = std::max (top, v);

        // Hysteresis: a burst ends when the level falls below 72 % of its peak, and counts only if
        // that peak exceeds 30 % of the loudest block. A new burst starts once the level rises 30
        // % plus 3 % of the loudest above the lowest point since.
        bool rising = true;
        float peakV = 0.0f, trough = 1e9f;
        int count = 0;
        for (auto v : e)
        {
            if (rising)
            {
                if (v > peakV)
                {
                    peakV = v;
                    trough = v;
                }
                else if (v < 0.72f * peakV)
                {
                    if (peakV > 0.3f * top)
                        ++count;
                    rising = false;
                    trough = v;
                }
            }
            else
            {
                trough = std::min (trough, v);
                if (v > 1.3f * trough + 0.03f * top)
                {
                    rising = true;
                    peakV = v;
                }
            }
        }
        // Also counts a burst still rising at the end of the window.
        if (rising && peakV > 0.3f * top)
            ++count;
        s.bursts = std::max (count, 1);
    }

    // Normalised autocorrelation of the low-passed body: the first strong peak after the first
    // negative swing gives the pitch.
    void periodicity (Slice& s) const
    {
        s.periodicity = 0.0f;
        s.pitch = 0.0f;
        // Skips up to 12 ms (a quarter of short slices) and reads at most 90 ms. Slices leaving 30
        // ms or less keep pitch and periodicity at 0.
        const int offset = std::min (s.length / 4, (int) (0.012 * rate));
        const int span = std::min (s.length - offset, (int) (0.09 * rate));
        if (span <= (int) (0.03 * rate))
            return;

        // Two identical one-pole low-pass stages in series; the coefficient depends on rate, so
        // the smoothing stays fixed in Hz.
        const double a = std::exp (-4398.2297149 / rate);
        const float c = (float) (1.0 - a);
        std::vector<float> y ((size_t) span);
        float y1 = 0.0f, y2 = 0.0f;
        const float* in = x.data() + s.start + offset;
        for (int m = 0; m < span; ++m)
        {
            y1 += c * (in[m] - y1);
            y2 += c * (y1 - y2);
            y[(size_t) m] = y2;
        }

        double energy = 1e-12;
        for (auto v : y)
            energy += (double) v * (double) v;

        // Lags span 700 Hz down to 35 Hz and never exceed half the span; at 48000 Hz they run from
        // 68 up to 1370.
        const int firstLag = (int) (rate / 700.0);
        const int endLag = std::min (span / 2, (int) (rate / 35.0));
        double best = 0.0;
        int bestLag = 0;
        bool armed = false;
        // Takes lags four at a time; setting lag to endLag ends this loop after its increment.
        for (int lag = firstLag; lag < endLag; lag += lagGroup)
        {
            double r[lagGroup];
            correlate (y, lag, energy, r);
            for (int q = 0; q < lagGroup && lag + q < endLag; ++q)
            {
                // Values before the first negative correlation are ignored, so the lobe around lag
                // 0 cannot win.
                if (! armed)
                {
                    armed = r[q] < 0.0;
                    continue;
                }
                // Tracks the maximum until it exceeds 0.3 and a later lag falls below 60 % of it,
                // so the first strong peak is kept.
                if (r[q] > best)
                {
                    best = r[q];
                    bestLag = lag + q;
                }
                else if (best > 0.3 && r[q] < 0.6 * best)
                {
                    lag = endLag; // stop the search
                    break;
                }
            }
        }
        s.periodicity = (float) std::max (best, 0.0);
        // Converts the best lag to Hz: lag 480 at 48000 Hz gives 100 Hz. With no peak after
        // arming, bestLag stays 0 and so does pitch.
        s.pitch = bestLag >= 1 ? (float) (rate / bestLag) : 0.0f;
    }

    // Number of lags computed per pass of correlate; sizes r, cross and lagged.
    static constexpr int lagGroup = 4;

    // Normalised correlation at lags lag .. lag + 3 in one pass over the samples; every sum still
    // runs over ascending m on its own, so the result is that of one lag at a time.
    static void correlate (const std::vector<float>& y, int lag, double energy, double* r)
    {
        const int span = (int) y.size();
        double cross[lagGroup] = {}, lagged[lagGroup] = {};
        // Covers the samples where all four lagged indices are in range; the loop below adds each
        // lag's remaining tail separately.
        const int common = std::max (span - lag - (lagGroup - 1), 0);
        for (int m = 0; m < common; ++m)
        {
            const double here = y[(size_t) m];
            for (int q = 0; q < lagGroup; ++q)
            {
                const double later = y[(size_t) (m + lag + q)];
                cross[q] += here * later;
                lagged[q] += later * later;
            }
        }
        for (int q = 0; q < lagGroup; ++q)
        {
            for (int m = common; m < span - lag - q; ++m)
            {
                const double later = y[(size_t) (m + lag + q)];
                cross[q] += (double) y[(size_t) m] * later;
                lagged[q] += later * later;
            }
            // energy covers all of y while lagged covers only the shifted part, so by
            // Cauchy–Schwarz |r| is at most 1.
            r[q] = cross[q] / std::sqrt (energy * (1e-12 + lagged[q]));
        }
    }

    // The meter owns no samples; x refers to the caller's buffer.
    const std::vector<float>& x;
    const int n;
    const double rate;
    juce::dsp::FFT fft { 12 };
    // Holds 2 * spectrumSize floats and is refilled for each slice.
    std::vector<float> buffer;
};
} // namespace

// Each slice ends at most where the next one started before its own pre-roll.
void Kit::measureSlices()
{
    SliceMeter meter (mono, rate);
    const int n = (int) mono.size();
    for (size_t i = 0; i < slices.size(); ++i)
    {
        // Slices must already be in start order; the last slice is bounded by the end of the
        // buffer.
        const int limit = std::min (i + 1 < slices.size() ? slices[i + 1].start : n, n);
        meter.measure (slices[i], limit);
    }
}
} // namespace greel
