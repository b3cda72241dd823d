#pragma once
// The text form of property-list dates, shared by values, the reader and the writer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumen::plist_date {

// "YYYY-MM-DDTHH:MM:SSZ" for seconds since 1970-01-01T00:00:00Z.
std::string format(int64_t seconds);
// The seconds of "YYYY-MM-DDTHH:MM:SSZ" (the trailing Z may be left out); nullopt when the text is
// not one or names no real time.
std::optional<int64_t> parse(std::string_view text);

}  // namespace lumen::plist_date
