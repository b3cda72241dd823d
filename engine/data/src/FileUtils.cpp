#include "data/FileUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include "base/Log.h"

namespace lumen {

namespace fs = std::filesystem;

FileUtils& FileUtils::instance() {
  static FileUtils utils;
  return utils;
}

void FileUtils::setSearchPaths(std::vector<std::string> paths) {
  // Made absolute now, so a path found through them is found again as it is, whatever the working
  // directory later.
  for (std::string& path : paths) path = absolutePath(path);
  searchPaths_ = std::move(paths);
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
  if (front)
    searchPaths_.insert(searchPaths_.begin(), absolutePath(path));
  else
    searchPaths_.push_back(absolutePath(path));
}

static bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
  if (name.empty()) return {};
  if (name.front() == '/') return isRegularFile(name) ? name : std::string();
  for (const auto& dir : searchPaths_) {
    std::string candidate = dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
    if (isRegularFile(candidate)) return candidate;
  }
  // A relative name that exists from the working directory still counts.
  if (searchPaths_.empty() && isRegularFile(name)) return absolutePath(name);
  return {};
}

std::string FileUtils::fullPathPreferring(const std::string& folder, const std::string& name,
                                          bool* fromFolder) const {
  if (fromFolder) *fromFolder = false;
  if (name.empty() || name.front() == '/' || folder.empty()) return fullPathForFilename(name);
  auto join = [](const std::string& dir, const std::string& file) {
    return dir.empty() ? file : (dir.back() == '/' ? dir + file : dir + "/" + file);
  };
  const std::string variant = join(folder, name);
  for (const auto& dir : searchPaths_) {
    if (std::string candidate = join(dir, variant); isRegularFile(candidate)) {
      if (fromFolder) *fromFolder = true;
      return candidate;
    }
    if (std::string candidate = join(dir, name); isRegularFile(candidate)) return candidate;
  }
  if (searchPaths_.empty()) {
    if (isRegularFile(variant)) {
      if (fromFolder) *fromFolder = true;
      return absolutePath(variant);
    }
    if (isRegularFile(name)) return absolutePath(name);
  }
  return {};
}

bool FileUtils::isFileExist(const std::string& name) const {
  return !fullPathForFilename(name).empty();
}

std::optional<std::vector<uint8_t>> FileUtils::getData(const std::string& name) const {
  return getData(name, SIZE_MAX);
}

std::optional<std::vector<uint8_t>> FileUtils::getData(const std::string& name, size_t maxBytes) const {
  std::string path = fullPathForFilename(name);
  if (path.empty()) return std::nullopt;
  auto text = readRegularFile(path, maxBytes, /*followLink=*/true, nullptr);
  if (!text) return std::nullopt;
  return std::vector<uint8_t>(text->begin(), text->end());
}

std::optional<std::string> FileUtils::getString(const std::string& name) const {
  std::string path = fullPathForFilename(name);
  if (path.empty()) return std::nullopt;
  return readRegularFile(path, SIZE_MAX, /*followLink=*/true, nullptr);
}

std::optional<std::string> FileUtils::readFile(const std::string& path, std::string* error) {
  if (path.empty()) {
    if (error) *error = "no path";
    return std::nullopt;
  }
  return readRegularFile(path, SIZE_MAX, /*followLink=*/false, error);
}

std::optional<std::string> FileUtils::readRegularFile(const std::string& path, size_t maxBytes,
                                                      bool followLink, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Opening does not wait (a FIFO has no writer), and only a regular file is read.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0)
    return fail(errno == ELOOP && !followLink ? std::string("a symbolic link") : std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(describeFileKind(st.st_mode));
  }
  const size_t limit = std::min(maxBytes, kLargestFileBytes);
  if (maxBytes > kLargestFileBytes && static_cast<uint64_t>(st.st_size) > kLargestFileBytes) {
    ::close(fd);
    return fail("larger than " + std::to_string(kLargestFileBytes >> 20) + " MiB");
  }
  std::string data;
  data.reserve(std::min(limit, static_cast<size_t>(st.st_size)));
  char block[64 * 1024];
  while (data.size() < limit) {
    const ssize_t n = ::read(fd, block, std::min(sizeof block, limit - data.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int saved = errno;
      ::close(fd);
      return fail(std::strerror(saved));
    }
    if (n == 0) break;
    data.append(block, static_cast<size_t>(n));
  }
  // A file that grew past the bound while it was read is refused too.
  char extra;
  if (maxBytes > kLargestFileBytes && data.size() == limit && ::read(fd, &extra, 1) == 1) {
    ::close(fd);
    return fail("larger than " + std::to_string(kLargestFileBytes >> 20) + " MiB");
  }
  ::close(fd);
  return data;
}

std::string FileUtils::describeFileKind(unsigned mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string FileUtils::absolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

// A folder of this user's alone in the shared temporary folder: made 0700 if it is not there, and
// used only when it is a directory (not a link), owned by this user and closed to others.
std::string FileUtils::privateTemporaryFolder(const std::string& name, std::string& problem) {
  const std::string dir = "/tmp/" + name + "-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = "cannot create " + dir + ": " + std::strerror(errno);
    return {};
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    problem = "cannot inspect " + dir + ": " + std::strerror(errno);
    return {};
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    problem = dir + " is not a private folder of this user (" +
              (S_ISDIR(st.st_mode) ? "owner or permissions" : describeFileKind(st.st_mode)) +
              "); it is not used";
    return {};
  }
  return dir;
}

std::string FileUtils::writablePath() const {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir) {
    base = std::string(user->pw_dir) + "/.local/share";
  } else {
    // No home at all: never the shared temporary folder itself, where another user could plant a
    // link or read the store.
    std::string problem;
    std::string dir = privateTemporaryFolder(dataFolderName_, problem);
    if (dir.empty()) {
      static std::once_flag said;
      std::call_once(said, [&] { LUMEN_ERROR("No folder for the game's data: %s", problem.c_str()); });
      return {};
    }
    return dir + "/";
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
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // Only a regular file (or nothing) is ever replaced: a link, directory, device or FIFO at the
  // path is left as it is.
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    errno = EEXIST;
    if (error) *error = path + " is " + describeFileKind(existing.st_mode) + ", not a file to replace";
    return false;
  }
  // A fresh name for every write, created exclusively: a file or link planted under a predictable
  // name is never followed. The pid in the name tells later runs whose leftover it is. The file's
  // permissions follow the umask, like any file the player's programs create.
  std::string tmp;
  int fd = -1;
  // (Exclusive creation is what keeps it safe: a name taken by anything makes the next one be tried.)
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const auto clock = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x", (clock ^ (serial++ * 2654435761u)) & 0xffffffu);
    tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + suffix;
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail("cannot create a temporary file beside " + path);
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
