#pragma once
// Shared pieces of the fuzz targets: a private scratch folder for the readers
// that take a path, and a cursor that splits the input into choices and data.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace lyravox::fuzz {

// A fresh folder under $TMPDIR for this process (removed at exit). It also
// becomes the data folder and HOME, so nothing outside it is written.
const std::filesystem::path& Sandbox();

// Writes the bytes to name inside the sandbox and returns the full path.
std::u16string WriteInput(std::string_view name, std::span<const uint8_t> bytes);

// The first byte of the input picks among count choices; the rest is the data.
struct Choice {
  size_t index = 0;
  std::span<const uint8_t> rest;
};
inline Choice TakeChoice(const uint8_t* data, size_t size, size_t count) {
  if (size == 0) return {0, {}};
  return {data[0] % count, {data + 1, size - 1}};
}

}  // namespace lyravox::fuzz
