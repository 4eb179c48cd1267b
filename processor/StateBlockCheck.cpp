#include "processor/StateBlockCheck.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace greel
{
namespace
{
// A saved state is two levels deep (the state and its parameter records).
constexpr int maxNesting = 32;

bool startsWith (const char* text, const char* end, const char* prefix, bool ignoreCase)
{
    const auto length = std::strlen (prefix);
    if ((size_t) (end - text) < length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = ignoreCase && text[i] >= 'A' && text[i] <= 'Z' ? (char) (text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Past the first occurrence of terminator, or end.
const char* skipPast (const char* text, const char* end, const char* terminator)
{
    for (; text < end; ++text)
        if (startsWith (text, end, terminator, false))
            return text + std::strlen (terminator);
    return end;
}

// Deepest element nesting of the text, honouring quoted attribute values, comments and CDATA;
// anything unusual only makes the count larger.
int nestingDepth (const char* text, const char* end)
{
    int depth = 0, deepest = 0;
    while (text < end)
    {
        if (*text != '<')
        {
            ++text;
            continue;
        }
        if (startsWith (text, end, "<!--", false))
            text = skipPast (text + 4, end, "-->");
        else if (startsWith (text, end, "<![CDATA[", false))
            text = skipPast (text + 9, end, "]]>");
        else if (startsWith (text, end, "<?", false) || startsWith (text, end, "<!", false))
            text = skipPast (text + 2, end, ">");
        else if (startsWith (text, end, "</", false))
        {
            --depth;
            text = skipPast (text + 2, end, ">");
        }
        else
        {
            char quote = 0, previous = 0;
            for (++text; text < end; ++text)
            {
                if (quote != 0)
                {
                    if (*text == quote)
                        quote = 0;
                }
                else if (*text == '"' || *text == '\'')
                    quote = *text;
                else if (*text == '>')
                    break;
                previous = *text;
            }
            if (previous != '/')
                deepest = std::max (deepest, ++depth);
            ++text;
        }
    }
    return deepest;
}
} // namespace

bool isPlausibleStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return false;
    const auto declared = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declared > (juce::uint32) (sizeInBytes - 8))
        return false;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto* end = text + declared;
    // The framework's XML reader walks UTF-8 sequences without checking them: a broken one can
    // carry it past the end of the text.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) declared))
        return false;
    for (const auto* c = text; c < end; ++c)
        if (*c == '<' && startsWith (c, end, "<!doctype", true))
            return false;
    return nestingDepth (text, end) <= maxNesting;
}
} // namespace greel
