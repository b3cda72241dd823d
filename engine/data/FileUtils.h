#pragma once
// Content lookup through an ordered list of search paths (a fixture folder may sit in front of
// the generated content), plus whole-file reads and the writable data folder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumen {

class FileUtils {
 public:
  static FileUtils& instance();

  // Search paths are tried in order; relative names are looked up in each of them.
  void setSearchPaths(std::vector<std::string> paths);
  void addSearchPath(const std::string& path, bool front = false);
  const std::vector<std::string>& searchPaths() const { return searchPaths_; }

  // The full path of a content file: an absolute existing path as it is, else the first search
  // path that holds it, else an empty string.
  std::string fullPathForFilename(const std::string& name) const;
  bool isFileExist(const std::string& name) const;

  // Reads a whole file found through the search paths (or an absolute path).
  std::optional<std::vector<uint8_t>> getData(const std::string& name) const;
  // At most the first `maxBytes` bytes (picture headers).
  std::optional<std::vector<uint8_t>> getData(const std::string& name, size_t maxBytes) const;
  std::optional<std::string> getString(const std::string& name) const;

  // Folder where the game may write (the store lives here); created on demand.
  // $XDG_DATA_HOME/quillbrook/ or ~/.local/share/quillbrook/.
  std::string writablePath() const;

  // Writes a file atomically: temporary file in the same folder, fsync, rename.
  // On failure the previous file is left untouched and false is returned.
  static bool writeFileAtomically(const std::string& path, const std::string& data, std::string* error = nullptr);

 private:
  std::vector<std::string> searchPaths_;
};

}  // namespace lumen
