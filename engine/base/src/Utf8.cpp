/*
 * Encodes, repairs and decodes UTF-8, with U+FFFD standing in for whatever is invalid.
 */
#include "base/Utf8.h"

#include <utf8cpp/utf8.h>

#include <iterator>

namespace lumen {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}

void appendUtf8(std::string& out, char32_t cp) {
  // The unchecked append does no validation, so surrogates and oversized values must be replaced
  // first.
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
  // Repairing first is what allows the unchecked decoder below, which would otherwise read past a
  // truncated sequence.
  const std::string valid = sanitizeUtf8(text);
  std::vector<char32_t> out;
  out.reserve(valid.size());
  for (auto it = valid.begin(); it != valid.end();) out.push_back(utf8::unchecked::next(it));
  return out;
}

}  // namespace lumen
