#pragma once
// Locale-independent conversion of floating-point numbers to and from text, with the meaning of
// std::from_chars / std::to_chars (shortest text that reads back to the same value). The web
// toolchain's C++ library lacks the floating-point overloads; there the portable versions below,
// built on strtod and snprintf, stand in for them.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace lumen {

inline std::from_chars_result portableFloatFromChars(const char* first, const char* last, double& value) {
  // from_chars takes no leading blanks and no "+"; it reads "0x1p3" as the 0 before the "x",
  // where strtod would read hexadecimal.
  if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n' || *first == '\r' ||
      *first == '\f' || *first == '\v')
    return {first, std::errc::invalid_argument};
  const char* digits = *first == '-' ? first + 1 : first;
  if (last - digits > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    value = *first == '-' ? -0.0 : 0.0;
    return {digits + 1, std::errc()};
  }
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
std::to_chars_result portableFloatToChars(char* first, char* last, Float value) {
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

#if defined(__EMSCRIPTEN__)
inline std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
  return portableFloatFromChars(first, last, value);
}
template <class Float>
std::to_chars_result floatToChars(char* first, char* last, Float value) {
  return portableFloatToChars(first, last, value);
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
