// Renders a VST3 bundle of the machine as a host hears it, to a file of raw 32-bit floats (left and
// right blocks in turn): the default beat for four bars at 120 BPM from the host's transport, then
// each note 36 to 43 alone for a second on a fresh instance, all at 48 kHz in blocks of 512.
// Builds of one version for different systems must write the same bytes.
//
// Usage: hosted_render BUNDLE OUT
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct HostTransport : juce::AudioPlayHead
{
    juce::AudioPlayHead::PositionInfo info;
    juce::Optional<PositionInfo> getPosition() const override { return info; }
};

std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    if (types.isEmpty())
    {
        std::cerr << "no plug-in in " << bundle << "\n";
        return nullptr;
    }
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], rate, blockSize, error);
    if (plugin == nullptr)
        std::cerr << "cannot load " << bundle << ": " << error << "\n";
    return plugin;
}

// Plays blocks until the count is reached; the MIDI goes into the first block. Returns the peak,
// or 0 when a sample is not finite.
float play (juce::AudioPluginInstance& plugin, int blocks, juce::MidiBuffer midi, HostTransport* transport,
            juce::FileOutputStream& out)
{
    float peak = 0.0f;
    bool finite = true;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        midi.clear();
        for (int c = 0; c < 2; ++c)
        {
            const auto* samples = buffer.getReadPointer (c);
            for (int i = 0; i < blockSize; ++i)
            {
                finite = finite && std::isfinite (samples[i]);
                peak = std::max (peak, std::abs (samples[i]));
            }
            out.write (samples, sizeof (float) * (size_t) blockSize);
        }
        if (transport != nullptr)
            transport->info.setPpqPosition (*transport->info.getPpqPosition() + blockSize / rate * 2.0);
    }
    return finite ? peak : 0.0f;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: hosted_render BUNDLE OUT\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File outFile (juce::String::fromUTF8 (argv[2]));
    outFile.deleteFile();
    juce::FileOutputStream out (outFile);
    if (! out.openedOk())
    {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }

    // Each part must be heard: two silent renders would match without proving anything.
    auto report = [] (const juce::String& part, float peak)
    {
        std::cout << part << ": peak " << peak << "\n";
        return peak > 0.0f;
    };
    bool heard = true;

    // The default beat first (no note), then the notes.
    for (int note : { 0, 36, 37, 38, 39, 40, 41, 42, 43 })
    {
        auto plugin = load (juce::String::fromUTF8 (argv[1]));
        if (plugin == nullptr)
            return 1;
        HostTransport transport;
        juce::MidiBuffer midi;
        const bool beat = note == 0;
        if (beat)
        {
            transport.info.setBpm (120.0);
            transport.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            transport.info.setIsPlaying (true);
            transport.info.setPpqPosition (0.0);
            plugin->setPlayHead (&transport);
        }
        else
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        }
        plugin->prepareToPlay (rate, blockSize);
        // Four bars of 4/4 at 120 BPM are eight seconds; a note's second is enough for its tail.
        const int seconds = beat ? 8 : 1;
        const int blocks = (int) std::ceil (seconds * rate / blockSize);
        const auto peak = play (*plugin, blocks, midi, beat ? &transport : nullptr, out);
        plugin->releaseResources();
        heard = report (beat ? juce::String ("default beat") : "note " + juce::String (note), peak) && heard;
    }
    out.flush();
    return heard && out.getStatus().wasOk() ? 0 : 1;
}
