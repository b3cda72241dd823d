/*
 * Turns property-list XML into a PlistValue tree by recursive descent, in one forward pass over
 * the text. fromFile finds and loads the file and hands its text to fromString, which runs one
 * PlistParser over it. The parser's methods share a single cursor, pos_, and each leaves it just
 * past what it consumed, so the order of the calls is the grammar. The first fault throws a
 * ParseError, which fromString turns into a message with a line number, so a caller gets a whole
 * tree or nothing.
 */
#include <charconv>
#include <cstring>
#include <limits>

#include "PlistDate.h"
#include "base/FloatChars.h"
#include "base/Log.h"
#include "base/Utf8.h"
#include "data/FileUtils.h"
#include "data/PropertyList.h"

namespace lumen {

// The XML reader of property lists: a strict parser of the documents the writer makes and of
// those other tools write (comments, entities, character references, CDATA).

namespace {

// Thrown by PlistParser::fail and caught by type in fromString. It does not derive from
// std::exception, so a handler for that would miss it. The offset is in bytes from the start of
// the text, byte-order mark included, as lineOf expects.
struct ParseError {
  size_t offset;
  std::string message;
};

// Good for one document, since pos_ is not rewound. It holds a view, so the text must outlive the
// parser. pos_ stays at or below text_.size(); startsWith relies on that, because substr throws
// for a start beyond the end.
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
    // An element with nothing but space or comments inside is refused like <plist/>. A second
    // value after the first is caught by expectClose below as an unexpected element.
    if (lookingAtClose()) fail("empty <plist>");
    PlistValue value = parseValue(0);
    skipMisc(false);
    expectClose("plist");
    skipMisc(false);
    if (!atEnd()) fail("content after </plist>");
    return value;
  }

 private:
  struct Tag {
    std::string name;
    // When true no closing tag follows, so the caller must not go on to readText or expectClose
    // for this element.
    bool selfClosing = false;
  };

  // Bounds the recursion between parseValue, parseDict and parseArray, so that deeply nested input
  // ends in an error and not in an exhausted stack. The value directly inside <plist> has depth 0.
  static constexpr int kMaxDepth = 256;

  // Reports the current pos_, so where the cursor stands at the call decides which line the user
  // is told. It does not return, which is why callers can use a checked value straight after it.
  [[noreturn]] void fail(std::string message) const { throw ParseError{pos_, std::move(message)}; }
  bool atEnd() const { return pos_ >= text_.size(); }
  // Needs !atEnd(): there is no bounds check here.
  char peek() const { return text_[pos_]; }
  bool startsWith(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  // Bytes from 0x80 up are accepted so that UTF-8 names are read whole. The cast matters where
  // char is signed, as such bytes would be negative there.
  static bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
  }

  void skipSpace() {
    while (!atEnd() && isSpace(peek())) ++pos_;
  }

  void skipPast(std::string_view terminator, const char* what) {
    size_t end = text_.find(terminator, pos_);
    if (end == std::string_view::npos) fail(std::string("unterminated ") + what);
    pos_ = end + terminator.size();
  }

  // Whitespace, comments and processing instructions; in the prolog also the DOCTYPE.
  void skipMisc(bool prolog) {
    for (;;) {
      skipSpace();
      if (startsWith("<!--")) {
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

  // A '>' ends the declaration only outside quotes and brackets. In <!DOCTYPE plist [<!ENTITY a
  // "x>y">]> the first is quoted, the second comes at bracket depth 1, and the third ends it.
  // Entities declared there are not kept; readEntity knows just its five names.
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
      // Attributes are checked for form and dropped. The value is skipped by searching for its own
      // quote character, so a '>' or '/' inside it does not end the tag.
      readName();
      skipSpace();
      if (atEnd() || peek() != '=') fail("malformed attribute in <" + tag.name + ">");
      ++pos_;
      skipSpace();
      if (atEnd() || (peek() != '"' && peek() != '\'')) fail("unquoted attribute in <" + tag.name + ">");
      char quote = peek();
      ++pos_;
      size_t end = text_.find(quote, pos_);
      if (end == std::string_view::npos) fail("unterminated attribute in <" + tag.name + ">");
      pos_ = end + 1;
    }
  }

  bool lookingAtClose() const { return startsWith("</"); }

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
    // Compared after the whole tag is read, so that the message can name both tags.
    if (found != name) fail("wrong nesting: expected </" + name + ">, found </" + found + ">");
  }

  // Starts at the '&', and pos_ moves only on success, so errors point at the reference itself.
  void readEntity(std::string& out) {
    size_t semicolon = text_.find(';', pos_);
    // The length limit keeps a stray '&' from pairing with a semicolon far away. The longest plain
    // form, &#x10FFFF;, has its semicolon 9 bytes on and fits.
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
      // The end check refuses trailing junk such as &#12z;, and ec catches numbers too large for
      // 32 bits. Zero, surrogates and values above 0x10FFFF are not characters that may be
      // encoded. Both &#65; and &#x41; give "A".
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
    std::string out;
    for (;;) {
      if (atEnd()) fail("missing </" + name + ">");
      char c = peek();
      if (c == '<') {
        if (startsWith("<![CDATA[")) {
          size_t start = pos_ + 9;
          size_t end = text_.find("]]>", start);
          if (end == std::string_view::npos) fail("unterminated CDATA section");
          out.append(text_.substr(start, end - start));
          pos_ = end + 3;
          continue;
        }
        if (startsWith("<!--")) {
          pos_ += 4;
          skipPast("-->", "comment");
          continue;
        }
        // Any other '<' has to be the closing tag, so a child element inside text is an error
        // raised by expectClose.
        expectClose(name);
        if (!PlistValue::isWritableText(out)) fail("NUL character in <" + name + ">");
        return out;
      }
      if (c == '&') {
        readEntity(out);
        continue;
      }
      // "\r\n" and a lone "\r" both become "\n". A carriage return written as &#13; survives,
      // because readEntity appends it directly.
      if (c == '\r') {
        // Line ends read as a single newline.
        out += '\n';
        ++pos_;
        if (!atEnd() && peek() == '\n') ++pos_;
        continue;
      }
      // Plain characters up to the next markup, reference or carriage return in one go.
      size_t end = text_.find_first_of("<&\r", pos_);
      // With no markup left the rest is taken, and the next round reports the missing closing tag.
      // The run holds at least one character, as the three stop characters were handled above, so
      // the loop advances.
      if (end == std::string_view::npos) end = text_.size();
      out.append(text_.substr(pos_, end - pos_));
      pos_ = end;
    }
  }

  // The result is a view into the argument and must not outlive it.
  static std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
  }

  // Sign, then prefix, then digits: "-0x10" loses "-" and "0x", reads 10 in base 16 and gives -16.
  // A bare "0x" is too short to count as a prefix and fails at the 'x'. Parsing into an unsigned
  // type makes from_chars refuse a second sign.
  PlistValue parseInteger(std::string_view text) {
    std::string_view t = trimmed(text);
    bool negative = false;
    std::string_view digits = t;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
      negative = digits.front() == '-';
      digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      base = 16;
      digits.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
      fail("bad integer \"" + std::string(t) + "\"");
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
      // The negative side reaches one further than the positive. Magnitude 9223372036854775808 is
      // returned as the minimum directly, since negating it as an int64_t would overflow.
      if (magnitude > kMaxPositive + 1) fail("integer out of range \"" + std::string(t) + "\"");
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
    // One sign was already removed, so another one here means input like "--1", which must not
    // pass as a number.
    if (body.empty() || body.front() == '+' || body.front() == '-' || ec != std::errc() ||
        end != body.data() + body.size())
      fail("bad real \"" + std::string(t) + "\"");
    return PlistValue::makeReal(negative ? -value : value);
  }

  PlistValue parseValue(int depth) {
    if (depth > kMaxDepth) fail("nesting too deep");
    if (atEnd()) fail("missing value");
    if (peek() != '<') fail("text where a value was expected");
    if (lookingAtClose()) fail("missing value");
    // Remembered so that an error about the element's name can point at its tag, although its text
    // has been consumed by then.
    size_t tagStart = pos_;
    Tag tag = readOpenTag();
    const std::string& n = tag.name;
    if (n == "dict") return tag.selfClosing ? PlistValue::makeDict() : parseDict(depth);
    if (n == "array") return tag.selfClosing ? PlistValue::makeArray() : parseArray(depth);
    if (n == "true" || n == "false") {
      if (!tag.selfClosing) {
        // Comments and space may stand between <true> and </true>, but text may not.
        skipMisc(false);
        expectClose(n);
      }
      return PlistValue::makeBool(n == "true");
    }
    std::string text = tag.selfClosing ? std::string() : readText(n);
    if (n == "string") return PlistValue::makeString(std::move(text));
    if (n == "integer") return parseInteger(text);
    if (n == "real") return parseReal(text);
    if (n == "date") {
      auto seconds = plist_date::parse(trimmed(text));
      if (!seconds) fail("bad date \"" + text + "\"");
      return PlistValue::makeDate(*seconds);
    }
    if (n == "data") {
      auto bytes = plist_text::base64Decode(text);
      if (!bytes) fail("bad base64 data");
      return PlistValue::makeData(std::move(*bytes));
    }
    pos_ = tagStart;
    if (n == "key") fail("<key> outside a dictionary");
    fail("unknown element <" + n + ">");
  }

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
      std::string key = tag.selfClosing ? std::string() : readText("key");
      skipMisc(false);
      // Checked here, before parseValue would report just a missing value, so that the message can
      // name the key.
      if (lookingAtClose()) fail("key \"" + key + "\" has no value");
      dict.set(std::move(key), parseValue(depth + 1));
    }
  }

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

std::optional<PlistValue> PlistValue::fromString(std::string_view xml, std::string* error) {
  try {
    PlistParser parser(xml);
    return parser.parseDocument();
  } catch (const ParseError& e) {
    if (error) *error = "line " + std::to_string(lineOf(xml, e.offset)) + ": " + e.message;
    return std::nullopt;
  }
}

std::optional<PlistValue> PlistValue::fromFile(const std::string& name) {
  std::string path = FileUtils::instance().fullPathForFilename(name);
  if (path.empty()) {
    LUMEN_ERROR("PropertyList: cannot read %s: file not found", name.c_str());
    return std::nullopt;
  }
  // The path is resolved first and the read done separately so that the log can tell a missing
  // file from one that cannot be read.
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
