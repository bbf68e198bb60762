#pragma once
// The building blocks the game's sounds are made from: a seeded noise source, oscillators,
// envelopes, filters, a small reverb and the level tools (DC removal, fades, peak normalising).
// Signals are float samples at kSampleRate, nominally within -1..1. Everything is deterministic:
// the same calls with the same seeds give the same samples on every machine.

#include <cstdint>
#include <vector>

namespace echo::soundgen {

/// Samples per second of every generated clip.
inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

/// A mono signal.
using Signal = std::vector<float>;

/// Number of samples in seconds of sound (rounded to the nearest sample).
int SamplesFor(double seconds);

/// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
double NoteHz(double midiNote);

/// A small, fast generator with a fixed seed; never the same stream for different seeds.
class Rng {
public:
    explicit Rng(uint64_t seed);
    /// The next 64 random bits.
    uint64_t Next();
    /// Uniform in [0, 1).
    double Uniform();
    /// Uniform in [lo, hi).
    double Range(double lo, double hi);
    /// White noise sample, uniform in [-1, 1).
    float Noise();

private:
    uint64_t state_;
};

/// A single-cycle table of a band-limited wave, read with linear interpolation.
class Wavetable {
public:
    /// A wave made of harmonics 1..amplitudes.size() with the given amplitudes (sine phase).
    explicit Wavetable(const std::vector<double>& amplitudes);
    /// The wave at phase (cycles; any value, only the fraction counts).
    float At(double phase) const;

private:
    std::vector<float> table_;
};

/// Attack-decay-sustain-release level at time t (s) of a note held for hold seconds; 0 before
/// the note and after its release. Attack and release are linear, decay exponential-ish.
float Adsr(double t, double hold, double attack, double decay, double sustain, double release);

/// exp(-t / tau) for t ≥ 0 with a linear attack ramp of attack seconds (no click at the start).
float Pluck(double t, double attack, double tau);

/// A one-pole low-pass filter (6 dB/octave).
class OnePoleLowPass {
public:
    /// cutoffHz > 0.
    explicit OnePoleLowPass(double cutoffHz);
    /// Moves the cutoff without resetting the state.
    void SetCutoff(double cutoffHz);
    /// Filters one sample.
    float Process(float x);

private:
    double a_ = 0.0;
    double y_ = 0.0;
};

/// A one-pole high-pass filter (6 dB/octave).
class OnePoleHighPass {
public:
    /// cutoffHz > 0.
    explicit OnePoleHighPass(double cutoffHz);
    /// Filters one sample.
    float Process(float x);

private:
    OnePoleLowPass low_;
};

/// A second-order filter (direct form I) in the common low-pass, high-pass and band-pass shapes.
class Biquad {
public:
    enum class Shape { LowPass, HighPass, BandPass };
    /// A filter of shape at frequency hz with quality q (> 0).
    Biquad(Shape shape, double hz, double q);
    /// Re-tunes the filter, keeping its state (for sweeps).
    void Set(Shape shape, double hz, double q);
    /// Filters one sample.
    float Process(float x);

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

/// A small room: parallel damped comb filters into series all-passes. Returns the wet signal
/// only, as long as the input (the tail beyond it is cut; callers add silence to keep it).
Signal Reverb(const Signal& in, double roomSize, double damping);

/// A feedback echo: adds copies delayed by delaySeconds, each feedback times the last.
void Echo(Signal& signal, double delaySeconds, double feedback, double mix);

/// Adds source into target starting at sample offset (clipped to target's end).
void MixInto(Signal& target, const Signal& source, int offset, float gain);

/// Subtracts the mean so the signal has no DC offset.
void RemoveDc(Signal& signal);

/// Linear fade-in over the first and fade-out over the last seconds.
void FadeEdges(Signal& signal, double fadeInSeconds, double fadeOutSeconds);

/// The largest absolute sample value.
float Peak(const Signal& signal);

/// Scales the signal so its peak sits at peakDb dBFS (e.g. -3); a silent signal stays silent.
void NormalizePeak(Signal& signal, double peakDb);

/// 16-bit PCM samples: rounded, clamped to the 16-bit range.
std::vector<int16_t> ToPcm16(const Signal& signal);

}  // namespace echo::soundgen
