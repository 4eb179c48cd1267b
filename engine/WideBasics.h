// What the lane and the lone kernels both take from the instruction set they are built for
// (GREEL_WIDE, see BuiltTwice.h): each includes this inside its own namespace, hence no include
// guard.
#if GREEL_WIDE
GREEL_LANE Doubles toDoubles (Floats x) noexcept { return _mm256_cvtps_pd (x); }
GREEL_LANE Floats toFloats (Doubles x) noexcept { return _mm256_cvtpd_ps (x); }
#else
GREEL_LANE Doubles toDoubles (Floats x) noexcept { return __builtin_convertvector (x, Doubles); }
GREEL_LANE Floats toFloats (Doubles x) noexcept { return __builtin_convertvector (x, Floats); }
#endif

// Adds n samples times a hit's velocity and gains into left and right, as the voice step mixes a
// sample: (sample x velocity) x gain.
void mixRecorded (const float* from, float velocity, float gainLeft, float gainRight, float* left, float* right, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const float scaled = from[j] * velocity;
        left[j] += scaled * gainLeft;
        right[j] += scaled * gainRight;
    }
}
