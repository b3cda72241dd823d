/*
 * Converts between UTF-8 bytes and code points, replacing what is invalid with U+FFFD. Decoding
 * first runs the text through sanitizeUtf8, because the unchecked iterator does no validation of
 * its own. The sequence check works alone and reports malformed input as 0.
 */
#include "base/Utf8.h"

#include <utf8cpp/utf8.h>

#include <iterator>

namespace lumen {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  utf8::unchecked::append(static_cast<uint32_t>(cp), std::back_inserter(out));
}

std::string sanitizeUtf8(const std::string& text) {
  if (utf8::is_valid(text.begin(), text.end())) return text;
  std::string out;
  out.reserve(text.size() + 8);
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(out), kReplacement);
  return out;
}

std::vector<char32_t> decodeUtf8(const std::string& text) {
  const std::string valid = sanitizeUtf8(text);
  std::vector<char32_t> out;
  out.reserve(valid.size());
  for (auto it = valid.begin(); it != valid.end();) out.push_back(utf8::unchecked::next(it));
  return out;
}

// The index must be below s.size(), since the lead byte is read before any bounds check.
size_t utf8SequenceLength(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  size_t n;
  char32_t cp;
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms and surrogates: ED A0 80 gives 0xD800, so 0.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

}  // namespace lumen
