/*
 * Loads a file's whole text and parses it into a plist tree, putting the path in front of the
 * parser's reason on failure.
 */
#include "PlistLite.h"

#include "data/FileUtils.h"

namespace qb::plist {

std::optional<lumen::PlistValue> readFile(const std::string& path, std::string* error) {
  auto text = lumen::FileUtils::instance().getString(path);
  if (!text) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  std::string reason;
  auto value = lumen::PlistValue::fromString(*text, &reason);
  if (!value && error) *error = path + ": " + reason;
  return value;
}

}  // namespace qb::plist
