/*
 * Resolves the path against the working directory, loads the whole file into block, and unwraps it
 * with the framework's getXmlFromBinary. It then checks that the root tag is STATE in any case,
 * returning the first reason it fails.
 */
#include "tools/StateFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace greel::cli
{
std::string readStateBlock (const std::string& path, juce::MemoryBlock& block, std::unique_ptr<juce::XmlElement>& xml)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (! file.existsAsFile() || ! file.loadFileAsData (block))
        return "cannot read '" + path + "'";
    xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr)
        return "'" + path + "' is not a state block";
    if (! xml->getTagName().equalsIgnoreCase ("STATE"))
        return "'" + path + "' is not a state block of this machine (it holds '" + xml->getTagName().toStdString() + "')";
    return {};
}
} // namespace greel::cli
