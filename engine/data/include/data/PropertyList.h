#pragma once
// Property-list values and the XML plist reader and writer.
//
// A PlistValue is one of: dictionary (keys kept in file order), array, string, integer, real,
// boolean, date or data. Scalar reads convert freely between kinds, as text would:
//   - asString(): a string as it is, an integer as its digits, a real in the shortest form that
//     reads back to the same number, a boolean as "true"/"false", a date as ISO 8601
//     ("2024-05-01T12:00:00Z"), data as base64; containers give empty text.
//   - asInt()/asInteger(): a string like C's atoi (leading blanks, sign, digits, stops at the first
//     other character; out-of-range saturates), a real truncated toward zero, a boolean as 1/0,
//     a date through its text (its year).
//   - asDouble()/asFloat(): a string like C's atof, an integer or boolean as its number.
//   - asBool(): a boolean as it is; a string is true for "true"/"yes" (any case) or a non-zero
//     number; numbers are true when non-zero.
//   Data, arrays and dictionaries read as 0, 0.0 and false.
// Keyed reads on a missing key (or on a value that is not a dictionary) give 0, 0.0, false or
// empty text. The *AtPath lookups walk nested dictionaries and give the absent result as soon as a
// dictionary on the path is missing.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Json.h"

namespace lumen {

class PlistValue {
 public:
  enum class Type { String, Integer, Real, Boolean, Date, Data, Array, Dict };
  using Entry = std::pair<std::string, PlistValue>;

  // An empty string.
  PlistValue() = default;

  static PlistValue makeString(std::string text);
  static PlistValue makeInteger(int64_t value);
  static PlistValue makeReal(double value);
  static PlistValue makeBool(bool value);
  // Seconds since 1970-01-01T00:00:00Z.
  static PlistValue makeDate(int64_t secondsSinceEpoch);
  static PlistValue makeData(std::vector<uint8_t> bytes);
  static PlistValue makeArray();
  static PlistValue makeDict();

  // Reads a plist file found through FileUtils' search paths (or an absolute path). A missing,
  // unreadable or malformed file gives nullopt and one log line naming the file and the reason.
  static std::optional<PlistValue> fromFile(const std::string& name);
  // Parses XML plist text. On failure returns nullopt and, if asked, "line N: reason" in *error.
  static std::optional<PlistValue> fromString(std::string_view xml, std::string* error = nullptr);

  // The value as a complete XML plist document. Whatever fromString() accepts is written so that
  // fromString() reads it back as the same value. XML has no form for a NUL character: text
  // holding one cannot be written (see writable()), and toXml() leaves such characters out.
  std::string toXml() const;
  // Writes toXml() to path atomically; false (and a logged error) on failure or when the value is
  // not writable().
  bool writeToFile(const std::string& path) const;
  // Whether every key and string in the value can be written; if not, names the first one in *why.
  bool writable(std::string* why = nullptr) const;
  // Text that a key or string may hold in a written plist (anything without a NUL character).
  static bool isWritableText(std::string_view text) { return text.find('\0') == std::string_view::npos; }

  Type type() const { return type_; }
  bool isDict() const { return type_ == Type::Dict; }
  bool isArray() const { return type_ == Type::Array; }
  bool isString() const { return type_ == Type::String; }
  bool isInteger() const { return type_ == Type::Integer; }
  bool isReal() const { return type_ == Type::Real; }
  bool isBool() const { return type_ == Type::Boolean; }
  bool isDate() const { return type_ == Type::Date; }
  bool isData() const { return type_ == Type::Data; }

  // Scalar conversions (see the top of this file).
  std::string asString() const;
  int asInt() const;
  int64_t asInteger() const;
  double asDouble() const;
  float asFloat() const { return static_cast<float>(asDouble()); }
  bool asBool() const;
  // Raw payloads: the bytes of a data value, the seconds of a date (empty / 0 otherwise).
  const std::vector<uint8_t>& dataBytes() const { return bytes_; }
  int64_t dateSeconds() const { return type_ == Type::Date ? integer_ : 0; }

  // Number of entries of a dictionary or elements of an array; 0 for scalars.
  size_t size() const;

  // Dictionary access. Entries are in insertion (file) order.
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<std::string> keys() const;
  bool hasKey(std::string_view key) const;
  // The value under key, or null when absent or when this is not a dictionary.
  const PlistValue* valueForKey(std::string_view key) const;
  PlistValue* valueForKey(std::string_view key);
  // Like valueForKey, but null unless the value is a dictionary / an array.
  const PlistValue* dictForKey(std::string_view key) const;
  const PlistValue* arrayForKey(std::string_view key) const;
  std::string stringForKey(std::string_view key) const;
  int intForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  float floatForKey(std::string_view key) const { return static_cast<float>(doubleForKey(key)); }
  bool boolForKey(std::string_view key) const;
  // Sets key (replacing an existing value in its place); turns a non-dictionary into an empty one first.
  PlistValue& set(std::string key, PlistValue value);
  bool remove(std::string_view key);

  // Nested lookups: every key but the last names a dictionary; null / absent result when any is missing.
  const PlistValue* valueAtPath(std::initializer_list<std::string_view> path) const;
  std::optional<std::string> stringAtPath(std::initializer_list<std::string_view> path) const;
  int intAtPath(std::initializer_list<std::string_view> path) const;
  double doubleAtPath(std::initializer_list<std::string_view> path) const;
  bool boolAtPath(std::initializer_list<std::string_view> path) const;

  // Array access.
  const std::vector<PlistValue>& items() const { return items_; }
  // The element at index, or null when out of range or not an array.
  const PlistValue* itemAt(size_t index) const;
  // Appends; turns a non-array into an empty one first.
  void push(PlistValue value);

  // The value as JSON (dates and data become their text forms).
  Json toJson() const;

  bool operator==(const PlistValue& other) const;

 private:
  void rebuildIndex();
  void writeXml(std::string& out, int depth) const;

  Type type_ = Type::String;
  bool bool_ = false;
  int64_t integer_ = 0;  // integers and dates
  double real_ = 0.0;
  std::string string_;
  std::vector<uint8_t> bytes_;
  std::vector<PlistValue> items_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> index_;  // key -> position in entries_
};

// Text helpers shared with the user-defaults store.
namespace plist_text {
// C-style conversions of text (see the top of this file).
int64_t toInteger(std::string_view text);
double toDouble(std::string_view text);
bool toBool(std::string_view text);
// Shortest decimal form of a number that reads back to the same value.
std::string formatReal(double value);
std::string formatReal(float value);
std::string base64Encode(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);
}  // namespace plist_text

}  // namespace lumen
