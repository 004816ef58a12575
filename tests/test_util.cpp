/*
 * Test helpers that work through the host filesystem and shell: a temporary folder that deletes
 * itself, whole-file reads and writes, a sparse silent WAV writer, and runners that capture the
 * command-line player's output and exit code.
 */
#include "tests/test_util.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace lyravox::test {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "lyravox-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern ends up holding the created path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteSparseWav(const fs::path& path, int64_t ms) {
  // At 8000 samples a second and 2 bytes each, one ms is 16 bytes; 1000 ms gives 16000 data bytes
  // and a RIFF size of 16036.
  const uint32_t data = static_cast<uint32_t>(ms * 16);
  std::string h;
  auto u32 = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&h](uint16_t v) { h.push_back(static_cast<char>(v)), h.push_back(static_cast<char>(v >> 8)); };
  h += "RIFF";
  u32(36 + data);
  h += "WAVEfmt ";
  u32(16);
  u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
  h += "data";
  u32(data);
  WriteFile(path, h);
  // Growing the file past the 44-byte header leaves the samples as a zero-filled hole.
  fs::resize_file(path, h.size() + data);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int RunCli(const std::string& args, std::string* out) {
  std::string cmd = std::string(LYRAVOX_CLI) + " " + args;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf;
  std::string result;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) result.append(buf.data(), n);
  int status = pclose(p);
  if (out) *out = result;
  // A failed popen and a child killed by a signal both give -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunCliWithModulesIn(const fs::path& module_dir, const std::string& args, std::string* out, std::string* err) {
  TempDir dir;
  // The child started through popen inherits this variable, and the shell redirection sends its
  // stderr to a file in the temporary folder.
  setenv("LYRAVOX_MODULE_DIR", module_dir.c_str(), 1);
  const int rc = RunCli(args + " 2>'" + (dir / "err").string() + "'", out);
  unsetenv("LYRAVOX_MODULE_DIR");
  *err = ReadFile(dir / "err");
  return rc;
}

}  // namespace lyravox::test
