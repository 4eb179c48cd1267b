// Writes the seed corpora: real saved states of the machine and small files in every format the
// readers know. Usage: fuzz_seeds <corpus folder>  (writes <folder>/fuzz_state and fuzz_audiofile).
#include "processor/AudioFileReading.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>

namespace
{
std::vector<float> ping (int length, double cycles, float level)
{
    std::vector<float> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = level * (float) (std::sin (6.283185307 * cycles * i / length) * std::exp (-4.0 * i / length));
    return samples;
}

void writeState (GreelAudioProcessor& machine, const juce::File& file)
{
    juce::MemoryBlock block;
    machine.getStateInformation (block);
    file.replaceWithData (block.getData(), block.getSize());
}

juce::String base64Of (const std::vector<float>& samples)
{
    juce::MemoryOutputStream out;
    for (auto x : samples)
        out.writeShort ((short) (x * 32767.0f));
    return juce::Base64::toBase64 (out.getData(), out.getDataSize());
}

void writeStates (const juce::File& folder)
{
    GreelAudioProcessor machine;
    writeState (machine, folder.getChildFile ("fresh.state"));

    machine.pattern.setCell (2, 5, 127);
    machine.pattern.setEffect (2, 5, 9);
    machine.pattern.setEffect (0, 0, 3);
    auto* tune = machine.apvts.getParameter ("tune3");
    tune->setValueNotifyingHost (0.25f);
    machine.installTrackSample (1, ping (100, 7.0, 0.8f), 22050.0, "snap", {}, {});
    machine.installTrackSample (4, ping (80, 3.0, 0.9f), 11025.0, "boom", ping (80, 3.0, 0.9f), ping (80, 5.0, 0.7f));
    writeState (machine, folder.getChildFile ("track-sounds.state"));

    // An older machine's whole-kit sound: the smallest that is restored, 4096 samples.
    juce::MemoryBlock block;
    GreelAudioProcessor plain;
    plain.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    std::vector<float> kit;
    for (int hit = 0; hit < 4; ++hit)
        for (auto x : ping (1024, 10.0 + 30.0 * hit, 0.9f))
            kit.push_back (x);
    xml->setAttribute ("sound", base64Of (kit));
    xml->setAttribute ("soundRate", 22050.0);
    xml->setAttribute ("soundName", "old kit");
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    folder.getChildFile ("legacy-sound.state").replaceWithData (block.getData(), block.getSize());
}

void writeAudio (juce::AudioFormat& format, const juce::File& file, int channels, int bits, double rate, int length,
                 int quality = 0)
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::FileOutputStream (file), rate, (unsigned) channels, bits, {}, quality));
    if (writer == nullptr)
    {
        std::fprintf (stderr, "no writer for %s\n", file.getFileName().toRawUTF8());
        return;
    }
    std::vector<std::vector<float>> signals;
    std::vector<const float*> pointers;
    for (int c = 0; c < channels; ++c)
        signals.push_back (ping (length, 5.0 + c, 0.8f));
    for (auto& s : signals)
        pointers.push_back (s.data());
    writer->writeFromFloatArrays (pointers.data(), channels, length);
}

// One silent MPEG-1 Layer III frame, built by hand (no encoder needed): header for 128 kbit/s,
// 44.1 kHz, mono, no CRC; all-zero side information and main data. 417 bytes, 1152 samples.
void writeMp3 (const juce::File& file, int frames)
{
    juce::MemoryOutputStream out;
    for (int f = 0; f < frames; ++f)
    {
        const uint8_t header[] = { 0xff, 0xfb, 0x90, 0xc4 };
        out.write (header, sizeof (header));
        for (int i = 4; i < 417; ++i)
            out.writeByte (0);
    }
    file.replaceWithData (out.getData(), out.getDataSize());
}

void writeFiles (const juce::File& folder)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    writeAudio (wav, folder.getChildFile ("mono16.wav"), 1, 16, 44100.0, 200);
    writeAudio (wav, folder.getChildFile ("stereo24.wav"), 2, 24, 48000.0, 150);
    writeAudio (wav, folder.getChildFile ("float32.wav"), 1, 32, 8000.0, 100);
    writeAudio (wav, folder.getChildFile ("three8.wav"), 3, 8, 22050.0, 100);
    writeAudio (aiff, folder.getChildFile ("stereo16.aiff"), 2, 16, 44100.0, 150);
    writeAudio (flac, folder.getChildFile ("mono16.flac"), 1, 16, 44100.0, 400);
    writeAudio (flac, folder.getChildFile ("stereo24.flac"), 2, 24, 96000.0, 300);
    writeAudio (ogg, folder.getChildFile ("mono.ogg"), 1, 16, 22050.0, 2000, 0);
    writeMp3 (folder.getChildFile ("silent.mp3"), 3);

    // A seed the reader refuses only tests the refusal: say which ones are read.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
    {
        const auto sound = greel::readSoundFile (file, 6.0);
        std::printf ("%-16s %s\n", file.getFileName().toRawUTF8(),
                     sound ? (juce::String ((int) sound->mono.size()) + " samples at " + juce::String (sound->rate)
                              + (sound->left.empty() ? " Hz, mono" : " Hz, stereo")).toRawUTF8()
                           : "not read");
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto states = root.getChildFile ("fuzz_state");
    const auto files = root.getChildFile ("fuzz_audiofile");
    states.createDirectory();
    files.createDirectory();
    writeStates (states);
    writeFiles (files);
    return 0;
}
