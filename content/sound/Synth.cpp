/*
 * Turns notes, drum strokes and noise sweeps into mono float buffers at kRate, mixes such buffers
 * together and writes interleaved samples to a WAV file. An instrument sizes its buffer from the
 * key hold plus a tail, then fills it sample by sample from decaying sines, filtered noise or a
 * feedback delay line. Noise and filter objects are local to each call, so calls share no changing
 * state and a seed fully fixes the noise. Filters carry history from one sample to the next, so
 * samples must be fed to them in time order.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qb::sound {

namespace {

// Negative times count as zero, and the added half rounds to the nearest frame: 0.35 s gives 15435
// frames.
size_t framesFor(double seconds) {
  return static_cast<size_t>(std::max(0.0, seconds) * kRate + 0.5);
}

// Exponential decay with time constant tau, after a short linear attack; the key release multiplies
// in a faster decay from `held` on.
struct Envelope {
  // All four values are in seconds. The attack starts from zero, so a note begins without a click.
  double attack = 0.003, tau = 1.0, held = 1.0, release = 0.1;
  double at(double t) const {
    double a = t < attack ? t / attack : 1.0;
    double e = std::exp(-t / tau);
    if (t > held) e *= std::exp(-(t - held) / release);
    return a * e;
  }
  // Seven release constants after the key is let go, the release factor is exp(-7), about 0.001,
  // so the buffer can end there without an audible step.
  double length() const { return held + release * 7.0; }
};

// Scales the last n samples by a falling line whose final factor is 1 - n/n = 0, so the buffer
// ends on exact silence. A buffer shorter than the fade is faded over its whole length.
void fadeTail(std::vector<float>& s, double seconds) {
  size_t n = std::min(s.size(), framesFor(seconds));
  for (size_t i = 0; i < n; ++i) s[s.size() - n + i] *= static_cast<float>(1.0 - double(i + 1) / double(n));
}

}  // namespace

// ---- filters -------------------------------------------------------------------------------------

Biquad Biquad::lowpass(double freq, double q) {
  Biquad b;
  // w is the angle per sample. Every coefficient is divided by a0 so that process() needs no
  // division; here the result passes a constant input at gain 1.
  double w = 2 * kPi * freq / kRate, c = std::cos(w), al = std::sin(w) / (2 * q), a0 = 1 + al;
  b.b0_ = (1 - c) / 2 / a0;
  b.b1_ = (1 - c) / a0;
  b.b2_ = (1 - c) / 2 / a0;
  b.a1_ = -2 * c / a0;
  b.a2_ = (1 - al) / a0;
  return b;
}

Biquad Biquad::highpass(double freq, double q) {
  Biquad b;
  double w = 2 * kPi * freq / kRate, c = std::cos(w), al = std::sin(w) / (2 * q), a0 = 1 + al;
  // The three b coefficients sum to zero, so a constant input is fully blocked.
  b.b0_ = (1 + c) / 2 / a0;
  b.b1_ = -(1 + c) / a0;
  b.b2_ = (1 + c) / 2 / a0;
  b.a1_ = -2 * c / a0;
  b.a2_ = (1 - al) / a0;
  return b;
}

Biquad Biquad::bandpass(double freq, double q) {
  Biquad b;
  b.setBandpass(freq, q);
  return b;
}

void Biquad::setBandpass(double freq, double q) {
  // The cap at 0.45 * kRate, 19845 Hz, keeps w below pi. Beyond pi the sine turns negative, a2_
  // would exceed 1 and the filter would blow up. Sweeps may therefore ask for higher centres.
  double w = 2 * kPi * std::min(freq, kRate * 0.45) / kRate, c = std::cos(w), al = std::sin(w) / (2 * q);
  double a0 = 1 + al;
  b0_ = al / a0;
  b1_ = 0;
  b2_ = -al / a0;
  a1_ = -2 * c / a0;
  a2_ = (1 - al) / a0;
}

float Biquad::process(float x) {
  double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  // The older value must be moved on before the newer one overwrites it, for inputs and outputs
  // alike. The history stays in double, so rounding to float does not feed back.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return static_cast<float>(y);
}

// ---- buffers -------------------------------------------------------------------------------------

void Stereo::add(const std::vector<float>& mono, size_t at, float gain, float pan, bool wrap) {
  // With no frames there is nowhere to wrap to, and the modulo below would divide by zero.
  if (l.empty()) return;
  // Pan -1..1 maps to 0..pi/2. Centre gives pi/4, so both sides get 0.707 of the gain and the
  // summed power stays the same at every position.
  double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * kPi / 4;
  float gl = gain * static_cast<float>(std::cos(angle)), gr = gain * static_cast<float>(std::sin(angle));
  for (size_t i = 0; i < mono.size(); ++i) {
    size_t f = at + i;
    if (f >= l.size()) {
      if (!wrap) break;
      // A modulo rather than one subtraction, because a tail may be longer than the loop: with 100
      // frames, at 90 and i 215 land on 305 % 100 = 5.
      f %= l.size();
    }
    l[f] += mono[i] * gl;
    r[f] += mono[i] * gr;
  }
}

void mixInto(std::vector<float>& dst, const std::vector<float>& src, double atSeconds, float gain) {
  size_t at = framesFor(atSeconds);
  // The buffer only grows, with silence filling any gap, so earlier material is kept and a late
  // sound is not cut off.
  if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
  for (size_t i = 0; i < src.size(); ++i) dst[at + i] += src[i] * gain;
}

std::vector<float> silence(double seconds) {
  return std::vector<float>(framesFor(seconds), 0.0f);
}

int parseNote(const std::string& text) {
  if (text.size() < 2) return -1;
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  char letter = text[0];
  if (letter < 'A' || letter > 'G') return -1;
  int pc = base[letter - 'A'];
  size_t i = 1;
  while (i < text.size() && (text[i] == '#' || text[i] == 'b')) pc += text[i++] == '#' ? 1 : -1;
  // Accidentals add up and may leave 0..11, which carries into the next octave by itself: "Cb4"
  // has pc -1 and gives 59, "B#3" has pc 12 and gives 60.
  if (i >= text.size()) return -1;
  bool neg = text[i] == '-';
  if (neg) ++i;
  // The octave must be one digit and the last character, so "C10" and "C4x" are both refused.
  if (i >= text.size() || i + 1 != text.size() || text[i] < '0' || text[i] > '9') return -1;
  int octave = (text[i] - '0') * (neg ? -1 : 1);
  return (octave + 1) * 12 + pc;
}

// ---- instruments ---------------------------------------------------------------------------------

std::vector<float> vibraphone(const NoteParams& n) {
  double f = noteFrequency(n.midi);
  // Bars ring long; the pedal lets go a little after the written length.
  Envelope e{0.002, 2.2 * std::pow(440.0 / f, 0.3), n.held + 0.25, 0.35};
  std::vector<float> s(framesFor(e.length()));
  Noise mallet(n.seed);
  // The strike noise is centred on six times the pitch, held to 9 kHz for high notes.
  Biquad click = Biquad::bandpass(std::min(f * 6, 9000.0), 2.0);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    // The tremolo only lowers the level, swinging between 0.78 and 1.0.
    double trem = 1.0 - 0.22 * (0.5 + 0.5 * std::sin(2 * kPi * 5.2 * t));
    double body = std::sin(2 * kPi * f * t) + 0.25 * std::sin(2 * kPi * f * 4.0 * t) * std::exp(-t / 0.25) +
                  0.08 * std::sin(2 * kPi * f * 10.0 * t) * std::exp(-t / 0.06);
    // The strike lasts 10 ms and bypasses the envelope, whose attack would blunt it. Its own
    // linear fade reaches zero just as the branch switches off.
    double hit = t < 0.01 ? click.process(mallet.next()) * (1.0 - t / 0.01) * 0.6 : 0.0;
    s[i] = static_cast<float>(n.velocity * (body * e.at(t) * trem * 0.5 + hit));
  }
  return s;
}

std::vector<float> electricPiano(const NoteParams& n) {
  double f = noteFrequency(n.midi);
  // Higher notes die sooner: an octave above 261.6 Hz the decay constant falls from 1.6 s to about
  // 1.2 s.
  Envelope e{0.002, 1.6 * std::pow(261.6 / f, 0.4), n.held, 0.12};
  std::vector<float> s(framesFor(e.length()));
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    // Two-operator FM: the modulation index falls fast, leaving a mellow, almost sine tone.
    double index = (0.9 * std::exp(-t / 0.35) + 0.25) * n.velocity;
    // The modulator runs at the note's own frequency, so the sidebands fall on its harmonics.
    // Velocity scales the index as well as the level, so hard notes are brighter, not just louder.
    double mod = index * std::sin(2 * kPi * f * t);
    double tone = std::sin(2 * kPi * f * t + mod);
    double tine = 0.12 * std::sin(2 * kPi * f * 14.0 * t) * std::exp(-t / 0.02);
    s[i] = static_cast<float>(n.velocity * 0.45 * (tone + tine) * e.at(t));
  }
  return s;
}

// Karplus-Strong string with a soft, low-passed excitation.
static std::vector<float> pluckedString(double f, double held, float velocity, uint32_t seed, double damping,
                                        double brightness, double releaseDamping) {
  // The period is rarely a whole number of samples: 110 Hz needs 400.91, so ip is 400, frac 0.91
  // and len 402. The two extra slots hold the older neighbour for interpolation and the slot being
  // written.
  double period = double(kRate) / f;
  size_t len = static_cast<size_t>(period) + 2;
  std::vector<double> line(len, 0.0);
  Noise noise(seed);
  Biquad soften = Biquad::lowpass(std::min(f * brightness, 8000.0));
  for (size_t i = 0; i < len; ++i) line[i] = soften.process(noise.next());
  // The feedback loop averages neighbouring samples, which leaves a constant offset almost
  // undamped. Removing the mean first keeps it from lingering under the note.
  double mean = 0;
  for (double v : line) mean += v;
  mean /= double(len);
  for (double& v : line) v -= mean;
  double total = held + 1.2;
  std::vector<float> s(framesFor(total));
  double frac = period - std::floor(period);
  size_t ip = static_cast<size_t>(period);
  size_t w = 0;
  double last = 0;
  size_t heldFrames = framesFor(held);
  for (size_t i = 0; i < s.size(); ++i) {
    // Adding len before subtracting keeps the unsigned index from going below zero.
    size_t r0 = (w + len - ip) % len, r1 = (w + len - ip - 1) % len;
    double y = line[r0] * (1 - frac) + line[r1] * frac;
    // Damping applies once per trip round the line, so low notes, with fewer trips a second, ring
    // longer. After the key is let go the stronger loss takes over.
    double d = i < heldFrames ? damping : releaseDamping;
    // Averaging with the previous output is a gentle low-pass, so the high harmonics fade faster
    // than the fundamental.
    double v = d * 0.5 * (y + last);
    last = y;
    line[w] = v;
    w = (w + 1) % len;
    s[i] = static_cast<float>(y * velocity);
  }
  // The string may still be moving when the buffer ends, so the cut is smoothed.
  fadeTail(s, 0.05);
  return s;
}

std::vector<float> uprightBass(const NoteParams& n) {
  double f = noteFrequency(n.midi);
  std::vector<float> s = pluckedString(f, n.held, n.velocity, n.seed, 0.9985, 5.0, 0.985);
  // A sine under the string gives the round body of a plucked upright.
  Envelope e{0.004, 0.9, n.held, 0.06};
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    s[i] = static_cast<float>(0.55 * s[i] + 0.5 * n.velocity * std::sin(2 * kPi * f * t) * e.at(t));
  }
  return s;
}

std::vector<float> pizzicato(const NoteParams& n) {
  double f = noteFrequency(n.midi);
  // The hold is capped at 0.35 s, so a long written note still sounds short.
  std::vector<float> s = pluckedString(f, std::min(n.held, 0.35), n.velocity, n.seed, 0.994, 7.0, 0.95);
  for (float& v : s) v *= 0.7f;
  return s;
}

std::vector<float> celesta(const NoteParams& n) {
  double f = noteFrequency(n.midi);
  // The sound rings 0.4 s beyond the written hold before its release begins.
  Envelope e{0.001, 0.9 * std::pow(523.0 / f, 0.3), n.held + 0.4, 0.3};
  std::vector<float> s(framesFor(e.length()));
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double v = std::sin(2 * kPi * f * t) + 0.3 * std::sin(2 * kPi * f * 2.0 * t) * std::exp(-t / 0.3) +
               0.12 * std::sin(2 * kPi * f * 5.0 * t) * std::exp(-t / 0.05);
    s[i] = static_cast<float>(n.velocity * 0.4 * v * e.at(t));
  }
  return s;
}

std::vector<float> clarinet(const NoteParams& n) {
  double f = noteFrequency(n.midi);
  double rel = 0.09;
  std::vector<float> s(framesFor(n.held + rel * 6));
  Biquad warm = Biquad::lowpass(std::min(f * 5, 5000.0), 0.6);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    // Vibrato creeps in after the attack, as a player would do on a long note.
    double vib = 1.0 + 0.004 * std::min(1.0, std::max(0.0, (t - 0.25) / 0.4)) * std::sin(2 * kPi * 5.0 * t);
    // The phase is summed step by step because the frequency varies. Multiplying the varying
    // frequency by t would make the vibrato wider as the note goes on.
    phase += 2 * kPi * f * vib / kRate;
    double v = 0;
    // Partials stop below 9 kHz to avoid aliasing: at 2000 Hz only the first and third are used.
    for (int h = 1; h <= 9 && f * h < 9000; h += 2) v += std::sin(h * phase) / h;  // odd harmonics
    v += 0.08 * std::sin(2 * phase);
    double a = std::min(1.0, t / 0.05);
    if (t > n.held) a *= std::exp(-(t - n.held) / rel);
    a *= 0.85 + 0.15 * std::exp(-t / 0.3);
    s[i] = static_cast<float>(warm.process(static_cast<float>(v * a)) * n.velocity * 0.5);
  }
  return s;
}

std::vector<float> marimba(const NoteParams& n) {
  double f = noteFrequency(n.midi);
  // A struck bar has a fixed length here, so the held time plays no part.
  std::vector<float> s(framesFor(0.6));
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double v = std::sin(2 * kPi * f * t) * std::exp(-t / 0.16) +
               0.35 * std::sin(2 * kPi * f * 3.93 * t) * std::exp(-t / 0.035);
    double a = std::min(1.0, t / 0.0015);
    s[i] = static_cast<float>(n.velocity * 0.6 * v * a);
  }
  return s;
}

std::vector<float> bell(double freq, double seconds, float velocity, uint32_t seed) {
  std::vector<float> s(framesFor(seconds));
  Noise jitter(seed);
  // One draw per strike shifts the middle partial by up to 0.2 percent, so different seeds give
  // slightly different bells.
  double detune = 1.0 + 0.002 * jitter.next();
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    // The main partial decays by exp(-4.5), to about 1 percent, over the given length; the closing
    // fade removes the rest.
    double tau = seconds / 4.5;
    double v = std::sin(2 * kPi * freq * t) * std::exp(-t / tau) +
               0.45 * std::sin(2 * kPi * freq * 2.76 * detune * t) * std::exp(-t / (tau * 0.45)) +
               0.25 * std::sin(2 * kPi * freq * 5.40 * t) * std::exp(-t / (tau * 0.2));
    double a = std::min(1.0, t / 0.001);
    s[i] = static_cast<float>(velocity * 0.4 * v * a);
  }
  fadeTail(s, 0.02);
  return s;
}

// ---- drums ---------------------------------------------------------------------------------------

std::vector<float> kick(float velocity) {
  std::vector<float> s(framesFor(0.35));
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    // The pitch drops from 118 Hz towards 48 Hz, which gives the thump.
    double f = 48 + 70 * std::exp(-t / 0.03);
    phase += 2 * kPi * f / kRate;
    s[i] = static_cast<float>(velocity * std::sin(phase) * std::exp(-t / 0.12) * std::min(1.0, t / 0.002));
  }
  fadeTail(s, 0.03);
  return s;
}

std::vector<float> brushTap(float velocity, uint32_t seed) {
  std::vector<float> s(framesFor(0.22));
  Noise noise(seed);
  Biquad band = Biquad::bandpass(3200, 0.7);
  Biquad body = Biquad::bandpass(190, 3.0);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    // One noise sample feeds both filters, so the high brush sound and the lower drum body come
    // from the same stroke.
    float x = noise.next();
    double v = band.process(x) * std::exp(-t / 0.06) + 0.6 * body.process(x) * std::exp(-t / 0.04);
    s[i] = static_cast<float>(velocity * v * std::min(1.0, t / 0.003));
  }
  fadeTail(s, 0.02);
  return s;
}

std::vector<float> brushSwish(double seconds, float velocity, uint32_t seed) {
  std::vector<float> s(framesFor(seconds));
  Noise noise(seed);
  Biquad band = Biquad::bandpass(4000, 0.8);
  for (size_t i = 0; i < s.size(); ++i) {
    double x = double(i) / double(s.size());
    // The centre rises from 3000 to 5500 Hz at the middle and falls back. This runs before the
    // first sample, so the initial 4000 Hz is never heard.
    band.setBandpass(3000 + 2500 * std::sin(kPi * x), 0.8);
    double hump = std::sin(kPi * x);
    s[i] = static_cast<float>(velocity * band.process(noise.next()) * hump * hump);
  }
  return s;
}

std::vector<float> ride(float velocity, uint32_t seed) {
  std::vector<float> s(framesFor(0.9));
  Noise noise(seed);
  Biquad hp = Biquad::highpass(6000, 0.7);
  // The frequencies are not multiples of one another, so they read as metal rather than as a
  // pitch.
  static const double partials[] = {3140.0, 4230.5, 5527.1, 6633.9, 7919.2};
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double metal = 0;
    for (double p : partials) metal += std::sin(2 * kPi * p * t);
    double v = 0.5 * hp.process(noise.next()) * std::exp(-t / 0.22) + 0.05 * metal * std::exp(-t / 0.35);
    s[i] = static_cast<float>(velocity * v * std::min(1.0, t / 0.001));
  }
  fadeTail(s, 0.05);
  return s;
}

std::vector<float> hatChick(float velocity, uint32_t seed) {
  std::vector<float> s(framesFor(0.08));
  Noise noise(seed);
  Biquad hp = Biquad::highpass(7000, 0.9);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    s[i] = static_cast<float>(velocity * hp.process(noise.next()) * std::exp(-t / 0.018));
  }
  return s;
}

std::vector<float> whoosh(double seconds, double f0, double f1, double q, double peakAt, uint32_t seed) {
  std::vector<float> s(framesFor(seconds));
  Noise noise(seed);
  Biquad band = Biquad::bandpass(f0, q);
  for (size_t i = 0; i < s.size(); ++i) {
    double x = double(i) / double(s.size());
    // Equal times give equal frequency ratios: from 200 to 3200 Hz the midpoint is 800 Hz. Both
    // ends must be above zero.
    band.setBandpass(f0 * std::pow(f1 / f0, x), q);
    // Since x stays below 1, a peak at exactly 0 or 1 never reaches the branch that would divide
    // by zero.
    double hump = x < peakAt ? x / peakAt : (1.0 - x) / (1.0 - peakAt);
    hump = hump * hump * (3 - 2 * hump);  // smoothstep
    s[i] = static_cast<float>(band.process(noise.next()) * hump);
  }
  return s;
}

// ---- files ---------------------------------------------------------------------------------------

bool writeWavFloat(const std::string& path, const std::vector<float>& interleaved, int channels) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Bytes are split off by shifts, so the file is little-endian whatever the host's byte order.
  auto u32 = [&](uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 4);
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own 8-byte header: "WAVE", the fmt chunk (8 + 18), the fact
  // chunk, the data header and the samples. One second of stereo has 352800 data bytes and gives
  // 352850.
  u32(4 + 26 + 12 + 8 + dataBytes);
  std::fwrite("WAVE", 1, 4, f);
  std::fwrite("fmt ", 1, 4, f);
  // Formats other than PCM carry an extension size field, the zero written last in this chunk,
  // hence 18 bytes and not 16.
  u32(18);
  u16(3);  // IEEE float
  u16(static_cast<uint16_t>(channels));
  u32(kRate);
  u32(static_cast<uint32_t>(kRate * channels * 4));
  u16(static_cast<uint16_t>(channels * 4));
  u16(32);
  u16(0);
  std::fwrite("fact", 1, 4, f);
  u32(4);
  // The fact chunk counts frames, not single samples, so channels must not be zero.
  u32(static_cast<uint32_t>(interleaved.size() / static_cast<size_t>(channels)));
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  for (float v : interleaved) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  bool ok = std::ferror(f) == 0;
  // The close comes first in the test so that it runs even after a write error, and a failure
  // while flushing also counts.
  return std::fclose(f) == 0 && ok;
}

}  // namespace qb::sound
