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

// Adds count samples of each recording, in their order, into left and right (a recording that ends
// sooner adds its own samples only), each as the voice step mixes a sample: (sample x velocity) x
// gain. The output is read and written once for all of them, eight samples at a time.
void mixRecordings (const lanes::Playback* playbacks, int n, float* left, float* right, int count) noexcept
{
    using Block = float __attribute__ ((vector_size (32)));
    constexpr int block = 8;
    int whole = count;
    for (int i = 0; i < n; ++i)
        whole = std::min (whole, playbacks[i].length);
    int j = 0;
    for (; j + block <= whole; j += block)
    {
        Block l = lanes::load<Block> (left + j), r = lanes::load<Block> (right + j);
        for (int i = 0; i < n; ++i)
        {
            const lanes::Playback& p = playbacks[i];
            const Block scaled = lanes::load<Block> (p.from + j) * p.velocity;
            l += scaled * p.gainLeft;
            r += scaled * p.gainRight;
        }
        lanes::store (left + j, l);
        lanes::store (right + j, r);
    }
    for (; j < count; ++j)
        for (int i = 0; i < n; ++i)
        {
            const lanes::Playback& p = playbacks[i];
            if (j >= p.length)
                continue;
            const float scaled = p.from[j] * p.velocity;
            left[j] += scaled * p.gainLeft;
            right[j] += scaled * p.gainRight;
        }
}
