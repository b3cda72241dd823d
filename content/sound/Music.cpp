/*
 * Reads a tune from a small text format and renders it to stereo samples. parseTune() collects
 * problems in an error list instead of stopping, and lays the bars out as chords and melody notes
 * with start positions in beats. renderTune() then sends one Mixer through drums, bass, comping
 * and lead. Each part turns beats into synthesised notes, and Mixer::place() applies swing and a
 * little timing jitter before adding them to the shared buffer. The parts trust the tune they get,
 * so the error list should be empty before rendering.
 */
#include "Music.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace qb::sound {

namespace {

// Intervals above the root for each chord quality we write.
const std::map<std::string, std::vector<int>>& qualities() {
  // The order inside each entry matters: playBass() takes the first interval as the third and the
  // second as the fifth, so every quality needs at least these two.
  static const std::map<std::string, std::vector<int>> q = {
      {"", {4, 7}},
      {"m", {3, 7}},
      {"6", {4, 7, 9}},
      {"m6", {3, 7, 9}},
      {"7", {4, 7, 10}},
      {"9", {4, 7, 10, 14}},
      {"7b9", {4, 7, 10, 13}},
      {"maj7", {4, 7, 11}},
      {"maj9", {4, 7, 11, 14}},
      {"m7", {3, 7, 10}},
      {"m9", {3, 7, 10, 14}},
      {"m7b5", {3, 6, 10}},
      {"dim7", {3, 6, 9}},
      {"mMaj7", {3, 7, 11}},
  };
  return q;
}

std::vector<std::string> tokens(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// Beat position to seconds, with the off-beat eighths pushed late by the swing.
double swungSeconds(const Tune& tune, double beat) {
  // Whole beats stay put and only the inside of a beat is bent. With swing 0.66, beat 3.5 maps to
  // 3.66 and beat 3.25 to 3.33, while 0.5 leaves the timing straight. The two halves meet at the
  // swing point, so notes never change order.
  double whole = std::floor(beat), frac = beat - whole;
  double s = tune.swing;
  double mapped = frac < 0.5 ? frac / 0.5 * s : s + (frac - 0.5) / 0.5 * (1.0 - s);
  return (whole + mapped) * tune.beatSeconds();
}

// An unknown name yields an empty buffer, not an error. parseTune() reports such names through
// knownInstrument(), so an instrument added here must be added there too.
std::vector<float> playInstrument(const std::string& name, const NoteParams& n) {
  if (name == "vibes") return vibraphone(n);
  if (name == "epiano") return electricPiano(n);
  if (name == "celesta") return celesta(n);
  if (name == "clarinet") return clarinet(n);
  if (name == "pizzicato") return pizzicato(n);
  if (name == "marimba") return marimba(n);
  return {};
}

bool knownInstrument(const std::string& name) {
  return name == "vibes" || name == "epiano" || name == "celesta" || name == "clarinet" ||
         name == "pizzicato" || name == "marimba";
}

// The pitch of pitch class `pc` nearest to `near`.
int nearest(int pc, int near) {
  // Expects pc in 0 to 11 and tries each octave up to 127. The strict comparison keeps the lower
  // pitch on a tie: for pc 4 near 58, both 52 and 64 are 6 away, and 52 wins.
  int best = pc;
  for (int m = pc; m < 128; m += 12)
    if (std::abs(m - near) < std::abs(best - near)) best = m;
  return best;
}

// Holds the output buffer and the one noise source that all parts draw from. The tune is kept by
// reference and must outlive the mixer.
struct Mixer {
  Stereo out;
  const Tune& tune;
  Noise humanise{0x51A7E};
  explicit Mixer(const Tune& t) : out(static_cast<size_t>(t.lengthSeconds() * kRate + 0.5)), tune(t) {}

  void place(const std::vector<float>& s, double beat, float gain, float pan, double jitterMs = 3.0) {
    double t = swungSeconds(tune, beat) + humanise.next() * jitterMs / 1000.0;
    // Jitter can push a note on beat 0 before the start, and a negative time can't be converted to
    // a sample index, hence the clamp.
    size_t at = static_cast<size_t>(std::max(0.0, t) * kRate);
    out.add(s, at, gain, pan, true);
  }
};

void playLead(Mixer& mx, const Tune& tune) {
  uint32_t seed = 100;
  for (const MelodyNote& n : tune.melody) {
    // Rests can be dropped here because parseTune() has already counted their length into the
    // start of the notes that follow.
    if (n.midi < 0) continue;
    // Taking the difference of two swung positions gives swung lengths: at swing 0.66, an eighth
    // on the beat lasts 0.66 of a beat and the one after it 0.34.
    double held = swungSeconds(tune, n.startBeat + n.beats) - swungSeconds(tune, n.startBeat);
    // Notes on the beat are leaned on a little, off-beats are lighter.
    bool onBeat = std::fabs(n.startBeat - std::round(n.startBeat)) < 1e-6;
    float vel = (onBeat ? 0.92f : 0.78f) + 0.06f * mx.humanise.next();
    NoteParams note{n.midi, std::max(0.08, held * 0.92), vel, seed++};
    mx.place(playInstrument(tune.lead, note), n.startBeat, 0.9f, 0.12f);
    if (!tune.doubleWith.empty()) {
      // The doubled note keeps the lead's length, velocity and seed, but place() draws fresh
      // jitter for it, so the two don't start at exactly the same moment.
      NoteParams d = note;
      d.midi += tune.doubleShift;
      mx.place(playInstrument(tune.doubleWith, d), n.startBeat, tune.doubleGain, -0.25f);
    }
  }
}

// Rootless voicing between E3 and G4: the chord's colour tones stacked upwards.
std::vector<int> voicing(const Chord& c) {
  std::vector<int> notes;
  // An interval of 14 on a high root passes 12, so the sum is folded back to a pitch class before
  // the nearest octave is chosen. C9 becomes 52, 55, 58, 62.
  for (int iv : c.intervals) notes.push_back(nearest((c.root + iv) % 12, 58));
  // Chords with fewer than four intervals get their root back to fill out the sound: plain C
  // becomes 52, 55, 60.
  if (c.intervals.size() < 4) notes.push_back(nearest(c.root, 55));
  // playComp() delays each note by its index, so its upward roll depends on this sort; std::unique
  // needs it as well.
  std::sort(notes.begin(), notes.end());
  notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
  return notes;
}

void playComp(Mixer& mx, const Tune& tune) {
  if (tune.comp == "none") return;
  uint32_t seed = 5000;
  // Counts only chords that fill a bar. Bars split between several chords don't advance the
  // four-bar pattern.
  int bar = 0;
  for (const Chord& c : tune.chords) {
    std::vector<std::pair<double, double>> hits;  // beat offset, length in beats
    if (c.beats >= tune.beatsPerBar) {
      // Alternate a Charleston figure with off-beat stabs, bar by bar.
      switch (bar++ % 4) {
        case 0:
          hits = {{0, 1.2}, {1.5, 0.8}};
          break;
        case 1:
          hits = {{0.5, 1.0}, {2.5, 1.2}};
          break;
        case 2:
          hits = {{0, 1.8}, {3.5, 0.4}};
          break;
        default:
          hits = {{1.0, 0.5}, {2.5, 1.4}};
          break;
      }
    } else {
      // A chord shorter than a bar gets one hit over 70% of its length, so a two-beat chord sounds
      // for 1.4 beats.
      hits = {{0, c.beats * 0.7}};
    }
    for (auto [off, len] : hits) {
      double beat = c.startBeat + off;
      double held = swungSeconds(tune, beat + len) - swungSeconds(tune, beat);
      std::vector<int> notes = voicing(c);
      for (size_t i = 0; i < notes.size(); ++i) {
        NoteParams n{notes[i], held, 0.62f + 0.05f * mx.humanise.next(), seed++};
        // A slight roll from the bottom note up, as a hand would play it.
        mx.place(playInstrument(tune.comp, n), beat + 0.012 * double(i), 0.42f, -0.3f);
      }
    }
  }
}

void playBass(Mixer& mx, const Tune& tune) {
  if (tune.bass == "none") return;
  uint32_t seed = 9000;
  // Root of the previous chord, which keeps the line moving in small steps; it starts at D2.
  int prev = 38;
  int totalBeats = tune.bars * tune.beatsPerBar;
  for (size_t ci = 0; ci < tune.chords.size(); ++ci) {
    const Chord& c = tune.chords[ci];
    // The last chord wraps round to the first, so the final approach note leads back to the top of
    // the tune.
    const Chord& next = tune.chords[(ci + 1) % tune.chords.size()];
    int beats = static_cast<int>(std::lround(c.beats));
    std::vector<int> line;
    int root = nearest(c.root, prev);
    // Folds the root into 31 to 45. It starts at most 6 semitones from prev, itself in that range,
    // so one octave is enough: after 45, a D comes out as 50 and drops to 38.
    if (root > 45) root -= 12;
    if (root < 31) root += 12;
    int fifth = root + c.intervals[1];
    int third = root + c.intervals[0];
    int nextRoot = nearest(next.root, root);
    if (tune.bass == "walking") {
      line.push_back(root);
      for (int b = 1; b < beats; ++b) {
        // Tested before the b == 1 case, so in a two-beat chord the second beat is the approach
        // note. A one-beat chord plays just its root.
        if (b == beats - 1) {
          // Lead into the next chord from a semitone away.
          line.push_back(nextRoot + ((ci % 2) ? 1 : -1));
        } else if (b == 1) {
          // Chords 0, 3, 6 and so on step to the third. The others jump an octave if that stays
          // within 50, so root 38 goes to 50, while root 39 takes the fifth.
          line.push_back((ci % 3 == 0) ? third : (root + 12 <= 50 ? root + 12 : fifth));
        } else {
          line.push_back(fifth);
        }
      }
      for (int b = 0; b < beats; ++b) {
        double beat = c.startBeat + b;
        if (beat >= totalBeats) break;
        NoteParams n{line[static_cast<size_t>(b)], tune.beatSeconds() * 0.9, b == 0 ? 0.95f : 0.82f, seed++};
        mx.place(uprightBass(n), beat, 0.95f, 0.0f, 2.0);
      }
    } else {  // two-feel: root and fifth, half notes
      for (int b = 0; b < beats; b += 2) {
        int note = (b == 0) ? root : (b + 2 >= beats ? nextRoot + ((ci % 2) ? 1 : -1) : fifth);
        // The last note is cut to what remains of the chord: with three beats, the note at b = 2
        // lasts one beat, not two.
        double len = std::min(2, beats - b) * tune.beatSeconds() * 0.95;
        NoteParams n{note, len, b == 0 ? 0.95f : 0.8f, seed++};
        mx.place(uprightBass(n), c.startBeat + b, 0.95f, 0.0f, 2.0);
      }
    }
    prev = root;
  }
}

void playDrums(Mixer& mx, const Tune& tune) {
  if (tune.drums == "none") return;
  uint32_t seed = 20000;
  // Any other setting that gets this far plays ride and hi-hat alone; kick, brush taps and swishes
  // need "brushes".
  bool full = tune.drums == "brushes";
  for (int bar = 0; bar < tune.bars; ++bar) {
    double b0 = bar * tune.beatsPerBar;
    for (int beat = 0; beat < tune.beatsPerBar; ++beat) {
      double b = b0 + beat;
      bool backbeat = beat % 2 == 1;
      // Ride: "ding, ding-a ding, ding-a".
      mx.place(ride(backbeat ? 0.8f : 0.65f, seed++), b, 0.16f, 0.35f);
      // The extra stroke is written at the plain half beat; place() moves it to the swing point,
      // in line with the other parts' off-beats.
      if (backbeat) mx.place(ride(0.5f, seed++), b + 0.5, 0.16f, 0.35f);
      if (backbeat) mx.place(hatChick(0.8f, seed++), b, 0.22f, -0.25f);
      if (full) {
        mx.place(kick(0.7f), b, 0.2f, 0.0f, 1.0);
        if (backbeat) mx.place(brushTap(0.7f, seed++), b, 0.18f, 0.05f);
      }
    }
    if (full) {
      // A brush circling the head through each half bar.
      double half = tune.beatsPerBar / 2.0;
      for (double h = 0; h < tune.beatsPerBar; h += half)
        mx.place(brushSwish(half * tune.beatSeconds(), 0.8f, seed++), b0 + h, 0.08f, -0.05f, 0.0);
    }
  }
}

}  // namespace

// Writes to out only after the whole symbol has been understood, so a false return leaves it
// unchanged.
bool parseChord(const std::string& symbol, Chord& out) {
  if (symbol.empty() || symbol[0] < 'A' || symbol[0] > 'G') return false;
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};
  int pc = base[symbol[0] - 'A'];
  size_t i = 1;
  if (i < symbol.size() && (symbol[i] == '#' || symbol[i] == 'b')) pc += symbol[i++] == '#' ? 1 : -1;
  auto q = qualities().find(symbol.substr(i));
  if (q == qualities().end()) return false;
  // Adding 12 before the modulo keeps flats from going negative: Cb is 0 - 1 and becomes 11, while
  // B# is 12 and becomes 0.
  out.root = (pc + 12) % 12;
  out.intervals = q->second;
  return true;
}

// Returns a tune even when problems were found, possibly with chords or notes left out, so callers
// must look at errors and not at the result.
Tune parseTune(const std::string& path, std::vector<std::string>& errors) {
  Tune tune;
  std::ifstream in(path);
  if (!in) {
    errors.push_back(path + ": cannot read the tune");
    return tune;
  }
  std::vector<std::vector<std::string>> chordBars;
  std::vector<std::vector<std::string>> melodyBars;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    size_t hash = line.find('#');
    // The first '#' opens a comment only at the start of the line or right after a space, so the
    // sharp in F#m7 is kept.
    if (hash != std::string::npos && (hash == 0 || line[hash - 1] == ' ')) line = line.substr(0, hash);
    std::vector<std::string> t = tokens(line);
    if (t.empty()) continue;
    std::string where = path + ":" + std::to_string(lineNo) + ": ";
    const std::string& word = t[0];
    auto rest = [&]() {
      std::string r;
      for (size_t i = 1; i < t.size(); ++i) r += (i > 1 ? " " : "") + t[i];
      return r;
    };
    auto number = [&](double& dst) {
      char* end = nullptr;
      std::string v = t.size() > 1 ? t[1] : "";
      double d = std::strtod(v.c_str(), &end);
      // strtod() stops at the first character it can't use, so "120bpm" leaves *end set and is
      // refused. The field then keeps its earlier value.
      if (v.empty() || *end)
        errors.push_back(where + "\"" + word + "\" needs a number");
      else
        dst = d;
    };
    if (word == "file") {
      tune.file = rest();
    } else if (word == "tempo") {
      number(tune.tempo);
    } else if (word == "swing") {
      number(tune.swing);
    } else if (word == "peak") {
      number(tune.peakDb);
    } else if (word == "lead" || word == "comp" || word == "bass" || word == "drums") {
      std::string v = t.size() > 1 ? t[1] : "";
      std::string& dst = word == "lead"   ? tune.lead
                         : word == "comp" ? tune.comp
                         : word == "bass" ? tune.bass
                                          : tune.drums;
      dst = v;
      bool ok = word == "bass"    ? (v == "walking" || v == "twofeel" || v == "none")
                : word == "drums" ? (v == "brushes" || v == "light" || v == "none")
                : word == "comp"  ? (v == "none" || knownInstrument(v))
                                  : knownInstrument(v);
      if (!ok) errors.push_back(where + "unknown " + word + " \"" + v + "\"");
    } else if (word == "double") {
      // double <instrument> <semitones> <gain>
      if (t.size() != 4 || !knownInstrument(t[1])) {
        errors.push_back(where + "expected \"double <instrument> <semitones> <gain>\"");
      } else {
        tune.doubleWith = t[1];
        tune.doubleShift = std::atoi(t[2].c_str());
        tune.doubleGain = static_cast<float>(std::atof(t[3].c_str()));
      }
    } else if (word == "chords" || word == "melody") {
      auto& bars = word == "chords" ? chordBars : melodyBars;
      std::vector<std::string> cur;
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i] == "|") {
          // Empty bars are dropped, which allows a leading or trailing "|" and guarantees that the
          // division by the bar's chord count below is never by zero. "| Dm7 | G7 C |" gives two
          // bars.
          if (!cur.empty()) bars.push_back(cur);
          cur.clear();
        } else {
          cur.push_back(t[i]);
        }
      }
      // The end of the line closes a bar too, so a bar can't run on to the next line, though a
      // section may take several lines.
      if (!cur.empty()) {
        bars.push_back(cur);
      }
    } else {
      errors.push_back(where + "unknown line \"" + word + "\"");
    }
  }
  if (tune.file.empty()) errors.push_back(path + ": no \"file\" line");
  if (tune.tempo < 30 || tune.tempo > 300) errors.push_back(path + ": tempo out of range");
  if (tune.swing < 0.5 || tune.swing > 0.75) errors.push_back(path + ": swing must lie in 0.5 .. 0.75");

  tune.bars = static_cast<int>(chordBars.size());
  for (size_t b = 0; b < chordBars.size(); ++b) {
    // Chords share their bar equally: two chords in four beats get two beats each.
    double each = double(tune.beatsPerBar) / double(chordBars[b].size());
    for (size_t k = 0; k < chordBars[b].size(); ++k) {
      Chord c;
      if (!parseChord(chordBars[b][k], c)) {
        errors.push_back(path + ": bar " + std::to_string(b + 1) + ": unknown chord \"" + chordBars[b][k] +
                         "\"");
        // Start positions come from b and k, so skipping a bad chord leaves a gap and doesn't
        // shift the chords after it.
        continue;
      }
      c.startBeat = double(b) * tune.beatsPerBar + double(k) * each;
      c.beats = each;
      tune.chords.push_back(c);
    }
  }
  if (tune.chords.empty()) errors.push_back(path + ": no chords");
  if (melodyBars.size() != chordBars.size())
    errors.push_back(path + ": " + std::to_string(melodyBars.size()) + " melody bars for " +
                     std::to_string(chordBars.size()) + " chord bars");
  for (size_t b = 0; b < melodyBars.size(); ++b) {
    const auto& bar = melodyBars[b];
    std::string where = path + ": melody bar " + std::to_string(b + 1) + ": ";
    if (bar.size() % 2) {
      errors.push_back(where + "notes and lengths must come in pairs");
      // An odd count must be skipped here, since the loop below reads bar[i + 1] and would run
      // past the end.
      continue;
    }
    double pos = double(b) * tune.beatsPerBar, sum = 0;
    for (size_t i = 0; i < bar.size(); i += 2) {
      MelodyNote n;
      // A rest and an unreadable note both end up negative, which is why the check below compares
      // the text with "r" as well.
      n.midi = bar[i] == "r" ? -1 : parseNote(bar[i]);
      n.beats = std::atof(bar[i + 1].c_str());
      if (bar[i] != "r" && n.midi < 0) errors.push_back(where + "\"" + bar[i] + "\" is not a note");
      // atof() gives 0 for text that isn't a number, so this test catches both bad text and
      // lengths of zero or less.
      if (n.beats <= 0) errors.push_back(where + "\"" + bar[i + 1] + "\" is not a length");
      n.startBeat = pos + sum;
      sum += n.beats;
      tune.melody.push_back(n);
    }
    if (std::fabs(sum - tune.beatsPerBar) > 1e-6)
      errors.push_back(where + "lengths add up to " + std::to_string(sum) + " beats, not " +
                       std::to_string(tune.beatsPerBar));
  }
  return tune;
}

Stereo renderTune(const Tune& tune) {
  // All parts draw from the mixer's noise in turn, so reordering these calls changes the timing
  // and loudness variations of each part that moves.
  Mixer mx(tune);
  playDrums(mx, tune);
  playBass(mx, tune);
  playComp(mx, tune);
  playLead(mx, tune);
  // mx.out is a member, not a local variable, so without std::move the whole sample buffer would
  // be copied.
  return std::move(mx.out);
}

}  // namespace qb::sound
