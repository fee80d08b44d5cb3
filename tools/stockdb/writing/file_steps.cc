#include "tools/stockdb/writing/file_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "format/header_record.h"
#include "format/index_page.h"

namespace stockdb {

bool WriteAll(int fd, const uint8_t* bytes, size_t length, off_t offset) {
  while (length > 0) {
    const ssize_t n = ::pwrite(fd, bytes, length, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool ReadAll(int fd, uint8_t* bytes, size_t length, off_t offset) {
  while (length > 0) {
    const ssize_t n = ::pread(fd, bytes, length, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

int SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

std::string DirectoryNotFlushed(const std::string& directory, int error) {
  return "warning: the directory " + (directory.empty() ? std::string(".") : directory) +
         " could not be flushed (" + std::strerror(error) +
         "): the new files are in place, but a crash before the system writes the directory could undo it";
}

bool CopyFile(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int outFd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (outFd < 0) {
    const int e = errno;
    ::close(in);
    errno = e;
    return false;
  }
  std::vector<uint8_t> buffer(1 << 16);
  off_t offset = 0;
  // The error number of the first step that failed, taken where it failed.
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(outFd, buffer.data(), static_cast<size_t>(n), offset)) {
      error = errno;
      break;
    }
    offset += n;
  }
  struct stat st {};
  if (error == 0 && (::fstat(in, &st) != 0 || ::fchmod(outFd, st.st_mode & 07777) != 0)) error = errno;
  if (error == 0 && ::fsync(outFd) != 0) error = errno;
  if (::close(outFd) != 0 && error == 0) error = errno;
  ::close(in);
  if (error != 0) {
    ::unlink(to.c_str());
    errno = error;
  }
  return error == 0;
}

bool WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  int error = 0;
  if (!WriteAll(fd, bytes.data(), bytes.size(), 0) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  ::unlink(path.c_str());
  errno = error;
  return false;
}

int KeepAsBackup(const std::string& path, const std::string& backup) {
  if (::link(path.c_str(), backup.c_str()) == 0) return 0;
  // Whatever kept the link from being made, the copy is what says whether
  // the old file can be kept at all: its error is the one to tell.
  return CopyFile(path, backup) ? 0 : errno;
}

bool PageFileSink::WritePage(int32_t pageNumber, std::span<const uint8_t> record) {
  if (WriteAll(fd_, record.data(), record.size(), static_cast<off_t>(pageNumber) * recordLength_)) return true;
  error_ = errno;
  return false;
}

int WriteIndexFile(int fd, int keyLength, std::span<const format::TreeEntry> entries, format::TreeResult* result) {
  const uint16_t recordLength = format::IndexRecordLength(keyLength);
  PageFileSink sink(fd, recordLength);
  *result = format::WriteTree(keyLength, entries, sink);
  if (result->Error == format::TreeError::kWriteFailed) return sink.Error();
  if (result->Error != format::TreeError::kNone) return EINVAL;
  std::vector<uint8_t> header(recordLength);
  format::HeaderRecord fields = format::NewHeader(recordLength);
  fields.RootPage = result->Shape.RootPage;
  format::EncodeHeader(fields, header.data(), header.size());
  return WriteAll(fd, header.data(), header.size(), 0) ? 0 : errno;
}

void SortIntoKeyOrder(std::span<format::TreeEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const format::TreeEntry& a, const format::TreeEntry& b) {
    if (a.Key != b.Key) return format::KeyBefore(a.Key, b.Key);
    return a.RecordNumber < b.RecordNumber;
  });
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace stockdb
