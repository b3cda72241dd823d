#pragma once
// Property-list files for the picture generator and its checks, read into the engine's plist tree.

#include <optional>
#include <string>

#include "data/PropertyList.h"

namespace qb::plist {

// Reads an XML plist file; nullopt (with a reason) when it is missing or malformed.
std::optional<lumen::PlistValue> readFile(const std::string& path, std::string* error = nullptr);

}  // namespace qb::plist
