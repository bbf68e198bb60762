/*
 * Turns a clip name into a finished signal: AllClips supplies the target peak and loop flag,
 * MakeRaw picks the generator, and MakeFinishedClip applies the clean-up steps in a fixed order.
 * The name is the only link between table and generators, so a new clip needs both a table row and
 * a branch in MakeRaw.
 */
#include "tools/soundgen/sound_catalog.h"

#include "tools/soundgen/game_music.h"
#include "tools/soundgen/sound_effects.h"

namespace echo::soundgen {
namespace {

// Effects sit at -3 dBFS; sounds that repeat all the time (steps, strokes) lower, the short voice
// between the two, and the music under everything.
constexpr double kEffectDb = -3.0;
// Decibels relative to full scale: -9 is a peak of about 0.35, -6 about 0.50 and -3 about 0.71.
constexpr double kRepeatDb = -9.0;
constexpr double kStrokeDb = -6.0;
constexpr double kVoiceDb = -5.0;
constexpr double kMusicDb = -6.0;

Signal MakeRaw(std::string_view name) {
    if (name == "collect") return MakeCollect();
    if (name == "opendoor") return MakeOpenDoor();
    if (name == "doorlocked") return MakeDoorLocked();
    if (name == "lockdoor") return MakeLockDoor();
    if (name == "dead") return MakeDead();
    if (name == "portal") return MakePortal();
    if (name == "checkpoint") return MakeCheckpoint();
    if (name == "click2") return MakeClick2();
    if (name == "gamemusic") return MakeGameMusic();
    if (name == "jump_male") return MakeJumpVoice(true);
    if (name == "jump_female") return MakeJumpVoice(false);
    // Numbered variants count from 1, and the same number goes to the generator to select the
    // variant.
    for (int k = 1; k <= 4; ++k) {
        if (name == "footstep" + std::to_string(k)) return MakeFootstep(k);
    }
    for (int k = 1; k <= 3; ++k) {
        if (name == "swim" + std::to_string(k)) return MakeSwim(k);
    }
    return {};
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid.
const std::vector<ClipRecipe>& AllClips() {
    static const std::vector<ClipRecipe> clips = {
        {"collect", kEffectDb, false},    {"opendoor", kEffectDb, false},  {"doorlocked", kEffectDb, false},
        {"lockdoor", kEffectDb, false},   {"dead", kEffectDb, false},      {"portal", kEffectDb, false},
        {"checkpoint", kEffectDb, false}, {"click2", kEffectDb, false},    {"gamemusic", kMusicDb, true},
        {"footstep1", kRepeatDb, false},  {"footstep2", kRepeatDb, false}, {"footstep3", kRepeatDb, false},
        {"footstep4", kRepeatDb, false},  {"swim1", kStrokeDb, false},     {"swim2", kStrokeDb, false},
        {"swim3", kStrokeDb, false},      {"jump_male", kVoiceDb, false},  {"jump_female", kVoiceDb, false},
    };
    return clips;
}

Signal MakeFinishedClip(std::string_view name) {
    const ClipRecipe* recipe = nullptr;
    for (const ClipRecipe& r : AllClips()) {
        if (name == r.name) recipe = &r;
    }
    // Unknown names stop here with an empty signal, which callers can test for.
    if (!recipe) return {};
    Signal signal = MakeRaw(name);
    // The offset must go before the fades, as shifting the signal afterwards would lift its silent
    // ends off zero.
    RemoveDc(signal);
    // Short ramps at both ends: a clip starts and stops at silence, never with a click.
    if (!recipe->loops) FadeEdges(signal, 0.002, 0.01);
    // Last, because removing the offset and fading can both change the peak.
    NormalizePeak(signal, recipe->peakDb);
    return signal;
}

}  // namespace echo::soundgen
