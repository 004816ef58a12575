#include "platform/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace lyravox {

void* OpenLazyLibrary(const char* soname, const char* feature) {
  // Once per library: the loaders call this from their one-time initialiser.
  void* library = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    std::fprintf(stderr, "LyraVox: %s are not available (%s)\n", feature, why ? why : soname);
  }
  return library;
}

void* LazySymbol(void* library, const char* soname, const char* name) {
  void* symbol = dlsym(library, name);
  if (!symbol) std::fprintf(stderr, "LyraVox: %s has no %s\n", soname, name);
  return symbol;
}

}  // namespace lyravox
