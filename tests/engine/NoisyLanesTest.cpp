// Hits that hear noise share vector lanes whatever their family, reading their noise-free parts from
// recordings: each must still give, sample for sample, the bits of the one-voice step working every
// part out itself.
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

struct Sound
{
    int track, voice;
};

struct Case
{
    float tune, decay;
    double rate;
};

greel::Hit startedHit (const Sound& s, const Case& c, unsigned seed)
{
    greel::TrackSettings settings;
    settings.voice = s.voice;
    settings.tune = c.tune;
    settings.decay = c.decay;
    settings.tone = 0.5f; // the tone filter is heard
    greel::Hit hit;
    hit.start (s.track, 0.8f, settings, c.rate, nullptr, -1, seed);
    return hit;
}

// The hit alone through the one-voice step to its end, heard on the left at gain 1.
std::vector<float> stepped (greel::Hit hit)
{
    hit.gainLeft = 1.0f;
    hit.gainRight = 0.0f;
    std::vector<float> out;
    float unused = 0.0f;
    while (hit.active)
    {
        out.push_back (0.0f);
        greel::Engine::stepVoice (hit, out.back(), unused);
    }
    return out;
}

// Records each sound's part: a hit of it sounds in the engine until it and its whole recording are
// done (one whole recording is made at a time).
void recordParts (greel::Engine& engine, const std::vector<Sound>& sounds, const Case& c)
{
    std::vector<float> left (4096), right (4096);
    unsigned seed = 1000;
    for (const auto& s : sounds)
    {
        auto& voice = engine.voices[4 * s.track];
        voice = startedHit (s, c, ++seed);
        while (voice.active || engine.tables.recordingUnderWay())
            engine.render (left.data(), right.data(), 4096);
    }
}
} // namespace

TEST (NoisyLanes, EveryLaneGivesTheBitsOfItsVoiceStep)
{
    // Three hats in the low lanes and five others in the high ones (so a second group takes one),
    // started 53 samples apart so that their anchors fall out of step, rendered in uneven stretches.
    // Each render hears two of them, one on each side, the others at gain 0; every voice of each
    // family comes round in one of the six scenes.
    const Case cases[] = { { 0.0f, 1.0f, 44100.0 }, { 7.0f, 0.3f, 48000.0 }, { -5.0f, 1.6f, 22050.0 } };
    std::vector<greel::lanes::VectorPath> paths { greel::lanes::VectorPath::baseline };
    if (greel::lanes::available (greel::lanes::VectorPath::wide))
        paths.push_back (greel::lanes::VectorPath::wide);
    const int rimVoices[] = { 0, 1, 5 }; // those with a click of noise
    const int stretches[] = { 97, 480, 33, 1, 256, 700, 128, 5 };
    unsigned seed = 1;
    for (const auto path : paths)
        for (const auto& c : cases)
            for (int v = 0; v < 6; ++v)
            {
                const std::vector<Sound> sounds { { 2, v }, { 3, v }, { 2, (v + 1) % 6 }, { 1, v }, { 5, v },
                                                  { 6, rimVoices[v % 3] }, { 7, 1 }, { 5, (v + 2) % 6 } };
                auto engine = std::make_unique<greel::Engine>();
                engine->prepare (c.rate);
                engine->sampleRate = c.rate;
                engine->vectorPath = path;
                recordParts (*engine, sounds, c);

                std::vector<greel::Hit> hits;
                std::vector<greel::Hit*> voices; // slots 1 to 3 of each track, clear of the one that recorded
                std::vector<std::vector<float>> expected;
                size_t total = 0;
                for (size_t k = 0; k < sounds.size(); ++k)
                {
                    hits.push_back (startedHit (sounds[k], c, ++seed));
                    expected.push_back (stepped (hits.back()));
                    total = std::max (total, 53 * k + expected.back().size() + 100);
                    int slot = 1;
                    for (size_t e = 0; e < k; ++e)
                        slot += sounds[e].track == sounds[k].track ? 1 : 0;
                    voices.push_back (&engine->voices[4 * sounds[k].track + slot]);
                }
                for (size_t heard = 0; heard < sounds.size(); heard += 2)
                {
                    SCOPED_TRACE (testing::Message() << "path " << (int) path << " tune " << c.tune << " decay " << c.decay << " rate "
                                                     << c.rate << " scene " << v << " heard " << heard);
                    std::vector<float> left (total, 0.0f), right (total, 0.0f);
                    bool grouped[8] = {};
                    for (size_t pos = 0, turn = 0; pos < total; ++turn)
                    {
                        for (size_t k = 0; k < sounds.size(); ++k)
                            if (pos == 53 * k)
                            {
                                auto& voice = *voices[k];
                                voice = hits[k];
                                voice.gainLeft = k == heard ? 1.0f : 0.0f;
                                voice.gainRight = k == heard + 1 ? 1.0f : 0.0f;
                            }
                        size_t next = std::min (total, pos + (size_t) stretches[turn % 8]);
                        for (size_t k = 0; k < sounds.size(); ++k)
                            if (53 * k > pos && 53 * k < next)
                                next = 53 * k;
                        engine->render (left.data() + pos, right.data() + pos, (int) (next - pos));
                        for (size_t k = 0; k < sounds.size(); ++k)
                            grouped[k] = grouped[k] || greel::noisy::placeOf (*voices[k]) != greel::noisy::Place::none;
                        pos = next;
                    }
                    for (size_t k = heard; k < heard + 2; ++k)
                    {
                        // An open hat that outlasts the recordings' storage keeps its own lane form;
                        // every other hit here shares the noisy lanes.
                        if (sounds[k].track == 3 && ! grouped[k])
                            continue;
                        ASSERT_TRUE (grouped[k]) << "hit " << k;
                        // Sample for sample, and silent once ended.
                        const auto& side = k == heard ? left : right;
                        for (size_t j = 0; 53 * k + j < total; ++j)
                            ASSERT_EQ (bitsOf (side[53 * k + j]), bitsOf (j < expected[k].size() ? expected[k][j] : 0.0f))
                                << "hit " << k << " sample " << j;
                    }
                }
            }
}
