// lyravox-cli config [--data DIR]: the configuration as the program would load
// it from DIR (default: the data folder in force), after the clamps.
#include <iostream>
#include <utility>

#include "cli/cli.h"
#include "config/configuration.h"
#include "config/configuration_sections.h"
#include "config/data_folder.h"
#include "platform/fs/paths.h"

namespace lyravox::cli {
namespace {

constexpr char kUsage[] = "config [--data DIR]";

// The visitor passed to VisitConfigurationSections. BeginSection starts an empty section object,
// and each field call adds one pair to it. EndSection stores the finished object in out_ under the
// section's name. So the calls must come as begin, then fields, then end, for each section.
class JsonSections {
 public:
  void BeginSection(const char* name) {
    name_ = name;
    section_ = JsonObject();
  }
  void EndSection() { out_.Raw(name_, section_.Str()); }
  void Bool(const char* name, const bool& v) { section_.Add(name, v); }
  void Int(const char* name, const int32_t& v) { section_.Add(name, v); }
  void Unsigned(const char* name, const uint32_t& v) { section_.Add(name, v); }
  void Text(const char* name, const std::u16string& v) { section_.Add(name, v); }
  JsonObject& out() { return out_; }

 private:
  std::string name_;
  JsonObject section_;
  JsonObject out_;
};

int RunConfig(const std::vector<std::string>& args) {
  const Options opts = ParseOptions(args, {"--data"});
  if (!opts.positional.empty()) return BadUsage(kUsage);
  // "--data" as the last argument gets an empty value, which is rejected here along with any other
  // flag.
  for (const auto& [name, value] : opts.named)
    if (name != "--data" || value.empty()) return BadUsage(kUsage);

  fs::path folder;
  if (opts.Has("--data")) {
    folder = opts.Get("--data");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return Fail("no such folder: " + folder.string());
  } else {
    // If FindDataRoot finds no root, the default data root is used.
    folder = FindDataRoot(DefaultDataRoot(), PortableDataRoot()).value_or(DefaultDataRoot());
  }

  Configuration config;
  ReadConfigurationFile(folder / kConfigurationFileName, config);  // missing file: the defaults

  JsonSections json;
  // as_const makes the visit use the const overload, so the visitor only reads the configuration.
  VisitConfigurationSections(json, std::as_const(config));
  std::vector<std::string> associations;
  for (const auto& pair : config.associations)
    associations.push_back(JsonObject().Add("key", pair.key).Add("value", pair.value).Str());
  // The associations and keyboard keys are added by hand after the visited sections.
  json.out().Raw("association", JsonArray(associations));
  std::vector<std::string> hotkeys;
  for (uint32_t word : config.keys.hotkeys) hotkeys.push_back(ToJson(word));
  json.out().Raw("keyboard", JsonObject()
                                 .Add("multimedia", config.keys.multimedia)
                                 .Add("hotkey", config.keys.hotkey)
                                 .Raw("hotkeys", JsonArray(hotkeys))
                                 .Str());
  std::cout << json.out().Str() << "\n";
  return 0;
}

const Registration kConfig("config", kUsage, RunConfig);

}  // namespace
}  // namespace lyravox::cli
