#pragma once
// Shared helpers for the tests: fixture paths, temporary folders, running the CLI.
#include <cstdint>
#include <filesystem>
#include <string>

namespace lyravox::test {

namespace fs = std::filesystem;

// Committed samples (tests/fixtures) and generated audio (build/fixtures).
inline fs::path DataFile(const std::string& rel) { return fs::path(LYRAVOX_TEST_DATA) / rel; }
inline fs::path Generated(const std::string& rel) { return fs::path(LYRAVOX_GENERATED_FIXTURES) / rel; }

// A fresh temporary folder removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);
// A mono 8 kHz 16-bit WAV of ms milliseconds of silence; the samples are a
// hole in the file, so a long one costs no disk.
void WriteSparseWav(const fs::path& path, int64_t ms);

// Runs lyravox-cli with the arguments; returns the exit code and fills out with stdout.
int RunCli(const std::string& args, std::string* out);
// The same with the feature modules looked for in module_dir only (which may
// be missing); err receives stderr.
int RunCliWithModulesIn(const fs::path& module_dir, const std::string& args, std::string* out, std::string* err);

}  // namespace lyravox::test
