/*
 * Walks the text once and appends its escaped form to the output. Backslash, line ends and tab are
 * handled alike for both styles; the style decides about the other bytes. Nothing already in the
 * output is touched.
 */
#include "Escape.h"

#include "base/Utf8.h"

namespace lumen {

void appendEscaped(std::string& out, std::string_view text, EscapeStyle style) {
  static constexpr char kHex[] = "0123456789abcdef";
  const bool json = style == EscapeStyle::JsonString;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (json && c >= 0x80) {
      const size_t n = utf8SequenceLength(text, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no character
        ++i;
      } else {
        out.append(text, i, n);
        i += n;
      }
      continue;
    }
    // Exactly one byte is consumed from here on, so stepping now lets each case continue straight
    // to the next byte.
    ++i;
    switch (c) {
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (json) {
      if (c == '"') {
        out += "\\\"";
      } else if (c == '\b') {
        out += "\\b";
      } else if (c == '\f') {
        out += "\\f";
      } else if (c < 0x20) {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace lumen
