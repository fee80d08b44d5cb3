#include "tools/stockdb/exchange/export_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/stockdb/writing/file_steps.h"

namespace stockdb {
namespace {

// A character device or a named pipe: bytes written go somewhere else, so
// there is nothing to write beside it or put in its place.
bool IsStream(const struct stat& st) { return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode); }

}  // namespace

ExportOutput::ExportOutput(const ExportOptions& options, std::FILE* err)
    : output_(options.Output),
      stdout_(options.StandardOutput),
      force_(options.Force),
      sqlite_(options.Format == ExportFormat::kSqlite),
      err_(err) {}

// One look at what the output names decides everything: refused, a stream
// written into, or a file written beside and put in place.
bool ExportOutput::Check(const Database& db) {
  if (ToStdout()) return true;
  struct stat existing {};
  if (::stat(output_.c_str(), &existing) != 0) {
    // Nothing there, or a link that leads nowhere, which only --force replaces.
    if (output_.back() == '/') return Say(output_ + " is a directory; --output names the file to write");
    if (::lstat(output_.c_str(), &existing) == 0 && !force_) return Say(output_ + " exists; --force replaces it");
    return true;
  }
  if (output_.back() == '/' || S_ISDIR(existing.st_mode)) {
    return Say(output_ + " is a directory; --output names the file to write");
  }
  if (S_ISBLK(existing.st_mode)) {
    return Say(output_ + " is a block device, which an export would overwrite; --output names a file");
  }
  if (IsStream(existing)) {
    if (sqlite_) return Say(output_ + " is no regular file, and a SQLite database must be one; --output names a file");
    stream_ = true;
    return true;
  }
  if (!force_) return Say(output_ + " exists; --force replaces it");
  for (const StockFile& file : db.Files) {
    struct stat own {};
    if (::stat(file.Path.c_str(), &own) == 0 && own.st_dev == existing.st_dev && own.st_ino == existing.st_ino) {
      return Say(output_ + " is the database's " + std::string(file.Spec->Name) + "; choose another --output");
    }
  }
  return true;
}

ExportOutput::~ExportOutput() {
  if (fd_ >= 0 && !ToStdout()) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool ExportOutput::Create() {
  if (ToStdout()) {
    std::fflush(stdout);
    fd_ = stdout_;
    return true;
  }
  if (stream_) {
    fd_ = ::open(output_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return Say("cannot write " + output_ + " (" + std::strerror(errno) + "); choose another --output");
    return true;
  }
  const size_t slash = output_.rfind('/');
  directory_ = slash == std::string::npos ? "." : slash == 0 ? "/" : output_.substr(0, slash);
  std::string name = (slash == std::string::npos ? "" : output_.substr(0, slash + 1)) + "." +
                     output_.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    return Say("cannot create a file in " + directory_ + " (" + std::strerror(errno) +
               "); make sure the directory exists and is writable");
  }
  temp_ = std::move(name);
  // mkstemp makes the file private; the output gets the mode any new file
  // would. Should that fail, the output stays private, which loses nothing.
  ::fchmod(fd_, NewFileMode());
  return true;
}

void ExportOutput::CloseForOthers() {
  ::close(fd_);
  fd_ = -1;
}

bool ExportOutput::Write(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (ToStdout()) return Say(std::string("cannot write to standard output (") + std::strerror(errno) + ")");
      return Say("cannot write " + output_ + " (" + std::strerror(errno) + "); free space or choose another --output");
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool ExportOutput::Complete() {
  if (ToStdout()) return true;
  if (stream_) {
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return Say("cannot write " + output_ + " (" + std::strerror(errno) + ")");
    return true;
  }
  if (!Flush() || !Place()) return false;
  temp_.clear();
  if (const int error = SyncDirectory(directory_); error != 0) Say(DirectoryNotFlushed(directory_, error));
  return true;
}

// The temporary file's bytes on the disk, and its descriptor closed, each
// failure with its own cause.
bool ExportOutput::Flush() {
  if (fd_ < 0) fd_ = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0 || ::fsync(fd_) != 0) {
    return Say("cannot write " + output_ + " (" + std::strerror(errno) + "); free space or choose another --output");
  }
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    return Say("cannot write " + output_ + " (" + std::strerror(errno) + "); free space or choose another --output");
  }
  return true;
}

bool ExportOutput::Place() {
  if (force_) {
    if (::rename(temp_.c_str(), output_.c_str()) != 0) return CannotPlace();
    return true;
  }
  // A link fails when the output exists, so a file that appeared since the
  // check is still never replaced.
  if (::link(temp_.c_str(), output_.c_str()) == 0) {
    ::unlink(temp_.c_str());
    return true;
  }
  if (errno != EEXIST && ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, output_.c_str(), RENAME_NOREPLACE) == 0) {
    return true;  // a file system without hard links
  }
  if (errno == EEXIST) return Say(output_ + " exists; --force replaces it");
  return CannotPlace();
}

bool ExportOutput::CannotPlace() {
  return Say("cannot put " + output_ + " in place (" + std::strerror(errno) + "); check the directory " + directory_ +
             " and try again");
}

bool ExportOutput::Say(const std::string& message) {
  std::fprintf(err_, "stockdb export: %s\n", message.c_str());
  return false;
}

}  // namespace stockdb
