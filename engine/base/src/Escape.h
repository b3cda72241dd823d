#pragma once
// Escaping of outside text, shared by the JSON writer and the log: backslashes, line ends and tabs
// get the same short forms in both; the rest depends on where the text goes.

#include <string>
#include <string_view>

namespace lumen {

enum class EscapeStyle {
  // The inside of a JSON string: quotes and every control character escaped ("\b", "\f", else
  // "\u00XX"), well-formed UTF-8 kept, each byte that starts no character written as U+FFFD.
  JsonString,
  // One log line: printable ASCII kept, every other byte written as "\xHH".
  LogLine,
};

void appendEscaped(std::string& out, std::string_view text, EscapeStyle style);

}  // namespace lumen
