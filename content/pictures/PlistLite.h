#pragma once
// Property-list reading for the picture generator and its checks, on top of the engine's XML plist
// reader. Value is a plain tree of a parsed document for code that walks it field by field.

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/PropertyList.h"

namespace qb::plist {

// Reads an XML plist file; nullopt (with a reason) when it is missing or malformed.
std::optional<lumen::PlistValue> readFile(const std::string& path, std::string* error = nullptr);

struct Value {
  enum class Kind { None, Dict, Array, String, Integer, Real, Bool };
  Kind kind = Kind::None;
  std::string text;  // string, or the text of a number
  double number = 0;
  bool flag = false;
  std::vector<std::pair<std::string, Value>> dict;  // in file order
  std::vector<Value> array;

  // Declared here and defined beside the parser, so that asking whether Value is destructible
  // never needs the pair type above while that type is still being defined (clang rejects it).
  Value() = default;
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;
  ~Value();

  const Value* get(const std::string& key) const;
  const Value* path(std::initializer_list<std::string> keys) const;
  double asNumber(double fallback = 0) const;
  bool isNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
};

// Parses a property list document; nullopt (with a reason) when it is not one.
std::optional<Value> parse(const std::string& xml, std::string* error = nullptr);
std::optional<Value> parseFile(const std::string& path, std::string* error = nullptr);

}  // namespace qb::plist
