#include "pattern/Meter.h"

#include "pattern/StepEffects.h"

#include <algorithm>
#include <cmath>

namespace greel
{
Meter barMeter (int length, int rate) noexcept
{
    // Every rate's step is a whole number of 48ths of a beat (24, 12, 6, 16, 8), so the sums stay exact.
    constexpr long perBeat = 48, perEighth = perBeat / 2, perFourFour = perBeat * 4;
    const long bar = std::lround (rateBeats[std::clamp (rate, 0, 4)] * (double) perBeat) * std::max (length, 1);
    Meter meter;
    if (bar % perFourFour == 0)
        meter.barsOfFourFour = (int) (bar / perFourFour);
    else if (bar % perEighth == 0)
    {
        const int eighths = (int) (bar / perEighth);
        meter.numerator = eighths % 2 == 0 ? eighths / 2 : eighths;
        meter.denominator = eighths % 2 == 0 ? 4 : 8;
    }
    return meter;
}
} // namespace greel
