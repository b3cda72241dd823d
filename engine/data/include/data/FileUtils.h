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

  // Reads the file at `path` as it is named (a relative path from the working directory), never
  // through the search paths: for the game's own files such as the store.
  static std::optional<std::string> readFile(const std::string& path);
  // `path` made absolute against the working directory (unchanged when already absolute or empty).
  static std::string absolutePath(const std::string& path);

  // Folder where the application may write (the store lives here); created on demand.
  // $XDG_DATA_HOME/<data folder>/ or ~/.local/share/<data folder>/, made absolute against the
  // working directory.
  std::string writablePath() const;
  // The application names its data folder before the store is first used; empty gives "lumen".
  void setDataFolderName(std::string name);
  const std::string& dataFolderName() const { return dataFolderName_; }

  // Writes a file atomically: a new temporary file "<path>.tmp<pid>-XXXXXX" in the same folder
  // (created exclusively, so nothing planted under that name is followed or overwritten), fsync,
  // rename, fsync of the folder. On failure the previous file is left untouched, the temporary
  // file is removed and false is returned.
  static bool writeFileAtomically(const std::string& path, const std::string& data,
                                  std::string* error = nullptr);
  // Removes the temporary files "<path>.tmp<pid>..." that runs killed during a write left behind
  // (those of processes that no longer exist); returns how many were removed.
  static int removeStaleTemporaries(const std::string& path);

 private:
  std::vector<std::string> searchPaths_;
  std::string dataFolderName_ = kDefaultDataFolderName;
  static constexpr const char* kDefaultDataFolderName = "lumen";
};

}  // namespace lumen
