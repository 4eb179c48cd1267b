#pragma once

#include "engine/Engine.h"
#include "engine/Hit.h"
#include "engine/Limiter.h"
#include "pattern/Pattern.h"
#include "processor/HostPosition.h"
#include "processor/PatternHistory.h"
#include "usersound/Kit.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// A hit scheduled for a later sample. A free slot holds tuneOffset 0 and decayScale 1.
struct PendingHit
{
    bool active = false;
    int64_t dueSample = 0;
    int track = 0;
    float velocity = 0.0f;
    bool grown = false;
    float tuneOffset = 0.0f;
    float decayScale = 1.0f;
    double beat = 0.0;           // its time in quarter notes, on the clock that scheduled it
    double samplesPerBeat = 0.0; // the tempo its dueSample was worked out at
};

class GreelAudioProcessor : public juce::AudioProcessor
{
public:
    GreelAudioProcessor();
    ~GreelAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    // The machine the plug-in factory last made on this thread, once: a format's edge that wraps
    // JUCE's wrapper finds the machine JUCE made for it so.
    static GreelAudioProcessor* takeMadeByFactory() noexcept;
    static juce::String tid (const char* prefix, int track);
    static const char* voiceName (int track, int voice);

    void plantClassic();

    // User sounds on tracks (message thread only).
    void loadTrackSample (int track, const juce::File& file);
    void installTrackSample (int track, std::vector<float> mono, double rate, const juce::String& name,
                             std::vector<float> left, std::vector<float> right);
    void clearTrackSample (int track);
    // Retire the kit in owner, then publish kit: the audio thread only ever sees a raw pointer.
    void publishKit (std::shared_ptr<const greel::Kit>& owner, std::atomic<const greel::Kit*>& raw,
                     std::shared_ptr<const greel::Kit> kit, unsigned graceMs);
    // Hands a file's kit to the preview voice (message thread).
    void previewKitHandOver (std::shared_ptr<const greel::Kit> kit);

    // The beat as a Standard MIDI File of the given number of bars, as the machine plays it.
    juce::MidiFile makeMidiFile (int bars) const;

    juce::AudioProcessorValueTreeState apvts;
    greel::Pattern pattern;
    greel::PatternHistory history { pattern }; // the editor's edits to the pattern, message thread only
    greel::Engine engine;
    greel::Hit previewHit;
    uint32_t hitSerial = 1;
    greel::Limiter limiter;
    double sampleRate = 44100.0;

    // Raw parameter handles, looked up once: the audio thread reads only these.
    std::atomic<float>* tempoParam = nullptr;
    std::atomic<float>* swingParam = nullptr;
    std::atomic<float>* growParam = nullptr;
    std::atomic<float>* levelParam = nullptr;
    std::atomic<float>* runParam = nullptr;
    std::atomic<float>* patternParam = nullptr;
    std::atomic<float>* lengthParam = nullptr;
    std::atomic<float>* syncParam = nullptr;
    std::atomic<float>* rateParam = nullptr;
    std::atomic<float>* tuneParams[8] {};
    std::atomic<float>* decayParams[8] {};
    std::atomic<float>* toneParams[8] {};
    std::atomic<float>* lvlParams[8] {};
    std::atomic<float>* panParams[8] {};
    std::atomic<float>* muteParams[8] {};
    std::atomic<float>* voiceParams[8] {};
    std::atomic<float>* soloParams[8] {};

    PendingHit pending[64][8];
    int pendingHits = 0; // active slots in the pool, so an empty pool is neither scanned nor cleared
    int64_t blockStartSample = 0;
    double freePpq = 0.0;
    double lastPpq = -1.0;
    int64_t stepCounter = 0;
    bool wasRunning = false;
    bool wasFollowing = false; // the previous block followed the host's transport
    double lastSamplesPerBeat = 0.0;
    // Which block the host's position describes (decided once, from the host) and the reader
    // that fills in what the format's wrapper leaves out.
    greel::PositionOf hostPositionOf = greel::positionHandedOutByHost();
    greel::Lv2Dialect hostDialect = greel::lv2DialectOfHost();
    greel::HostPosition hostPosition;

    std::shared_ptr<const greel::Kit> trackKits[8];
    std::atomic<const greel::Kit*> trackKitPtrs[8];
    juce::String trackSampleNames[8];
    std::vector<short> trackSampleLeft[8];
    double trackSampleRates[8] {};
    std::vector<short> trackSampleRight[8];

    std::shared_ptr<const greel::Kit> previewKit;
    std::atomic<const greel::Kit*> previewKitPtr { nullptr };
    std::atomic<int> previewRequests { 0 };
    int previewSeen = 0;

    std::atomic<const greel::Kit*> legacyKitPtr { nullptr };
    std::shared_ptr<const greel::Kit> legacyKit;
    std::vector<std::pair<unsigned, std::shared_ptr<const greel::Kit>>> retiredKits;
    std::vector<short> legacySoundLeft, legacySoundRight;
    double legacySoundRate = 44100.0;
    juce::String legacySoundName;
    bool noLegacySound = true;

    std::atomic<int> shownStep { -1 };
    std::atomic<int> shownBar { 0 };
    std::atomic<float> shownTempo { 100.0f };
    std::atomic<bool> shownSync { true };
    std::atomic<bool> shownHostPlaying { false };
    std::atomic<float> trackLevels[8];
    std::atomic<int> hitLog[128];
    std::atomic<int> hitLogCount { 0 };

    // The pattern's hits started in the last block (not those of incoming MIDI notes), in slot
    // order, for a host that sends the beat on as MIDI. Audio thread only.
    struct BlockHit
    {
        int offset;
        int track;
        float velocity;
    };
    BlockHit blockHits[512] {};
    int blockHitCount = 0;

private:
    // A hit due inside the current block.
    struct Event
    {
        int offset;
        int track;
        float velocity;
        bool grown;
        float tuneOffset;
        float decayScale;
    };

    // What the host's transport and the parameters say about this block's clock.
    struct Transport
    {
        bool syncOn = true;
        bool hostPlaying = false;
        bool following = false;
        bool running = false;
        double ppq = 0.0;
        double bpm = 100.0;
        double samplesPerBeat = 26460.0;
        double lead = 0.0; // quarter notes the block's input is ahead of the host's position
        double stepBeats = 0.25;
        double swingBeats = 0.0;
        int length = 16;
    };

    // The decay and level values the engine's settings were last worked from; NaN until the first block.
    struct TrackInputs
    {
        float decay = std::numeric_limits<float>::quiet_NaN();
        float level = std::numeric_limits<float>::quiet_NaN();
    };
    TrackInputs lastTrackInputs[8];
    const greel::Kit* lastLegacyKit = nullptr; // compared only, never read through
    bool voicesMaySound = false; // false only when no engine voice sounds

    void copyTrackSettings (const greel::Kit* legacy) noexcept;
    Transport readTransport() noexcept;
    double stepTime (int64_t step, const Transport& transport) const noexcept;
    void relocate (double ppq, const Transport& transport) noexcept;
    unsigned tracksStartedSince (double ppq, const Transport& transport, bool soloActive) const noexcept;
    void clearPending() noexcept;
    void retimePending (const Transport& transport, bool shifted) noexcept;
    void scheduleSteps (Transport transport, int numSamples, bool soloActive) noexcept;
    void queueStep (int track, int64_t step, int stepInBar, int bar, double stepOffset, const Transport& transport,
                    float greels) noexcept;
    void stopClock() noexcept;
    bool trackSilenced (int track, bool soloActive) const noexcept;
    int collectEvents (Event* events, int numSamples, const juce::MidiBuffer& midi, bool soloActive) noexcept;
    void startEvent (const Event& event) noexcept;
    void startPreviewIfRequested() noexcept;
    void renderPreview (float* left, float* right, int numSamples) noexcept;

    void restoreLegacySound (const juce::String& sound, const juce::String& soundRight,
                             const juce::String& soundName, double soundRate);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GreelAudioProcessor)
};
