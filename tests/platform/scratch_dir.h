// Temporary directories, environment variables and the working directory,
// each put back as it was when the test ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace platform::testing {

// Each class saves or creates something in its constructor and undoes it in its destructor, so a
// test that returns early still cleans up. Guards are undone in reverse order of declaration: a
// WorkingDirectoryGuard declared after a ScratchDir leaves the directory before it is removed. The
// two functions move whole files as unchanged bytes.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp writes the final name over the X's, so it needs a writable string of our own.
    std::string pattern = (std::filesystem::temp_directory_path() / "stock-platform-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class ScopedSetting {
 public:
  ScopedSetting(const char* name, const char* value) : name_(name) {
    // Copied before setenv can invalidate the pointer; an empty old_ means unset, not set to "".
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedSetting() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class WorkingDirectoryGuard {
 public:
  WorkingDirectoryGuard() : saved_(std::filesystem::current_path()) {}
  ~WorkingDirectoryGuard() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace platform::testing
