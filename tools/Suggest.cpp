/*
 * Suggests a known word for a mistyped one. closestWord compares case-folded words by exact match,
 * then by prefix, then by an edit distance that counts an adjacent swap as one slip. didYouMean
 * wraps that answer in a sentence.
 */
#include "tools/Suggest.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace greel::cli
{
namespace
{
std::string lower (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

// Edits between two words (insert, delete, replace, or swap two neighbours), as typing slips them.
size_t slips (const std::string& a, const std::string& b)
{
    // d[i][j] holds the slips between the first i letters of a and the first j letters of b. The
    // borders are pure inserts or deletes.
    std::vector<std::vector<size_t>> d (a.size() + 1, std::vector<size_t> (b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
        {
            d[i][j] = std::min ({ d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1) });
            // Adjacent swap: "ture" against "true" reaches d[3][3] = d[1][1] + 1 = 1, where the
            // replace path alone would give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min (d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}
} // namespace

std::string closestWord (const std::string& typed, const std::vector<std::string>& known)
{
    const auto word = lower (typed);
    if (word.empty())
        return {};
    std::vector<std::string> begun; // in lower case
    std::string nearest, nearestBegun;
    size_t best = SIZE_MAX;
    bool tie = false;
    for (const auto& candidate : known)
    {
        const auto other = lower (candidate);
        if (other == word)
            return candidate;
        // A prefix either way, with both words at least 3 letters. begun records each distinct
        // lower-cased match once, so words differing only in case count as one.
        const bool begins = word.size() >= 3 && other.size() >= 3 && (other.rfind (word, 0) == 0 || word.rfind (other, 0) == 0);
        if (begins && std::find (begun.begin(), begun.end(), other) == begun.end())
        {
            begun.push_back (other);
            nearestBegun = candidate;
        }
        const auto distance = slips (word, other);
        // A later word at the same distance makes a tie, unless it is the nearest word again in
        // another case.
        if (distance < best)
            nearest = candidate, best = distance, tie = false;
        else if (distance == best && lower (nearest) != other)
            tie = true;
    }
    // One prefix match wins outright. With two or more, the answer falls back to distance.
    if (begun.size() == 1)
        return nearestBegun;
    // Example: "lenght" has 6 letters, so 2 slips are allowed, and its swap to "length" costs 1. A
    // 4-letter word like "lodu" gets only 1 slip.
    const size_t allowed = word.size() >= 5 ? 2 : 1;
    return best <= allowed && ! tie ? nearest : std::string();
}

std::string didYouMean (const std::string& typed, const std::vector<std::string>& known)
{
    const auto word = closestWord (typed, known);
    return word.empty() ? std::string() : "did you mean " + word + "?";
}
} // namespace greel::cli
