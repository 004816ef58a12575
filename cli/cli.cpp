/*
 * Runs the lyravox-cli program. Each subcommand file defines a static Registration, which stores
 * its name, usage and function in a map before main starts. main then picks the command by argv[1]
 * and passes it the remaining arguments. The file also holds the shared helpers: error and usage
 * printers that return exit codes, JSON text building in which a value arrives already encoded,
 * and a "--flag value" parser.
 */
#include "cli/cli.h"

#include <cstdio>
#include <iostream>
#include <map>

#include "platform/text/encoding.h"

namespace lyravox::cli {

namespace {
struct Entry {
  const char* usage;
  CommandFn fn;
};
// The map is a function-local static, so Registrations built during static initialization in other
// files find it ready, whatever order those files initialize in.
std::map<std::string, Entry>& Commands() {
  static std::map<std::string, Entry> commands;
  return commands;
}
}  // namespace

// Registering a name again replaces the earlier entry. Which one wins then depends on the order of
// static initialization.
Registration::Registration(const char* name, const char* usage, CommandFn fn) { Commands()[name] = {usage, fn}; }

int Fail(std::string_view message) {
  std::cerr << "error: " << message << "\n";
  return 1;
}

int BadUsage(std::string_view usage) {
  std::cerr << "usage: lyravox-cli " << usage << "\n";
  return 2;
}

std::string Json(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}
std::string Json(std::u16string_view text) { return Json(std::string_view(Utf16ToUtf8(text))); }
std::string Json(int64_t v) { return std::to_string(v); }
std::string Json(bool v) { return v ? "true" : "false"; }
// %.6g keeps six significant digits. For example, 1234.56789 becomes "1234.57" and 10000000
// becomes "1e+07".
std::string Json(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// A comma goes before every pair except the first. The key is escaped, but json_value is inserted
// as it is, so it must already be JSON text. Repeated keys are not checked.
JsonObject& JsonObject::Raw(std::string_view key, std::string_view json_value) {
  if (!body_.empty()) body_ += ",";
  body_ += Json(key);
  body_ += ":";
  body_ += json_value;
  return *this;
}

std::string JsonArray(const std::vector<std::string>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ",";
    out += values[i];
  }
  return out + "]";
}

bool Options::Has(std::string_view name) const {
  for (const auto& [k, v] : named)
    if (k == name) return true;
  return false;
}

std::string Options::Get(std::string_view name, std::string fallback) const {
  for (const auto& [k, v] : named)
    if (k == name) return v;
  return fallback;
}

// An argument longer than two characters that starts with "--" is a flag. A bare "--" or "-x" is
// positional. A listed flag takes the next argument as its value, even if that argument starts
// with "--". At the end of the list it gets "". For example, {"--out","a.lvx","song"} with
// {"--out"} gives the pair ("--out","a.lvx") and positional {"song"}. Repeated flags are all kept,
// and Get returns the first.
Options ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& flags_with_value) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      bool takes = false;
      for (const auto& f : flags_with_value) takes |= (f == a);
      if (takes && i + 1 < args.size()) {
        o.named.emplace_back(a, args[++i]);
      } else {
        o.named.emplace_back(a, "");
      }
    } else {
      o.positional.push_back(a);
    }
  }
  return o;
}

}  // namespace lyravox::cli

// A missing or unknown command prints every usage, in name order, and exits 2. The command
// receives only the arguments after its name.
int main(int argc, char** argv) {
  using namespace lyravox::cli;
  auto& commands = Commands();
  if (argc < 2 || commands.find(argv[1]) == commands.end()) {
    std::cerr << "usage: lyravox-cli COMMAND [ARGS...]\ncommands:\n";
    for (const auto& [name, e] : commands) std::cerr << "  " << e.usage << "\n";
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  return commands[argv[1]].fn(args);
}
