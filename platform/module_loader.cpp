#include "platform/module_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs/paths.h"

namespace lyravox {

namespace {

// True when path lies inside folder (both absolute, without "." or "..").
bool IsInside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the trailing "" of "a/b/"
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

std::vector<fs::path> ModuleFolders() {
  if (const char* dir = std::getenv("LYRAVOX_MODULE_DIR"); dir && *dir) return {fs::path(dir)};
  const fs::path exe_folder = ExecutableFolder();
  std::vector<fs::path> folders{exe_folder};
#ifdef LYRAVOX_INSTALLED_MODULE_DIR
  // Installed: bin/lyravox finds lib/lyravox/ by the same relative path
  // wherever the prefix (or a DESTDIR) put the two.
  folders.push_back((exe_folder / LYRAVOX_INSTALLED_MODULE_DIR).lexically_normal());
#endif
#ifdef LYRAVOX_BUILD_MODULE_DIR
  // Executables inside the build folder (the tests, in folders of their own)
  // use its modules; an installed program never looks there.
  std::error_code ec;
  const fs::path build = fs::weakly_canonical(LYRAVOX_BUILD_MODULE_DIR, ec);
  if (!ec && IsInside(exe_folder, build)) folders.push_back(build);
#endif
  return folders;
}

// The table, or null with *why set.
const ModuleHeader* Open(const std::string& name, uint32_t version, std::string* why) {
  const std::string file = "liblyravox_" + name + ".so";
  std::error_code ec;
  for (const fs::path& folder : ModuleFolders()) {
    const fs::path path = folder / file;
    if (!fs::exists(path, ec)) continue;
    // Never closed: the objects it made may live until the process ends.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
      const char* error = dlerror();
      *why = std::string("dlopen: ") + (error ? error : path.string());
      return nullptr;
    }
    auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, kModuleEntryName));
    const ModuleHeader* header = entry ? entry() : nullptr;
    if (!header) {
      *why = path.string() + " has no module entry";
      return nullptr;
    }
    if (!header->name || header->name != name) {
      *why = path.string() + " is another module";
      return nullptr;
    }
    if (header->version != version) {
      *why = path.string() + " is version " + std::to_string(header->version) + ", not " + std::to_string(version);
      return nullptr;
    }
    return header;
  }
  *why = file + " not found";
  return nullptr;
}

}  // namespace

const ModuleHeader* LoadModule(const char* name, const char* feature, uint32_t version) {
  static std::mutex mutex;
  static std::map<std::string, const ModuleHeader*> loaded;
  std::lock_guard lock(mutex);
  auto [it, first] = loaded.try_emplace(name, nullptr);
  if (first) {
    std::string why;
    it->second = Open(name, version, &why);
    if (!it->second) std::fprintf(stderr, "LyraVox: %s is not available (%s)\n", feature, why.c_str());
  }
  return it->second;
}

}  // namespace lyravox
