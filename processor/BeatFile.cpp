/*
 * Turns the text beat format into a Beat. linesOf splits the lines that say something into words.
 * Reader checks each line against a fresh processor's parameter ranges and collects settings and
 * hit rows. checkComplete then demands every required line and converts the rows into cell
 * velocities and effect codes. build applies everything to that processor and takes its state
 * block. Reading stops at the first problem, which comes back as text naming the line and the
 * word; an empty result means success.
 */
#include "processor/BeatFile.h"

#include "processor/PluginProcessor.h"
#include "processor/TrackSlots.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace greel
{
namespace
{
// The marks after a cell's loudness, for effect codes 1 to 9.
constexpr const char* effectMarks = "dtqrfgs^v";
// A loudness digit d becomes velocity round(127 * d / 9): 1 gives 14, 5 gives 71 and 9 gives 127.
constexpr int loudnessLevels = 9;
// Counted in characters of the trimmed rest of the line; longer names are refused, not cut.
constexpr int maxNameLength = 40;
constexpr int maxAboutLength = 200;
// The lines every beat has exactly once.
constexpr const char* settingLines[] = { "name", "about", "tempo", "swing", "greels", "rate", "steps", "level" };

// A parameter's bound or step as a person writes it: 40, 0.1, -24.
juce::String plainNumber (double value)
{
    // Three decimals, then trailing zeros and a bare point are dropped only when a point exists:
    // 40.000 becomes 40 and 0.100 becomes 0.1. A tiny negative that prints as -0 shows as 0.
    auto text = juce::String (value, 3);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? juce::String ("0") : text;
}

juce::String quoted (const juce::String& word) { return "'" + word + "'"; }

// Every problem reads as: line N, 'word': why. N is the text's own one-based line number.
juce::String problemAt (int line, const juce::String& word, const juce::String& why)
{
    return "line " + juce::String (line) + ", " + quoted (word) + ": " + why;
}

// A word as the file spells it: lower case, spaces as hyphens ("OPEN HAT" is open-hat).
juce::String fileWord (const juce::String& label) { return label.toLowerCase().replaceCharacter (' ', '-'); }

// Matches case-insensitively against each track's file word; -1 when none matches, which
// trackOfLine turns into a problem listing trackList.
int trackOf (const juce::String& word)
{
    for (int t = 0; t < numTracks; ++t)
        if (word.equalsIgnoreCase (fileWord (trackNames[t])))
            return t;
    return -1;
}

juce::String trackList()
{
    juce::StringArray names;
    for (int t = 0; t < numTracks; ++t)
        names.add (fileWord (trackNames[t]));
    return names.joinIntoString (", ");
}

// The synthesised voices only: a beat brings no sound of its own.
juce::String voiceList (int track)
{
    juce::StringArray names;
    // Only voices below userSoundVoice are listed, and voiceOf accepts the same ones, so higher
    // indices can never be named in a file.
    for (int v = 0; v < userSoundVoice; ++v)
        names.add (fileWord (GreelAudioProcessor::voiceName (track, v)));
    return names.joinIntoString (", ");
}

int voiceOf (int track, const juce::String& word)
{
    for (int v = 0; v < userSoundVoice; ++v)
        if (word.equalsIgnoreCase (fileWord (GreelAudioProcessor::voiceName (track, v))))
            return v;
    return -1;
}

// Read the same way in every locale; a leading plus is allowed ("tune +2").
std::optional<double> numberOf (const juce::String& word)
{
    // from_chars ignores the locale, so a comma decimal is refused everywhere. The whole word must
    // be used, so 12abc fails, and inf or nan parse but are refused by isfinite. A lone + leaves
    // an empty text and fails.
    auto text = word.toStdString();
    if (! text.empty() && text[0] == '+')
        text.erase (0, 1);
    double value = 0.0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

bool isPrintable (const juce::String& text)
{
    // Refuses control characters below 32 and DEL; anything from 128 up passes.
    for (auto c : text)
        if (c < 32 || c == 127)
            return false;
    return true;
}

// Names become preset names and file names in every host: a plain set of characters.
bool isPlainName (const juce::String& name)
{
    // A name may not start with a dot; any other listed character may come first.
    return name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -'&.,()+")
           && ! name.startsWithChar ('.');
}

struct Line
{
    // Counts blank and comment lines too, so a problem points at the line as an editor numbers it.
    int number = 0;
    juce::StringArray words;
    juce::String rest; // the text after the first word, for name and about
};

// A parameter the beat sets, in the parameter's own range.
struct Setting
{
    juce::String id;
    double value = 0.0;
};

// The text's lines that say something (not blank, not a comment), in order.
std::vector<Line> linesOf (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);
    std::vector<Line> said;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto trimmed = lines[i].trim();
        // Only a line whose first non-blank character is # is a comment; a # later in a line is
        // kept as text.
        if (trimmed.isEmpty() || trimmed.startsWithChar ('#'))
            continue;
        Line line;
        line.number = i + 1;
        line.words.addTokens (trimmed, " \t", "");
        line.words.removeEmptyStrings();
        // words[0] always exists here because the trimmed line is not empty. rest keeps inner
        // spaces, so a name such as Half Time reaches readName whole.
        line.rest = trimmed.substring (line.words[0].length()).trim();
        said.push_back (line);
    }
    return said;
}

// readBeat makes a new Reader for each text. seen, settings and rows only grow, so a second read
// on the same Reader would call the first text's lines "said before".
class Reader
{
public:
    juce::String read (const juce::String& text, Beat& beat)
    {
        // Stops at the first bad line. Completeness is checked only after every line has passed,
        // so a bad or repeated line is reported before a missing one.
        for (const auto& line : linesOf (text))
            if (auto problem = readLine (line); problem.isNotEmpty())
                return problem;
        if (auto problem = checkComplete(); problem.isNotEmpty())
            return problem;
        // build alone writes into beat, so a failed read leaves beat as it was.
        return build (beat);
    }

private:
    GreelAudioProcessor machine; // a fresh machine: the ranges to check against, and the state to take
    std::map<juce::String, int> seen; // each line's key and where it stood
    std::vector<Setting> settings;
    juce::String name, about;
    // These starting values never reach a beat, since checkComplete refuses a text without rate
    // and steps lines.
    int rate = 1, steps = 16;
    struct Row
    {
        int line = 0;
        juce::String track;
        juce::StringArray cells;
    };
    // A hits line is optional per track; a track without one keeps zero cells and zero effects.
    std::optional<Row> rows[numTracks];
    // Filled only in checkComplete, once steps is final, and stored into the pattern only in
    // build.
    int cells[numTracks * numSteps] {}, effects[numTracks * numSteps] {};

    juce::String once (const juce::String& key, int line, const juce::String& word)
    {
        const auto [at, fresh] = seen.emplace (key, line);
        return fresh ? juce::String() : problemAt (line, word, "said before, on line " + juce::String (at->second));
    }

    juce::String readLine (const Line& line)
    {
        const auto key = line.words[0].toLowerCase();
        // Keys match case-insensitively, and the repeat check runs before the value is read, so a
        // second setting line is refused even when its value is also bad.
        for (const char* setting : settingLines)
            if (key == setting)
                if (auto problem = once (key, line.number, line.words[0]); problem.isNotEmpty())
                    return problem;
        if (key == "name")
            return readName (line);
        if (key == "about")
            return readAbout (line);
        if (key == "tempo")
            return readNumber (line, "tempo", "tempo");
        if (key == "swing")
            return readNumber (line, "swing", "swing");
        if (key == "greels")
            return readNumber (line, "grow", "greels");
        if (key == "level")
            return readNumber (line, "level", "level");
        if (key == "rate")
            return readRate (line);
        if (key == "steps")
            return readSteps (line);
        if (key == "sound")
            return readSound (line);
        if (key == "hits")
            return readHits (line);
        // The problem names the key as written, in its original case.
        return problemAt (line.number, line.words[0],
                          "not a setting (name, about, tempo, swing, greels, rate, steps, level, sound, hits)");
    }

    juce::String readName (const Line& line)
    {
        if (line.rest.isEmpty())
            return problemAt (line.number, line.words[0], "needs the beat's name");
        // The length is checked before the characters, so an over-long name reports its length,
        // whatever it holds.
        if (line.rest.length() > maxNameLength)
            return problemAt (line.number, line.rest, "a name has at most " + juce::String (maxNameLength) + " characters");
        if (! isPlainName (line.rest))
            return problemAt (line.number, line.rest, "a name has letters, digits, spaces and - ' & . , ( ) + only");
        name = line.rest;
        return {};
    }

    juce::String readAbout (const Line& line)
    {
        if (line.rest.isEmpty())
            return problemAt (line.number, line.words[0], "needs a line on what to listen for");
        // Length and printability share one message.
        if (line.rest.length() > maxAboutLength || ! isPrintable (line.rest))
            return problemAt (line.number, line.words[0],
                              "one line of at most " + juce::String (maxAboutLength) + " printable characters");
        about = line.rest;
        return {};
    }

    // One number for the parameter id; what is the word the file uses for it.
    juce::String readNumber (const Line& line, const juce::String& id, const juce::String& what)
    {
        juce::String word;
        if (auto problem = oneWord (line, word); problem.isNotEmpty())
            return problem;
        return setNumber (line.number, word, id, what);
    }

    juce::String setNumber (int lineNumber, const juce::String& word, const juce::String& id, const juce::String& what)
    {
        // Checked against the processor's own parameter range, so the file's limits follow the
        // parameter layout.
        const auto value = numberOf (word);
        if (! value)
            return problemAt (lineNumber, word, "not a number");
        const auto& range = machine.apvts.getParameter (id)->getNormalisableRange();
        // The value is compared with range.start and range.end as plain values, both ends allowed.
        if (*value < range.start || *value > range.end)
            return problemAt (lineNumber, word,
                              what + " goes from " + plainNumber (range.start) + " to " + plainNumber (range.end));
        // A value between the parameter's steps would be saved as another one.
        if (std::abs (range.snapToLegalValue ((float) *value) - *value) > 1.0e-3 * range.interval)
            return problemAt (lineNumber, word, what + " goes in steps of " + plainNumber (range.interval));
        // Only recorded here; nothing reaches the processor until build, after the whole text has
        // passed.
        settings.push_back ({ id, *value });
        return {};
    }

    // The one word after the key; the problem names the missing or the extra word.
    static juce::String oneWord (const Line& line, juce::String& word)
    {
        // With no value the problem names the key (words[0]); with extra words it names the first
        // extra one (words[2]).
        if (line.words.size() == 2)
            word = line.words[1];
        return line.words.size() == 2 ? juce::String()
                                      : problemAt (line.number, line.words[line.words.size() > 2 ? 2 : 0],
                                                   line.words[0].toLowerCase() + " takes one word");
    }

    juce::String readRate (const Line& line)
    {
        juce::String word;
        if (auto problem = oneWord (line, word); problem.isNotEmpty())
            return problem;
        // The index r, 0..4, is what build later gives the rate parameter.
        for (int r = 0; r < 5; ++r)
            if (word.equalsIgnoreCase (rateNames[r]))
            {
                rate = r;
                return {};
            }
        return problemAt (line.number, word, "the rate is 1/8, 1/16, 1/32, 1/8T or 1/16T");
    }

    juce::String readSteps (const Line& line)
    {
        juce::String word;
        if (auto problem = oneWord (line, word); problem.isNotEmpty())
            return problem;
        const auto value = numberOf (word);
        // A fraction such as 8.5 fails the floor test; the bounds are 4 to numSteps.
        if (! value || *value != std::floor (*value) || *value < 4 || *value > numSteps)
            return problemAt (line.number, word, "steps is a whole number from 4 to 16");
        steps = (int) *value;
        return {};
    }

    // The track a sound or hits line names (second word), each named once by each kind of line.
    juce::String trackOfLine (const Line& line, int& track)
    {
        // The once key joins the line's kind and the track index, for example "hits 2". A track
        // may have one sound line and one hits line, never two of either, and checkComplete looks
        // for the "sound t" keys.
        track = trackOf (line.words[1]);
        if (track < 0)
            return problemAt (line.number, line.words[1], "not a track (" + trackList() + ")");
        return once (line.words[0].toLowerCase() + " " + juce::String (track), line.number, line.words[1]);
    }

    juce::String readSound (const Line& line)
    {
        // Eight words at least: key, track, voice and five numbers; a ninth may only be mute.
        if (line.words.size() < 8)
            return problemAt (line.number, line.words[0], "needs a track, a voice, tune, decay, tone, level and pan");
        int t = 0;
        if (auto problem = trackOfLine (line, t); problem.isNotEmpty())
            return problem;
        const int voice = voiceOf (t, line.words[2]);
        if (voice < 0)
            return problemAt (line.number, line.words[2], "the " + line.words[1].toLowerCase() + "'s voices are " + voiceList (t));
        settings.push_back ({ GreelAudioProcessor::tid ("voice", t), (double) voice });
        const char* ids[] = { "tune", "decay", "tone", "lvl", "pan" };
        const char* whats[] = { "tune", "decay", "tone", "level", "pan" };
        // Numbers are checked in the order tune, decay, tone, level, pan. The first bad one stops
        // the read, so settings recorded before it are never applied.
        for (int k = 0; k < 5; ++k)
            if (auto problem = setNumber (line.number, line.words[3 + k], GreelAudioProcessor::tid (ids[k], t), whats[k]);
                problem.isNotEmpty())
                return problem;
        // More than nine words, or a ninth other than mute, is refused, and the problem names
        // words[8].
        if (line.words.size() > 9 || (line.words.size() == 9 && ! line.words[8].equalsIgnoreCase ("mute")))
            return problemAt (line.number, line.words[8], "only 'mute' may follow the pan");
        // Mute is always set, so a sound line without the word unmutes its track.
        settings.push_back ({ GreelAudioProcessor::tid ("mute", t), line.words.size() == 9 ? 1.0 : 0.0 });
        return {};
    }

    juce::String readHits (const Line& line)
    {
        if (line.words.size() < 2)
            return problemAt (line.number, line.words[0], "needs a track and its cells");
        int t = 0;
        if (auto problem = trackOfLine (line, t); problem.isNotEmpty())
            return problem;
        Row row { line.number, line.words[1], {} };
        for (int w = 2; w < line.words.size(); ++w)
        {
            const auto& cell = line.words[w];
            // A | adds no cell: "hits kick 9 . . . | 9 . . ." holds eight cells.
            if (cell == "|")
                continue; // a bar line for the eye
            if (cell != "." && ! isCell (cell))
                return problemAt (line.number, cell,
                                  "a cell is '.' or a loudness 1 to 9, maybe with an effect mark (d t q r f g s ^ v)");
            row.cells.add (cell);
        }
        // Kept whole for checkComplete, because the steps line may come after the hits line.
        rows[t] = row;
        return {};
    }

    static bool isCell (const juce::String& cell)
    {
        // A digit 1 to 9, then at most one mark from effectMarks; 0, 10 and 5x are refused.
        const bool loudness = cell[0] >= '1' && cell[0] <= '9';
        return loudness && (cell.length() == 1 || (cell.length() == 2 && juce::String (effectMarks).containsChar (cell[1])));
    }

    juce::String checkComplete()
    {
        // Required settings come first, then one sound line per track in track order, then the
        // rows' cell counts.
        for (const char* key : settingLines)
            if (seen.count (key) == 0)
                return "no " + quoted (key) + " line";
        for (int t = 0; t < numTracks; ++t)
            if (seen.count ("sound " + juce::String (t)) == 0)
                return "no 'sound' line for the " + fileWord (trackNames[t]);
        for (int t = 0; t < numTracks; ++t)
        {
            if (! rows[t])
                continue;
            const auto& row = *rows[t];
            // The count must equal steps exactly: 15 cells with steps 16 reads "15 cells for 16
            // steps".
            if (row.cells.size() != steps)
                return problemAt (row.line, row.track,
                                  juce::String (row.cells.size()) + " cells for " + juce::String (steps) + " steps");
            for (int s = 0; s < steps; ++s)
            {
                const auto& cell = row.cells[s];
                if (cell == ".")
                    continue;
                // Loudness 7 becomes round(127 * 7 / 9) = 99. The effect code is the mark's index
                // plus one, so d gives 1 and v gives 9, matching stepEffect's codes 1 to 9.
                cells[t * numSteps + s] = juce::roundToInt (127.0 * (cell[0] - '0') / loudnessLevels);
                effects[t * numSteps + s] = cell.length() == 2 ? juce::String (effectMarks).indexOfChar (cell[1]) + 1 : 0;
            }
        }
        return {};
    }

    juce::String build (Beat& beat)
    {
        // setValueNotifyingHost takes a value from 0 to 1, so the plain value is first converted
        // with the parameter's own range.
        auto set = [this] (const juce::String& id, double value) {
            auto* p = machine.apvts.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 ((float) value));
        };
        for (const auto& s : settings)
            set (s.id, s.value);
        // Rate and length come from their own fields, since readRate and readSteps keep them out
        // of settings.
        set ("rate", rate);
        set ("length", steps);
        // All cells and effects are written, zeros included, so nothing of the processor's
        // previous pattern remains.
        for (int i = 0; i < numTracks * numSteps; ++i)
        {
            machine.pattern.cells[i].store (cells[i]);
            machine.pattern.effects[i].store (effects[i]);
        }

        // Tempo, swing and greels are read back from the parameters, so the beat holds the values
        // the parameters actually kept.
        auto value = [this] (const char* id) { return machine.apvts.getRawParameterValue (id)->load(); };
        beat.name = name;
        beat.about = about;
        beat.tempo = value ("tempo");
        beat.swing = value ("swing");
        beat.greels = value ("grow");
        beat.rate = rate;
        beat.steps = steps;
        // The state block is taken last, so it contains every parameter and the pattern set above.
        machine.getStateInformation (beat.state);
        return {};
    }
};
} // namespace

// An empty result means beat was filled; otherwise it holds the first problem and beat is
// unchanged.
juce::String readBeat (const juce::String& text, Beat& beat)
{
    return Reader().read (text, beat);
}

// Returns the rest of the first name line unchecked; it may be too long or hold any characters.
// Blank and comment lines are skipped as in readBeat, and the result is empty when there is no
// name line.
juce::String beatNameOf (const juce::String& text)
{
    for (const auto& line : linesOf (text))
        if (line.words[0].equalsIgnoreCase ("name"))
            return line.rest;
    return {};
}
} // namespace greel
