/*
 * Converts between text and the numbers, booleans, base64 bytes and dates that property lists
 * hold. The number readers are lenient: they skip leading blanks, ignore whatever follows the
 * number and give zero when there is none. The base64 and date readers are strict and return
 * nullopt on malformed input. Dates are counted in seconds since 1970, in UTC. No state is kept
 * between calls.
 */
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "PlistDate.h"
#include "base/FloatChars.h"
#include "data/PropertyList.h"

namespace lumen {

// Conversions between text and numbers, base64 and dates, as property lists write them.

namespace plist_text {

namespace {
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only, whatever the locale; the bytes of UTF-8 sequences pass through.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}
}  // namespace

// Stops at the first character that is not a digit, so "12abc" gives 12 and text without digits
// gives 0.
int64_t toInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number so INT64_MIN fits; saturate on overflow.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    // Tested before multiplying, because signed overflow is undefined. The division rounds toward
    // zero: at value -922337203685477580, digit 8 gives that same bound and passes, landing
    // exactly on INT64_MIN, while digit 9 gives -922337203685477579 and is caught.
    if (value < (kMin + digit) / 10) {
      overflow = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (overflow) return negative ? kMin : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  // INT64_MIN has no positive counterpart, so "9223372036854775808" saturates here without having
  // set the overflow flag.
  return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

double toDouble(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  std::string_view rest = text.substr(i);
  bool negative = false;
  // The sign is handled here and put back on return, as parsing in the style of from_chars takes
  // no leading '+'.
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
    // "+-1" is not a number.
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) return 0.0;
  }
  double value = 0.0;
  auto [end, ec] = floatFromChars(rest.data(), rest.data() + rest.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Like strtod: overflow gives infinity, underflow gives zero.
    std::string copy(rest.substr(0, static_cast<size_t>(end - rest.data())));
    // strtod needs a terminated string, hence the copy, cut at end so that it sees just the
    // characters already recognised as the number.
    value = std::strtod(copy.c_str(), nullptr);
  } else if (ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}

bool toBool(std::string_view text) {
  std::string_view t = trim(text);
  if (equalsNoCase(t, "true") || equalsNoCase(t, "yes")) return true;
  // Other text is true when it starts with a nonzero number: "1" and "0.5" are true, "0" is not.
  return toDouble(t) != 0.0;
}

std::string formatReal(double value) {
  char buffer[64];
  auto [end, ec] = floatToChars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

// Kept apart from the double overload: widening 0.1f first would print the digits of the double,
// about 0.10000000149, instead of 0.1.
std::string formatReal(float value) {
  char buffer[64];
  auto [end, ec] = floatToChars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kBase64: the result is the character's position there, so the two must agree. -1
// marks a character outside the alphabet.
int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string base64Encode(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 because bytes.size() - 2 would wrap round for fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += kBase64[(n >> 6) & 63];
    out += kBase64[n & 63];
  }
  // One byte is left and fills two characters, padded with zero bits: 0x4D gives indexes 19 and
  // 16, so "TQ==".
  if (i + 1 == bytes.size()) {
    uint32_t n = uint32_t{bytes[i]} << 16;
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += kBase64[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
  std::vector<uint8_t> out;
  uint32_t accumulator = 0;
  int bits = 0;
  int padding = 0;
  size_t digits = 0;
  for (char c : text) {
    if (isBlank(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    int d = base64Digit(c);
    if (d < 0 || padding > 0) return std::nullopt;  // bad character, or data after padding
    ++digits;
    // Older bits run off the top, but no more than 12 are pending at this point, so none that
    // still count are lost.
    accumulator = (accumulator << 6) | static_cast<uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((accumulator >> bits) & 0xFF));
    }
  }
  // A single digit in the last group carries 6 bits, too few for a byte.
  if (digits % 4 == 1 || padding > 2) return std::nullopt;
  // Padding may be left out, but if present it must complete the group: "TQ" and "TQ==" both
  // decode, "TQ=" does not.
  if (padding > 0 && (digits + static_cast<size_t>(padding)) % 4 != 0) return std::nullopt;
  return out;
}

}  // namespace plist_text

namespace {

// Reads exactly `count` digits at text[pos].
bool readDigits(std::string_view text, size_t& pos, size_t count, int& out) {
  if (pos + count > text.size()) return false;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // Reached once every digit has passed, so a failed read leaves pos and out as they were.
  pos += count;
  out = value;
  return true;
}

}  // namespace

namespace plist_date {

std::string format(int64_t seconds) {
  using namespace std::chrono;
  sys_seconds tp{std::chrono::seconds(seconds)};
  // Rounds toward the past, which keeps the time of day positive before 1970: -1 gives 1969-12-31
  // and 23:59:59, where truncation would give 1970-01-01 and a negative time.
  sys_days day = floor<days>(tp);
  year_month_day ymd{day};
  hh_mm_ss<std::chrono::seconds> time{tp - day};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return buffer;
}

std::optional<int64_t> parse(std::string_view text) {
  using namespace std::chrono;
  size_t p = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  auto expect = [&](char c) { return p < text.size() && text[p++] == c; };
  if (!readDigits(text, p, 4, y) || !expect('-') || !readDigits(text, p, 2, mo) || !expect('-') ||
      !readDigits(text, p, 2, d) || !expect('T') || !readDigits(text, p, 2, h) || !expect(':') ||
      !readDigits(text, p, 2, mi) || !expect(':') || !readDigits(text, p, 2, s))
    return std::nullopt;
  // The Z is optional and the time is taken as UTC either way; nothing may follow it.
  if (p < text.size() && text[p] == 'Z') ++p;
  if (p != text.size()) return std::nullopt;
  year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // Two digits can still name a day the calendar lacks, such as 2023-02-29, so this comes before
  // the conversion to sys_days. A leap second, 60, is refused too.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  sys_seconds tp = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
  return tp.time_since_epoch().count();
}

}  // namespace plist_date

}  // namespace lumen
