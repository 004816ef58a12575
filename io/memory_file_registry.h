#pragma once
// Process-wide table of named memory blocks that TextFileReader opens like files
// (a cue sheet, lyrics or a picture taken from a tag, a skin image).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lyravox {

class MemoryFileRegistry {
 public:
  // The caller owns the block and keeps it alive until it unregisters the name.
  // Registering a present name replaces the earlier block.
  static void Register(std::u16string_view name, const void* block, size_t size);
  static void Unregister(std::u16string_view name);
  static std::optional<std::span<const uint8_t>> Find(std::u16string_view name);

  // 32-bit FNV-1a over the name's UTF-16LE bytes: the registry's key.
  static uint32_t Key(std::u16string_view name);
};

// Registers a block for the lifetime of this object.
class ScopedMemoryFile {
 public:
  ScopedMemoryFile(std::u16string name, const void* block, size_t size) : name_(std::move(name)) {
    MemoryFileRegistry::Register(name_, block, size);
  }
  ~ScopedMemoryFile() { MemoryFileRegistry::Unregister(name_); }
  ScopedMemoryFile(const ScopedMemoryFile&) = delete;
  ScopedMemoryFile& operator=(const ScopedMemoryFile&) = delete;

 private:
  std::u16string name_;
};

}  // namespace lyravox
