#include "family/SmallFont.h"

namespace family
{
namespace
{
// The system's own sans with Helvetica's measures, for where Helvetica Neue is not installed.
constexpr const char* systemsHelvetica =
   #if JUCE_WINDOWS
    "Arial";
   #else
    "Nimbus Sans";
   #endif

// Looked up once: listing the installed typefaces is slow.
const juce::String& typefaceName()
{
    static const juce::String name = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();

        for (const auto* candidate : { "Helvetica Neue", systemsHelvetica })
            if (installed.contains (candidate))
                return juce::String (candidate);

        return juce::Font::getDefaultSansSerifFontName();
    }();
    return name;
}
} // namespace

// The only place that knows which framework version builds fonts which way.
juce::Font smallFont (float height, float kerning)
{
   #if JUCE_MAJOR_VERSION >= 8
    const juce::Font font (juce::FontOptions (typefaceName(), height, juce::Font::plain));
   #else
    const juce::Font font (typefaceName(), height, juce::Font::plain);
   #endif
    return font.withExtraKerningFactor (kerning);
}
} // namespace family
