#pragma once
// A small JSON value with insertion-ordered objects, a compact writer and a strict parser.
// Used for the driver's dumps and event records.
//
// Numbers are written in the shortest form that reads back exactly: integers given as integers
// (up to 64 bits) as their digits, floats and doubles in the shortest decimal form of their own
// precision (0.1f as 0.1). Infinities and NaN have no JSON form and are written as 0. Strings are
// written as UTF-8 with the escapes JSON requires; malformed UTF-8 is written as U+FFFD, so the
// output always parses. The parser follows RFC 8259 strictly: no NaN, infinities, hexadecimal,
// leading '+', '.5' or '5.'; no raw control characters or malformed UTF-8 in strings; escaped
// surrogates must come in pairs.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumen {

class Json {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };
  using Array = std::vector<Json>;
  using Object = std::vector<std::pair<std::string, Json>>;

  Json() = default;
  Json(std::nullptr_t) {}
  Json(bool b) : type_(Type::Bool), bool_(b) {}
  Json(int v) : Json(static_cast<long long>(v)) {}
  Json(unsigned v) : Json(static_cast<long long>(v)) {}
  Json(long v) : Json(static_cast<long long>(v)) {}
  Json(long long v)
      : type_(Type::Number), form_(Form::Integer), number_(static_cast<double>(v)), integer_(v) {}
  Json(float v) : type_(Type::Number), form_(Form::Float), number_(v) {}
  Json(double v) : type_(Type::Number), number_(v) {}
  Json(const char* s) : type_(Type::String), string_(s ? s : "") {}
  Json(std::string s) : type_(Type::String), string_(std::move(s)) {}
  Json(Array a) : type_(Type::Array), array_(std::move(a)) {}

  static Json array() { return Json(Array{}); }
  static Json object() {
    Json j;
    j.type_ = Type::Object;
    return j;
  }

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isObject() const { return type_ == Type::Object; }
  bool isArray() const { return type_ == Type::Array; }
  bool isString() const { return type_ == Type::String; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isBool() const { return type_ == Type::Bool; }

  bool asBool() const { return type_ == Type::Bool ? bool_ : false; }
  double asNumber() const { return type_ == Type::Number ? number_ : 0.0; }
  // Whether the number is held exactly as a 64-bit integer (given as one, or parsed from digits
  // without fraction or exponent that fit), and that integer.
  bool isInteger() const { return type_ == Type::Number && form_ == Form::Integer; }
  long long asInteger() const { return isInteger() ? integer_ : static_cast<long long>(0); }
  const std::string& asString() const { return string_; }
  const Array& items() const { return array_; }
  Array& items() { return array_; }
  const Object& members() const { return object_; }

  // Object access: set replaces an existing key, keeping its place.
  Json& set(const std::string& key, Json value);
  // Returns the member or a shared null value when absent (or not an object).
  const Json& operator[](const std::string& key) const;
  bool has(const std::string& key) const;
  // Array access.
  void push(Json value);
  const Json& operator[](size_t index) const;
  size_t size() const;

  std::string dump() const;
  static std::optional<Json> parse(const std::string& text, std::string* error = nullptr);

 private:
  void write(std::string& out) const;
  Json* findMember(const std::string& key);
  const Json* findMember(const std::string& key) const;
  enum class Form { Double, Float, Integer };
  Type type_ = Type::Null;
  Form form_ = Form::Double;
  bool bool_ = false;
  double number_ = 0.0;
  long long integer_ = 0;
  std::string string_;
  Array array_;
  Object object_;
  // Key -> position in object_, kept once an object has grown past a few dozen members.
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace lumen
