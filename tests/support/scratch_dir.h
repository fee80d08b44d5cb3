// What a test borrows from the process and the disk, each given back when
// the test ends: a scratch directory (by default the working directory for
// its life), the working directory itself and environment variables. And
// the few ways the tests read and write whole files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh temporary directory, removed with everything in it afterwards,
// also what a test made unreadable.
class ScratchDir {
 public:
  enum Placement {
    kWorkingDirectory,  // the working directory until the object goes
    kAside,             // the working directory is left alone
  };

  explicit ScratchDir(Placement placement = kWorkingDirectory);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;  // the working directory to go back to; "" for kAside
};

// Puts the working directory back as it was at construction.
class WorkingDirectoryGuard {
 public:
  WorkingDirectoryGuard() : saved_(std::filesystem::current_path()) {}
  ~WorkingDirectoryGuard() { std::filesystem::current_path(saved_); }
  WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
  WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;

 private:
  std::filesystem::path saved_;
};

// An environment variable set (or, for nullptr, removed) for the object's life.
class ScopedSetting {
 public:
  ScopedSetting(const char* name, const char* value);
  ~ScopedSetting();
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The contents of a file, or "" (no bytes) when it cannot be read.
std::string ReadFile(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Creates or replaces the file.
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// A file's modification time set far in the past (1 January 1990), so that
// any write to it shows however coarse the file system's clock; and whether
// it still has that time.
void SetOldModificationTime(const std::string& path);
bool HasOldModificationTime(const std::string& path);

}  // namespace testing_support
