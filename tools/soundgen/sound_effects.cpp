#include "tools/soundgen/sound_effects.h"

#include <algorithm>
#include <cmath>

namespace echo::soundgen {
namespace {

double Seconds(size_t i) {
    return static_cast<double>(i) / kSampleRate;
}

// A struck bell or mallet: inharmonic sine partials, the higher ones dying sooner.
struct Partial {
    double ratio;
    double gain;
    double tau;
};

Signal Strike(double hz, double length, const std::vector<Partial>& partials, double attack = 0.002) {
    Signal out(static_cast<size_t>(SamplesFor(length)));
    for (const Partial& p : partials) {
        const double w = 2.0 * kPi * hz * p.ratio / kSampleRate;
        if (hz * p.ratio >= kSampleRate * 0.45) continue;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] +=
                static_cast<float>(p.gain * Pluck(Seconds(i), attack, p.tau) * std::sin(w * static_cast<double>(i)));
    }
    // Whatever still rings at the end fades out rather than stopping dead (a click).
    FadeEdges(out, 0.0, 0.02);
    return out;
}

const std::vector<Partial>& BellPartials() {
    static const std::vector<Partial> partials = {
        {1.0, 1.0, 0.35}, {2.0, 0.45, 0.22}, {3.01, 0.25, 0.12}, {4.17, 0.12, 0.07}, {5.43, 0.06, 0.05}};
    return partials;
}

const std::vector<Partial>& MalletPartials() {
    static const std::vector<Partial> partials = {{1.0, 1.0, 0.30}, {3.98, 0.30, 0.06}, {9.1, 0.08, 0.02}};
    return partials;
}

// A short burst of filtered noise: clicks, scuffs and thunks.
Signal NoiseBurst(uint64_t seed, double length, double attack, double tau, Biquad filter) {
    Rng rng(seed);
    Signal out(static_cast<size_t>(SamplesFor(length)));
    for (size_t i = 0; i < out.size(); ++i) out[i] = filter.Process(rng.Noise()) * Pluck(Seconds(i), attack, tau);
    FadeEdges(out, 0.0, 0.01);
    return out;
}

// A sine whose frequency glides exponentially from startHz to endHz over length seconds.
Signal Glide(double startHz, double endHz, double length, double attack, double tau) {
    Signal out(static_cast<size_t>(SamplesFor(length)));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double u = Seconds(i) / length;
        phase += 2.0 * kPi * startHz * std::pow(endHz / startHz, u) / kSampleRate;
        out[i] = static_cast<float>(Pluck(Seconds(i), attack, tau) * std::sin(phase));
    }
    FadeEdges(out, 0.0, 0.01);
    return out;
}

}  // namespace

Signal MakeCollect() {
    Signal out(static_cast<size_t>(SamplesFor(0.9)));
    const double notes[] = {84, 88, 91, 96};  // C6 E6 G6 C7
    for (size_t k = 0; k < std::size(notes); ++k) {
        const float gain = k == std::size(notes) - 1 ? 1.0f : 0.7f;
        MixInto(out, Strike(NoteHz(notes[k]), 0.6, BellPartials()), SamplesFor(0.055 * static_cast<double>(k)), gain);
    }
    Echo(out, 0.11, 0.3, 0.35);
    return out;
}

Signal MakeOpenDoor() {
    const double length = 1.3;
    Signal out(static_cast<size_t>(SamplesFor(length)));
    Rng rng(11);
    Biquad whoosh(Biquad::Shape::BandPass, 300.0, 1.2);
    OnePoleLowPass motorTone(500.0);
    double motorPhase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        // The slide runs from 0.05 s to 1.0 s: its filter opens as the door speeds up.
        const double slide = std::clamp((t - 0.05) / 0.95, 0.0, 1.0);
        whoosh.Set(Biquad::Shape::BandPass, 250.0 + 1400.0 * std::sin(kPi * 0.5 * slide), 1.4);
        const double swell = std::sin(kPi * slide);
        const float air = whoosh.Process(rng.Noise()) * static_cast<float>(0.9 * swell);
        // A geared motor: a buzzy low tone with a slight wobble, on for the slide.
        motorPhase += (70.0 + 6.0 * std::sin(2.0 * kPi * 7.0 * t)) / kSampleRate;
        const double saw = 2.0 * (motorPhase - std::floor(motorPhase)) - 1.0;
        const double motorLevel = std::clamp(t / 0.06, 0.0, 1.0) * std::clamp((1.02 - t) / 0.06, 0.0, 1.0);
        const float motor = motorTone.Process(static_cast<float>(saw)) * static_cast<float>(0.35 * motorLevel);
        out[i] = air + motor;
    }
    // The door reaches its stop.
    MixInto(out, Glide(110.0, 55.0, 0.3, 0.003, 0.08), SamplesFor(1.0), 0.8f);
    MixInto(out, NoiseBurst(12, 0.2, 0.002, 0.03, Biquad(Biquad::Shape::LowPass, 600.0, 0.8)), SamplesFor(1.0), 0.9f);
    return out;
}

Signal MakeDoorLocked() {
    Signal out(static_cast<size_t>(SamplesFor(0.55)));
    // Two low buzzes: a soft square (odd harmonics only) through a low-pass.
    const Wavetable square({1.0, 0.0, 1.0 / 3, 0.0, 1.0 / 5, 0.0, 1.0 / 7, 0.0, 1.0 / 9});
    for (double start : {0.0, 0.2}) {
        Signal buzz(static_cast<size_t>(SamplesFor(0.16)));
        OnePoleLowPass dull(700.0);
        for (size_t i = 0; i < buzz.size(); ++i) {
            const double t = Seconds(i);
            buzz[i] = dull.Process(square.At(98.0 * t)) * Adsr(t, 0.12, 0.005, 0.2, 0.8, 0.035);
        }
        MixInto(out, buzz, SamplesFor(start), 0.8f);
    }
    // A wooden clunk under the first buzz.
    MixInto(out, Glide(140.0, 70.0, 0.2, 0.002, 0.05), 0, 0.7f);
    MixInto(out, NoiseBurst(21, 0.12, 0.001, 0.02, Biquad(Biquad::Shape::BandPass, 400.0, 1.5)), 0, 1.2f);
    return out;
}

Signal MakeLockDoor() {
    Signal out(static_cast<size_t>(SamplesFor(0.45)));
    struct Click {
        double at;
        double hz;
        uint64_t seed;
    };
    for (const Click& c : {Click{0.0, 3200.0, 31}, Click{0.13, 2300.0, 32}}) {
        MixInto(out, NoiseBurst(c.seed, 0.05, 0.0005, 0.006, Biquad(Biquad::Shape::BandPass, c.hz, 3.0)),
                SamplesFor(c.at), 2.5f);
        // The latch rings briefly, a little metallic.
        MixInto(out, Strike(c.hz * 0.8, 0.2, {{1.0, 1.0, 0.05}, {2.76, 0.5, 0.03}}, 0.0005), SamplesFor(c.at), 0.35f);
    }
    // The bolt seats with a low knock.
    MixInto(out, Glide(180.0, 120.0, 0.15, 0.001, 0.03), SamplesFor(0.13), 0.5f);
    return out;
}

Signal MakeDead() {
    const double length = 1.2;
    Signal out(static_cast<size_t>(SamplesFor(length)));
    const Wavetable tone({1.0, 0.5, 0.3, 0.2, 0.12, 0.08});
    OnePoleLowPass soften(2500.0);
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        // Down two octaves, with a widening wobble as it falls.
        const double hz =
            523.25 * std::pow(0.25, std::min(t / 1.0, 1.0)) * (1.0 + 0.02 * t * std::sin(2.0 * kPi * 6.0 * t));
        phase += hz / kSampleRate;
        soften.SetCutoff(2500.0 - 1800.0 * std::min(t, 1.0));
        out[i] = soften.Process(tone.At(phase)) * Adsr(t, 0.95, 0.01, 0.8, 0.6, 0.25);
    }
    return out;
}

Signal MakePortal() {
    const double length = 1.4;
    Signal out(static_cast<size_t>(SamplesFor(length)));
    Rng rng(51);
    Biquad sweep(Biquad::Shape::BandPass, 400.0, 2.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        // Up fast, down slowly: the filter centre follows a rise-and-fall curve.
        const double u = std::clamp(t / 1.1, 0.0, 1.0);
        const double curve = std::sin(kPi * std::pow(u, 0.6));
        sweep.Set(Biquad::Shape::BandPass, 300.0 + 3200.0 * curve, 2.5);
        out[i] = sweep.Process(rng.Noise()) * static_cast<float>(0.9 * Adsr(t, 0.8, 0.15, 1.0, 1.0, 0.5));
    }
    // Shimmer: detuned high partials with their own tremolo.
    const double shimmer[] = {1318.5, 1567.98, 1975.5, 2637.0, 3135.96};
    for (size_t k = 0; k < std::size(shimmer); ++k) {
        const double hz = shimmer[k] * (1.0 + 0.003 * static_cast<double>(k));
        const double rate = 9.0 + 2.3 * static_cast<double>(k);
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = Seconds(i);
            const double trem = 0.5 + 0.5 * std::sin(2.0 * kPi * rate * t);
            out[i] +=
                static_cast<float>(0.09 * trem * Adsr(t - 0.05 * static_cast<double>(k), 0.7, 0.2, 1.0, 1.0, 0.45) *
                                   std::sin(2.0 * kPi * hz * t));
        }
    }
    const Signal wet = Reverb(out, 0.6, 0.4);
    MixInto(out, wet, 0, 0.6f);
    return out;
}

Signal MakeCheckpoint() {
    Signal out(static_cast<size_t>(SamplesFor(0.9)));
    MixInto(out, Strike(NoteHz(79), 0.5, MalletPartials()), 0, 0.8f);                  // G5
    MixInto(out, Strike(NoteHz(84), 0.75, MalletPartials()), SamplesFor(0.13), 1.0f);  // C6
    MixInto(out, Strike(NoteHz(88), 0.75, MalletPartials()), SamplesFor(0.13),
            0.3f);  // E6 colours the second note
    const Signal wet = Reverb(out, 0.4, 0.5);
    MixInto(out, wet, 0, 0.4f);
    return out;
}

Signal MakeClick2() {
    Signal out(static_cast<size_t>(SamplesFor(0.05)));
    MixInto(out, Strike(1900.0, 0.05, {{1.0, 1.0, 0.006}, {2.4, 0.3, 0.003}}, 0.0003), 0, 1.0f);
    MixInto(out, NoiseBurst(81, 0.02, 0.0002, 0.002, Biquad(Biquad::Shape::HighPass, 3000.0, 0.7)), 0, 0.4f);
    return out;
}

Signal MakeFootstep(int variant) {
    struct Step {
        double thumpHz;
        double bodyHz;
        double scuffHz;
        double scuff;
        double tau;
    };
    // Four neighbouring surfaces, so repeated steps never sound like one sample.
    static constexpr Step kSteps[] = {
        {80.0, 380.0, 2200.0, 0.20, 0.045},
        {92.0, 450.0, 2600.0, 0.28, 0.040},
        {72.0, 330.0, 1900.0, 0.16, 0.055},
        {86.0, 520.0, 3000.0, 0.24, 0.038},
    };
    const Step& s = kSteps[std::clamp(variant, 1, 4) - 1];
    const auto seed = static_cast<uint64_t>(100 + variant);
    Signal out(static_cast<size_t>(SamplesFor(0.22)));
    MixInto(out, Glide(s.thumpHz * 1.4, s.thumpHz, 0.2, 0.003, s.tau), 0, 0.9f);
    MixInto(out, NoiseBurst(seed, 0.2, 0.002, s.tau * 0.8, Biquad(Biquad::Shape::LowPass, s.bodyHz, 0.9)), 0, 1.6f);
    // The heel lands just before the sole scuffs.
    MixInto(out, NoiseBurst(seed + 50, 0.1, 0.004, 0.018, Biquad(Biquad::Shape::BandPass, s.scuffHz, 1.0)),
            SamplesFor(0.012), static_cast<float>(s.scuff));
    return out;
}

Signal MakeSwim(int variant) {
    const int v = std::clamp(variant, 1, 3);
    const double length = 0.75;
    Signal out(static_cast<size_t>(SamplesFor(length)));
    Rng rng(static_cast<uint64_t>(200 + v));
    Biquad swirl(Biquad::Shape::BandPass, 500.0, 1.0);
    Biquad body(Biquad::Shape::LowPass, 700.0, 0.7);
    const double rise = 0.10 + 0.03 * v;
    const double topHz = 900.0 + 250.0 * v;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        // The hand pulls through the water: the swirl's centre rises, then falls away.
        const double u = std::clamp(t / 0.6, 0.0, 1.0);
        swirl.Set(Biquad::Shape::BandPass, 350.0 + topHz * std::sin(kPi * std::pow(u, 0.7)), 1.3);
        const float n = rng.Noise();
        const double env = t < rise ? t / rise : std::exp(-(t - rise) / 0.16);
        out[i] = static_cast<float>(env) * (swirl.Process(n) * 0.9f + body.Process(n) * 0.5f);
    }
    // Bubbles: short rising chirps scattered through the stroke.
    const int bubbles = 4 + v;
    for (int b = 0; b < bubbles; ++b) {
        const double at = rng.Range(0.05, 0.45);
        const double hz = rng.Range(500.0, 1100.0);
        // The level is drawn before the glide's end: one statement each, so every compiler draws
        // them in this order (arguments of one call have none) and the clips stay as they were.
        const auto level = static_cast<float>(rng.Range(0.08, 0.18));
        const double toHz = hz * rng.Range(1.6, 2.4);
        MixInto(out, Glide(hz, toHz, 0.05, 0.002, 0.012), SamplesFor(at), level);
    }
    return out;
}

Signal MakeJumpVoice(bool male) {
    const double length = 0.32;
    Signal out(static_cast<size_t>(SamplesFor(length)));
    // An "uh" vowel: formant centres (Hz) and their bandwidth factor; the female tract is shorter.
    const double scale = male ? 1.0 : 1.17;
    const double formants[] = {640.0 * scale, 1190.0 * scale, 2390.0 * scale};
    const double gains[] = {1.0, 0.55, 0.22};
    std::vector<Biquad> voiced, breathy;
    for (double f : formants) {
        voiced.emplace_back(Biquad::Shape::BandPass, f, f / 90.0);
        breathy.emplace_back(Biquad::Shape::BandPass, f, f / 120.0);
    }
    const double baseHz = male ? 128.0 : 235.0;
    Rng rng(male ? 301 : 302);
    OnePoleLowPass tilt(male ? 900.0 : 1300.0);
    double phase = 0.0;
    const double voiceStart = 0.045, voiceEnd = 0.21;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        // Effort lifts the pitch at first, then it drops as the breath is cut.
        const double contour = 1.0 + 0.18 * std::sin(kPi * std::clamp((t - voiceStart) / 0.2, 0.0, 1.0) * 0.8) -
                               0.10 * std::clamp((t - 0.15) / 0.08, 0.0, 1.0);
        phase += baseHz * contour * (1.0 + 0.004 * rng.Noise()) / kSampleRate;
        const double frac = phase - std::floor(phase);
        // A glottal-like pulse: a slow opening and a sharp closing, softened by the tilt filter.
        const double pulse =
            frac < 0.7 ? 0.5 - 0.5 * std::cos(kPi * frac / 0.7) : std::cos(0.5 * kPi * (frac - 0.7) / 0.3);
        const float source = tilt.Process(static_cast<float>(pulse - 0.45));
        const float noise = rng.Noise();
        // "h": breath alone, fading into the voice; "p": the lips close fast.
        const double breath = std::clamp(t / 0.015, 0.0, 1.0) * std::clamp((voiceStart + 0.04 - t) / 0.05, 0.0, 1.0);
        const double voice =
            std::clamp((t - voiceStart + 0.02) / 0.03, 0.0, 1.0) * std::clamp((voiceEnd - t) / 0.025, 0.0, 1.0);
        float sample = 0.0f;
        for (size_t k = 0; k < voiced.size(); ++k) {
            sample += voiced[k].Process(source) * static_cast<float>(gains[k] * voice * 3.0);
            sample += breathy[k].Process(noise) * static_cast<float>(gains[k] * breath * 0.6);
        }
        out[i] = sample;
    }
    // The small pop of the lips opening again after the "p".
    MixInto(out, NoiseBurst(male ? 311 : 312, 0.04, 0.001, 0.006, Biquad(Biquad::Shape::LowPass, 1500.0, 0.7)),
            SamplesFor(voiceEnd + 0.03), 0.15f);
    return out;
}

}  // namespace echo::soundgen
