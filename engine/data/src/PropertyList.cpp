/*
 * Holds property-list values, converts them between types, and reads and writes them as XML.
 * Reading runs from fromFile through fromString into PlistParser, a recursive-descent parser that
 * builds the tree with the public factories, set and push; its errors travel as a thrown
 * ParseError, which fromString turns into a message with a line number. Writing checks the tree
 * with writable, renders it with toXml and hands the text to FileUtils::writeFileAtomically. A
 * dictionary keeps its entries in insertion order beside an index from key to position, and the
 * two must change together. The as... conversions are lenient, whereas the parser rejects
 * malformed numbers and dates.
 */
#include "data/PropertyList.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/FloatChars.h"
#include "base/Log.h"
#include "base/Utf8.h"
#include "data/FileUtils.h"

namespace lumen {

// ---------------------------------------------------------------------------------------------
// Text conversions

namespace plist_text {

namespace {
// Wider than the parser's isSpace: form feed and vertical tab count as blank here too.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only, so the result does not depend on the locale.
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

// Lenient conversion: leading blanks and one sign are skipped, then digits are taken up to the
// first other character. "12px" gives 12, and text without digits gives 0.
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
    // Tests before multiplying, since signed overflow is undefined. Division truncates toward
    // zero, which makes the bound exact: at -922337203685477580 a further digit 8 still fits and
    // gives INT64_MIN, while a 9 sets the overflow flag.
    if (value < (kMin + digit) / 10) {
      overflow = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (overflow) return negative ? kMin : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  // The value was built as a negative, so a positive result needs negating. INT64_MIN has no
  // positive counterpart, hence "9223372036854775808" gives INT64_MAX.
  return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

// Takes the sign off by hand and converts the longest numeric start of the rest, so trailing text
// is ignored. Text that does not start with a number gives 0 instead of an error.
double toDouble(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  std::string_view rest = text.substr(i);
  bool negative = false;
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
    value = std::strtod(copy.c_str(), nullptr);
  } else if (ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}

// Besides "true" and "yes" in either case, text that converts to a nonzero number is true: "1" and
// "0.5" are, while "0", "no" and empty text are not.
bool toBool(std::string_view text) {
  std::string_view t = trim(text);
  if (equalsNoCase(t, "true") || equalsNoCase(t, "yes")) return true;
  return toDouble(t) != 0.0;
}

std::string formatReal(double value) {
  char buffer[64];
  auto [end, ec] = floatToChars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

std::string formatReal(float value) {
  char buffer[64];
  auto [end, ec] = floatToChars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

// Turns each three bytes into four digits and pads the last group to four characters. The single
// byte 77 is shifted to the top of 24 bits and gives digits 19 and 16, so the output is "TQ==".
std::string base64Encode(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += kBase64[(n >> 6) & 63];
    out += kBase64[n & 63];
  }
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

// Collects six bits per digit and emits a byte whenever eight are waiting. For "TWE=" the digits
// 19, 22 and 4 bring the count to 6, then 12 (byte 77, 4 left), then 10 (byte 97, 2 left), and the
// last two bits are dropped. Blanks are skipped anywhere, so wrapped lines decode.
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
    // Bits already emitted stay in the upper part and eventually shift out of the word; masking
    // with 0xFF on output keeps them from leaking into a byte.
    accumulator = (accumulator << 6) | static_cast<uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((accumulator >> bits) & 0xFF));
    }
  }
  // One digit left over carries just six bits, which cannot form a byte.
  if (digits % 4 == 1 || padding > 2) return std::nullopt;
  // Padding may be left out, but if present it must complete the group of four: "TWE" and "TWE="
  // pass, "TWE==" does not.
  if (padding > 0 && (digits + static_cast<size_t>(padding)) % 4 != 0) return std::nullopt;
  return out;
}

}  // namespace plist_text

// ---------------------------------------------------------------------------------------------
// Dates

namespace {

// Rounds down to the day rather than toward zero, so times before 1970 keep a non-negative time of
// day: -1 gives 1969-12-31T23:59:59Z. Four-digit years rely on the range that makeDate enforces.
std::string formatDate(int64_t seconds) {
  using namespace std::chrono;
  sys_seconds tp{std::chrono::seconds(seconds)};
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

// Reads exactly `count` digits at text[pos].
bool readDigits(std::string_view text, size_t& pos, size_t count, int& out) {
  if (pos + count > text.size()) return false;
  // On failure neither pos nor out is touched; both are assigned once the whole run of digits has
  // been checked.
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  out = value;
  return true;
}

// "YYYY-MM-DDTHH:MM:SSZ" (the trailing Z may be left out).
std::optional<int64_t> parseDate(std::string_view text) {
  using namespace std::chrono;
  size_t p = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // Moves past the character even on a mismatch, which does no harm because the caller gives up at
  // the first false.
  auto expect = [&](char c) { return p < text.size() && text[p++] == c; };
  // The chain of || stops at the first failure and runs strictly left to right, which the shared
  // position p depends on.
  if (!readDigits(text, p, 4, y) || !expect('-') || !readDigits(text, p, 2, mo) || !expect('-') ||
      !readDigits(text, p, 2, d) || !expect('T') || !readDigits(text, p, 2, h) || !expect(':') ||
      !readDigits(text, p, 2, mi) || !expect(':') || !readDigits(text, p, 2, s))
    return std::nullopt;
  if (p < text.size() && text[p] == 'Z') ++p;
  if (p != text.size()) return std::nullopt;
  year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // ok() knows month lengths and leap years, so 2023-02-29 is refused although its digits are well
  // formed. A leap second written as :60 is refused as well.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  // The fields are taken as UTC: 1970-01-02T00:00:01Z gives 86400 + 1 = 86401.
  sys_seconds tp = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
  return tp.time_since_epoch().count();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values

PlistValue PlistValue::makeString(std::string text) {
  // Sets no type, so this factory depends on a default-constructed value being a String.
  PlistValue v;
  v.string_ = std::move(text);
  return v;
}

PlistValue PlistValue::makeInteger(int64_t value) {
  PlistValue v;
  v.type_ = Type::Integer;
  v.integer_ = value;
  return v;
}

PlistValue PlistValue::makeReal(double value) {
  PlistValue v;
  v.type_ = Type::Real;
  v.real_ = value;
  return v;
}

PlistValue PlistValue::makeBool(bool value) {
  PlistValue v;
  v.type_ = Type::Boolean;
  v.bool_ = value;
  return v;
}

PlistValue PlistValue::makeDate(int64_t secondsSinceEpoch) {
  // The text form has four-digit years: keep dates within 0000-01-01 .. 9999-12-31, so every date
  // can be written and read back (and the calendar arithmetic cannot overflow).
  constexpr int64_t kFirst = -62167219200;  // 0000-01-01T00:00:00Z
  constexpr int64_t kLast = 253402300799;   // 9999-12-31T23:59:59Z
  // parseDate yields years 0000 to 9999 only, so dates from a parsed file pass unchanged; clamping
  // concerns seconds supplied by other callers.
  if (secondsSinceEpoch < kFirst || secondsSinceEpoch > kLast) {
    LUMEN_WARN("PropertyList: date %lld is outside years 0000..9999 and is clamped",
               static_cast<long long>(secondsSinceEpoch));
    secondsSinceEpoch = std::clamp(secondsSinceEpoch, kFirst, kLast);
  }
  PlistValue v;
  v.type_ = Type::Date;
  v.integer_ = secondsSinceEpoch;
  return v;
}

PlistValue PlistValue::makeData(std::vector<uint8_t> bytes) {
  PlistValue v;
  v.type_ = Type::Data;
  v.bytes_ = std::move(bytes);
  return v;
}

PlistValue PlistValue::makeArray() {
  PlistValue v;
  v.type_ = Type::Array;
  return v;
}

PlistValue PlistValue::makeDict() {
  PlistValue v;
  v.type_ = Type::Dict;
  return v;
}

// Gives the same text for scalars that writeXml puts between the tags, without escaping. Arrays
// and dictionaries have no text form and give an empty string.
std::string PlistValue::asString() const {
  switch (type_) {
    case Type::String:
      return string_;
    case Type::Integer:
      return std::to_string(integer_);
    case Type::Real:
      return plist_text::formatReal(real_);
    case Type::Boolean:
      return bool_ ? "true" : "false";
    case Type::Date:
      return formatDate(integer_);
    case Type::Data:
      return plist_text::base64Encode(bytes_);
    case Type::Array:
    case Type::Dict:
      break;
  }
  return {};
}

// Converts instead of failing: reals lose their fraction and saturate, text is read by toInteger,
// and data and containers give 0.
int64_t PlistValue::asInteger() const {
  switch (type_) {
    case Type::Integer:
      return integer_;
    case Type::Boolean:
      return bool_ ? 1 : 0;
    case Type::Real: {
      if (std::isnan(real_)) return 0;
      // INT64_MAX has no exact double, so the upper test compares with 2^63 using >=. The lower
      // test uses < because -2^63 itself is a valid int64_t. Casting a value outside these limits
      // would be undefined.
      constexpr double kLimit = 9223372036854775808.0;  // 2^63
      if (real_ >= kLimit) return std::numeric_limits<int64_t>::max();
      if (real_ < -kLimit) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(real_);
    }
    case Type::String:
    // A date is converted through its text, and the digits stop at the first dash:
    // 2024-05-01T00:00:00Z gives 2024, not the stored seconds.
    case Type::Date:
      return plist_text::toInteger(asString());
    case Type::Data:
    case Type::Array:
    case Type::Dict:
      break;
  }
  return 0;
}

// Saturates rather than wraps: with a 32-bit int, 3000000000 becomes 2147483647.
int PlistValue::asInt() const {
  int64_t v = asInteger();
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

double PlistValue::asDouble() const {
  switch (type_) {
    case Type::Real:
      return real_;
    case Type::Integer:
      return static_cast<double>(integer_);
    case Type::Boolean:
      return bool_ ? 1.0 : 0.0;
    case Type::String:
    case Type::Date:
      return plist_text::toDouble(asString());
    case Type::Data:
    case Type::Array:
    case Type::Dict:
      break;
  }
  return 0.0;
}

// Dates, data and containers are false whatever they hold, so this is no test for being present or
// non-empty.
bool PlistValue::asBool() const {
  switch (type_) {
    case Type::Boolean:
      return bool_;
    case Type::Integer:
      return integer_ != 0;
    case Type::Real:
      return real_ != 0.0;
    case Type::String:
      return plist_text::toBool(string_);
    case Type::Date:
    case Type::Data:
    case Type::Array:
    case Type::Dict:
      break;
  }
  return false;
}

size_t PlistValue::size() const {
  if (type_ == Type::Dict) return entries_.size();
  if (type_ == Type::Array) return items_.size();
  return 0;
}

// Keys come in the order in which they were first inserted, which is also the order of the XML
// output.
std::vector<std::string> PlistValue::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [key, value] : entries_) out.push_back(key);
  return out;
}

bool PlistValue::hasKey(std::string_view key) const {
  return valueForKey(key) != nullptr;
}

// The result points straight into entries_. Don't keep it across set() or remove(), which may move
// the entries.
const PlistValue* PlistValue::valueForKey(std::string_view key) const {
  if (type_ != Type::Dict) return nullptr;
  auto it = index_.find(std::string(key));
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

// Reuses the const lookup. Casting the const away is allowed because this overload runs on a
// non-const object, whose entries are therefore modifiable.
PlistValue* PlistValue::valueForKey(std::string_view key) {
  return const_cast<PlistValue*>(static_cast<const PlistValue*>(this)->valueForKey(key));
}

// Gives nullptr both for a missing key and for a value of another type; unlike the scalar getters,
// nothing is converted.
const PlistValue* PlistValue::dictForKey(std::string_view key) const {
  const PlistValue* v = valueForKey(key);
  return v && v->isDict() ? v : nullptr;
}

const PlistValue* PlistValue::arrayForKey(std::string_view key) const {
  const PlistValue* v = valueForKey(key);
  return v && v->isArray() ? v : nullptr;
}

std::string PlistValue::stringForKey(std::string_view key) const {
  const PlistValue* v = valueForKey(key);
  return v ? v->asString() : std::string();
}

// A missing key and a stored 0 look the same to the caller; use hasKey() or valueForKey() where
// the difference matters.
int PlistValue::intForKey(std::string_view key) const {
  const PlistValue* v = valueForKey(key);
  return v ? v->asInt() : 0;
}

double PlistValue::doubleForKey(std::string_view key) const {
  const PlistValue* v = valueForKey(key);
  return v ? v->asDouble() : 0.0;
}

bool PlistValue::boolForKey(std::string_view key) const {
  const PlistValue* v = valueForKey(key);
  return v ? v->asBool() : false;
}

// Calling this on another type first replaces the value with an empty dictionary, dropping what it
// held. An existing key keeps its position and gets the new value. The returned reference points
// into entries_ and may not outlive the next change to the dictionary.
PlistValue& PlistValue::set(std::string key, PlistValue value) {
  if (type_ != Type::Dict) *this = makeDict();
  auto it = index_.find(key);
  if (it != index_.end()) {
    entries_[it->second].second = std::move(value);
    return entries_[it->second].second;
  }
  // The index is filled first: it needs the size before the append as the new position, and a copy
  // of key before the next line moves it away.
  index_.emplace(key, entries_.size());
  entries_.emplace_back(std::move(key), std::move(value));
  return entries_.back().second;
}

bool PlistValue::remove(std::string_view key) {
  if (type_ != Type::Dict) return false;
  auto it = index_.find(std::string(key));
  if (it == index_.end()) return false;
  // Erasing shifts later entries down by one, which makes their indexed positions wrong. After
  // removing "a" from a, b, c, the positions of b and c go from 1 and 2 to 0 and 1, hence the
  // rebuild, which costs time linear in the size.
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
  rebuildIndex();
  return true;
}

void PlistValue::rebuildIndex() {
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].first] = i;
}

// Walks one dictionary level per key and stops with nullptr at a missing key or at a step that
// isn't a dictionary. An empty path gives the value itself.
const PlistValue* PlistValue::valueAtPath(std::initializer_list<std::string_view> path) const {
  const PlistValue* current = this;
  for (std::string_view key : path) {
    if (!current || !current->isDict()) return nullptr;
    current = current->valueForKey(key);
  }
  return current;
}

// Unlike stringForKey, this tells a missing value (nullopt) from empty text. A container at the
// path exists but has no text form, so it gives an empty string.
std::optional<std::string> PlistValue::stringAtPath(std::initializer_list<std::string_view> path) const {
  const PlistValue* v = valueAtPath(path);
  if (!v) return std::nullopt;
  return v->asString();
}

int PlistValue::intAtPath(std::initializer_list<std::string_view> path) const {
  const PlistValue* v = valueAtPath(path);
  return v ? v->asInt() : 0;
}

double PlistValue::doubleAtPath(std::initializer_list<std::string_view> path) const {
  const PlistValue* v = valueAtPath(path);
  return v ? v->asDouble() : 0.0;
}

bool PlistValue::boolAtPath(std::initializer_list<std::string_view> path) const {
  const PlistValue* v = valueAtPath(path);
  return v ? v->asBool() : false;
}

const PlistValue* PlistValue::itemAt(size_t index) const {
  if (type_ != Type::Array || index >= items_.size()) return nullptr;
  return &items_[index];
}

// Turns a value of another type into an empty array first, so its former content is lost.
void PlistValue::push(PlistValue value) {
  if (type_ != Type::Array) *this = makeArray();
  items_.push_back(std::move(value));
}

Json PlistValue::toJson() const {
  switch (type_) {
    case Type::String:
      return Json(string_);
    case Type::Integer:
      return Json(static_cast<long long>(integer_));
    case Type::Real:
      // JSON numbers cannot express infinity or NaN, so such reals are passed on as text.
      return std::isfinite(real_) ? Json(real_) : Json(asString());
    case Type::Boolean:
      return Json(bool_);
    // JSON has no date or binary type; both become strings, and their original type cannot be told
    // from the output.
    case Type::Date:
    case Type::Data:
      return Json(asString());
    case Type::Array: {
      Json out = Json::array();
      for (const auto& item : items_) out.push(item.toJson());
      return out;
    }
    case Type::Dict: {
      Json out = Json::object();
      for (const auto& [key, value] : entries_) out.set(key, value.toJson());
      return out;
    }
  }
  return Json();
}

// Types must match exactly: Integer 1 and Real 1.0 differ. Dictionaries compare their entries in
// sequence, so the same pairs inserted in another order are unequal, and a NaN real is not equal
// even to itself.
bool PlistValue::operator==(const PlistValue& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::String:
      return string_ == other.string_;
    case Type::Integer:
    case Type::Date:
      return integer_ == other.integer_;
    case Type::Real:
      return real_ == other.real_;
    case Type::Boolean:
      return bool_ == other.bool_;
    case Type::Data:
      return bytes_ == other.bytes_;
    case Type::Array:
      return items_ == other.items_;
    case Type::Dict:
      return entries_ == other.entries_;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {

// Escapes text for element content; quotes stay as they are because the writer puts no values into
// attributes. A carriage return must become "&#13;", since the reader turns a raw one into a
// newline.
void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\0':
        break;  // not writable (see writable())
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
          // Carriage returns and other control characters survive only as references.
          out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

// Appends this value at the given depth, one tab per level, and ends with a newline. Containers
// recurse with depth + 1 and repeat their own indent before the closing tag; strings are written
// without added whitespace, because the reader would keep it as part of the text.
void PlistValue::writeXml(std::string& out, int depth) const {
  std::string indent(static_cast<size_t>(depth), '\t');
  out += indent;
  switch (type_) {
    case Type::String:
      out += "<string>";
      appendEscaped(out, string_);
      out += "</string>\n";
      break;
    case Type::Integer:
      out += "<integer>" + std::to_string(integer_) + "</integer>\n";
      break;
    case Type::Real:
      out += "<real>" + plist_text::formatReal(real_) + "</real>\n";
      break;
    case Type::Boolean:
      out += bool_ ? "<true/>\n" : "<false/>\n";
      break;
    case Type::Date:
      out += "<date>" + formatDate(integer_) + "</date>\n";
      break;
    case Type::Data:
      out += "<data>" + plist_text::base64Encode(bytes_) + "</data>\n";
      break;
    case Type::Array:
      if (items_.empty()) {
        out += "<array/>\n";
        break;
      }
      out += "<array>\n";
      for (const auto& item : items_) item.writeXml(out, depth + 1);
      out += indent + "</array>\n";
      break;
    case Type::Dict:
      if (entries_.empty()) {
        out += "<dict/>\n";
        break;
      }
      out += "<dict>\n";
      for (const auto& [key, value] : entries_) {
        out += indent + "\t<key>";
        appendEscaped(out, key);
        out += "</key>\n";
        value.writeXml(out, depth + 1);
      }
      out += indent + "</dict>\n";
      break;
  }
}

// Does not check the content: a NUL in a string or key is silently dropped by appendEscaped. Call
// writable() first when that matters, as writeToFile does.
std::string PlistValue::toXml() const {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  writeXml(out, 0);
  out += "</plist>\n";
  return out;
}

// Searches depth first and stops at the first string or key that cannot be written, describing it
// in why if that is given. Other scalar types have text forms that need no check.
bool PlistValue::writable(std::string* why) const {
  // Always returns false, so callers can report and refuse in one expression. The quoted text is
  // cut at the first NUL to keep the message printable.
  auto refuse = [&](const char* what, std::string_view text) {
    if (why)
      *why = std::string(what) + " \"" + std::string(text.substr(0, text.find('\0'))) +
             "\" holds a NUL character";
    return false;
  };
  switch (type_) {
    case Type::String:
      return isWritableText(string_) || refuse("text", string_);
    case Type::Array:
      for (const auto& item : items_)
        if (!item.writable(why)) return false;
      return true;
    case Type::Dict:
      for (const auto& [key, value] : entries_) {
        if (!isWritableText(key)) return refuse("key", key);
        if (!value.writable(why)) return false;
      }
      return true;
    default:
      return true;
  }
}

// The check comes before the file is touched, so a refused value leaves an existing file as it
// was. Both failures are logged here, and the caller learns just true or false.
bool PlistValue::writeToFile(const std::string& path) const {
  std::string error;
  if (!writable(&error)) {
    LUMEN_ERROR("PropertyList: cannot write %s: %s", path.c_str(), error.c_str());
    return false;
  }
  if (!FileUtils::writeFileAtomically(path, toXml(), &error)) {
    LUMEN_ERROR("PropertyList: cannot write %s: %s", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

// Thrown by PlistParser::fail and caught in fromString. The offset counts bytes from the start of
// the input and is turned into a line number there.
struct ParseError {
  size_t offset;
  std::string message;
};

// Parses one document by moving pos_ forward through text_. Each read function expects pos_ at the
// start of its construct and leaves it just after the end; errors leave through fail(). The text
// is a view, so the caller's buffer must outlive the parser.
class PlistParser {
 public:
  explicit PlistParser(std::string_view text) : text_(text) {}

  PlistValue parseDocument() {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // byte-order mark
    skipMisc(true);
    if (atEnd()) fail("empty document");
    if (peek() != '<') fail("text outside any element");
    Tag root = readOpenTag();
    if (root.name != "plist") fail("not a property list (root element <" + root.name + ">)");
    if (root.selfClosing) fail("empty <plist>");
    skipMisc(false);
    // Checked here to give a clearer message than the "missing value" that parseValue would
    // report.
    if (lookingAtClose()) fail("empty <plist>");
    PlistValue value = parseValue(0);
    skipMisc(false);
    // One value is allowed: a second one before the closing tag fails here as an unexpected
    // element.
    expectClose("plist");
    skipMisc(false);
    if (!atEnd()) fail("content after </plist>");
    return value;
  }

 private:
  // Attributes are checked for form by readOpenTag but not kept, so the version on <plist> has no
  // effect.
  struct Tag {
    std::string name;
    bool selfClosing = false;
  };

  // Bounds the recursion between parseValue and the container functions, so deep nesting ends in
  // an error instead of using up the stack. The top value has depth 0, which allows levels 0 to
  // 256.
  static constexpr int kMaxDepth = 256;

  // Reports the current pos_, so where a caller stands when it fails decides which line the user
  // is told.
  [[noreturn]] void fail(std::string message) const { throw ParseError{pos_, std::move(message)}; }
  bool atEnd() const { return pos_ >= text_.size(); }
  // Does no bounds check; test atEnd() first.
  char peek() const { return text_[pos_]; }
  bool startsWith(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  // Bytes from 0x80 up are accepted so that UTF-8 names are read whole; the cast is needed because
  // char may be signed.
  static bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
  }

  void skipSpace() {
    while (!atEnd() && isSpace(peek())) ++pos_;
  }

  // On failure pos_ has not moved, so an unterminated comment is reported near its start rather
  // than at the end of the text.
  void skipPast(std::string_view terminator, const char* what) {
    size_t end = text_.find(terminator, pos_);
    if (end == std::string_view::npos) fail(std::string("unterminated ") + what);
    pos_ = end + terminator.size();
  }

  // Whitespace, comments and processing instructions; in the prolog also the DOCTYPE.
  void skipMisc(bool prolog) {
    // Loops because comments, instructions and blanks may alternate in any order. It returns at
    // the end of the text or at the first thing that is something else.
    for (;;) {
      skipSpace();
      if (startsWith("<!--")) {
        // Stepping over the opener first keeps its own dashes from matching: in "<!-->" a search
        // from the start would find "-->" at once.
        pos_ += 4;
        skipPast("-->", "comment");
      } else if (startsWith("<?")) {
        pos_ += 2;
        skipPast("?>", "processing instruction");
      } else if (prolog && startsWith("<!DOCTYPE")) {
        skipDoctype();
      } else {
        return;
      }
    }
  }

  // Skips the declaration without interpreting it, so entities declared inside are unknown to
  // readEntity. A '>' inside quotes or square brackets does not end it: in <!DOCTYPE plist
  // [<!ENTITY a "x>y">]> just the final '>' does.
  void skipDoctype() {
    pos_ += 9;
    int bracket = 0;
    char quote = 0;
    for (; !atEnd(); ++pos_) {
      char c = peek();
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++bracket;
      } else if (c == ']') {
        --bracket;
      } else if (c == '>' && bracket <= 0) {
        ++pos_;
        return;
      }
    }
    fail("unterminated DOCTYPE");
  }

  std::string readName() {
    size_t start = pos_;
    while (!atEnd() && isNameChar(peek())) ++pos_;
    if (pos_ == start) fail("missing element name");
    return std::string(text_.substr(start, pos_ - start));
  }

  // At '<': reads "<name attr='v' ...>" or "<name .../>".
  Tag readOpenTag() {
    ++pos_;
    Tag tag;
    tag.name = readName();
    // Each pass either returns, fails, or consumes a whole attribute; readName fails on an empty
    // name, so the loop cannot stand still.
    for (;;) {
      skipSpace();
      if (atEnd()) fail("unterminated <" + tag.name + ">");
      char c = peek();
      if (c == '>') {
        ++pos_;
        return tag;
      }
      if (c == '/') {
        ++pos_;
        if (atEnd() || peek() != '>') fail("malformed <" + tag.name + ">");
        ++pos_;
        tag.selfClosing = true;
        return tag;
      }
      readName();
      skipSpace();
      if (atEnd() || peek() != '=') fail("malformed attribute in <" + tag.name + ">");
      ++pos_;
      skipSpace();
      if (atEnd() || (peek() != '"' && peek() != '\'')) fail("unquoted attribute in <" + tag.name + ">");
      char quote = peek();
      ++pos_;
      // The value runs to the next quote of the same kind, so the other kind, '>' and '/' may
      // appear within it.
      size_t end = text_.find(quote, pos_);
      if (end == std::string_view::npos) fail("unterminated attribute in <" + tag.name + ">");
      pos_ = end + 1;
    }
  }

  bool lookingAtClose() const { return startsWith("</"); }

  // Consumes "</name>" or fails with a message that tells apart a missing tag, a stray element,
  // stray text and wrong nesting. Names must match exactly, including case.
  void expectClose(const std::string& name) {
    if (atEnd()) fail("missing </" + name + ">");
    if (!lookingAtClose()) {
      if (peek() == '<') fail("unexpected element inside <" + name + ">");
      fail("unexpected text inside <" + name + ">");
    }
    pos_ += 2;
    std::string found = readName();
    skipSpace();
    if (atEnd() || peek() != '>') fail("malformed </" + found + ">");
    ++pos_;
    if (found != name) fail("wrong nesting: expected </" + name + ">, found </" + found + ">");
  }

  // Starts at '&' and appends the decoded character. pos_ stays on the '&' until the end, so
  // errors point at the reference. "&#x41;" leaves the digits "41", read in base 16 as 65, and
  // appends "A".
  void readEntity(std::string& out) {
    size_t semicolon = text_.find(';', pos_);
    // The length limit keeps a stray '&' from pairing with a semicolon far away. The longest plain
    // form, "&#1114111;", has its semicolon at offset 9 and fits easily.
    if (semicolon == std::string_view::npos || semicolon - pos_ > 12) fail("bad entity reference");
    std::string_view name = text_.substr(pos_ + 1, semicolon - pos_ - 1);
    if (name == "amp") {
      out += '&';
    } else if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "quot") {
      out += '"';
    } else if (name == "apos") {
      out += '\'';
    } else if (name.size() >= 2 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string_view digits = name.substr(hex ? 2 : 1);
      uint32_t cp = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      // The digits must be used up completely. Zero is refused because NUL is not writable text,
      // and D800 to DFFF because surrogates are not characters and have no valid UTF-8 form.
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || cp == 0 ||
          cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        fail("bad character reference &" + std::string(name) + ";");
      appendUtf8(out, cp);
    } else {
      fail("unknown entity &" + std::string(name) + ";");
    }
    pos_ = semicolon + 1;
  }

  // Character data up to the closing tag of `name` (entities, CDATA and comments allowed).
  std::string readText(const std::string& name) {
    // Builds the text piece by piece and also consumes the closing tag. Whitespace is kept, so
    // callers that want numbers or dates trim it themselves.
    std::string out;
    for (;;) {
      if (atEnd()) fail("missing </" + name + ">");
      char c = peek();
      if (c == '<') {
        if (startsWith("<![CDATA[")) {
          size_t start = pos_ + 9;
          size_t end = text_.find("]]>", start);
          if (end == std::string_view::npos) fail("unterminated CDATA section");
          // CDATA content is copied as it stands: "&amp;" inside it remains five characters.
          out.append(text_.substr(start, end - start));
          pos_ = end + 3;
          continue;
        }
        if (startsWith("<!--")) {
          pos_ += 4;
          skipPast("-->", "comment");
          continue;
        }
        // Any other '<' has to be the closing tag; a nested element such as <b> inside <string>
        // fails in this call.
        expectClose(name);
        if (!PlistValue::isWritableText(out)) fail("NUL character in <" + name + ">");
        return out;
      }
      if (c == '&') {
        readEntity(out);
        continue;
      }
      if (c == '\r') {
        // Line ends read as a single newline.
        out += '\n';
        ++pos_;
        if (!atEnd() && peek() == '\n') ++pos_;
        continue;
      }
      // Plain characters up to the next markup, reference or carriage return in one go.
      size_t end = text_.find_first_of("<&\r", pos_);
      if (end == std::string_view::npos) end = text_.size();
      out.append(text_.substr(pos_, end - pos_));
      pos_ = end;
    }
  }

  static std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
  }

  // Stricter than toInteger: apart from surrounding whitespace, the whole text must be a number in
  // range. Sign and prefix are taken off first, so "-0x10" leaves "10" in base 16 and gives -16.
  PlistValue parseInteger(std::string_view text) {
    std::string_view t = trimmed(text);
    bool negative = false;
    std::string_view digits = t;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
      negative = digits.front() == '-';
      digits.remove_prefix(1);
    }
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal and fails at the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      base = 16;
      digits.remove_prefix(2);
    }
    // Unsigned, so that 2^63, the magnitude of INT64_MIN, can be held before the sign is applied.
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
      fail("bad integer \"" + std::string(t) + "\"");
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
      if (magnitude > kMaxPositive + 1) fail("integer out of range \"" + std::string(t) + "\"");
      // 2^63 does not fit in int64_t, so INT64_MIN is returned directly instead of by negation.
      return PlistValue::makeInteger(magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min()
                                                                   : -static_cast<int64_t>(magnitude));
    }
    if (magnitude > kMaxPositive) fail("integer out of range \"" + std::string(t) + "\"");
    return PlistValue::makeInteger(static_cast<int64_t>(magnitude));
  }

  PlistValue parseReal(std::string_view text) {
    std::string_view t = trimmed(text);
    std::string_view body = t;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
      negative = body.front() == '-';
      body.remove_prefix(1);
    }
    double value = 0.0;
    auto [end, ec] = floatFromChars(body.data(), body.data() + body.size(), value);
    if (body.empty() || body.front() == '+' || body.front() == '-' || ec != std::errc() ||
        end != body.data() + body.size())
      fail("bad real \"" + std::string(t) + "\"");
    return PlistValue::makeReal(negative ? -value : value);
  }

  // Expects pos_ at the '<' of a value, with whitespace and comments already skipped by the
  // caller. Containers are handed on with the current depth, and they add one for their children.
  PlistValue parseValue(int depth) {
    if (depth > kMaxDepth) fail("nesting too deep");
    if (atEnd()) fail("missing value");
    if (peek() != '<') fail("text where a value was expected");
    if (lookingAtClose()) fail("missing value");
    size_t tagStart = pos_;
    Tag tag = readOpenTag();
    const std::string& n = tag.name;
    if (n == "dict") return tag.selfClosing ? PlistValue::makeDict() : parseDict(depth);
    if (n == "array") return tag.selfClosing ? PlistValue::makeArray() : parseArray(depth);
    if (n == "true" || n == "false") {
      // Both <true/> and <true></true> are accepted; between the tags only blanks, comments and
      // processing instructions may stand.
      if (!tag.selfClosing) {
        skipMisc(false);
        expectClose(n);
      }
      return PlistValue::makeBool(n == "true");
    }
    // A self-closing tag stands for empty text: fine for <string/> and <data/>, but an error for
    // <integer/>, <real/> and <date/>.
    std::string text = tag.selfClosing ? std::string() : readText(n);
    if (n == "string") return PlistValue::makeString(std::move(text));
    if (n == "integer") return parseInteger(text);
    if (n == "real") return parseReal(text);
    if (n == "date") {
      auto seconds = parseDate(trimmed(text));
      if (!seconds) fail("bad date \"" + text + "\"");
      return PlistValue::makeDate(*seconds);
    }
    if (n == "data") {
      auto bytes = plist_text::base64Decode(text);
      if (!bytes) fail("bad base64 data");
      return PlistValue::makeData(std::move(*bytes));
    }
    // Goes back to the opening tag so that the error names its line and not the line where the
    // element ended.
    pos_ = tagStart;
    if (n == "key") fail("<key> outside a dictionary");
    fail("unknown element <" + n + ">");
  }

  // Reads key and value pairs until </dict>. If a key occurs twice, set() keeps the first position
  // and the last value.
  PlistValue parseDict(int depth) {
    PlistValue dict = PlistValue::makeDict();
    for (;;) {
      skipMisc(false);
      if (atEnd()) fail("missing </dict>");
      if (lookingAtClose()) {
        expectClose("dict");
        return dict;
      }
      if (peek() != '<') fail("unexpected text inside <dict>");
      Tag tag = readOpenTag();
      if (tag.name != "key") fail("expected <key> inside <dict>, found <" + tag.name + ">");
      // The key is kept exactly as written, surrounding whitespace included; <key/> gives an empty
      // key.
      std::string key = tag.selfClosing ? std::string() : readText("key");
      skipMisc(false);
      // Catches a key directly before </dict>, so the message can name the key.
      if (lookingAtClose()) fail("key \"" + key + "\" has no value");
      dict.set(std::move(key), parseValue(depth + 1));
    }
  }

  // Comments and blanks are skipped before each item; parseValue deals with stray text, so no
  // separate check is needed here.
  PlistValue parseArray(int depth) {
    PlistValue array = PlistValue::makeArray();
    for (;;) {
      skipMisc(false);
      if (atEnd()) fail("missing </array>");
      if (lookingAtClose()) {
        expectClose("array");
        return array;
      }
      array.push(parseValue(depth + 1));
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

size_t lineOf(std::string_view text, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

}  // namespace

// Catches ParseError alone, so other exceptions, such as a failed allocation, pass through to the
// caller. The error text is written on failure only and left alone on success.
std::optional<PlistValue> PlistValue::fromString(std::string_view xml, std::string* error) {
  try {
    PlistParser parser(xml);
    return parser.parseDocument();
  } catch (const ParseError& e) {
    if (error) *error = "line " + std::to_string(lineOf(xml, e.offset)) + ": " + e.message;
    return std::nullopt;
  }
}

// Looks the file up first so that a missing file and an unreadable one are logged differently.
// Every failure is logged here and comes back as nullopt, without the reason.
std::optional<PlistValue> PlistValue::fromFile(const std::string& name) {
  std::string path = FileUtils::instance().fullPathForFilename(name);
  if (path.empty()) {
    LUMEN_ERROR("PropertyList: cannot read %s: file not found", name.c_str());
    return std::nullopt;
  }
  auto text = FileUtils::instance().getString(path);
  if (!text) {
    LUMEN_ERROR("PropertyList: cannot read %s: unreadable file", name.c_str());
    return std::nullopt;
  }
  std::string error;
  auto value = fromString(*text, &error);
  if (!value) LUMEN_ERROR("PropertyList: malformed %s: %s", name.c_str(), error.c_str());
  return value;
}

}  // namespace lumen
