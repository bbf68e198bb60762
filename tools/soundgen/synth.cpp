/*
 * Turns formulas into audio sample by sample: seeded noise, table lookups and envelope levels are
 * computed one value at a time, filters shape them, and whole-buffer functions then add room
 * sound, mix and set levels. Filters and the noise source carry state from call to call, so each
 * stream needs its own object, fed in time order; the envelopes depend on their arguments alone.
 * Finishing steps work in place and their order matters: the mean comes off before the edges are
 * faded, since subtracting it later would lift the zeroed ends, and peak scaling follows both
 * because each can change the peak.
 */
#include "tools/soundgen/synth.h"

#include <algorithm>
#include <cmath>

namespace echo::soundgen {

int SamplesFor(double seconds) {
    return static_cast<int>(std::lround(seconds * kSampleRate));
}

double NoteHz(double midiNote) {
    return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0);
}

// Multiplying by an odd constant is reversible modulo 2^64, so different seeds give different
// starting states.
Rng::Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

uint64_t Rng::Next() {
    // splitmix64: tiny, well mixed, and the same on every platform.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::Uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the
    // largest result is just below 1.
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::Range(double lo, double hi) {
    return lo + (hi - lo) * Uniform();
}

float Rng::Noise() {
    return static_cast<float>(Uniform() * 2.0 - 1.0);
}

Wavetable::Wavetable(const std::vector<double>& amplitudes) : table_(2048 + 1) {
    const size_t size = table_.size() - 1;
    for (size_t i = 0; i < size; ++i) {
        double v = 0.0;
        const double phase = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(size);
        // Index 0 is the fundamental. The sum is not normalised, so several strong harmonics can
        // take the wave beyond -1..1.
        for (size_t h = 0; h < amplitudes.size(); ++h)
            v += amplitudes[h] * std::sin(phase * static_cast<double>(h + 1));
        table_[i] = static_cast<float>(v);
    }
    // The guard sample lets At() interpolate past the last entry without wrapping.
    table_[size] = table_[0];
}

float Wavetable::At(double phase) const {
    const double size = static_cast<double>(table_.size() - 1);
    double pos = (phase - std::floor(phase)) * size;
    // For a tiny negative phase the fraction can round up to exactly 1, making pos 2048. The cap
    // then gives index 2047 with frac 1, which reads the guard sample instead of running past the
    // table.
    const auto index = std::min(static_cast<size_t>(pos), table_.size() - 2);
    const float frac = static_cast<float>(pos - static_cast<double>(index));
    return table_[index] + (table_[index + 1] - table_[index]) * frac;
}

float Adsr(double t, double hold, double attack, double decay, double sustain, double release) {
    if (t < 0.0) return 0.0f;
    auto held = [&](double u) {
        if (u < attack) return u / attack;
        const double d = u - attack;
        return sustain + (1.0 - sustain) * std::exp(-d / std::max(decay, 1e-6));
    };
    if (t < hold) return static_cast<float>(held(t));
    const double r = t - hold;
    if (r >= release) return 0.0f;
    // Release starts from the level reached at hold, so a note let go early does not jump. With
    // attack 0.1 and hold 0.05 it falls from 0.5, not from 1 or sustain. A release of 0 has
    // already returned above, before this division.
    return static_cast<float>(held(hold) * (1.0 - r / release));
}

float Pluck(double t, double attack, double tau) {
    if (t < 0.0) return 0.0f;
    const double ramp = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    return static_cast<float>(ramp * std::exp(-t / tau));
}

OnePoleLowPass::OnePoleLowPass(double cutoffHz) {
    SetCutoff(cutoffHz);
}

void OnePoleLowPass::SetCutoff(double cutoffHz) {
    // The floor of 1 Hz keeps the coefficient above 0, so the output always follows the input. At
    // 1000 Hz it is about 0.133, the share of the remaining gap closed per sample.
    a_ = 1.0 - std::exp(-2.0 * kPi * std::max(cutoffHz, 1.0) / kSampleRate);
}

float OnePoleLowPass::Process(float x) {
    y_ += a_ * (static_cast<double>(x) - y_);
    return static_cast<float>(y_);
}

OnePoleHighPass::OnePoleHighPass(double cutoffHz) : low_(cutoffHz) {}

float OnePoleHighPass::Process(float x) {
    return x - low_.Process(x);
}

Biquad::Biquad(Shape shape, double hz, double q) {
    Set(shape, hz, q);
}

void Biquad::Set(Shape shape, double hz, double q) {
    // The upper limit, 19845 Hz, stays below half the sample rate, so sin(w) and therefore alpha
    // remain positive during extreme sweeps.
    const double w = 2.0 * kPi * std::clamp(hz, 10.0, kSampleRate * 0.45) / kSampleRate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * std::max(q, 0.05));
    double b0 = 0, b1 = 0, b2 = 0;
    switch (shape) {
        case Shape::LowPass:
            b0 = (1.0 - cw) / 2.0, b1 = 1.0 - cw, b2 = (1.0 - cw) / 2.0;
            break;
        case Shape::HighPass:
            b0 = (1.0 + cw) / 2.0, b1 = -(1.0 + cw), b2 = (1.0 + cw) / 2.0;
            break;
        case Shape::BandPass:  // unit gain at the centre
            b0 = alpha, b1 = 0.0, b2 = -alpha;
            break;
    }
    const double a0 = 1.0 + alpha;
    b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0;
    a1_ = -2.0 * cw / a0, a2_ = (1.0 - alpha) / a0;
}

float Biquad::Process(float x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    // Older values move first; storing x or y earlier would lose the one-sample history.
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return static_cast<float>(y);
}

namespace {

// A comb filter with a one-pole low-pass in its loop: high frequencies die away sooner, as in a
// room.
struct DampedComb {
    std::vector<float> line;
    size_t pos = 0;
    float store = 0.0f;
    float Process(float x, float feedback, float damp) {
        const float out = line[pos];
        store = out * (1.0f - damp) + store * damp;
        line[pos] = x + store * feedback;
        if (++pos == line.size()) pos = 0;
        return out;
    }
};

struct AllPass {
    std::vector<float> line;
    size_t pos = 0;
    // A single 1 comes out as -0.5 at once, then 1, 0.5, 0.25 and so on, one line length apart.
    float Process(float x) {
        const float delayed = line[pos];
        const float out = delayed - 0.5f * x;
        line[pos] = x + 0.5f * delayed;
        if (++pos == line.size()) pos = 0;
        return out;
    }
};

}  // namespace

Signal Reverb(const Signal& in, double roomSize, double damping) {
    // Mutually prime delay lengths keep the echoes from piling up on one frequency.
    static constexpr int kCombs[] = {1117, 1193, 1277, 1361, 1433, 1499};
    static constexpr int kAllPasses[] = {347, 113};
    // Feedback runs from 0.70 to 0.98 (room size 0.5 gives 0.84). Staying below 1 is what makes
    // the tail die away.
    const float feedback = static_cast<float>(0.70 + 0.28 * std::clamp(roomSize, 0.0, 1.0));
    // At a damping of 1 the comb's store would never take in new samples, so the loop would feed
    // nothing back.
    const float damp = static_cast<float>(std::clamp(damping, 0.0, 0.95));
    std::vector<DampedComb> combs;
    for (int length : kCombs) combs.push_back(DampedComb{std::vector<float>(static_cast<size_t>(length)), 0, 0.0f});
    std::vector<AllPass> passes;
    for (int length : kAllPasses) passes.push_back(AllPass{std::vector<float>(static_cast<size_t>(length)), 0});
    Signal out(in.size());
    const float inputGain = 0.015f * 6.0f / static_cast<float>(std::size(kCombs));
    for (size_t i = 0; i < in.size(); ++i) {
        const float x = in[i] * inputGain;
        float sum = 0.0f;
        for (DampedComb& c : combs) sum += c.Process(x, feedback, damp);
        for (AllPass& p : passes) sum = p.Process(sum);
        out[i] = sum;
    }
    return out;
}

void Echo(Signal& signal, double delaySeconds, double feedback, double mix) {
    // At least one sample of delay, because the loop below reads wet values that must already be
    // computed.
    const auto delay = static_cast<size_t>(std::max(1, SamplesFor(delaySeconds)));
    Signal wet(signal.size(), 0.0f);
    // The echoes build up in their own buffer while signal stays dry. With feedback 0.5 and mix
    // 0.8, a single 1 gains echoes of 0.4, then 0.2.
    for (size_t i = delay; i < signal.size(); ++i)
        wet[i] = static_cast<float>((signal[i - delay] + wet[i - delay]) * feedback);
    for (size_t i = 0; i < signal.size(); ++i) signal[i] += static_cast<float>(mix) * wet[i];
}

void MixInto(Signal& target, const Signal& source, int offset, float gain) {
    for (size_t i = 0; i < source.size(); ++i) {
        // Signed 64-bit arithmetic lets offset be negative: at -3 the first three source samples
        // are skipped and the fourth lands on target[0].
        const int64_t at = static_cast<int64_t>(offset) + static_cast<int64_t>(i);
        if (at < 0) continue;
        if (at >= static_cast<int64_t>(target.size())) break;
        target[static_cast<size_t>(at)] += source[i] * gain;
    }
}

void RemoveDc(Signal& signal) {
    if (signal.empty()) return;
    double sum = 0.0;
    for (float v : signal) sum += v;
    const auto mean = static_cast<float>(sum / static_cast<double>(signal.size()));
    for (float& v : signal) v -= mean;
}

void FadeEdges(Signal& signal, double fadeInSeconds, double fadeOutSeconds) {
    const size_t n = signal.size();
    // Both lengths are capped at the clip, so on a short one the fades overlap and multiply. A
    // zero length skips its loop and its division.
    const auto in = std::min(n, static_cast<size_t>(SamplesFor(fadeInSeconds)));
    const auto out = std::min(n, static_cast<size_t>(SamplesFor(fadeOutSeconds)));
    for (size_t i = 0; i < in; ++i) signal[i] *= static_cast<float>(i) / static_cast<float>(in);
    // The very last sample lands on zero, so the clip ends without a step.
    for (size_t i = 0; i < out; ++i) signal[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

float Peak(const Signal& signal) {
    float peak = 0.0f;
    for (float v : signal) peak = std::max(peak, std::abs(v));
    return peak;
}

void NormalizePeak(Signal& signal, double peakDb) {
    const float peak = Peak(signal);
    if (peak <= 0.0f) return;
    // For example, a peak of 0.25 and a target of -6 dB give a gain of about 2.
    const auto gain = static_cast<float>(std::pow(10.0, peakDb / 20.0) / peak);
    for (float& v : signal) v *= gain;
}

std::vector<int16_t> ToPcm16(const Signal& signal) {
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        // Clamping comes before the narrowing cast, so overshoots flatten at the limit instead of
        // wrapping to the opposite sign. Full scale of -1 maps to -32767.
        const double v = std::clamp(static_cast<double>(signal[i]) * 32767.0, -32768.0, 32767.0);
        out[i] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

}  // namespace echo::soundgen
