/*
 * Constructs the processor with a stereo output and its parameter tree. It caches each parameter's
 * raw value for the audio thread and plants a starting pattern. It also answers the fixed host
 * queries. The factory records each machine it makes on the current thread, so format code that
 * wraps JUCE's wrapper can fetch that machine once.
 */
#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "family/ScalingEditor.h"

GreelAudioProcessor::GreelAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "STATE", createLayout())
{
    // getRawParameterValue returns the atomic that the tree keeps for an id, so the audio thread
    // can read values without locking. An unknown id gives nullptr, so these ids must match
    // createLayout's exactly.
    auto handle = [this] (const juce::String& pid) { return apvts.getRawParameterValue (pid); };
    tempoParam = handle ("tempo");
    swingParam = handle ("swing");
    growParam = handle ("grow");
    levelParam = handle ("level");
    runParam = handle ("run");
    patternParam = handle ("pattern");
    lengthParam = handle ("length");
    syncParam = handle ("sync");
    rateParam = handle ("rate");
    for (int t = 0; t < 8; ++t)
    {
        tuneParams[t] = handle (tid ("tune", t));
        decayParams[t] = handle (tid ("decay", t));
        toneParams[t] = handle (tid ("tone", t));
        lvlParams[t] = handle (tid ("lvl", t));
        panParams[t] = handle (tid ("pan", t));
        muteParams[t] = handle (tid ("mute", t));
        voiceParams[t] = handle (tid ("voice", t));
        soloParams[t] = handle (tid ("solo", t));
    }
    for (int t = 0; t < 8; ++t)
    {
        trackKitPtrs[t].store (nullptr);
        trackLevels[t].store (0.0f);
    }
    for (auto& entry : hitLog)
        entry.store (0);
    // Planted once the tree exists; a restored state may overwrite it later.
    plantClassic();
}

GreelAudioProcessor::~GreelAudioProcessor() = default;

void GreelAudioProcessor::plantClassic()
{
    // Every cell and code is zeroed first, so planting replaces the pattern instead of adding to
    // it.
    for (int i = 0; i < greel::numTracks * greel::numSteps; ++i)
    {
        pattern.cells[i].store (0);
        pattern.effects[i].store (0);
    }
    // Only tracks 0 to 3 are planted: track 0 on every fourth step at 112, and track 1 on steps 4
    // and 12 at 100.
    for (int s : { 0, 4, 8, 12 })
        pattern.setCell (0, s, 112);
    for (int s : { 4, 12 })
        pattern.setCell (1, s, 100);
    for (int s : { 2, 6, 10, 14 })
        pattern.setCell (2, s, 80);
    pattern.setCell (3, 15, 70);
}

const juce::String GreelAudioProcessor::getName() const { return "QV Greel"; }
void GreelAudioProcessor::releaseResources() {}
double GreelAudioProcessor::getTailLengthSeconds() const { return 2.0; }
bool GreelAudioProcessor::acceptsMidi() const { return true; }
bool GreelAudioProcessor::producesMidi() const { return false; }
bool GreelAudioProcessor::hasEditor() const { return true; }
int GreelAudioProcessor::getNumPrograms() { return 1; }
int GreelAudioProcessor::getCurrentProgram() { return 0; }
void GreelAudioProcessor::setCurrentProgram (int) {}
// VST3 hosts expect every program to have a name.
const juce::String GreelAudioProcessor::getProgramName (int) { return "Default"; }
void GreelAudioProcessor::changeProgramName (int, const juce::String&) {}

bool GreelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only a stereo main output is accepted. A layout with no output bus is rejected before its
    // channel set is asked for.
    return layouts.outputBuses.size() > 0 && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* GreelAudioProcessor::createEditor()
{
    return new family::ScalingEditor (*this, std::make_unique<GreelAudioProcessorEditor> (*this));
}

namespace
{
// thread_local, so factories running on different threads never pick up each other's machine.
thread_local GreelAudioProcessor* madeByFactory = nullptr;
}

GreelAudioProcessor* GreelAudioProcessor::takeMadeByFactory() noexcept
{
    // exchange hands the pointer over once: a second call returns nullptr until the factory runs
    // again.
    return std::exchange (madeByFactory, nullptr);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    madeByFactory = new GreelAudioProcessor();
    return madeByFactory;
}
