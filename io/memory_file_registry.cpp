#include "io/memory_file_registry.h"

#include <mutex>
#include <unordered_map>

namespace lyravox {

namespace {

struct NameHash {
  size_t operator()(const std::u16string& name) const { return MemoryFileRegistry::Key(name); }
};

struct Table {
  std::mutex mutex;
  // Keyed by the FNV-1a value; the name itself is compared too, so two names
  // that happen to share a hash never read each other's block.
  std::unordered_map<std::u16string, std::span<const uint8_t>, NameHash> blocks;
};

Table& TheTable() {
  static Table* table = new Table;  // stays valid for threads still running at exit
  return *table;
}

}  // namespace

uint32_t MemoryFileRegistry::Key(std::u16string_view name) {
  uint32_t h = 0x811C9DC5u;
  for (char16_t unit : name) {
    h = (h ^ static_cast<uint8_t>(unit & 0xFF)) * 16777619u;
    h = (h ^ static_cast<uint8_t>(unit >> 8)) * 16777619u;
  }
  return h;
}

void MemoryFileRegistry::Register(std::u16string_view name, const void* block, size_t size) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  t.blocks.insert_or_assign(std::u16string(name), std::span<const uint8_t>(static_cast<const uint8_t*>(block), size));
}

void MemoryFileRegistry::Unregister(std::u16string_view name) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  t.blocks.erase(std::u16string(name));
}

std::optional<std::span<const uint8_t>> MemoryFileRegistry::Find(std::u16string_view name) {
  if (name.empty()) return std::nullopt;
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.blocks.find(std::u16string(name));
  if (it == t.blocks.end()) return std::nullopt;
  return it->second;
}

}  // namespace lyravox
