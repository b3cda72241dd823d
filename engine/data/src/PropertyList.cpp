/*
 * Implements the property list value, a tagged type in which type_ says which member holds the
 * content; dates share integer_ with integers. The converting readers fall back to zero, false or
 * empty text rather than fail. A dict keeps its pairs in entries_ in insertion order, while index_
 * maps each key to its position there, so code that moves entries must also update index_.
 * Pointers and references handed out lead into these vectors, and adding or removing elements can
 * invalidate them.
 */
#include "data/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "PlistDate.h"
#include "base/Log.h"

namespace lumen {

// Does not set type_, so it relies on a default-constructed value being a String.
PlistValue PlistValue::makeString(std::string text) {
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
      return plist_date::format(integer_);
    case Type::Data:
      return plist_text::base64Encode(bytes_);
    case Type::Array:
    case Type::Dict:
      break;
  }
  return {};
}

int64_t PlistValue::asInteger() const {
  switch (type_) {
    case Type::Integer:
      return integer_;
    case Type::Boolean:
      return bool_ ? 1 : 0;
    case Type::Real: {
      if (std::isnan(real_)) return 0;
      // 2^63 is exact as a double, while INT64_MAX is not and would round up to it. Hence >= at
      // the top but < at the bottom, where -2^63 itself fits. A cast from outside this range is
      // undefined.
      constexpr double kLimit = 9223372036854775808.0;  // 2^63
      if (real_ >= kLimit) return std::numeric_limits<int64_t>::max();
      if (real_ < -kLimit) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(real_);
    }
    case Type::String:
    case Type::Date:
      // A date goes through its text form and toInteger stops at the first '-', so
      // 2024-05-01T00:00:00Z gives 2024, not a count of seconds.
      return plist_text::toInteger(asString());
    case Type::Data:
    case Type::Array:
    case Type::Dict:
      break;
  }
  return 0;
}

int PlistValue::asInt() const {
  int64_t v = asInteger();
  // Clamps so that narrowing cannot change the sign: with a 32-bit int, 3000000000 becomes
  // 2147483647.
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

double PlistValue::asDouble() const {
  switch (type_) {
    case Type::Real:
      return real_;
    case Type::Integer:
      // Integers beyond 2^53 in magnitude may be rounded to a nearby double.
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

bool PlistValue::asBool() const {
  switch (type_) {
    case Type::Boolean:
      return bool_;
    case Type::Integer:
      return integer_ != 0;
    case Type::Real:
      return real_ != 0.0;
    case Type::String:
      // Words count here as well as numbers, so "yes" is true although asInteger gives 0 for it.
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

std::vector<std::string> PlistValue::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [key, value] : entries_) out.push_back(key);
  return out;
}

bool PlistValue::hasKey(std::string_view key) const {
  return valueForKey(key) != nullptr;
}

// Null means either a missing key or a value that is not a dict. The pointer leads into entries_
// and may dangle after a set that adds a key, or after a remove.
const PlistValue* PlistValue::valueForKey(std::string_view key) const {
  if (type_ != Type::Dict) return nullptr;
  auto it = index_.find(std::string(key));
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

PlistValue* PlistValue::valueForKey(std::string_view key) {
  // Dropping const is allowed because this object is non-const here. The key is not exposed, so
  // changes made through the pointer cannot upset index_.
  return const_cast<PlistValue*>(static_cast<const PlistValue*>(this)->valueForKey(key));
}

const PlistValue* PlistValue::dictForKey(std::string_view key) const {
  const PlistValue* v = valueForKey(key);
  return v && v->isDict() ? v : nullptr;
}

const PlistValue* PlistValue::arrayForKey(std::string_view key) const {
  const PlistValue* v = valueForKey(key);
  return v && v->isArray() ? v : nullptr;
}

// A missing key and an empty string look the same here; hasKey tells them apart.
std::string PlistValue::stringForKey(std::string_view key) const {
  const PlistValue* v = valueForKey(key);
  return v ? v->asString() : std::string();
}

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

PlistValue& PlistValue::set(std::string key, PlistValue value) {
  // A value of another type becomes an empty dict and loses its content.
  if (type_ != Type::Dict) *this = makeDict();
  auto it = index_.find(key);
  if (it != index_.end()) {
    // Replaced in place: the key keeps its position, so index_ still holds.
    entries_[it->second].second = std::move(value);
    return entries_[it->second].second;
  }
  // Must come before emplace_back: entries_.size() is still the new entry's position, 2 when two
  // entries exist, and key is copied here before the next line moves it away.
  index_.emplace(key, entries_.size());
  entries_.emplace_back(std::move(key), std::move(value));
  return entries_.back().second;
}

bool PlistValue::remove(std::string_view key) {
  if (type_ != Type::Dict) return false;
  auto it = index_.find(std::string(key));
  if (it == index_.end()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
  // Erasing shifts the later entries: removing "a" from a, b, c moves b from 1 to 0, which leaves
  // the old positions wrong.
  rebuildIndex();
  return true;
}

void PlistValue::rebuildIndex() {
  index_.clear();
  // If a key occurred twice, the later position would win.
  for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].first] = i;
}

// An empty path returns this value itself. Each step but the last must reach a dict; the last may
// reach a value of any type.
const PlistValue* PlistValue::valueAtPath(std::initializer_list<std::string_view> path) const {
  const PlistValue* current = this;
  for (std::string_view key : path) {
    if (!current || !current->isDict()) return nullptr;
    current = current->valueForKey(key);
  }
  return current;
}

// Unlike stringForKey, this tells a missing value, nullopt, from an empty string. An array or dict
// at the end of the path also gives an empty string.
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

void PlistValue::push(PlistValue value) {
  // As in set, content of another type is dropped first.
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
      // JSON has no infinity or NaN, so those go out as text.
      return std::isfinite(real_) ? Json(real_) : Json(asString());
    case Type::Boolean:
      return Json(bool_);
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

bool PlistValue::operator==(const PlistValue& other) const {
  // Nothing is converted for the comparison: Integer 1 and Real 1.0 differ.
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::String:
      return string_ == other.string_;
    case Type::Integer:
    case Type::Date:
      return integer_ == other.integer_;
    case Type::Real:
      // NaN is unequal to itself, so setLocked in UserDefault takes storing it again as a change.
      return real_ == other.real_;
    case Type::Boolean:
      return bool_ == other.bool_;
    case Type::Data:
      return bytes_ == other.bytes_;
    case Type::Array:
      return items_ == other.items_;
    case Type::Dict:
      // Compared in stored order, so the same pairs inserted in another order make unequal dicts.
      // index_ follows from entries_ and needs no comparison.
      return entries_ == other.entries_;
  }
  return false;
}

}  // namespace lumen
