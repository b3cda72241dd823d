/*
 * Turns property-list text or files into either the engine's own value or a separate Value tree.
 * The engine does the parsing, then treeOf copies its result recursively, keeping dictionary order
 * and folding strings, dates and data into one kind. A failed read or parse comes back as nullopt
 * with an optional reason, while lookups on a finished tree answer with nullptr or a fallback.
 */
#include "PlistLite.h"

#include <cstdlib>

#include "data/FileUtils.h"

namespace qb::plist {

std::optional<lumen::PlistValue> readFile(const std::string& path, std::string* error) {
  auto text = lumen::FileUtils::instance().getString(path);
  if (!text) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  std::string reason;
  auto value = lumen::PlistValue::fromString(*text, &reason);
  if (!value && error) *error = path + ": " + reason;
  return value;
}

Value::~Value() = default;

const Value* Value::get(const std::string& key) const {
  // A linear scan in stored order, so the first of two equal keys wins.
  for (const auto& [k, v] : dict)
    if (k == key) return &v;
  return nullptr;
}

const Value* Value::path(std::initializer_list<std::string> keys) const {
  const Value* v = this;
  for (const auto& k : keys) {
    // Tested before each step, so a missing key or a non-dictionary midway gives nullptr. An empty
    // key list returns this node itself.
    if (!v || v->kind != Kind::Dict) return nullptr;
    v = v->get(k);
  }
  return v;
}

double Value::asNumber(double fallback) const {
  if (isNumber()) return number;
  if (kind == Kind::String) {
    char* end = nullptr;
    // strtod reads the longest numeric prefix, so "12px" gives 12. Text without one leaves end at
    // the start and the fallback is returned.
    double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str()) return d;
  }
  return fallback;
}

namespace {

Value treeOf(const lumen::PlistValue& p) {
  using Type = lumen::PlistValue::Type;
  Value v;
  switch (p.type()) {
    case Type::Dict:
      v.kind = Value::Kind::Dict;
      for (const auto& [key, child] : p.entries()) v.dict.emplace_back(key, treeOf(child));
      break;
    case Type::Array:
      v.kind = Value::Kind::Array;
      for (const auto& child : p.items()) v.array.push_back(treeOf(child));
      break;
    case Type::Integer:
    case Type::Real:
      v.kind = p.isInteger() ? Value::Kind::Integer : Value::Kind::Real;
      v.text = p.asString();
      v.number = p.asDouble();
      break;
    case Type::Boolean:
      v.kind = Value::Kind::Bool;
      v.flag = p.asBool();
      break;
    case Type::String:
    case Type::Date:
    case Type::Data:
      v.kind = Value::Kind::String;
      v.text = p.asString();
      break;
  }
  return v;
}

}  // namespace

std::optional<Value> parse(const std::string& xml, std::string* error) {
  auto value = lumen::PlistValue::fromString(xml, error);
  if (!value) return std::nullopt;
  return treeOf(*value);
}

std::optional<Value> parseFile(const std::string& path, std::string* error) {
  auto value = readFile(path, error);
  if (!value) return std::nullopt;
  return treeOf(*value);
}

}  // namespace qb::plist
