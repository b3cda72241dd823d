#pragma once
// The words hidden in the scenes of the ten cases: the person's name of the find-by-name level and the
// case number of the find-by-number level. The game lays out its name and number labels from this table,
// and the content generator draws the letter and digit pictures from it, so both always agree.
//
// Plain header without game or engine dependencies.

#include <array>
#include <string_view>

namespace casewords {

inline constexpr int kCaseCount = 10;
inline constexpr int kMaxNameLetters = 15;
inline constexpr int kNumberDigits = 10;

struct LetterPoint {
  float x;
  float y;
};

// A name is written as two left-aligned lines on the left of the scene: first name above, surname below.
// The first letter of each line uses `initialSize`, the others `otherSize`. `points[i]` is the design
// point (label centre) of letter i + 1; only the first `length()` entries are used.
struct CaseName {
  std::string_view text;  // capital letters, no spaces
  int firstLineLength;    // letters 1..firstLineLength form the first line
  int initialSize;
  int otherSize;
  std::array<LetterPoint, kMaxNameLetters> points;

  constexpr int length() const { return static_cast<int>(text.size()); }
  constexpr std::string_view firstName() const { return text.substr(0, firstLineLength); }
  constexpr std::string_view surname() const { return text.substr(firstLineLength); }
  // Size of letter i (0-based): the initial of either line is large.
  constexpr int letterSize(int i) const { return (i == 0 || i == firstLineLength) ? initialSize : otherSize; }
};

// Cases 1..10 at index 0..9. The points of cases 2 to 9 follow the letter advances of the name font at
// the line's sizes, so neighbouring letters never touch and every line ends left of x = 215.
inline constexpr std::array<CaseName, kCaseCount> kNames = {{
    {"VIOLAMARLOW",
     5,
     110,
     50,
     {{{44.75f, 531.7f},
       {81.71f, 509.73f},
       {116.57f, 508.68f},
       {146.56f, 508.68f},
       {174.45f, 505.68f},
       {52.69f, 424.86f},
       {98.57f, 395.92f},
       {128.57f, 396.89f},
       {158.56f, 394.86f},
       {186.45f, 392.92f},
       {208.5f, 393.89f}}}},
    {"HENRYVOSS",
     5,
     110,
     50,
     {{{38, 531},
       {85.69f, 506},
       {120.56f, 507},
       {156.29f, 506},
       {191.24f, 507},
       {46, 420},
       {93.01f, 395},
       {127.26f, 396},
       {160.96f, 395}}}},
    {"LILIANWU",
     6,
     110,
     50,
     {{{40, 533},
       {78.39f, 508},
       {106.62f, 509},
       {134.84f, 508},
       {164.77f, 509},
       {200.62f, 508},
       {50, 418},
       {105.92f, 393}}}},
    {"CHARLOTTEBISHOP",
     9,
     70,
     30,
     {{{34, 521},
       {62.91f, 504},
       {84.42f, 505},
       {105.56f, 504},
       {125.67f, 505},
       {145.7f, 504},
       {165.98f, 505},
       {185.66f, 504},
       {205.52f, 505},
       {42, 414},
       {68.06f, 397},
       {85.52f, 398},
       {106.53f, 397},
       {127.88f, 398},
       {148.55f, 397}}}},
    {"EDMUNDFARLEY",
     6,
     70,
     40,
     {{{36, 518},
       {69.04f, 505},
       {100.02f, 506},
       {130.8f, 505},
       {159.3f, 506},
       {188, 505},
       {44, 409},
       {76.18f, 396},
       {104.36f, 397},
       {131.18f, 396},
       {157.32f, 397},
       {184.6f, 396}}}},
    {"BEATRICECROFT",
     8,
     90,
     40,
     {{{38, 528},
       {72.13f, 507},
       {96.13f, 508},
       {119.89f, 507},
       {143.55f, 508},
       {163.89f, 507},
       {183.91f, 508},
       {207.49f, 507},
       {46, 415},
       {83.41f, 394},
       {111.37f, 395},
       {138.17f, 394},
       {164.17f, 395}}}},
    {"GEORGEASHFORD",
     6,
     110,
     40,
     {{{42, 537},
       {82.81f, 508},
       {110.09f, 509},
       {138.05f, 508},
       {165.89f, 509},
       {193.05f, 508},
       {50, 422},
       {88.36f, 393},
       {112.88f, 394},
       {136.8f, 393},
       {160.1f, 394},
       {184.56f, 393},
       {209.26f, 394}}}},
    {"FELIXCARSTAIRS",
     5,
     110,
     40,
     {{{40, 538},
       {78.28f, 509},
       {104.42f, 510},
       {127, 509},
       {151.4f, 510},
       {48, 424},
       {80.87f, 395},
       {100.55f, 396},
       {119.57f, 395},
       {137.67f, 396},
       {156.43f, 395},
       {171.87f, 396},
       {187.21f, 395},
       {206.23f, 396}}}},
    {"ISOBELDRAYTON",
     6,
     110,
     40,
     {{{44, 536},
       {73.93f, 507},
       {101.33f, 508},
       {129.37f, 507},
       {156.85f, 508},
       {182.99f, 507},
       {52, 421},
       {90.48f, 392},
       {114.66f, 393},
       {138.72f, 392},
       {161.76f, 393},
       {184.8f, 392},
       {209.26f, 393}}}},
    {"IDAKANE",
     3,
     110,
     50,
     {{{29.67f, 516.7f},
       {57.72f, 488.73f},
       {90.63f, 489.71f},
       {47.67f, 413.83f},
       {92.74f, 386.92f},
       {122.57f, 385.95f},
       {147.54f, 387.89f}}}},
}};

// Case numbers of the find-by-number level, cases 1..10 at index 0..9. Digit i of the number is found
// through digit object i, whatever its value (case 7 has two sevens).
inline constexpr std::array<std::string_view, kCaseCount> kNumbers = {
    "8735941260", "9237840156", "9574862013", "8271934065", "6419372805",
    "7495861032", "9732745601", "8293714650", "9162843705", "2547690831",
};

// Case 1..10; null for any other case number.
constexpr const CaseName* nameOfCase(int bunch) {
  return (bunch >= 1 && bunch <= kCaseCount) ? &kNames[bunch - 1] : nullptr;
}

// Case 1..10; empty for any other case number.
constexpr std::string_view numberOfCase(int bunch) {
  return (bunch >= 1 && bunch <= kCaseCount) ? kNumbers[bunch - 1] : std::string_view{};
}

namespace detail {
constexpr bool namesHaveTheirLengths() {
  constexpr int lengths[kCaseCount] = {11, 9, 8, 15, 12, 13, 13, 14, 13, 7};
  constexpr int firstLines[kCaseCount] = {5, 5, 6, 9, 6, 8, 6, 5, 6, 3};
  constexpr int initials[kCaseCount] = {110, 110, 110, 70, 70, 90, 110, 110, 110, 110};
  constexpr int others[kCaseCount] = {50, 50, 50, 30, 40, 40, 40, 40, 40, 50};
  for (int i = 0; i < kCaseCount; ++i) {
    const CaseName& n = kNames[i];
    if (n.length() != lengths[i] || n.firstLineLength != firstLines[i] || n.initialSize != initials[i] ||
        n.otherSize != others[i])
      return false;
    for (char c : n.text)
      if (c < 'A' || c > 'Z') return false;
  }
  for (std::string_view number : kNumbers) {
    if (number.size() != kNumberDigits) return false;
    for (char c : number)
      if (c < '0' || c > '9') return false;
  }
  return true;
}
}  // namespace detail
static_assert(detail::namesHaveTheirLengths(), "names or numbers do not fit their layouts");

}  // namespace casewords
