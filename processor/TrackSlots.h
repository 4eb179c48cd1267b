#pragma once

namespace greel
{
// The eight track slots: parameter-name prefixes, editor labels, default voices and tones.
constexpr const char* trackPrefixes[8] = { "Kick", "Snare", "Hat", "Open hat", "Tom", "Clap", "Rim", "Perc" };
constexpr const char* trackNames[8] = { "KICK", "SNARE", "HAT", "OPEN HAT", "TOM", "CLAP", "RIM", "PERC" };
constexpr int defaultVoice[8] = { 1, 0, 0, 0, 0, 0, 0, 1 };
constexpr float defaultTone[8] = { 0.55f, 0.80f, 0.90f, 0.90f, 0.70f, 0.80f, 0.85f, 0.85f };

constexpr int numVoices = 7;
constexpr int userSoundVoice = 6;
constexpr const char* commonVoices[numVoices] = { "808", "909", "606", "LINN", "CR-78", "ELECTRO", "YOUR SOUND" };
constexpr const char* rimVoices[numVoices] = { "RIMSHOT", "909 RIM", "CLAVE", "COWBELL", "WOOD", "SIDE STICK", "YOUR SOUND" };
constexpr const char* percVoices[numVoices] = { "BLIP", "CONGA", "SHAKER", "TAMBOURINE", "BONGO", "ZAP", "YOUR SOUND" };

// Five step rates, as the rate parameter offers them.
constexpr const char* rateNames[5] = { "1/8", "1/16", "1/32", "1/8T", "1/16T" };
} // namespace greel
