/*
 * Builds the Turtle text of the LV2 preset manifest. The head declares the prefixes and the
 * StateString property, and the caller appends one entry per beat after it. Each entry gives the
 * preset's URI, its label, its comment and the beat's state block.
 */
#include "presets/Lv2Presets.h"

namespace greel
{
namespace
{
// Preset URIs and the StateString key are all derived from the plug-in's LV2 URI, so they follow
// it.
const juce::String pluginUri (JucePlugin_LV2URI);

const char* const prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

// A Turtle string literal: a beat's name and line are printable, but may hold quotes.
juce::String literal (const juce::String& text)
{
    // Backslashes are doubled before quotes are escaped. The other order would double the
    // backslash just put before a quote, so the quote would end the literal.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}
} // namespace

juce::String lv2BeatPresetUri (const juce::String& file) { return pluginUri + "/beats/" + file; }

juce::String lv2BeatManifestEntry (const juce::String& file, const Beat& beat)
{
    // Each entry ends with a blank line, so entries appended one after another stay apart.
    return "<" + lv2BeatPresetUri (file) + ">\n"
           "\ta pset:Preset ;\n"
           "\tlv2:appliesTo <" + pluginUri + "> ;\n"
           "\trdfs:label " + literal (beat.name) + " ;\n"
           "\trdfs:comment " + literal (beat.about) + " ;\n"
           "\tstate:state [\n"
           "\t\t<" + pluginUri + ":StateString> \"" + beat.state.toBase64Encoding() + "\"\n"
           "\t] .\n\n";
}

juce::String lv2BeatManifestHead()
{
    return juce::String (prefixes) + "\n"
           "<" + pluginUri + ":StateString>\n"
           "\ta rdf:Property ;\n"
           "\trdfs:label \"State\" ;\n"
           "\trdfs:comment \"The plug-in's whole state block as one string, in the framework's own Base64 form.\" .\n\n";
}
} // namespace greel
