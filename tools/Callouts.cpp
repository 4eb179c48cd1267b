/*
 * Turns --annotate text into numbered callouts and draws them on a picture of the screen. A place
 * name resolves either from a fixed table of screen points or from patterned names (glyph:T,
 * mute:T, solo:T, clear:T, cell:ROW:STEP, at:X:Y) worked out from the track grid. Each place comes
 * with a default side and gap. readCallouts splits the text, applies "N=" renumbering and "/side"
 * overrides, and stops at the first bad item with a message. drawCallouts then draws a leader and
 * a numbered disc for each callout in base coordinates. calloutGuide lists names from the same
 * table, so the help matches what is accepted.
 */
#include "tools/Callouts.h"

#include "editor/SmallFont.h"
#include "tools/Suggest.h"

#include <cstdlib>
#include <map>

namespace greel::cli
{
namespace
{
// Distinct from the machine's own white, so a marker is never taken for part of the screen.
const juce::Colour markerColour (0xFFFFB020);
// Radius and leader length are in base units and are multiplied by k in drawCallouts when the
// picture is shrunk.
constexpr float markerRadius = 8.0f;
constexpr float leaderLength = 18.0f;

// Where a named place is and how its marker sits by default; readCallouts may override the side.
struct Place
{
    juce::Point<float> at;
    const char* side;
    float gap; // the leader stops this far from the point, at the edge of what it marks
};

// Centre of track row r and step column s: row 0 gives y 100.5, row 7 gives 359.5, step 0 gives x
// 129, step 15 gives 639.
float rowY (int row) { return 82.0f + ((float) row + 0.5f) * 37.0f; }
float stepX (int step) { return 112.0f + ((float) step + 0.5f) * 34.0f; }

// The table is built once, on the first call. Because std::map iterates in name order,
// calloutGuide and the suggestion list show names alphabetically.
const std::map<std::string, Place>& namedPlaces()
{
    // Pads sit at x 308, 378, 449, 519, 590, 660 (72 wide) with their glyph 24 below the top.
    static const std::map<std::string, Place> places = {
        { "play", { { 62, 432 }, "n", 15 } },          { "tempo", { { 132.5f, 432 }, "n", 12 } },
        { "rate", { { 203, 432 }, "n", 12 } },         { "voice", { { 273.5f, 438 }, "s", 15 } },
        { "voice-left", { { 248, 438 }, "w", 6 } },    { "voice-right", { { 299, 438 }, "e", 6 } },
        { "sound-clear", { { 304.5f, 418 }, "ne", 6 } }, { "pitch", { { 344, 432 }, "n", 20 } },
        { "tone", { { 414, 432 }, "n", 20 } },         { "pan", { { 485, 432 }, "n", 20 } },
        { "greels", { { 555, 432 }, "n", 20 } },       { "swing", { { 626, 432 }, "n", 20 } },
        { "level", { { 696, 432 }, "n", 20 } },        { "midi", { { 374, 23 }, "s", 12 } },
        { "file", { { 725, 23 }, "s", 7 } },           { "clear", { { 244, 23 }, "s", 7 } },
        { "classic", { { 305, 23 }, "s", 7 } },        { "counts", { { 129, 66 }, "n", 6 } },
        { "title", { { 40, 25 }, "s", 7 } },           { "resize", { { 750, 510 }, "nw", 6 } },
        { "browser-close", { { 988, 20 }, "sw", 6 } }, { "browser-places", { { 774, 48 }, "w", 2 } },
        { "browser-parent", { { 840, 87 }, "e", 4 } }, { "browser-list", { { 930, 197 }, "w", 8 } },
        { "browser-hint", { { 890, 495 }, "n", 10 } },
    };
    return places;
}

// An unknown side gives the origin, which readCallouts refuses. The diagonals have unit length, so
// gap and leader lengths hold in every direction.
juce::Point<float> sideToward (const std::string& side)
{
    static const std::map<std::string, juce::Point<float>> sides = {
        { "n", { 0, -1 } },  { "s", { 0, 1 } },   { "e", { 1, 0 } },   { "w", { -1, 0 } },
        { "ne", { 0.7071f, -0.7071f } }, { "nw", { -0.7071f, -0.7071f } },
        { "se", { 0.7071f, 0.7071f } },  { "sw", { -0.7071f, 0.7071f } },
    };
    const auto it = sides.find (side);
    return it == sides.end() ? juce::Point<float>() : it->second;
}

// Always yields at least one part: empty text gives one empty part, and "a,,b" or a trailing comma
// gives empty parts that later fail as unknown places.
std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;)
    {
        const auto end = text.find (separator, start);
        parts.push_back (text.substr (start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The whole text must be a number in range. strtol skips leading spaces and takes a sign, so " 3"
// and "+3" pass, while "3x" and "" fail.
bool wholeNumber (const std::string& text, int low, int high, int& out)
{
    char* end = nullptr;
    const auto value = std::strtol (text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high)
        return false;
    out = (int) value;
    return true;
}

// A place's point and its marker's usual side; false when the name is unknown.
bool findPlace (const std::string& name, Place& place)
{
    // The table is checked first, so a bare "clear" is the named button while "clear:3" is track
    // 3's clear button.
    if (const auto it = namedPlaces().find (name); it != namedPlaces().end())
    {
        place = it->second;
        return true;
    }
    const auto parts = split (name, ':');
    int a = 0, b = 0;
    // Track-based names need a track 0..7; anything else falls through and the name is refused.
    if (parts.size() == 2 && wholeNumber (parts[1], 0, 7, a))
    {
        if (parts[0] == "glyph") { place = { { 62, rowY (a) }, "w", 13 }; return true; }
        if (parts[0] == "mute") { place = { { 688, rowY (a) }, "n", 8 }; return true; }
        if (parts[0] == "solo") { place = { { 714, rowY (a) }, "n", 8 }; return true; }
        if (parts[0] == "clear") { place = { { 740, rowY (a) }, "n", 8 }; return true; }
    }
    // For example, cell:2:5 sits at x stepX(5) = 299, y rowY(2) = 174.5, with its marker to the
    // north-east.
    if (parts.size() == 3 && parts[0] == "cell" && wholeNumber (parts[1], 0, 7, a) && wholeNumber (parts[2], 0, 15, b))
    {
        place = { { stepX (b), rowY (a) }, "ne", 10 };
        return true;
    }
    // Raw base coordinates, bounded to 0..1010 by 0..520.
    if (parts.size() == 3 && parts[0] == "at" && wholeNumber (parts[1], 0, 1010, a) && wholeNumber (parts[2], 0, 520, b))
    {
        place = { { (float) a, (float) b }, "ne", 5 };
        return true;
    }
    return false;
}
} // namespace

std::vector<Callout> readCallouts (const std::string& text, std::string& problem)
{
    std::vector<Callout> callouts;
    if (text.empty())
        return callouts;
    // Numbers count on from the last one given: "play,5=tempo,rate" numbers them 1, 5, 6.
    int next = 1;
    for (auto item : split (text, ','))
    {
        // The item is trimmed of "N=" and "/side" below, so the untouched text is kept for
        // messages.
        const auto whole = item;
        if (const auto equals = item.find ('='); equals != std::string::npos)
        {
            // N must be a whole number from 0 to 99; "x=play" is refused here.
            if (! wholeNumber (item.substr (0, equals), 0, 99, next))
            {
                problem = "bad number in '" + whole + "'";
                return {};
            }
            item = item.substr (equals + 1);
        }
        std::string side;
        // The text after '/' chooses the side; "play/" leaves it empty, so the place's default
        // side is used.
        if (const auto slash = item.find ('/'); slash != std::string::npos)
        {
            side = item.substr (slash + 1);
            item = item.substr (0, slash);
        }
        Place place;
        if (! findPlace (item, place))
        {
            // Suggestions compare only the part before ':', so "cel:1:2" can be matched to "cell".
            std::vector<std::string> names { "glyph", "mute", "solo", "cell", "at" };
            for (const auto& [name, unused] : namedPlaces())
                names.push_back (name);
            const auto hint = didYouMean (item.substr (0, item.find (':')), names);
            problem = "no place called '" + item + "'" + (hint.empty() ? "" : "; " + hint);
            return {};
        }
        // The default side comes from the table, so only a side given after '/' can be unknown
        // here.
        const auto toward = sideToward (side.empty() ? place.side : side);
        if (toward.isOrigin())
        {
            problem = "no side called '" + side + "' in '" + whole + "'";
            return {};
        }
        // The post-increment makes the next item take the following number.
        callouts.push_back ({ next++, place.at, toward, place.gap });
    }
    return callouts;
}

// Built from namedPlaces() so that every name listed is one findPlace accepts.
std::string calloutGuide()
{
    std::string names;
    for (const auto& [name, unused] : namedPlaces())
        names += (names.empty() ? "" : ", ") + name;
    return "--annotate places, separated by commas and numbered 1, 2, ... in order: " + names
           + ",\nglyph:T, mute:T, solo:T, clear:T (a track 0..7), cell:ROW:STEP, or at:X:Y (base coordinates).\n"
             "N= before a place gives it number N (the next ones count on from there); /n, /ne, /e, /se, /s, /sw,\n"
             "/w or /nw after it puts the marker on that side.";
}

// The transform lets callouts be drawn in base coordinates. k = max(1, 1/scale): at scale 0.5, k
// is 2, so markers drawn twice as large in base units come out at their normal size; at scale 2, k
// is 1 and markers grow with the picture.
void drawCallouts (juce::Image& picture, const std::vector<Callout>& callouts, float scale)
{
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (scale));
    // A picture of a shrunk window keeps markers of readable size.
    const auto k = juce::jmax (1.0f, 1.0f / scale);
    const auto radius = markerRadius * k;
    g.setFont (greel::small (10.0f * k, 0.0f).boldened());

    for (const auto& c : callouts)
    {
        // The leader runs from gap past the place to the marker's centre. For example, pitch
        // (north, gap 20) at (344, 432) with k 1 gives end (344, 412) and centre (344, 394).
        const auto end = c.at + c.toward * c.gap;
        const auto centre = end + c.toward * (leaderLength * k);
        g.setColour (markerColour);
        g.drawLine ({ end, centre }, 1.2f * k);
        // A small dot at the leader's end shows exactly what is marked.
        g.fillEllipse (end.x - 1.5f * k, end.y - 1.5f * k, 3.0f * k, 3.0f * k);
        const juce::Rectangle<float> marker (centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
        g.fillEllipse (marker);
        // Dark digits on the marker's colour.
        g.setColour (juce::Colour (0xFF0B0B0B));
        g.drawText (juce::String (c.number), marker, juce::Justification::centred, false);
    }
}
} // namespace greel::cli
