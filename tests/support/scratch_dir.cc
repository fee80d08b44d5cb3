/*
 * Implements the scoped loans of a directory and of environment variables, and whole-file helpers
 * for Windows and POSIX. Each scoped object saves the old state in its constructor before changing
 * it and puts it back in its destructor. Working directory and environment belong to the whole
 * process, so nested objects must end in the reverse order of their creation. The
 * modification-time pair works by stamping a file with a fixed old time and later comparing for
 * exactly that time.
 */
#include "tests/support/scratch_dir.h"

#ifdef _WIN32
#include <io.h>
#include <stdlib.h>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

#ifdef _WIN32
// mkdtemp's promise where there is none: a name no other directory has.
std::string MakeUniqueDirectory(const std::filesystem::path& base) {
  std::random_device seed;
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = base / ("stocktest." + std::to_string(pick() % 1000000000));
    std::error_code error;
    // False also when the name is already taken, so an existing directory is never adopted and
    // another number is tried.
    if (std::filesystem::create_directory(path, error)) return path.string();
  }
  throw std::runtime_error("no new directory could be made in " + base.string());
}
#endif

}  // namespace

ScratchDir::ScratchDir(Placement placement) {
#ifdef _WIN32
  path_ = MakeUniqueDirectory(std::filesystem::temp_directory_path());
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "stocktest.XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
  if (placement == kAside) return;
  std::error_code error;
  previous_ = std::filesystem::current_path(error).string();
  std::filesystem::current_path(path_, error);
  if (error) throw std::runtime_error("cannot enter " + path_);
}

ScratchDir::~ScratchDir() {
  // Leaving comes before removing, since the process would otherwise stand in a deleted directory.
  // If the way back fails the process is aborted, because later tests would run in the wrong
  // place.
  if (!previous_.empty()) {
    std::error_code error;
    std::filesystem::current_path(previous_, error);
    if (error) std::abort();
  }
  std::error_code ignored;
  // Directories made unreadable by a test must not stop the clean-up.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

namespace {

// Windows has no setenv: an empty value there removes the variable.
void Set(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

}  // namespace

ScopedSetting::ScopedSetting(const char* name, const char* value) : name_(name) {
  // The value is copied before Set, as changing the environment may invalidate the pointer from
  // getenv. An empty old_ records that the variable was not set, and the destructor then removes
  // it.
  if (const char* old = getenv(name)) old_ = old;
  Set(name, value);
}

ScopedSetting::~ScopedSetting() { Set(name_.c_str(), old_ ? old_->c_str() : nullptr); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // Inserting an empty buffer sets the fail bit on out, but str() still gives "", so an empty and
  // an unreadable file look alike.
  out << in.rdbuf();
  return out.str();
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The streambuf iterators take bytes as they are; istream_iterator would skip white space.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

#ifdef _WIN32
bool FileExists(const std::string& path) { return _access(path.c_str(), 0) == 0; }
#else
// True for a directory as well, since this asks merely whether the path exists.
bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
#endif

namespace {
constexpr time_t kOldTime = 631152000;  // 1990-01-01 00:00:00 UTC
}  // namespace

#ifdef _WIN32
namespace {
std::filesystem::file_time_type OldTime() {
  // The file clock may count from another epoch than the system clock, so the seconds are
  // converted and not used directly.
  return std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(kOldTime)));
}
}  // namespace

void SetOldModificationTime(const std::string& path) {
  std::error_code error;
  std::filesystem::last_write_time(path, OldTime(), error);
  if (error) throw std::runtime_error("cannot set the time of " + path + ": " + error.message());
}

bool HasOldModificationTime(const std::string& path) {
  std::error_code error;
  return std::filesystem::last_write_time(path, error) == OldTime() && !error;
}
#else
void SetOldModificationTime(const std::string& path) {
  // The first entry is the access time and the second the modification time.
  const struct timespec times[2] = {{kOldTime, 0}, {kOldTime, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + path + ": " + std::strerror(errno));
  }
}

bool HasOldModificationTime(const std::string& path) {
  struct stat st {};
  // The nanoseconds must be zero too, as they were set; a failed stat counts as a changed file.
  return ::stat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec == kOldTime && st.st_mtim.tv_nsec == 0;
}

#endif

}  // namespace testing_support
