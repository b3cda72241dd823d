/*
 * Finds, reads and writes files for the program through one shared object. Names are resolved
 * against an ordered list of search paths, and getData and getString go through that lookup, while
 * readFile opens the path as given. Writing fills a temporary file beside the target and renames
 * it over the target, so a reader sees the old content or the new, not a mix. A process that dies
 * midway leaves its temporary behind, and removeStaleTemporaries clears such leftovers by the pid
 * in their names.
 */
#include "data/FileUtils.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace lumen {

namespace fs = std::filesystem;

FileUtils& FileUtils::instance() {
  static FileUtils utils;
  return utils;
}

void FileUtils::setSearchPaths(std::vector<std::string> paths) {
  searchPaths_ = std::move(paths);
}

// The first match wins in a lookup, so a path added at the front overrides files of the same name
// in later paths.
void FileUtils::addSearchPath(const std::string& path, bool front) {
  if (front)
    searchPaths_.insert(searchPaths_.begin(), path);
  else
    searchPaths_.push_back(path);
}

static bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Gives an empty string when nothing matches; a directory of that name does not count. With "mods"
// and "base/" as search paths, "a.plist" is tried as "mods/a.plist" and then as "base/a.plist".
std::string FileUtils::fullPathForFilename(const std::string& name) const {
  if (name.empty()) return {};
  if (name.front() == '/') return isRegularFile(name) ? name : std::string();
  for (const auto& dir : searchPaths_) {
    std::string candidate = dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
    if (isRegularFile(candidate)) return candidate;
  }
  // A relative name that exists from the working directory still counts.
  if (searchPaths_.empty() && isRegularFile(name)) return name;
  return {};
}

bool FileUtils::isFileExist(const std::string& name) const {
  return !fullPathForFilename(name).empty();
}

std::optional<std::vector<uint8_t>> FileUtils::getData(const std::string& name) const {
  return getData(name, SIZE_MAX);
}

// A missing file gives nullopt, an empty one an empty vector. A file longer than maxBytes is cut
// to its first maxBytes bytes without an error.
std::optional<std::vector<uint8_t>> FileUtils::getData(const std::string& name, size_t maxBytes) const {
  std::string path = fullPathForFilename(name);
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Read in blocks rather than a byte at a time.
  std::vector<uint8_t> data;
  constexpr size_t kBlock = 64 * 1024;
  while (data.size() < maxBytes && in) {
    const size_t want = std::min(kBlock, maxBytes - data.size());
    const size_t at = data.size();
    // The buffer grows before each read and shrinks to what arrived: 100000 bytes come as 65536
    // and then 34464, and that short read sets end-of-file, which ends the loop.
    data.resize(at + want);
    in.read(reinterpret_cast<char*>(data.data() + at), static_cast<std::streamsize>(want));
    data.resize(at + static_cast<size_t>(in.gcount()));
  }
  // Reaching the end sets eofbit and failbit but not badbit, so a normal end is not taken for a
  // read error.
  if (in.bad()) return std::nullopt;
  return data;
}

std::optional<std::string> FileUtils::getString(const std::string& name) const {
  auto data = getData(name);
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

std::optional<std::string> FileUtils::readFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

std::string FileUtils::absolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

// Empty environment variables count as unset. The result ends in a slash so a file name can be
// appended directly; a failure to create the folder is not reported here.
std::string FileUtils::writablePath() const {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  std::string dir = absolutePath(base + "/" + dataFolderName_) + "/";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

void FileUtils::setDataFolderName(std::string name) {
  dataFolderName_ = name.empty() ? kDefaultDataFolderName : std::move(name);
}

bool FileUtils::writeFileAtomically(const std::string& path, const std::string& data, std::string* error) {
  // Reads errno, so the error branches below put back the value that their cleanup calls may have
  // changed.
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // A fresh name for every write, created exclusively: a file or link planted under a predictable
  // name is never followed. The pid in the name tells later runs whose leftover it is.
  std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "-XXXXXX";
  // The temporary sits beside the target because rename can replace a file in one step only within
  // one file system.
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return fail("cannot create a temporary file beside " + path);
  ::fchmod(fd, 0644);
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = saved;
      return fail("cannot write " + tmp);
    }
    written += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd) != 0) {
    int saved = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("cannot sync " + tmp);
  }
  if (::close(fd) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("cannot close " + tmp);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("cannot rename " + tmp + " to " + path);
  }
  // Make the rename itself durable.
  std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

int FileUtils::removeStaleTemporaries(const std::string& path) {
  fs::path target(path);
  const std::string prefix = target.filename().string() + ".tmp";
  fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  int removed = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // "<name>.tmp<pid>" or "<name>.tmp<pid>-XXXXXX".
    size_t digits = prefix.size();
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    // At most nine digits keep the number inside a 32-bit pid_t and std::stol from throwing.
    if (digits == prefix.size() || digits - prefix.size() > 9) continue;
    if (digits != name.size() && name[digits] != '-') continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name.substr(prefix.size(), digits - prefix.size())));
    if (pid == ::getpid() || pid <= 0) continue;
    // Signal 0 delivers nothing and just tests for the process. ESRCH means it is gone, while
    // EPERM means it exists but belongs to someone else.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // its writer may still be at work
    // unlink never follows a link: only the leftover name goes.
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace lumen
