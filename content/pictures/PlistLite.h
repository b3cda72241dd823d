#pragma once
// A small XML property-list reader and writer: enough for the positions the data part writes, the
// translations the text part writes, and the particle files this generator writes.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb::plist {

struct Value {
  enum class Kind { None, Dict, Array, String, Integer, Real, Bool };
  Kind kind = Kind::None;
  std::string text;  // string, or the literal of a number
  double number = 0;
  bool flag = false;
  std::vector<std::pair<std::string, Value>> dict;  // in file order
  std::vector<Value> array;

  const Value* get(const std::string& key) const;
  const Value* path(std::initializer_list<std::string> keys) const;
  double asNumber(double fallback = 0) const;
  bool isNumber() const { return kind == Kind::Integer || kind == Kind::Real; }

  static Value str(std::string s);
  static Value real(double d);
  static Value integer(long long i);
  static Value boolean(bool b);
  static Value arr(std::vector<Value> items);
  Value& set(const std::string& key, Value v);  // for dictionaries, keeps insertion order
};

// Parses a property list document; nullopt (with a reason) when it is not one.
std::optional<Value> parse(const std::string& xml, std::string* error = nullptr);
std::optional<Value> parseFile(const std::string& path, std::string* error = nullptr);
// Writes a document; reals are written with up to six significant decimals so output is stable.
std::string write(const Value& root);

}  // namespace qb::plist
