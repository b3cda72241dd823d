#pragma once
// Locale-independent conversion of floating-point numbers to and from text, with the meaning of
// std::from_chars / std::to_chars (shortest text that reads back to the same value). The web
// toolchain's C++ library lacks the floating-point overloads; there they are built on strtod and
// snprintf.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace lumen {

#if defined(__EMSCRIPTEN__)
inline std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
  // from_chars takes no leading blanks, sign "+" or hexadecimal prefix.
  if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n' || *first == '\r' ||
      (last - first > 1 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) ||
      (last - first > 2 && first[0] == '-' && first[1] == '0' && (first[2] == 'x' || first[2] == 'X')))
    return {first, std::errc::invalid_argument};
  std::string copy(first, last);
  char* end = nullptr;
  errno = 0;
  double parsed = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - copy.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = parsed;
  return {stop, std::errc()};
}

template <class Float>
std::to_chars_result floatToChars(char* first, char* last, Float value) {
  constexpr int kMaxDigits = sizeof(Float) == sizeof(float) ? 9 : 17;
  char buffer[64];
  int length = 0;
  for (int digits = 1; digits <= kMaxDigits; ++digits) {
    length = std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    if (static_cast<Float>(std::strtod(buffer, nullptr)) == value) break;
  }
  if (length <= 0 || length > last - first) return {last, std::errc::value_too_large};
  for (int i = 0; i < length; ++i) first[i] = buffer[i];
  return {first + length, std::errc()};
}
#else
inline std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}

template <class Float>
std::to_chars_result floatToChars(char* first, char* last, Float value) {
  return std::to_chars(first, last, value);
}
#endif

}  // namespace lumen
