/*
 * Normalises the query once and tests each following text against that normalised form. It prints
 * the normalised query and one boolean per text, in argument order, as a JSON line. Only the query
 * is required.
 */
#include <iostream>

#include "cli/cli.h"
#include "platform/text/encoding.h"
#include "playlist/quick_search.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage = "search QUERY TEXT...";

int RunSearch(const std::vector<std::string>& args) {
  if (args.empty()) return BadUsage(kUsage);
  const std::u16string query = U16(args[0]);
  const std::u16string normalised = NormaliseForSearch(query);
  std::vector<std::string> matches;
  for (size_t i = 1; i < args.size(); ++i)
    matches.push_back(Json(MatchesNormalisedQuery(U16(args[i]), normalised)));
  std::cout << JsonObject().Add("normalised", normalised).Raw("matches", JsonArray(matches)).Str() << "\n";
  return 0;
}

const Registration kSearch("search", kUsage, RunSearch);

}  // namespace
}  // namespace lyravox::cli
