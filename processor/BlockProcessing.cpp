#include "pattern/StepEffects.h"
#include "pattern/StepHit.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxEvents = 512;
// Outside input must not make one block do unbounded work: an absurd tempo could ask for
// thousands of steps per block; beyond this many the rest of the block's steps are skipped.
constexpr int maxStepsPerBlock = 64;
// Positions and tempos beyond these are not a musical transport; they are treated as absent
// or held at the bound so that step numbers stay exact and finite.
constexpr double maxHostPpq = 1.0e12;
constexpr double maxBpm = 1.0e6;
// Hosts round the positions they hand out (Ardour to 1/1920 beat).
constexpr double positionSlack = 1.0 / 1920.0;

float decibelsToGain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

int64_t floorDiv (int64_t a, int64_t b) noexcept
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int hitLogEntry (int track, float velocity, bool grown) noexcept
{
    const int v = std::clamp ((int) (velocity * 127.0f), 1, 127);
    return track | (v << 8) | (grown ? 1 << 16 : 0);
}
} // namespace

void GreelAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    // A host rate that is not a usable audio rate is held to one, so every voice still ends.
    if (! std::isfinite (newSampleRate) || newSampleRate <= 0.0)
        newSampleRate = 44100.0;
    newSampleRate = std::clamp (newSampleRate, 1000.0, 768000.0);

    sampleRate = newSampleRate;
    engine.prepare (newSampleRate);
    for (auto& voice : engine.voices)
        voice.active = false;
    limiter.prepare (newSampleRate);
    setLatencySamples (limiter.delayLength);

    wasRunning = false;
    wasFollowing = false;
    lastSamplesPerBeat = 0.0;
    lastPpq = -1.0;
    stepCounter = 0;
    blockStartSample = 0;
    freePpq = 0.0;
    hostPosition.reset();
    clearPending();
    for (auto& last : lastTrackInputs)
        last = TrackInputs();
}

void GreelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    blockHitCount = 0;
    buffer.clear();
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    startPreviewIfRequested();

    const greel::Kit* legacy = legacyKitPtr.load (std::memory_order_acquire);
    bool soloActive = false;
    for (auto* solo : soloParams)
        soloActive = soloActive || solo->load() > 0.5f;

    const Transport transport = readTransport();
    if (transport.running)
        scheduleSteps (transport, numSamples, soloActive);
    else
        stopClock();
    wasRunning = transport.running;
    wasFollowing = transport.running && transport.following;
    hostPosition.advance (numSamples);

    Event events[maxEvents];
    const int count = collectEvents (events, numSamples, midi, soloActive);
    blockStartSample += numSamples;

    // Voices start only here, so once none sounds none does until the next start.
    voicesMaySound = voicesMaySound && engine.anySounding();
    // The engine's settings and sources are for hits starting now and for voices still on a kit.
    if (count > 0 || voicesMaySound)
        copyTrackSettings (legacy);

    // Stable insertion sort by offset: same-sample events keep their collection order
    // (pending hits in slot order, then MIDI in buffer order); std::stable_sort may allocate.
    for (int i = 1; i < count; ++i)
    {
        const Event e = events[i];
        int j = i;
        for (; j > 0 && events[j - 1].offset > e.offset; --j)
            events[j] = events[j - 1];
        events[j] = e;
    }

    // Nothing starts and nothing sounds: the engine adds nothing, so the block stays the zeros it
    // was cleared to and only the limiter's look-ahead can still make it sound.
    const bool silent = count == 0 && ! previewHit.active && ! voicesMaySound;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    if (silent)
    {
        engine.renderSilence (numSamples);
    }
    else
    {
        int pos = 0;
        for (int i = 0; i < count; ++i)
        {
            if (events[i].offset > pos)
            {
                engine.render (left + pos, right + pos, events[i].offset - pos);
                pos = events[i].offset;
            }
            startEvent (events[i]);
        }
        engine.render (left + pos, right + pos, numSamples - pos);
        renderPreview (left, right, numSamples);
    }

    // Single values the editor polls: no ordering with anything else is needed.
    for (int t = 0; t < 8; ++t)
        trackLevels[t].store (engine.meters[t], std::memory_order_relaxed);

    if (! silent)
    {
        const float master = decibelsToGain (levelParam->load());
        buffer.applyGain (0, 0, numSamples, master);
        buffer.applyGain (1, 0, numSamples, master);
    }

    if (limiter.isPrepared())
    {
        if (silent)
            limiter.processSilence (left, right, numSamples);
        else
            limiter.process (left, right, numSamples);
    }
}

void GreelAudioProcessor::copyTrackSettings (const greel::Kit* legacy) noexcept
{
    bool sourcesMoved = legacy != lastLegacyKit;
    lastLegacyKit = legacy;
    for (int t = 0; t < 8; ++t)
    {
        auto& s = engine.settings[t];
        s.tune = tuneParams[t]->load();
        s.tone = toneParams[t]->load();
        s.pan = panParams[t]->load();
        s.voice = (int) voiceParams[t]->load();
        // The powers are worked out only when their parameter has moved.
        auto& last = lastTrackInputs[t];
        if (const float decay = decayParams[t]->load(); ! (decay == last.decay))
        {
            last.decay = decay;
            s.decay = 0.25f * std::pow (2.0f, 4.0f * decay);
        }
        if (const float lvl = lvlParams[t]->load(); ! (lvl == last.level))
        {
            last.level = lvl;
            s.level = decibelsToGain (lvl);
        }

        greel::Engine::TrackSource next;
        if (const auto* own = trackKitPtrs[t].load (std::memory_order_acquire))
            next = { own, 0 };
        else if (legacy != nullptr && legacy->assigned[(size_t) t] >= 0)
            next = { legacy, legacy->assigned[(size_t) t] };
        auto& source = engine.sources[t];
        sourcesMoved = sourcesMoved || next.kit != source.kit || next.slice != source.slice;
        source = next;
    }

    // A slowed-down slice can outlast the grace period of a replaced kit, so a voice whose kit is
    // no longer published stops in the first block that sees the replacement, long before that
    // kit may be freed. Only published kits are dereferenced: a stale address is merely compared.
    // Voices start only on published kits, so while nothing is replaced there is nothing to stop.
    if (! sourcesMoved)
        return;
    for (auto& voice : engine.voices)
    {
        if (! voice.active || voice.kit == nullptr)
            continue;
        bool published = voice.kit == legacy;
        for (const auto& source : engine.sources)
            published = published || voice.kit == source.kit;
        if (! published || voice.slice < voice.kit->slices.data()
            || voice.slice >= voice.kit->slices.data() + voice.kit->slices.size())
            voice.active = false;
    }
}

GreelAudioProcessor::Transport GreelAudioProcessor::readTransport() noexcept
{
    Transport tr;
    const greel::HostContext host { wrapperType == wrapperType_LV2, sampleRate, hostPositionOf, getLatencySamples(), hostDialect };
    const auto position = hostPosition.read (getPlayHead(), host);

    tr.syncOn = syncParam->load() > 0.5f;

    juce::Optional<double> hostPpq, hostBpm;
    if (position.hasValue())
    {
        hostPpq = position->getPpqPosition();
        hostBpm = position->getBpm();
    }
    // A position that is not finite or absurdly far away counts as no position at all.
    if (hostPpq.hasValue() && (! std::isfinite (*hostPpq) || std::abs (*hostPpq) > maxHostPpq))
        hostPpq = juce::nullopt;
    if (hostBpm.hasValue() && ! std::isfinite (*hostBpm))
        hostBpm = juce::nullopt;

    tr.hostPlaying = hostPpq.hasValue() && position->getIsPlaying();
    tr.ppq = hostPpq.hasValue() ? *hostPpq : 0.0;
    tr.bpm = (hostBpm.hasValue() && tr.syncOn) ? *hostBpm : (double) tempoParam->load();
    tr.bpm = std::min (tr.bpm, maxBpm);
    tr.following = tr.syncOn && tr.hostPlaying;
    tr.running = patternParam->load() > 0.5f && (tr.following || runParam->load() > 0.5f);
    tr.samplesPerBeat = 60.0 / std::max (tr.bpm, 20.0) * sampleRate;
    tr.stepBeats = greel::rateBeats[std::clamp ((int) rateParam->load(), 0, 4)];
    tr.length = std::clamp ((int) lengthParam->load(), 4, 16);
    tr.swingBeats = swingParam->load() * 0.4 * tr.stepBeats;
    // Steps are scheduled from the position of the block the machine is handed now.
    if (tr.following)
    {
        tr.lead = greel::inputLead (hostPositionOf, getLatencySamples(), tr.samplesPerBeat);
        tr.ppq += tr.lead;
    }

    shownTempo.store ((float) tr.bpm);
    shownSync.store (tr.syncOn);
    shownHostPlaying.store (tr.hostPlaying);
    return tr;
}

double GreelAudioProcessor::stepTime (int64_t step, const Transport& tr) const noexcept
{
    return (double) step * tr.stepBeats + ((step & 1) != 0 ? tr.swingBeats : 0.0);
}

void GreelAudioProcessor::relocate (double ppq, const Transport& tr) noexcept
{
    // The first step, swing included, that starts at or after the position; hosts round their
    // positions (Ardour to 1/1920 beat), so a step that far before it still counts as at it.
    int64_t m = (int64_t) std::floor (ppq / tr.stepBeats) - 1;
    for (int guard = 0; guard < 4 && stepTime (m, tr) < ppq - positionSlack; ++guard)
        ++m;
    stepCounter = m;
}

unsigned GreelAudioProcessor::tracksStartedSince (double ppq, const Transport& tr, bool soloActive) const noexcept
{
    unsigned tracks = 0;
    const float greels = growParam->load();
    for (int64_t m = stepCounter - 1; m > stepCounter - 8 && stepTime (m, tr) >= ppq; --m)
        if (stepTime (m, tr) < lastPpq)
            for (int t = 0; t < 8; ++t)
                if (! trackSilenced (t, soloActive) && greel::stepHit (pattern, t, (long) m, tr.length, greels).velocity > 0.0f)
                    tracks |= 1u << t;
    return tracks;
}

void GreelAudioProcessor::scheduleSteps (Transport tr, int numSamples, bool soloActive) noexcept
{
    unsigned heldTracks = 0; // tracks whose steps before the block's input stay silent
    bool shifted = false;    // the host's position moved a little since the last block
    if (tr.following)
    {
        // Within 0.05 beat of where the last block ended the counter just continues, so host
        // jitter never repeats or skips a step; anything else is a jump.
        const bool continues = wasRunning && wasFollowing && std::abs (tr.ppq - lastPpq) <= 0.05;
        // More than the hosts' rounding (a skip of the frame after an xrun): what is queued
        // falls where the new position puts its beat.
        shifted = continues && std::abs (tr.ppq - lastPpq) > 2.0 * positionSlack;
        if (! continues)
        {
            // A start or a jump (a loop, a locate). What is queued belongs to the timeline the
            // host left. The host's position is where the block's output is heard: steps from
            // there to the block's input play at once, except on tracks that the old timeline
            // hit in that span, whose sound is still to come out of the latency.
            if (wasRunning && wasFollowing)
                heldTracks = tracksStartedSince (lastPpq - tr.lead - positionSlack, tr, soloActive);
            clearPending();
            relocate (tr.ppq - tr.lead, tr);
        }
    }
    else if (wasRunning)
    {
        // Leaving the host's transport while running: the free clock takes over where the
        // host left off, so the beat goes on without a jump.
        if (wasFollowing)
            freePpq = lastPpq;
        tr.ppq = freePpq;
    }
    else
    {
        freePpq = 0.0;
        tr.ppq = 0.0;
        relocate (0.0, tr);
    }

    retimePending (tr, shifted);

    const double endPpq = tr.ppq + numSamples / tr.samplesPerBeat;
    const double horizon = endPpq + 0.2 * tr.stepBeats;
    const float greels = growParam->load();

    for (int steps = 0; stepTime (stepCounter, tr) < horizon; ++steps)
    {
        if (steps == maxStepsPerBlock)
        {
            relocate (horizon, tr);
            break;
        }
        const double stepOffset = (stepTime (stepCounter, tr) - tr.ppq) * tr.samplesPerBeat;
        const int stepInBar = (int) (stepCounter - floorDiv (stepCounter, tr.length) * tr.length);
        const int bar = (int) floorDiv (stepCounter, tr.length);
        const bool beforeInput = stepTime (stepCounter, tr) < tr.ppq;
        for (int t = 0; t < 8; ++t)
            if (! trackSilenced (t, soloActive) && ! (beforeInput && (heldTracks >> t & 1u) != 0))
                queueStep (t, stepCounter, stepInBar, bar, stepOffset, tr, greels);
        shownStep.store (stepInBar);
        shownBar.store (bar);
        ++stepCounter;
    }

    if (! tr.following)
        freePpq = endPpq;
    lastPpq = endPpq;
}

void GreelAudioProcessor::queueStep (int track, int64_t step, int stepInBar, int bar, double stepOffset,
                                     const Transport& tr, float greels) noexcept
{
    const auto hit = greel::stepHit (pattern, track, (long) step, tr.length, greels);
    if (hit.velocity <= 0.0f)
        return;

    // Grown hits ignore the step effect and lean by their own micro-timing.
    const auto& effect = greel::stepEffect (hit.grown ? 0 : pattern.effect (track, stepInBar));
    const double samplesPerStep = tr.samplesPerBeat * tr.stepBeats;
    const double shift = hit.grown ? greel::grownShift (track, stepInBar, bar) * samplesPerStep : 0.0;

    for (int k = 0; k < effect.count; ++k)
    {
        const auto& sub = effect.hits[k];
        PendingHit* slot = nullptr;
        for (auto& group : pending)
        {
            for (auto& candidate : group)
                if (! candidate.active)
                {
                    slot = &candidate;
                    break;
                }
            if (slot != nullptr)
                break;
        }
        if (slot == nullptr)
            return; // a full pool drops the sub-hit

        slot->active = true;
        ++pendingHits;
        const double samples = sub.offset * samplesPerStep + shift + stepOffset;
        slot->dueSample = (int64_t) std::round (samples) + blockStartSample;
        slot->beat = tr.ppq + samples / tr.samplesPerBeat;
        slot->samplesPerBeat = tr.samplesPerBeat;
        slot->track = track;
        slot->velocity = sub.velocity * hit.velocity;
        slot->grown = hit.grown;
        slot->tuneOffset = sub.tune;
        slot->decayScale = sub.decay;
    }
}

void GreelAudioProcessor::stopClock() noexcept
{
    shownStep.store (-1);
    lastPpq = -1.0;
    clearPending();
}

// Hits queued ahead at one tempo or position fall where the clock now says they do: a tempo
// change (a host's tempo map or ramp, a moved tempo parameter) or a host's position that moved on
// keeps them on their beats; at a steady tempo and position nothing moves.
void GreelAudioProcessor::retimePending (const Transport& tr, bool shifted) noexcept
{
    if (tr.samplesPerBeat == lastSamplesPerBeat && ! shifted)
        return;
    lastSamplesPerBeat = tr.samplesPerBeat;
    if (pendingHits == 0)
        return;
    for (auto& group : pending)
        for (auto& slot : group)
            if (slot.active && (shifted || slot.samplesPerBeat != tr.samplesPerBeat))
            {
                slot.dueSample = (int64_t) std::round ((slot.beat - tr.ppq) * tr.samplesPerBeat) + blockStartSample;
                slot.samplesPerBeat = tr.samplesPerBeat;
            }
}

void GreelAudioProcessor::clearPending() noexcept
{
    if (pendingHits == 0)
        return;
    for (auto& group : pending)
        for (auto& slot : group)
            slot = PendingHit();
    pendingHits = 0;
}

bool GreelAudioProcessor::trackSilenced (int track, bool soloActive) const noexcept
{
    return muteParams[track]->load() > 0.5f || (soloActive && ! (soloParams[track]->load() > 0.5f));
}

int GreelAudioProcessor::collectEvents (Event* events, int numSamples, const juce::MidiBuffer& midi,
                                        bool soloActive) noexcept
{
    int count = 0;
    const int64_t blockEnd = blockStartSample + numSamples;
    for (int g = 0; g < 64 && pendingHits > 0; ++g)
        for (auto& slot : pending[g])
        {
            if (! slot.active || slot.dueSample >= blockEnd)
                continue;
            if (count < maxEvents)
            {
                const int offset = (int) std::clamp<int64_t> (slot.dueSample - blockStartSample, 0, numSamples - 1);
                events[count++] = { offset, slot.track, slot.velocity, slot.grown, slot.tuneOffset, slot.decayScale };
                blockHits[blockHitCount++] = { offset, slot.track, slot.velocity };
            }
            slot = PendingHit();
            --pendingHits;
        }

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (! message.isNoteOn())
            continue;
        const int track = message.getNoteNumber() - 36;
        if (track < 0 || track > 7 || trackSilenced (track, soloActive) || count >= maxEvents)
            continue;
        const int offset = std::clamp (metadata.samplePosition, 0, numSamples - 1);
        events[count++] = { offset, track, (float) message.getVelocity() / 127.0f, false, 0.0f, 1.0f };
    }
    return count;
}

void GreelAudioProcessor::startEvent (const Event& event) noexcept
{
    const int t = event.track;
    int index = -1;
    for (int k = 0; k < 4 && index < 0; ++k)
        if (! engine.voices[4 * t + k].active)
            index = 4 * t + k;
    if (index < 0)
    {
        index = 4 * t + engine.stealCounters[t] % 4;
        // Wraps at a multiple of four, so the steal order never skips a beat.
        engine.stealCounters[t] = (engine.stealCounters[t] + 1) & 0x7fffffff;
    }

    auto settings = engine.settings[t];
    settings.tune += event.tuneOffset;
    settings.decay *= event.decayScale;

    const auto& source = engine.sources[t];
    const greel::Kit* kit = nullptr;
    int slice = -1;
    if (settings.voice >= 6 && source.kit != nullptr && source.slice >= 0)
    {
        kit = source.kit;
        slice = source.slice;
    }
    else
    {
        settings.pan = std::clamp (settings.pan + greel::Engine::intrinsicPan[t], -1.0f, 1.0f);
    }

    ++hitSerial;
    voicesMaySound = true;
    engine.voices[index].start (t, event.velocity, settings, engine.sampleRate, kit, slice, hitSerial);

    if (t == 2)
        for (int k = 0; k < 4; ++k)
            engine.voices[12 + k].active = false;

    engine.meters[t] = std::max (engine.meters[t], event.velocity);

    // The count wraps like an unsigned number; readers only use differences and the low bits.
    const auto logIndex = (unsigned) hitLogCount.load (std::memory_order_relaxed);
    hitLog[logIndex & 127u].store (hitLogEntry (t, event.velocity, event.grown));
    hitLogCount.store ((int) (logIndex + 1u));
}
