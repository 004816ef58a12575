#pragma once
// The TAK decoding library: provided from the resource "TAKDECLIB" as
// System/TAKLIB.DLL in the data folder, loaded at run time, its seven functions
// resolved by name.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "engine/tak_api.h"

namespace lyravox {

// Where the library is written: the data folder's System/TAKLIB.DLL.
std::filesystem::path TakLibraryPath();

// Makes path hold exactly bytes: a file of that name with the same contents is
// used unchanged, anything else is replaced (written atomically). Creates the
// folder when missing. False when the file cannot be written.
bool ProvideTakLibrary(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// One reference to the loaded library; each TAK decoder holds its own and the
// library is unloaded with the last.
class TakLibrary {
 public:
  // Provides the library from the resource and loads it; null when the
  // resource is missing, the file cannot be written or loaded, or a function
  // is missing.
  static std::unique_ptr<TakLibrary> Load();
  ~TakLibrary();
  TakLibrary(const TakLibrary&) = delete;
  TakLibrary& operator=(const TakLibrary&) = delete;

  tak_SSD_Create_FromStream_fn Create_FromStream = nullptr;
  tak_SSD_Valid_fn Valid = nullptr;
  tak_SSD_GetStreamInfo_fn GetStreamInfo = nullptr;
  tak_SSD_ReadAudio_fn ReadAudio = nullptr;
  tak_SSD_Seek_fn Seek = nullptr;
  tak_SSD_GetCurFrameBitRate_fn GetCurFrameBitRate = nullptr;
  tak_SSD_Destroy_fn Destroy = nullptr;

 private:
  TakLibrary() = default;
  void* module_ = nullptr;
};

}  // namespace lyravox
