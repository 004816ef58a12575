#pragma once
// lyravox-cli: subcommands register themselves from their own cmd_*.cpp files.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lyravox::cli {

// Exit codes: 0 success, 1 failure (one line on stderr), 2 bad usage.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct Registration {
  Registration(const char* name, const char* usage, CommandFn fn);
};

// Prints "error: message" to stderr and returns 1.
int Fail(std::string_view message);
// Prints the usage of a command to stderr and returns 2.
int BadUsage(std::string_view usage);

// Minimal JSON building: values are appended as already-encoded JSON text.
std::string Json(std::string_view utf8);
std::string Json(std::u16string_view text);
std::string Json(int64_t v);
std::string Json(bool v);
std::string Json(double v);


// Any string, integer, bool or floating value as JSON text.
template <typename T>
std::string ToJson(const T& v) {
  if constexpr (std::is_same_v<T, bool>) return Json(v);
  else if constexpr (std::is_integral_v<T>) return Json(static_cast<int64_t>(v));
  else if constexpr (std::is_floating_point_v<T>) return Json(static_cast<double>(v));
  else if constexpr (std::is_convertible_v<const T&, std::u16string_view>) return Json(std::u16string_view(v));
  else return Json(std::string_view(v));
}

class JsonObject {
 public:
  JsonObject& Raw(std::string_view key, std::string_view json_value);
  template <typename T>
  JsonObject& Add(std::string_view key, const T& v) { return Raw(key, ToJson(v)); }
  std::string Str() const { return "{" + body_ + "}"; }

 private:
  std::string body_;
};

std::string JsonArray(const std::vector<std::string>& json_values);

// Simple option parsing: "--name value" pairs and bare positional arguments.
struct Options {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> named;  // flags without value have ""
  bool Has(std::string_view name) const;
  std::string Get(std::string_view name, std::string fallback = {}) const;
};
// flags_with_value: option names that take a value (e.g. {"--out","--seek"}).
Options ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& flags_with_value);

}  // namespace lyravox::cli
