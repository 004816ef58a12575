#pragma once
// Data files embedded into the executables at build time (skin images, the
// pinyin table, the TAK decoder library). See cmake/Lyravox.cmake.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lyravox {

// The bytes of the resource called name, or nothing when no such resource exists.
std::optional<std::span<const uint8_t>> FindResource(std::string_view name);

// Every embedded resource name, in build order.
std::vector<std::string_view> ResourceNames();

namespace resources_detail {
struct Entry {
  const char* name;
  const unsigned char* begin;
  const unsigned char* end;
};
extern const Entry kEntries[];
}  // namespace resources_detail

}  // namespace lyravox
