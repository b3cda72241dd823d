#pragma once
// A shared library loaded while the program runs, for a backend whose library (and everything that
// library brings) need not be loaded at start. It stays loaded for the life of the process.

#include <initializer_list>
#include <string>
#include <utility>

namespace lumen {

class SharedLibrary {
 public:
  // Loads `soname`; when it cannot, `error()` says why. Nothing unloads it.
  explicit SharedLibrary(const char* soname);

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // Sets `function` to the library's symbol `name`; false (noted in `error()`) when it has none.
  template <typename F>
  bool bind(F*& function, const char* name) {
    function = reinterpret_cast<F*>(symbol(name));
    return function != nullptr;
  }

 private:
  void* symbol(const char* name);

  void* handle_ = nullptr;
  std::string soname_;
  std::string error_;
};

}  // namespace lumen
