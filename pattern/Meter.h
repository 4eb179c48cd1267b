#pragma once

namespace greel
{
// The time signature a pattern bar is written in. A bar of whole 4/4 bars stays in 4/4 (and is
// heard as that many bars of it); a bar of whole eighth notes carries its own meter, in quarter
// notes when it is a whole number of them (12 sixteenths: 3/4), else in eighths (14 sixteenths:
// 7/8); any other bar is written in 4/4, its bar lines where 4/4 puts them.
struct Meter
{
    int numerator = 4;
    int denominator = 4;
    int barsOfFourFour = 0; // 4/4 bars in one pattern bar, or 0 when it is not a whole number of them
};

// `length` steps of the rate choice `rate` (0..4, as the rate parameter has them).
Meter barMeter (int length, int rate) noexcept;
} // namespace greel
