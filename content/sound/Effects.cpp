#include "Effects.h"

#include <cmath>

#include "Synth.h"

namespace qb::sound {

namespace {

double hz(int midi) {
  return noteFrequency(midi);
}

// A cloud of tiny high glints, the shimmer under every sparkle.
std::vector<float> glitter(double seconds, int count, double lowHz, double highHz, uint32_t seed) {
  std::vector<float> out = silence(seconds + 0.3);
  Noise r(seed);
  for (int i = 0; i < count; ++i) {
    double at = seconds * r.unit() * r.unit();  // denser at the start
    double f = lowHz * std::pow(highHz / lowHz, r.unit());
    float v = 0.25f + 0.35f * r.unit();
    mixInto(out, bell(f, 0.12 + 0.1 * r.unit(), v, seed + static_cast<uint32_t>(i)), at, 1.0f);
  }
  return out;
}

// Soft click of a UI button: a short falling blip on a small wooden body.
std::vector<float> otherButton() {
  std::vector<float> s = silence(0.2);
  double phase = 0;
  Noise n(7);
  Biquad tick = Biquad::highpass(2500);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double f = 700 + 700 * std::exp(-t / 0.012);
    phase += 2 * kPi * f / kRate;
    double blip = std::sin(phase) * std::exp(-t / 0.018);
    double body = 0.5 * std::sin(2 * kPi * 520 * t) * std::exp(-t / 0.03);
    double click = t < 0.004 ? tick.process(n.next()) * (1 - t / 0.004) : 0.0;
    s[i] = static_cast<float>(0.6 * (blip + body) * std::min(1.0, t / 0.0008) + 0.4 * click);
  }
  return s;
}

// The tutorial's OK: two marimba notes, up a fifth.
std::vector<float> okButton() {
  std::vector<float> s = silence(0.7);
  mixInto(s, marimba({79, 0.1, 0.9f, 1}), 0.0, 0.8f);    // G5
  mixInto(s, marimba({86, 0.2, 1.0f, 2}), 0.075, 0.9f);  // D6
  return s;
}

// Play: a rising whoosh that opens into a bright C major arpeggio.
std::vector<float> playButton() {
  std::vector<float> s = silence(1.6);
  mixInto(s, whoosh(0.45, 350, 3200, 1.4, 0.8, 11), 0.0, 0.9f);
  const int notes[] = {72, 76, 79, 84, 88};
  for (int i = 0; i < 5; ++i) mixInto(s, celesta({notes[i], 0.4, 0.9f, 20u + i}), 0.28 + 0.055 * i, 0.7f);
  mixInto(s, glitter(0.6, 14, 3000, 9000, 31), 0.4, 0.35f);
  return s;
}

// A find: a quick E major bell arpeggio over a shimmer.
std::vector<float> objectTapSparkle() {
  std::vector<float> s = silence(1.2);
  const int notes[] = {88, 92, 95, 100};  // E6 G#6 B6 E7
  for (int i = 0; i < 4; ++i) mixInto(s, bell(hz(notes[i]), 0.7, 0.8f, 40u + i), 0.035 * i, 0.6f);
  mixInto(s, glitter(0.5, 24, 3500, 11000, 47), 0.02, 0.45f);
  return s;
}

// The hint: a short glint run upwards.
std::vector<float> sparkleShort() {
  std::vector<float> s = silence(0.8);
  const int notes[] = {93, 97, 100, 105, 109};  // A6 C#7 E7 A7 C#8
  for (int i = 0; i < 5; ++i) mixInto(s, bell(hz(notes[i]), 0.35, 0.7f, 60u + i), 0.045 * i, 0.5f);
  mixInto(s, glitter(0.3, 12, 5000, 12000, 67), 0.0, 0.4f);
  return s;
}

// A power starts: a pentatonic glissando of bells climbing through a swelling shimmer.
std::vector<float> powerSparkle() {
  std::vector<float> s = silence(2.0);
  const int scale[] = {0, 2, 4, 7, 9};
  for (int i = 0; i < 14; ++i) {
    int midi = 76 + 12 * (i / 5) + scale[i % 5];
    mixInto(s, bell(hz(midi), 0.6, 0.55f + 0.03f * i, 80u + i), 0.06 * i, 0.45f);
  }
  mixInto(s, whoosh(1.2, 1500, 9000, 2.0, 0.7, 97), 0.0, 0.35f);
  mixInto(s, glitter(1.2, 30, 4000, 12000, 99), 0.2, 0.35f);
  return s;
}

// A coin lands: the classic two-step clink, B5 then E6, with a metallic ring.
std::vector<float> coinCollect() {
  std::vector<float> s = silence(0.7);
  auto tone = [](double f, double seconds, double tau) {
    std::vector<float> t = silence(seconds);
    for (size_t i = 0; i < t.size(); ++i) {
      double x = double(i) / kRate;
      double v = std::sin(2 * kPi * f * x) + 0.3 * std::sin(2 * kPi * 3 * f * x) +
                 0.12 * std::sin(2 * kPi * 5 * f * x) +
                 0.25 * std::sin(2 * kPi * 2.7 * f * x) * std::exp(-x / 0.05);
      t[i] = static_cast<float>(0.35 * v * std::exp(-x / tau) * std::min(1.0, x / 0.001));
    }
    return t;
  };
  mixInto(s, tone(hz(83), 0.08, 0.05), 0.0, 0.8f);   // B5
  mixInto(s, tone(hz(88), 0.55, 0.16), 0.07, 0.9f);  // E6
  return s;
}

// A star lands: a soft thump, a bright major chord and a sparkle.
std::vector<float> starRating() {
  std::vector<float> s = silence(1.4);
  mixInto(s, kick(0.9f), 0.0, 0.5f);
  const int chord[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) mixInto(s, electricPiano({chord[i], 0.35, 1.0f, 120u + i}), 0.0, 0.45f);
  const int top[] = {88, 91, 96};
  for (int i = 0; i < 3; ++i) mixInto(s, bell(hz(top[i]), 0.9, 0.8f, 130u + i), 0.02 + 0.03 * i, 0.45f);
  mixInto(s, glitter(0.5, 18, 4000, 11000, 141), 0.05, 0.4f);
  return s;
}

// Arriving on the case screen: a downward whoosh settling on a low, open mystery chord.
std::vector<float> levelScreenEntry() {
  std::vector<float> s = silence(1.8);
  mixInto(s, whoosh(0.7, 2600, 280, 1.2, 0.35, 151), 0.0, 0.9f);
  const int chord[] = {50, 57, 65, 69};  // D3 A3 F4 A4
  for (int i = 0; i < 4; ++i)
    mixInto(s, electricPiano({chord[i], 0.9, 0.8f, 160u + i}), 0.35 + 0.02 * i, 0.5f);
  mixInto(s, vibraphone({76, 0.6, 0.7f, 170}), 0.45, 0.5f);  // E5 on top
  return s;
}

// Tapping a case: a glassy tap and a small rising bloop.
std::vector<float> levelScreenWindowTap() {
  std::vector<float> s = silence(0.6);
  mixInto(s, bell(hz(96), 0.35, 0.9f, 181), 0.0, 0.6f);  // C7
  std::vector<float> bloop = silence(0.16);
  double phase = 0;
  for (size_t i = 0; i < bloop.size(); ++i) {
    double t = double(i) / kRate;
    phase += 2 * kPi * (520 + 900 * t / 0.16) / kRate;
    bloop[i] = static_cast<float>(0.5 * std::sin(phase) * std::sin(kPi * t / 0.16));
  }
  mixInto(s, bloop, 0.01, 0.7f);
  return s;
}

// Choosing a level: two chimes a fifth apart, then a sparkle.
std::vector<float> subLevelSelection() {
  std::vector<float> s = silence(1.0);
  mixInto(s, vibraphone({81, 0.15, 0.9f, 191}), 0.0, 0.7f);   // A5
  mixInto(s, vibraphone({88, 0.35, 1.0f, 192}), 0.09, 0.8f);  // E6
  mixInto(s, glitter(0.35, 12, 4000, 10000, 193), 0.12, 0.4f);
  return s;
}

// A page swipe.
std::vector<float> scrollSwipe() {
  std::vector<float> s = silence(0.45);
  mixInto(s, whoosh(0.32, 600, 2600, 1.0, 0.45, 201), 0.0, 1.0f);
  return s;
}

// The title sting: a cymbal swell into a D minor-major chord, bass and a vibraphone motif.
std::vector<float> titleSting() {
  std::vector<float> s = silence(2.5);
  // Swell: filtered noise rising into the hit.
  std::vector<float> swell = whoosh(0.5, 3000, 9000, 0.8, 0.98, 211);
  mixInto(s, swell, 0.0, 0.5f);
  double hit = 0.48;
  mixInto(s, uprightBass({38, 1.4, 1.0f, 212}), hit, 0.9f);  // D2
  const int chord[] = {50, 57, 61, 65, 64};                  // D3 A3 C#4 F4 E4
  for (int i = 0; i < 5; ++i)
    mixInto(s, electricPiano({chord[i], 1.6, 0.85f, 213u + i}), hit + 0.015 * i, 0.4f);
  const int motif[] = {74, 77, 81, 85};  // D5 F5 A5 C#6
  for (int i = 0; i < 4; ++i)
    mixInto(s, vibraphone({motif[i], i == 3 ? 1.1 : 0.2, 0.85f, 220u + i}), hit + 0.16 * i, 0.6f);
  mixInto(s, ride(0.9f, 230), hit, 0.3f);
  return s;
}

}  // namespace

const std::vector<EffectRecipe>& effectRecipes() {
  static const std::vector<EffectRecipe> recipes = {
      {"Other button.mp3", otherButton, {"highpass", "120", "reverb", "10", "50", "20"}, 0.2},
      {"Ok button.mp3", okButton, {"reverb", "20", "50", "30"}, 0.6},
      {"play button.mp3", playButton, {"reverb", "40", "50", "70"}, 1.4},
      {"object tap sparkle.mp3", objectTapSparkle, {"highpass", "300", "reverb", "40", "40", "60"}, 1.1},
      {"sparkleshort.mp3", sparkleShort, {"highpass", "300", "reverb", "35", "40", "50"}, 0.8},
      {"1 to 6 buttons effect sparkle.mp3",
       powerSparkle,
       {"highpass", "300", "reverb", "50", "40", "80"},
       2.0},
      {"Coin collect.mp3", coinCollect, {"reverb", "20", "50", "30"}, 0.7},
      {"star rating.mp3", starRating, {"reverb", "35", "50", "60"}, 1.3},
      {"level screen entry.mp3", levelScreenEntry, {"reverb", "45", "50", "80"}, 1.8},
      {"level screen window tap.mp3", levelScreenWindowTap, {"reverb", "25", "50", "40"}, 0.55},
      {"sub screen level selection button.mp3", subLevelSelection, {"reverb", "35", "50", "60"}, 1.0},
      {"scroll.mp3", scrollSwipe, {"highpass", "200", "reverb", "20", "50", "40"}, 0.45},
      {"QUILLBROOK .mp3", titleSting, {"reverb", "50", "50", "90"}, 2.5},
  };
  return recipes;
}

}  // namespace qb::sound
