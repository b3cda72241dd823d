#pragma once
// UTF-8 encoding and decoding of code points (through the utfcpp library).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumen {

// Appends the UTF-8 bytes of code point `cp` to `out`; a surrogate or a value above U+10FFFF is
// written as U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

// The code points of `text`. Each malformed sequence (an overlong form, a surrogate, a value above
// U+10FFFF, a stray continuation byte, a lead byte without its continuation bytes) becomes one
// U+FFFD, and decoding goes on with the byte after it: no well-formed character is ever lost.
std::vector<char32_t> decodeUtf8(const std::string& text);

// `text` with every malformed sequence replaced by U+FFFD (unchanged when it is well formed).
std::string sanitizeUtf8(const std::string& text);

// Length of the well-formed UTF-8 sequence at s[i] (shortest form, no surrogates, at most
// U+10FFFF), or 0 when the bytes there are not one.
size_t utf8SequenceLength(std::string_view s, size_t i);

}  // namespace lumen
