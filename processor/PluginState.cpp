#include "processor/PluginProcessor.h"

void GreelAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destination);
}

void GreelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase ("STATE"))
        apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

