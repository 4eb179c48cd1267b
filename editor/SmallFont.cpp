/*
 * Passes straight through to the shared family font.
 */
#include "editor/SmallFont.h"
#include "family/SmallFont.h"

namespace greel
{
juce::Font small (float height, float kerning)
{
    return family::smallFont (height, kerning);
}
} // namespace greel
