#include "tools/WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace greel::cli
{
std::string writeStereoWav (const std::string& path, double rate, const std::vector<float>& left,
                            const std::vector<float>& right)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return "cannot write " + path;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        return "cannot write a WAV file at that rate";
    stream.release(); // the writer owns it now
    const float* channels[2] = { left.data(), right.data() };
    if (! writer->writeFromFloatArrays (channels, 2, (int) std::min (left.size(), right.size())))
        return "writing " + path + " failed";
    return {};
}
} // namespace greel::cli
