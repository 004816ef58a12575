#include "engine/tak_binding.h"

#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/audio/ffmpeg_module.h"
#include "platform/fs/paths.h"
#include "resources/resource.h"

namespace lyravox {

namespace {
constexpr char kResourceName[] = "TAKDECLIB";
constexpr char kFileName[] = "TAKLIB.DLL";

// True when the file at path holds exactly bytes.
bool SameContents(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec || size != bytes.size()) return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(65536);
  size_t done = 0;
  while (done < bytes.size()) {
    size_t n = std::min(block.size(), bytes.size() - done);
    if (!in.read(block.data(), std::streamsize(n))) return false;
    if (std::memcmp(block.data(), bytes.data() + done, n) != 0) return false;
    done += n;
  }
  return true;
}

template <typename Fn>
bool Resolve(void* module, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(dlsym(module, name));
  return *fn != nullptr;
}
}  // namespace

std::filesystem::path TakLibraryPath() { return DataSubfolder("System") / kFileName; }

bool ProvideTakLibrary(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  // Code is only loaded from a file whose every byte is ours, so a stale or
  // foreign library of the same size is replaced as well.
  if (SameContents(path, bytes)) return true;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::remove(path, ec);
  return WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::unique_ptr<TakLibrary> TakLibrary::Load() {
  // The library decodes with FFmpeg. The FFmpeg module keeps FFmpeg's libraries
  // loaded for good, so they are not loaded and unloaded again with every TAK
  // file (nor their one-time tables lost each time); the library links them
  // itself, so it works without the module too.
  Ffmpeg();
  auto bytes = FindResource(kResourceName);
  if (!bytes || bytes->empty()) return nullptr;
  std::filesystem::path path = TakLibraryPath();
  if (!ProvideTakLibrary(path, *bytes)) return nullptr;
  std::unique_ptr<TakLibrary> lib(new TakLibrary);
  lib->module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib->module_) return nullptr;
  bool all = Resolve(lib->module_, "tak_SSD_Create_FromStream", &lib->Create_FromStream) &&
             Resolve(lib->module_, "tak_SSD_Valid", &lib->Valid) &&
             Resolve(lib->module_, "tak_SSD_GetStreamInfo", &lib->GetStreamInfo) &&
             Resolve(lib->module_, "tak_SSD_ReadAudio", &lib->ReadAudio) &&
             Resolve(lib->module_, "tak_SSD_Seek", &lib->Seek) &&
             Resolve(lib->module_, "tak_SSD_GetCurFrameBitRate", &lib->GetCurFrameBitRate) &&
             Resolve(lib->module_, "tak_SSD_Destroy", &lib->Destroy);
  if (!all) return nullptr;
  return lib;
}

TakLibrary::~TakLibrary() {
  if (module_) dlclose(module_);
}

}  // namespace lyravox
