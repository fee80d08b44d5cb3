/*
 * Positioned writes and small file-system steps for putting new files in place. WriteAll is the
 * base: PageFileSink sends each page through it, and WriteIndexFile uses the sink for the tree and
 * WriteAll again for the header. Failures travel as errno values, with 0 for success.
 * WriteIndexFile does not flush the file.
 */
#include "tools/stockdb/file_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool PageFileSink::WritePage(int32_t pageNumber, std::span<const uint8_t> record) {
  // The page number is widened before multiplying, so large files do not overflow an int. With
  // records of 1024 bytes, page 3 starts at byte 3072.
  if (WriteAll(fd_, record.data(), record.size(), static_cast<off_t>(pageNumber) * recordLength_)) return true;
  error_ = errno;
  return false;
}

int WriteIndexFile(int fd, int keyLength, std::span<const format::TreeEntry> entries, format::TreeResult* result) {
  const uint16_t recordLength = format::IndexRecordLength(keyLength);
  PageFileSink sink(fd, recordLength);
  *result = format::WriteTree(keyLength, entries, sink);
  // A failed write returns the errno the sink kept; another tree error becomes EINVAL, with the
  // detail in *result.
  if (result->Error == format::TreeError::kWriteFailed) return sink.Error();
  if (result->Error != format::TreeError::kNone) return EINVAL;
  std::vector<uint8_t> header(recordLength);
  format::HeaderRecord fields = format::NewHeader(recordLength);
  // The root page is known only after WriteTree, so the header is written last.
  fields.RootPage = result->Shape.RootPage;
  format::EncodeHeader(fields, header.data(), header.size());
  return WriteAll(fd, header.data(), header.size(), 0) ? 0 : errno;
}

mode_t NewFileMode() {
  // The mask can be read only by setting it, hence the immediate restore. A mask of 022 gives
  // 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace stockdb
