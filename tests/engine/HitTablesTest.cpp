// Hits that hear no noise after their first moments play back from a recording of an earlier hit
// with the same settings: here they must give exactly the bits they give when rendered.
#include "engine/DrumModels.h"
#include "engine/Engine.h"
#include "tests/support/StartedHit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Heard on the left only, at full level.
greel::Hit startedHit (int track, int voice, float decay, float tune, double fs, unsigned seed)
{
    auto hit = greel::test::startedHit (track, voice, decay, tune, fs, seed);
    hit.gainLeft = hit.velocity = 1.0f;
    hit.gainRight = 0.0f;
    return hit;
}

struct Heard
{
    std::vector<float> samples;
    bool playedBack = false;
    bool readWhileRecorded = false; // played back while a whole recording was still under way
    int firstRead = -1;             // the first stretch after which it read a recording
};

// One hit alone in the engine's first voice of its track, in the given stretches taken in turn,
// to its end.
Heard renderToEnd (greel::Engine& engine, const greel::Hit& hit, const std::vector<int>& stretches = { 512, 97, 480, 33, 1, 256, 700 })
{
    auto& voice = engine.voices[4 * hit.track];
    voice = hit;
    Heard heard;
    std::vector<float> right;
    for (size_t turn = 0; voice.active; ++turn)
    {
        const int n = stretches[turn % stretches.size()];
        const size_t at = heard.samples.size();
        heard.samples.resize (at + (size_t) n, 0.0f);
        right.assign ((size_t) n, 0.0f);
        engine.render (heard.samples.data() + at, right.data(), n);
        const bool reading = voice.table >= 0 || voice.part != nullptr;
        heard.playedBack = heard.playedBack || reading;
        if (reading && heard.firstRead < 0)
            heard.firstRead = (int) turn;
        heard.readWhileRecorded = heard.readWhileRecorded || (reading && engine.tables.recordingUnderWay());
    }
    // Trailing silence after the end is not part of the hit.
    while (! heard.samples.empty() && heard.samples.back() == 0.0f)
        heard.samples.pop_back();
    return heard;
}

// An engine that keeps recordings and one that renders every sample, at the same rate and path.
struct Engines
{
    std::unique_ptr<greel::Engine> prepared = std::make_unique<greel::Engine>(), plain = std::make_unique<greel::Engine>();

    Engines (double fs, greel::lanes::VectorPath path)
    {
        prepared->prepare (fs);
        prepared->vectorPath = plain->vectorPath = path;
        plain->sampleRate = fs;
    }
};

// Plays at least `samples` samples of music that reads no part (kicks at gain 0, in a voice of their
// own), so that the parts read before are free to be recorded over.
void playWithoutParts (greel::Engine& engine, int samples)
{
    std::vector<float> left (4096), right (4096);
    auto& kick = engine.voices[1];
    for (int done = 0; done < samples; done += 4096)
    {
        if (! kick.active)
        {
            kick = startedHit (0, 0, 1.0f, 0.0f, engine.sampleRate, 7);
            kick.gainLeft = 0.0f;
        }
        engine.render (left.data(), right.data(), 4096);
    }
    kick.active = false;
}

// The clap, shaker and tambourine hear nothing but noise: never recorded.
bool neverRecorded (int track, int voice)
{
    return track == 5 || (track == 7 && (voice == 2 || voice == 3));
}

// The kick hears noise only in its first tenth of a second; tom, clave, cowbell, wood, blip, bongo
// and zap never; the snare's body and the hats' metal never. (Rimshot, 909 rim, side stick and
// conga end soon after their noise dies, so they may or may not reach their recording between two
// stretches.)
bool surelyPlaysBack (int track, int voice)
{
    return track <= 4 || (track == 6 && voice >= 2 && voice <= 4) || (track == 7 && (voice == 0 || voice >= 4));
}
} // namespace

TEST (HitTables, ALaterHitPlaysBackTheSameBitsItWouldRender)
{
    struct Case { float tune, decay; double fs; };
    const Case cases[] = { { 0.0f, 1.0f, 44100.0 },  { 7.0f, 0.25f, 48000.0 },   { -12.0f, 4.0f, 44100.0 },
                           { 19.0f, 2.0f, 96000.0 }, { -5.0f, 0.6f, 192000.0 }, { 12.0f, 4.0f, 22050.0 } };
    unsigned seed = 1;
    std::vector<greel::lanes::VectorPath> paths { greel::lanes::VectorPath::baseline };
    if (greel::lanes::available (greel::lanes::VectorPath::wide))
        paths.push_back (greel::lanes::VectorPath::wide);
    for (const auto path : paths)
    for (const auto& c : cases)
    {
        // One engine for every sound: each new sound takes a recording of the oldest. A part read
        // within the longest part's time is kept, so before each track's sounds comes that much
        // music reading no part.
        const Engines engines (c.fs, path);
        auto& prepared = engines.prepared;
        auto& plain = engines.plain;
        for (int track = 0; track < 8; ++track)
        {
            playWithoutParts (*prepared, (int) std::min (4.0 * c.fs, 384000.0) + 1);
            for (int voice = 0; voice < 6; ++voice)
            {
                SCOPED_TRACE (testing::Message() << "track " << track << " voice " << voice << " tune " << c.tune
                                                 << " decay " << c.decay << " fs " << c.fs << " path " << (int) path);

                // The first hit plays from its own recording while it is made, carried on ahead of
                // it whatever the stretches; the later one starts with a whole recording done (at
                // twice the music's pace, it is done by the end of the first hit), or with a part
                // recorded as far as the first hit read it.
                for (const bool first : { true, false })
                {
                    const auto hit = startedHit (track, voice, c.decay, c.tune, c.fs, ++seed);
                    const auto played = renderToEnd (*prepared, hit);
                    const auto rendered = renderToEnd (*plain, hit);
                    ASSERT_EQ (played.samples.size(), rendered.samples.size());
                    for (size_t j = 0; j < rendered.samples.size(); ++j)
                        ASSERT_EQ (played.samples[j], rendered.samples[j]) << j;
                    EXPECT_FALSE (rendered.playedBack);
                    // The bound that keeps too long a hit from being recorded holds, and is near.
                    if (track != 5)
                    {
                        EXPECT_LE ((double) rendered.samples.size(), greel::drum::lastPossibleStep (hit));
                        EXPECT_GE ((double) rendered.samples.size(), 0.99 * greel::drum::lastPossibleStep (hit) - 2.0);
                    }
                    // Recorded only where the whole hit fits: four seconds, at most 384000 samples.
                    const double capacity = std::min (4.0 * c.fs, 384000.0), length = (double) rendered.samples.size();
                    if (neverRecorded (track, voice) || length > capacity)
                        EXPECT_FALSE (played.playedBack);
                    else if (surelyPlaysBack (track, voice) && length < 0.99 * capacity)
                        EXPECT_TRUE (played.playedBack);
                }
            }
        }
    }
}

TEST (HitTables, ARecordingInUseIsNeverReplaced)
{
    // A long kick plays from its recording while more rim sounds than there are recordings come
    // and go, each taking a recording of its own: the kick must still sound as rendered.
    const double fs = 48000.0;
    const Engines engines (fs, greel::lanes::widest());
    auto& prepared = engines.prepared;
    auto& plain = engines.plain;
    renderToEnd (*prepared, startedHit (0, 0, 0.8f, 0.0f, fs, 1));

    auto& kick = prepared->voices[0];
    kick = startedHit (0, 0, 0.8f, 0.0f, fs, 2);
    auto& reference = plain->voices[0];
    reference = kick;
    std::vector<float> played, rendered, right (256);
    bool playedBack = false;
    unsigned seed = 3;
    for (int block = 0; kick.active || reference.active; ++block)
    {
        if (block % 6 == 0)
            for (int k = 1; k < 4; ++k)
            {
                // Rim voices in turn, at a new tune each time: every one is a new recording.
                auto& rim = prepared->voices[4 * 6 + k];
                rim = startedHit (6, (block / 6 + k) % 6, 1.0f, 0.1f * (float) (block + k), fs, ++seed);
                rim.gainLeft = 0.0f;
            }
        const size_t at = played.size();
        played.resize (at + 256, 0.0f);
        rendered.resize (at + 256, 0.0f);
        prepared->render (played.data() + at, right.data(), 256);
        plain->render (rendered.data() + at, right.data(), 256);
        playedBack = playedBack || kick.table >= 0;
        ASSERT_LT (block, 1000);
    }
    EXPECT_TRUE (playedBack);
    ASSERT_EQ (played, rendered);
}

TEST (HitTables, AHitPlaysFromItsRecordingWhileItIsMade)
{
    // Whole recordings (a kick, a tom), each the first sound of a fresh engine, are played from
    // while they are made; parts (the snare's body, a hat's metal) are read from the first stretch,
    // recorded as they are read. In even stretches and in stretches that jump past a whole
    // recording's lead of twice the music's pace: each is carried on ahead of the hit reading it.
    const double fs = 48000.0;
    const int tracks[] = { 0, 4, 1, 2 };
    const std::vector<int> patterns[] = { { 64 }, { 64, 64, 4096, 1, 2000 } };
    std::vector<greel::lanes::VectorPath> paths { greel::lanes::VectorPath::baseline };
    if (greel::lanes::available (greel::lanes::VectorPath::wide))
        paths.push_back (greel::lanes::VectorPath::wide);
    unsigned seed = 1;
    for (const auto path : paths)
        for (const int track : tracks)
            for (const auto& stretches : patterns)
            {
                SCOPED_TRACE (testing::Message() << "track " << track << " stretches " << stretches.size() << " path " << (int) path);
                const Engines engines (fs, path);
                auto& prepared = engines.prepared;
                auto& plain = engines.plain;
                const auto hit = startedHit (track, 0, 1.0f, 0.0f, fs, ++seed);
                const auto played = renderToEnd (*prepared, hit, stretches);
                const auto rendered = renderToEnd (*plain, hit, stretches);
                if (track == 0 || track == 4)
                    EXPECT_TRUE (played.readWhileRecorded);
                else
                    EXPECT_EQ (played.firstRead, 0);
                ASSERT_EQ (played.samples, rendered.samples);
            }
}

TEST (HitTables, PartsReadLatelyAreKeptWhenMoreSoundThanSlots)
{
    // Six short snares' bodies fill the six part slots. A seventh part sound (a hat) heard at once
    // works its metal out itself rather than record it over a body read moments ago; once four
    // seconds of music (the longest part) have passed without the bodies, it takes a slot. Each hit
    // gives the bits it gives alone.
    const double fs = 48000.0;
    const Engines engines (fs, greel::lanes::widest());
    auto& prepared = engines.prepared;
    auto& plain = engines.plain;
    unsigned seed = 1;
    auto play = [&] (int track, int voice)
    {
        const auto hit = startedHit (track, voice, 0.25f, 0.0f, fs, ++seed);
        const auto played = renderToEnd (*prepared, hit);
        EXPECT_EQ (played.samples, renderToEnd (*plain, hit).samples);
        return played.playedBack;
    };
    for (int voice = 0; voice < 6; ++voice)
        EXPECT_TRUE (play (1, voice));
    EXPECT_FALSE (play (2, 0));
    playWithoutParts (*prepared, (int) (4.0 * fs) + 1);
    EXPECT_TRUE (play (2, 0));
}
