/*
 * Gives every fuzz target one scratch folder, made on the first call to Sandbox and removed at
 * exit, and writes each input into it under a chosen name for readers that take a path.
 */
#include "fuzz/fuzz_util.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox::fuzz {

namespace {

std::filesystem::path MakeSandbox() {
  std::string pattern = (TempFolder() / "lyravox-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  std::filesystem::path root = pattern;
  std::filesystem::create_directories(root / "data");
  std::filesystem::create_directories(root / "home");
  // HOME and XDG_DATA_HOME point inside it, so files written under either stay in the sandbox.
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
  SetDataRoot(root / "data");
  return root;
}

}  // namespace

const std::filesystem::path& Sandbox() {
  static const std::filesystem::path root = [] {
    std::filesystem::path made = MakeSandbox();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Sandbox(), ec);
    });
    return made;
  }();
  return root;
}

std::u16string WriteInput(std::string_view name, std::span<const uint8_t> bytes) {
  const std::filesystem::path path = Sandbox() / name;
  {
    // The inner scope closes the file before the path is returned, so the reader sees every byte.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  return U16FromPath(path);
}

}  // namespace lyravox::fuzz
