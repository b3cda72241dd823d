/*
 * Loads a shared library at construction and looks up symbols in it, keeping the first failure as
 * text; in browser builds loading always fails.
 */
#include "base/SharedLibrary.h"

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace lumen {

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname) {
#if defined(__EMSCRIPTEN__)
  error_ = soname_ + " cannot be loaded in the browser";
#else
  // RTLD_NOW resolves undefined functions at once, so a missing one fails here and not at a later
  // call.
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = soname_ + " cannot be loaded (" + (why ? why : "unknown reason") + ")";
  }
#endif
}

void* SharedLibrary::symbol(const char* name) {
  if (!handle_) return nullptr;
#if defined(__EMSCRIPTEN__)
  return nullptr;
#else
  void* found = dlsym(handle_, name);
  if (!found && error_.empty()) error_ = soname_ + " lacks " + name;
  return found;
#endif
}

}  // namespace lumen
