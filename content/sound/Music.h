#pragma once
// Music from note tables (tunes/*.txt): a lead melody written note by note over chord symbols; the
// piano comping, the bass line and the drums are played from the chords by fixed rules. See
// tunes/README.md for the table format.

#include <string>
#include <vector>

#include "Synth.h"

namespace qb::sound {

struct Chord {
  int root = 0;                // pitch class 0..11
  std::vector<int> intervals;  // semitones above the root: third, fifth, seventh, extensions
  double startBeat = 0;        // from the start of the tune
  double beats = 4;
};

struct MelodyNote {
  int midi = -1;  // -1 is a rest
  double startBeat = 0;
  double beats = 1;
};

struct Tune {
  std::string file;  // output name, e.g. "MAIN SCREEN.mp3"
  double tempo = 120;
  double swing = 0.5;  // where the off-beat eighth falls within the beat (0.5 straight, 0.67 triplet)
  int beatsPerBar = 4;
  int bars = 0;
  std::string lead = "vibes", comp = "epiano", bass = "walking", drums = "brushes";
  std::string doubleWith;  // an instrument doubling the lead, or empty
  int doubleShift = 12;
  float doubleGain = 0.3f;
  double peakDb = -3;
  std::vector<Chord> chords;
  std::vector<MelodyNote> melody;

  double beatSeconds() const { return 60.0 / tempo; }
  double lengthSeconds() const { return bars * beatsPerBar * beatSeconds(); }
};

// Parses a tune table. Problems go to `errors` as "file:line: reason"; the tune is usable only when
// no error was added.
Tune parseTune(const std::string& path, std::vector<std::string>& errors);

// One loop of the tune, dry: notes that ring past the end are folded back onto the start, so the
// buffer repeats without a seam.
Stereo renderTune(const Tune& tune);

// Chord symbol ("Dm9", "Bbmaj7", "A7b9", "Em7b5") to a chord; false when the symbol is unknown.
bool parseChord(const std::string& symbol, Chord& out);

}  // namespace qb::sound
