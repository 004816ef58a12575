/*
 * Lookups walk kEntries linearly until the entry whose name is null, and the first entry with a
 * matching name wins.
 */
#include "resources/resource.h"

namespace lyravox {

std::optional<std::span<const uint8_t>> FindResource(std::string_view name) {
  for (const auto* e = resources_detail::kEntries; e->name; ++e) {
    if (name == e->name) return std::span<const uint8_t>(e->begin, e->end);
  }
  return std::nullopt;
}

std::vector<std::string_view> ResourceNames() {
  std::vector<std::string_view> names;
  for (const auto* e = resources_detail::kEntries; e->name; ++e) names.emplace_back(e->name);
  return names;
}

}  // namespace lyravox
