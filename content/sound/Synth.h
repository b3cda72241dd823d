#pragma once
// Small deterministic synthesiser for the game's effects and music: buffers, oscillators, filters
// and a handful of instruments. Every random source is a seeded generator, so the same call gives the
// same samples on every machine.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qb::sound {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

// Deterministic noise (xorshift32).
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  // Uniform in [-1, 1).
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
  }
  // Uniform in [0, 1).
  float unit() { return 0.5f * (next() + 1.0f); }

 private:
  uint32_t state_;
};

// RBJ biquad.
class Biquad {
 public:
  static Biquad lowpass(double freq, double q = 0.707);
  static Biquad highpass(double freq, double q = 0.707);
  static Biquad bandpass(double freq, double q);
  float process(float x);
  // Re-tunes a band-pass in place (for sweeps), keeping its state.
  void setBandpass(double freq, double q);

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A stereo buffer of float samples at kRate.
struct Stereo {
  std::vector<float> l, r;
  explicit Stereo(size_t frames = 0) : l(frames, 0.0f), r(frames, 0.0f) {}
  size_t frames() const { return l.size(); }
  // Adds a mono signal at frame `at` with equal-power panning (-1 left .. 1 right). Samples past
  // the end wrap to the start when `wrap` is set (loops), and are dropped otherwise.
  void add(const std::vector<float>& mono, size_t at, float gain, float pan, bool wrap);
};

inline double noteFrequency(int midi) {
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}
// "C4", "F#3", "Bb5" to a MIDI number (C4 = 60); -1 when the text is not a note.
int parseNote(const std::string& text);

// One note of an instrument: pitch, how long the key is held (seconds) and how hard it is struck.
struct NoteParams {
  int midi = 60;
  double held = 0.5;
  float velocity = 1.0f;
  uint32_t seed = 1;  // for the noisy parts of the sound
};

// Instruments. Each returns the dry mono samples of one note, tail included.
std::vector<float> vibraphone(const NoteParams& n);
std::vector<float> electricPiano(const NoteParams& n);
std::vector<float> uprightBass(const NoteParams& n);
std::vector<float> pizzicato(const NoteParams& n);
std::vector<float> celesta(const NoteParams& n);
std::vector<float> clarinet(const NoteParams& n);
std::vector<float> marimba(const NoteParams& n);
// A bright bell partial stack, short and glassy (for sparkles and chimes).
std::vector<float> bell(double freq, double seconds, float velocity, uint32_t seed);

// Drum kit, brushes style.
std::vector<float> kick(float velocity);
std::vector<float> brushTap(float velocity, uint32_t seed);
std::vector<float> brushSwish(double seconds, float velocity, uint32_t seed);
std::vector<float> ride(float velocity, uint32_t seed);
std::vector<float> hatChick(float velocity, uint32_t seed);

// Noise through a band-pass whose centre glides from f0 to f1 (log scale), shaped by a smooth
// hump that peaks at `peakAt` (0..1 of the length).
std::vector<float> whoosh(double seconds, double f0, double f1, double q, double peakAt, uint32_t seed);

// Mixing helpers for mono effect buffers.
void mixInto(std::vector<float>& dst, const std::vector<float>& src, double atSeconds, float gain);
std::vector<float> silence(double seconds);

// Writes 32-bit float WAV (mono or stereo interleaved).
bool writeWavFloat(const std::string& path, const std::vector<float>& interleaved, int channels);

}  // namespace qb::sound
