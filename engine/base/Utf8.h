#pragma once
// UTF-8 encoding and decoding of code points.

#include <string>
#include <vector>

namespace lumen {

// Appends the UTF-8 bytes of code point `cp` (at most U+10FFFF) to `out`.
void appendUtf8(std::string& out, char32_t cp);

// The code points of `text`. A malformed sequence, a surrogate or a value above U+10FFFF becomes
// U+FFFD and decoding resumes at its next byte; a sequence cut off by the end becomes one last U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& text);

}  // namespace lumen
