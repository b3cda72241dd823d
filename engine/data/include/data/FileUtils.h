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

  // Search paths are tried in order; relative names are looked up in each of them. A relative
  // search path is taken from the working directory when it is set.
  void setSearchPaths(std::vector<std::string> paths);
  void addSearchPath(const std::string& path, bool front = false);
  const std::vector<std::string>& searchPaths() const { return searchPaths_; }

  // The full path of a content file: an absolute existing path as it is, else the first search
  // path that holds it, else an empty string.
  std::string fullPathForFilename(const std::string& name) const;
  bool isFileExist(const std::string& name) const;
  // The same with a variant of the file preferred (pictures at twice the resolution in "2x/"): in
  // each search path in turn `<path>/<folder>/<name>` first, then `<path>/<name>`, so the first
  // path holding either wins. *fromFolder says which was found. An absolute name is taken as it is.
  std::string fullPathPreferring(const std::string& folder, const std::string& name, bool* fromFolder) const;

  // Reads a whole file found through the search paths (or an absolute path). Content files may be
  // symbolic links; only a regular file at the end of one is read, and a whole read of more than
  // kLargestFileBytes is refused.
  std::optional<std::vector<uint8_t>> getData(const std::string& name) const;
  // At most the first `maxBytes` bytes (picture headers).
  std::optional<std::vector<uint8_t>> getData(const std::string& name, size_t maxBytes) const;
  std::optional<std::string> getString(const std::string& name) const;

  // Reads the file at `path` as it is named (a relative path from the working directory), never
  // through the search paths: for the game's own files such as the store. Only a regular file is
  // read, never through a symbolic link at `path` itself (folders above it may be links), never
  // waiting on a FIFO, and at most kLargestFileBytes; otherwise nullopt with the reason in *error.
  static std::optional<std::string> readFile(const std::string& path, std::string* error = nullptr);
  // The reading both of these do; `maxBytes` below the bound reads the file's first bytes only.
  static std::optional<std::string> readRegularFile(const std::string& path, size_t maxBytes, bool followLink,
                                                    std::string* error);
  static constexpr size_t kLargestFileBytes = size_t{64} << 20;
  // "a directory", "a FIFO", "a symbolic link", ... for an lstat mode.
  static std::string describeFileKind(unsigned mode);
  // `path` made absolute against the working directory (unchanged when already absolute or empty).
  static std::string absolutePath(const std::string& path);

  // Folder where the application may write (the store lives here); created on demand.
  // $XDG_DATA_HOME/<data folder>/ or ~/.local/share/<data folder>/ (the home from $HOME, else the
  // user's entry in the password database), made absolute against the working directory. With no
  // home at all, /tmp/<data folder>-<uid>/, created 0700 and used only while it is a directory of
  // this user's closed to others and not a link; else an empty string (logged once).
  std::string writablePath() const;
  // The private folder "/tmp/<name>-<uid>" (created 0700 when missing), or an empty string with the
  // reason in `problem` when what is there is not a directory of this user's closed to others.
  static std::string privateTemporaryFolder(const std::string& name, std::string& problem);
  // The application names its data folder before the store is first used; empty gives "lumen".
  void setDataFolderName(std::string name);
  const std::string& dataFolderName() const { return dataFolderName_; }

  // Writes a file atomically: a new temporary file "<path>.tmp<pid>-XXXXXX" in the same folder
  // (created exclusively, so nothing planted under that name is followed or overwritten; its
  // permissions follow the umask), fsync, rename, fsync of the folder. Only a regular file is
  // replaced: a link, directory, device or FIFO at `path` is refused and left as it is. On failure the
  // previous file is left untouched, the temporary file is removed and false is returned.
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
