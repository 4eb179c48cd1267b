#pragma once

#include <cstddef>
#include <vector>

// Samples where sound starts after at least 1000 silent samples.
inline std::vector<long> onsetsOf (const std::vector<float>& out)
{
    std::vector<long> onsets;
    int silent = 1000;
    for (size_t i = 0; i < out.size(); ++i)
    {
        if (out[i] != 0.0f && silent >= 1000)
            onsets.push_back ((long) i);
        silent = out[i] != 0.0f ? 0 : silent + 1;
    }
    return onsets;
}
