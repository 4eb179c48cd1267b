// Writes the seed corpora: real saved states of the machine and small files in every format the
// readers know, and LV2 hosts' transports. Usage: fuzz_seeds <corpus folder>  (writes
// <folder>/fuzz_state, fuzz_audiofile and fuzz_lv2_position).
#include "processor/AudioFileReading.h"
#include "processor/PluginProcessor.h"
#include "Lv2FuzzInput.h"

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
// A host's transport as Ardour sends it: each message a time:Position with every key it sends.
std::vector<fuzz::Lv2SeedField> ardourMessage (int64_t frame, double speed, double quarters, double bpm)
{
    const double bar = std::floor (std::max (quarters, 0.0) / 4.0);
    return { { 0, 1, (double) frame }, { 1, 2, speed }, { 2, 1, bar }, { 3, 2, std::max (quarters, 0.0) - 4.0 * bar },
             { 5, 0, 4.0 }, { 6, 2, 4.0 }, { 7, 2, bpm } };
}

void writeLv2Positions (const juce::File& folder)
{
    auto write = [&] (const char* name, const std::vector<uint8_t>& bytes) {
        folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size());
    };

    // Ardour at 48 kHz playing from the timeline's start: stopped blocks, the count-in it calls
    // stopped at negative frames, then rolling, with a tempo change on the second beat.
    std::vector<uint8_t> start { 1 };
    for (int b = 0; b < 3; ++b)
        fuzz::appendLv2Block (start, 1024, { ardourMessage (0, 0.0, 0.0, 120.0) });
    fuzz::appendLv2Block (start, 952, { ardourMessage (-1024, 0.0, 0.0, 120.0) });
    fuzz::appendLv2Block (start, 72, { ardourMessage (-72, 0.0, 0.0, 120.0) });
    double quarters = 0.0;
    for (int64_t frame = 0; frame < 40000; frame += 1024)
    {
        const double bpm = quarters < 1.0 ? 120.0 : 100.0;
        fuzz::appendLv2Block (start, 1024, { ardourMessage (frame, 1.0, quarters, bpm) });
        quarters += 1024.0 / 48000.0 * bpm / 60.0;
    }
    write ("ardour-start.lv2in", start);

    // A loop over a beat, a host that sends the beat too, and a stop.
    std::vector<uint8_t> loop { 0 };
    quarters = 3.5;
    for (int b = 0; b < 90; ++b)
    {
        if (quarters >= 5.0)
            quarters = 4.0;
        auto message = ardourMessage (b * 512, b == 70 ? 0.0 : 1.0, quarters, 140.0);
        message.push_back ({ 4, 3, quarters });
        fuzz::appendLv2Block (loop, 512, { message });
        quarters += 512.0 / 48000.0 * 140.0 / 60.0;
    }
    write ("loop-and-stop.lv2in", loop);

    // The same positions as one raw sequence: its bytes are the reader's to walk.
    lv2test::Urids urids;
    lv2test::Sequence sequence (urids);
    for (int i = 0; i < 3; ++i)
        sequence.position (100 * i, lv2test::ardourPosition (100 * i, 1.0, 1, 0.5 * i, 120.0));
    const auto* atoms = sequence.atoms();
    std::vector<uint8_t> raw { 2 };
    const auto* body = reinterpret_cast<const uint8_t*> (&atoms->body);
    raw.insert (raw.end(), body, body + atoms->atom.size);
    write ("raw-sequence.lv2in", raw);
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
    const auto positions = root.getChildFile ("fuzz_lv2_position");
    states.createDirectory();
    files.createDirectory();
    positions.createDirectory();
    writeStates (states);
    writeFiles (files);
    writeLv2Positions (positions);
    return 0;
}
