/*
 * Stores JSON values, writes them as text and parses text back. Lookups, set() and has() share
 * findMember(), which scans small objects and uses a key index for larger ones. Writing recurses
 * through the tree into one output string. Parsing is recursive descent over a single position:
 * value() picks a rule by the first character, the array and object rules call it again for their
 * contents, and a failure leaves a message that run() turns into an empty result.
 */
#include "base/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "Escape.h"
#include "base/FloatChars.h"
#include "base/Utf8.h"

namespace lumen {

Json* Json::findMember(const std::string& key) {
  if (type_ != Type::Object) return nullptr;
  // Once the index exists it covers each member, so a miss here is final and needs no scan.
  if (!index_.empty()) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &object_[it->second].second;
  }
  for (auto& [k, v] : object_)
    if (k == key) return &v;
  return nullptr;
}

const Json* Json::findMember(const std::string& key) const {
  // Dropping const is harmless: the other overload changes nothing, and the result becomes const
  // again.
  return const_cast<Json*>(this)->findMember(key);
}

Json& Json::set(const std::string& key, Json value) {
  // Setting a key on any other type discards the old value and starts an empty object.
  if (type_ != Type::Object) {
    *this = object();
  }
  if (Json* existing = findMember(key)) {
    *existing = std::move(value);
    // The returned reference points into object_, so adding another key later may invalidate it.
    return *existing;
  }
  object_.emplace_back(key, std::move(value));
  // Small objects are scanned; from a few dozen members on, a key index keeps building and reading
  // an object linear in its keys.
  constexpr size_t kIndexedFrom = 32;
  if (!index_.empty()) {
    // From now on each new member must be indexed as well, or findMember() would miss it.
    index_.emplace(key, object_.size() - 1);
  } else if (object_.size() >= kIndexedFrom) {
    // Reached once, when the 32nd member has been added: positions 0 to 31 are indexed together,
    // and the 33rd takes the branch above.
    index_.reserve(object_.size() * 2);
    for (size_t i = 0; i < object_.size(); ++i) index_.emplace(object_[i].first, i);
  }
  return object_.back().second;
}

const Json& Json::operator[](const std::string& key) const {
  // A shared null lets lookups be chained through absent members without a check at each step.
  static const Json null;
  const Json* member = findMember(key);
  return member ? *member : null;
}

bool Json::has(const std::string& key) const {
  return findMember(key) != nullptr;
}

void Json::push(Json value) {
  // As with set(), a value of another type is replaced, here by an empty array.
  if (type_ != Type::Array) *this = array();
  array_.push_back(std::move(value));
}

const Json& Json::operator[](size_t index) const {
  static const Json null;
  if (type_ != Type::Array || index >= array_.size()) return null;
  return array_[index];
}

size_t Json::size() const {
  if (type_ == Type::Array) return array_.size();
  if (type_ == Type::Object) return object_.size();
  return 0;
}

namespace {

void writeString(std::string& out, const std::string& s) {
  out += '"';
  appendEscaped(out, s, EscapeStyle::JsonString);
  out += '"';
}

// The type of v sets the precision: 0.1f passed as a float gives 0.1, but widened to double it
// would give 0.10000000149011612.
template <typename T>
void writeShortest(std::string& out, T v) {
  if (!std::isfinite(v)) {
    out += "0";
    return;
  }
  char buf[64];
  std::to_chars_result written;
  if constexpr (std::is_floating_point_v<T>)
    written = floatToChars(buf, buf + sizeof buf, v);
  else
    written = std::to_chars(buf, buf + sizeof buf, v);
  auto [end, ec] = written;
  if (ec != std::errc()) {
    out += "0";
    return;
  }
  out.append(buf, end);
}

// Parses one text, once. Rules expect pos_ on their first character and leave it just past what
// they read; after a failure the position serves only the message.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  std::optional<Json> run(std::string* error) {
    auto v = value();
    skipSpace();
    // A complete value is not enough: "1 2" parses the 1 and is then refused here.
    if (v && pos_ != s_.size()) fail("trailing characters");
    if (!error_.empty()) {
      if (error) *error = error_;
      return std::nullopt;
    }
    return v;
  }

 private:
  void fail(const std::string& what) {
    // The first message wins, and the offset is wherever pos_ stands at the call.
    if (error_.empty()) error_ = what + " at offset " + std::to_string(pos_);
  }
  void skipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }
  bool literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    // What follows the word is not looked at: "nullx" matches here, and the caller then stumbles
    // over the x.
    if (s_.compare(pos_, n, word) == 0) {
      pos_ += n;
      return true;
    }
    return false;
  }
  std::optional<Json> value() {
    // Bounds the recursion so that deep input cannot exhaust the stack. Scalars count as a level
    // too: 199 arrays around a number pass, 200 do not.
    if (++depth_ > 200) {
      fail("nesting too deep");
      return std::nullopt;
    }
    skipSpace();
    std::optional<Json> result;
    if (pos_ >= s_.size()) {
      fail("unexpected end");
    } else if (s_[pos_] == '{') {
      result = object();
    } else if (s_[pos_] == '[') {
      result = arrayValue();
    } else if (s_[pos_] == '"') {
      std::string str;
      if (string(str)) result = Json(std::move(str));
    } else if (literal("true")) {
      result = Json(true);
    } else if (literal("false")) {
      result = Json(false);
    } else if (literal("null")) {
      result = Json();
    } else {
      // Anything unrecognised ends up here as well, and number() reports it as an unexpected
      // character.
      result = number();
    }
    --depth_;
    return result;
  }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  std::optional<Json> number() {
    const size_t start = pos_;
    // Returns how many digits were passed, so that callers can insist on at least one.
    auto digits = [&] {
      const size_t from = pos_;
      while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
      return pos_ - from;
    };
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    if (pos_ >= s_.size() || !isDigit(s_[pos_])) {
      // An unmoved position means there was not even a minus sign, so this was no number at all.
      fail(pos_ == start ? "unexpected character" : "bad number");
      return std::nullopt;
    }
    if (s_[pos_] == '0') {
      ++pos_;
      if (pos_ < s_.size() && isDigit(s_[pos_])) {
        fail("bad number (leading zero)");
        return std::nullopt;
      }
    } else {
      digits();
    }
    bool integral = true;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      integral = false;
      if (digits() == 0) {
        fail("bad number (no digits after the point)");
        return std::nullopt;
      }
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      integral = false;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (digits() == 0) {
        fail("bad number (no exponent digits)");
        return std::nullopt;
      }
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + pos_;
    if (integral) {
      // An integer too large for 64 bits, such as 9223372036854775808, falls through and is read
      // as a double.
      long long i = 0;
      auto [end, ec] = std::from_chars(first, last, i);
      if (ec == std::errc() && end == last) return Json(i);
    }
    double v = 0;
    auto [end, ec] = floatFromChars(first, last, v);
    if (ec != std::errc() || end != last || !std::isfinite(v)) {
      // Goes back so that the reported offset is the start of the number, not its end.
      pos_ = start;
      fail("number out of range");
      return std::nullopt;
    }
    return Json(v);
  }
  // Each digit shifts the earlier ones up by four bits: "00e9" gives 0xE9. The result is usable
  // only when this returns true.
  bool hex4(unsigned& cp) {
    if (pos_ + 4 > s_.size()) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      cp <<= 4;
      if (c >= '0' && c <= '9')
        cp |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        cp |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        cp |= static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }
  bool string(std::string& out) {
    ++pos_;  // opening quote
    while (pos_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) {
        fail("control character in a string");
        return false;
      }
      if (c >= 0x80) {
        const size_t n = utf8SequenceLength(s_, pos_);
        if (n == 0) {
          fail("malformed UTF-8 in a string");
          return false;
        }
        out.append(s_, pos_, n);
        pos_ += n;
        continue;
      }
      ++pos_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      // A backslash as the last character leaves nothing to escape and counts as an unterminated
      // string.
      if (pos_ >= s_.size()) break;
      char e = s_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned cp;
          if (!hex4(cp)) {
            fail("bad \\u escape");
            return false;
          }
          // A low surrogate is valid only after a high one, which would have consumed it below.
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("unpaired surrogate in \\u escape");
            return false;
          }
          if (cp >= 0xD800 && cp < 0xDC00) {
            unsigned lo;
            if (s_.compare(pos_, 2, "\\u") != 0 || (pos_ += 2, !hex4(lo)) || lo < 0xDC00 || lo > 0xDFFF) {
              fail("unpaired surrogate in \\u escape");
              return false;
            }
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          fail("bad escape");
          return false;
      }
    }
    fail("unterminated string");
    return false;
  }
  std::optional<Json> arrayValue() {
    ++pos_;
    Json a = Json::array();
    skipSpace();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return a;
    }
    while (true) {
      auto v = value();
      // A trailing comma fails here: after "[1," the next value() meets the bracket and finds no
      // value.
      if (!v) return std::nullopt;
      a.push(std::move(*v));
      skipSpace();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        return a;
      }
      fail("expected , or ]");
      return std::nullopt;
    }
  }
  std::optional<Json> object() {
    ++pos_;
    Json o = Json::object();
    skipSpace();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return o;
    }
    while (true) {
      skipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '"') {
        fail("expected key");
        return std::nullopt;
      }
      std::string key;
      if (!string(key)) return std::nullopt;
      skipSpace();
      if (pos_ >= s_.size() || s_[pos_] != ':') {
        fail("expected :");
        return std::nullopt;
      }
      ++pos_;
      auto v = value();
      if (!v) return std::nullopt;
      // A repeated key overwrites the earlier value in its first place: {"a":1,"b":2,"a":3}
      // becomes {"a":3,"b":2}.
      o.set(key, std::move(*v));
      skipSpace();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        return o;
      }
      fail("expected , or }");
      return std::nullopt;
    }
  }

  // A reference, not a copy: the text must outlive the parser.
  const std::string& s_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::string error_;
};

}  // namespace

void Json::write(std::string& out) const {
  switch (type_) {
    case Type::Null:
      out += "null";
      break;
    case Type::Bool:
      out += bool_ ? "true" : "false";
      break;
    case Type::Number:
      // Integers are written from integer_, since a double is exact only up to 2^53:
      // 9007199254740993 would come out ending in 2.
      if (form_ == Form::Integer)
        out += std::to_string(integer_);
      else if (form_ == Form::Float)
        writeShortest(out, static_cast<float>(number_));
      else
        writeShortest(out, number_);
      break;
    case Type::String:
      writeString(out, string_);
      break;
    case Type::Array:
      out += '[';
      for (size_t i = 0; i < array_.size(); ++i) {
        if (i) out += ',';
        array_[i].write(out);
      }
      out += ']';
      break;
    case Type::Object:
      out += '{';
      for (size_t i = 0; i < object_.size(); ++i) {
        if (i) out += ',';
        writeString(out, object_[i].first);
        out += ':';
        object_[i].second.write(out);
      }
      out += '}';
      break;
  }
}

std::string Json::dump() const {
  std::string out;
  write(out);
  return out;
}

std::optional<Json> Json::parse(const std::string& text, std::string* error) {
  return Parser(text).run(error);
}

}  // namespace lumen
