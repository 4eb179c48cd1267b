#include "tools/WavFile.h"

#include "tools/OutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace greel::cli
{
std::string writeStereoWav (const std::string& path, double rate, const std::vector<float>& left,
                            const std::vector<float>& right)
{
    return writeFileSafely (path,
                            [&] (const juce::File& temporary)
                            {
                                auto stream = temporary.createOutputStream();
                                if (stream == nullptr)
                                    return false;
                                auto* raw = stream.get();
                                std::unique_ptr<juce::AudioFormatWriter> writer (
                                    juce::WavAudioFormat().createWriterFor (raw, rate, 2, 32, {}, 0));
                                if (writer == nullptr)
                                    return false;
                                stream.release(); // the writer owns it now
                                const float* channels[2] = { left.data(), right.data() };
                                if (! writer->writeFromFloatArrays (channels, 2, (int) std::min (left.size(), right.size()))
                                    || ! writer->flush())
                                    return false;
                                raw->flush();
                                return raw->getStatus().wasOk();
                            });
}
} // namespace greel::cli
