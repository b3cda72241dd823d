#pragma once
// Writes pictures to disk (screenshots, debugging of render textures).

#include <cstdint>
#include <string>
#include <vector>

namespace lumen {

// Writes RGBA8 rows (top row first) as a PNG file. False, with a logged reason, on failure.
bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace lumen
