/*
 * Renders the whole music loop from chord and melody tables by synthesising each note on its own
 * and adding it into loop-long buffers. MakeGameMusic walks the bars for pad, bass and drums, then
 * the melody table for the lead. At turns musical positions into sample offsets, and AddToLoop
 * wraps whatever runs past the end. Three buffers keep the routing apart: dry goes straight to the
 * mix, send feeds the reverb, and lead passes through the echo first. The echo must run before the
 * reverb, because its output is added to send.
 */
#include "tools/soundgen/game_music.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace echo::soundgen {
namespace {

// Seconds per beat: 60 / 120 = 0.5, so a bar lasts 2 s.
constexpr double kBeat = 60.0 / kMusicTempo;

double Seconds(size_t i) {
    return static_cast<double>(i) / kSampleRate;
}

// A chord by its bass root (MIDI) and whether its third is minor.
struct Chord {
    int root;
    bool minor;
};

// C G Am F | C G F G | Am F C G | Am F Dm G — the last bar's G leads back into the first C.
constexpr Chord kChords[kMusicBars] = {
    {48, false}, {43, false}, {45, true},  {41, false}, {48, false}, {43, false}, {41, false}, {43, false},
    {45, true},  {41, false}, {48, false}, {43, false}, {45, true},  {41, false}, {38, true},  {43, false},
};

// One melody note: bar (0-based), beat in the bar, length in beats, MIDI note.
struct Note {
    int bar;
    double beat;
    double beats;
    int midi;
};

// One row per bar.
// clang-format off
constexpr Note kMelody[] = {
    {0, 0, 1, 76},    {0, 1, 0.5, 79},    {0, 1.5, 0.5, 76},  {0, 2, 1, 74},     {0, 3, 1, 72},
    {1, 0, 1.5, 74},  {1, 1.5, 0.5, 71},  {1, 2, 1, 74},      {1, 3, 1, 79},
    {2, 0, 1, 76},    {2, 1, 0.5, 72},    {2, 1.5, 0.5, 76},  {2, 2, 2, 81},
    {3, 0, 1, 79},    {3, 1, 1, 77},      {3, 2, 1, 76},      {3, 3, 1, 72},
    {4, 0, 0.5, 76},  {4, 0.5, 0.5, 77},  {4, 1, 1, 79},      {4, 2, 1, 84},     {4, 3, 1, 79},
    {5, 0, 1, 83},    {5, 1, 0.5, 81},    {5, 1.5, 0.5, 79},  {5, 2, 2, 74},
    {6, 0, 1, 72},    {6, 1, 1, 77},      {6, 2, 1, 81},      {6, 3, 1, 79},
    {7, 0, 2, 74},    {7, 3, 0.5, 71},    {7, 3.5, 0.5, 74},
    {8, 0, 1, 72},    {8, 1, 1, 76},      {8, 2, 1.5, 81},    {8, 3.5, 0.5, 79},
    {9, 0, 1, 77},    {9, 1, 0.5, 76},    {9, 1.5, 0.5, 72},  {9, 2, 2, 69},
    {10, 0, 1, 67},   {10, 1, 1, 72},     {10, 2, 1, 76},     {10, 3, 1, 79},
    {11, 0, 1.5, 74}, {11, 1.5, 0.5, 79}, {11, 2, 1, 77},     {11, 3, 1, 74},
    {12, 0, 1, 76},   {12, 1, 1, 81},     {12, 2, 1, 84},     {12, 3, 0.5, 83},  {12, 3.5, 0.5, 81},
    {13, 0, 1.5, 81}, {13, 1.5, 0.5, 79}, {13, 2, 1, 77},     {13, 3, 1, 72},
    {14, 0, 1, 74},   {14, 1, 1, 77},     {14, 2, 1, 81},     {14, 3, 1, 77},
    {15, 0, 2, 79},   {15, 2, 1, 74},     {15, 3, 1, 71},
};
// clang-format on

int At(int bar, double beat) {
    // Bars and beats count from zero: bar 1, beat 1.5 is (4 + 1.5) * 0.5 = 2.75 s into the loop.
    return SamplesFor((bar * 4.0 + beat) * kBeat);
}

// The buffer covers hold plus release, so the fade has room to finish. The wavetable is static and
// built once, while the low-pass carries state from sample to sample and must start fresh for each
// note. At 200 Hz the two voices lie about 1.16 Hz apart.
Signal PadNote(double hz, double hold) {
    static const Wavetable soft({1.0, 0.45, 0.28, 0.18, 0.12, 0.08, 0.05, 0.03});
    const double release = 0.7;
    Signal out(static_cast<size_t>(SamplesFor(hold + release)));
    OnePoleLowPass warm(1600.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        // Two slightly detuned voices beat slowly against each other: the pad breathes.
        const float v = soft.At(hz * 1.0029 * t) + soft.At(hz * 0.9971 * t + 0.37);
        out[i] = warm.Process(v) * Adsr(t, hold, 0.35, 0.8, 0.75, release);
    }
    return out;
}

// The release is short so that bass notes barely overlap: a 0.4-beat hit lasts 0.2 + 0.06 = 0.26 s
// and the next one, half a beat later, starts after 0.25 s.
Signal BassNote(double hz, double hold) {
    const double release = 0.06;
    Signal out(static_cast<size_t>(SamplesFor(hold + release)));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        const double w = 2.0 * kPi * hz * t;
        const double tone = std::sin(w) + 0.35 * std::sin(2.0 * w) + 0.12 * std::sin(3.0 * w);
        out[i] = static_cast<float>(tone) * Adsr(t, hold, 0.006, 0.35, 0.55, release);
    }
    return out;
}

Signal LeadNote(double hz, double hold) {
    const double release = 0.3;
    Signal out(static_cast<size_t>(SamplesFor(hold + release)));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        // A soft electric-piano tone: the modulation (and with it the brightness) fades after the
        // strike.
        const double index = 1.3 * std::exp(-t / 0.25) + 0.15;
        // Carrier and modulator share one frequency, so the added partials fall on whole multiples
        // of hz and the tone stays in tune. The index starts at 1.45 and sinks towards 0.15.
        const double w = 2.0 * kPi * hz * t;
        const double v = std::sin(w + index * std::sin(w));
        out[i] = static_cast<float>(v) * Adsr(t, hold, 0.008, 0.45, 0.45, release);
    }
    return out;
}

Signal Kick() {
    Signal out(static_cast<size_t>(SamplesFor(0.35)));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        // The pitch drops from 148 Hz towards 48 Hz, so phase is summed step by step; multiplying
        // the current frequency by t would bend the pitch wrongly. After 0.03 s it is near 85 Hz.
        phase += 2.0 * kPi * (48.0 + 100.0 * std::exp(-t / 0.03)) / kSampleRate;
        out[i] = static_cast<float>(std::sin(phase)) * Pluck(t, 0.002, 0.11);
    }
    FadeEdges(out, 0.0, 0.01);
    return out;
}

// Band-passed noise gives the rattle and a quieter 190 Hz sine the drum's body; the sine has the
// shorter decay, so the noise outlasts it.
Signal Snare(uint64_t seed) {
    Signal out(static_cast<size_t>(SamplesFor(0.25)));
    Rng rng(seed);
    Biquad band(Biquad::Shape::BandPass, 2200.0, 0.7);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        out[i] = band.Process(rng.Noise()) * Pluck(t, 0.001, 0.055) * 1.4f +
                 static_cast<float>(0.4 * std::sin(2.0 * kPi * 190.0 * t)) * Pluck(t, 0.001, 0.035);
    }
    FadeEdges(out, 0.0, 0.01);
    return out;
}

// tau sets how long the hat rings; the caller passes a larger one for the off-beats.
Signal Hat(uint64_t seed, double tau) {
    Signal out(static_cast<size_t>(SamplesFor(0.12)));
    Rng rng(seed);
    Biquad high(Biquad::Shape::HighPass, 7000.0, 0.8);
    for (size_t i = 0; i < out.size(); ++i) out[i] = high.Process(rng.Noise()) * Pluck(Seconds(i), 0.001, tau);
    FadeEdges(out, 0.0, 0.01);
    return out;
}

// Each chord tone placed in the octave from G3, so neighbouring chords move by small steps.
std::vector<int> PadVoicing(const Chord& chord) {
    std::vector<int> notes;
    for (int offset : {0, chord.minor ? 3 : 4, 7}) {
        // Octave shifts bring the note into 55..66, a span of exactly twelve semitones, so each
        // tone has one place there. C gives 60, 64, 55 and F gives 65, 57, 60: one note is shared
        // and the others move by one or two semitones.
        int note = chord.root + offset;
        while (note < 55) note += 12;
        while (note >= 67) note -= 12;
        notes.push_back(note);
    }
    return notes;
}

}  // namespace

// start must not be negative, since the cast would turn it into a huge offset. A note longer than
// the loop simply wraps more than once.
void AddToLoop(Signal& loop, const Signal& note, int start, float gain) {
    size_t at = static_cast<size_t>(start) % loop.size();
    for (float v : note) {
        loop[at] += v * gain;
        if (++at == loop.size()) at = 0;
    }
}

// The effect starts from silence, so the first pass lacks the tail of an earlier round and is
// thrown away. Only one earlier round is heard: a tail longer than the loop would lose its
// remainder.
Signal LoopEffect(const Signal& loop, const std::function<Signal(const Signal&)>& effect) {
    Signal twice(loop);
    twice.insert(twice.end(), loop.begin(), loop.end());
    Signal processed = effect(twice);
    return Signal(processed.begin() + static_cast<std::ptrdiff_t>(loop.size()), processed.end());
}

int MusicLoopSamples() {
    return SamplesFor(kMusicBars * 4.0 * kBeat);
}

Signal MakeGameMusic() {
    const auto length = static_cast<size_t>(MusicLoopSamples());
    Signal dry(length, 0.0f), send(length, 0.0f), lead(length, 0.0f);
    const double bar = 4.0 * kBeat;

    for (int b = 0; b < kMusicBars; ++b) {
        const Chord& chord = kChords[b];
        for (int note : PadVoicing(chord)) {
            // Held for 1.9 s plus a 0.7 s release, each pad overlaps the next bar by 0.6 s and
            // hides the chord change. The last bar's tail lands on bar 0.
            const Signal pad = PadNote(NoteHz(note), bar - 0.1);
            AddToLoop(dry, pad, At(b, 0), 0.055f);
            AddToLoop(send, pad, At(b, 0), 0.05f);
        }
        // Bass: root, a push before beat 2, the fifth, then root and octave walking to the next
        // bar.
        struct Hit {
            double beat;
            double beats;
            int offset;
        };
        // The pad chord's root may lie an octave too high for the bass: C at 48 becomes 36, while
        // G at 43 stays.
        int bassRoot = chord.root;  // kept within C2..B2
        while (bassRoot < 36) bassRoot += 12;
        while (bassRoot > 47) bassRoot -= 12;
        for (const Hit& h : {Hit{0, 0.9, 0}, Hit{1.5, 0.4, 0}, Hit{2, 0.9, 7}, Hit{3, 0.4, 0}, Hit{3.5, 0.4, 12}}) {
            AddToLoop(dry, BassNote(NoteHz(bassRoot + h.offset), h.beats * kBeat), At(b, h.beat), 0.24f);
        }
        // Drums: kick on 1 and 3, a soft snare on 2 and 4, eighth-note hats, a small fill every 8
        // bars.
        for (double beat : {0.0, 2.0}) AddToLoop(dry, Kick(), At(b, beat), 0.55f);
        // Bars 3, 7, 11 and 15 get an extra, softer kick halfway between beats 2 and 3, counted
        // from zero.
        if (b % 4 == 3) AddToLoop(dry, Kick(), At(b, 2.5), 0.35f);
        for (double beat : {1.0, 3.0}) {
            // Seeds depend on bar and beat, so each hit has its own noise yet a rerun repeats it.
            // The ranges stay apart: 1001 to 1063 here, 2007 and 2015 for the fills, 3000 to 3127
            // for the hats.
            const Signal snare = Snare(static_cast<uint64_t>(1000 + b * 4 + static_cast<int>(beat)));
            AddToLoop(dry, snare, At(b, beat), 0.16f);
            AddToLoop(send, snare, At(b, beat), 0.12f);
        }
        if (b % 8 == 7) AddToLoop(dry, Snare(static_cast<uint64_t>(2000 + b)), At(b, 3.5), 0.10f);
        for (int e = 0; e < 8; ++e) {
            const bool offBeat = e % 2 == 1;
            AddToLoop(dry, Hat(static_cast<uint64_t>(3000 + b * 8 + e), offBeat ? 0.03 : 0.015), At(b, e * 0.5),
                      offBeat ? 0.07f : 0.04f);
        }
    }
    for (const Note& n : kMelody) {
        // Holding 92% of the written length starts the release just before the next note: one beat
        // is held for 0.46 s. Positions are absolute, so a gap in the table is a rest and row
        // order doesn't matter.
        const Signal note = LeadNote(NoteHz(n.midi), n.beats * kBeat * 0.92);
        AddToLoop(lead, note, At(n.bar, n.beat), 0.26f);
    }

    // The lead gets a dotted-eighth echo; pad, snare and lead share one room.
    const Signal echoed = LoopEffect(lead, [](const Signal& s) {
        // Echo changes its argument in place and the input is const, so it works on a copy.
        Signal out(s);
        Echo(out, 0.75 * kBeat, 0.3, 0.35);
        return out;
    });
    for (size_t i = 0; i < length; ++i) send[i] += echoed[i] * 0.6f;
    const Signal room = LoopEffect(send, [](const Signal& s) { return Reverb(s, 0.75, 0.45); });
    Signal mix(length);
    // The lead enters the mix only through echoed. The sum isn't limited here and may pass full
    // scale; the peak is set when the clip is finished.
    for (size_t i = 0; i < length; ++i) mix[i] = dry[i] + echoed[i] + room[i] * 0.9f;
    return mix;
}

}  // namespace echo::soundgen
