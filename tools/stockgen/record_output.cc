#include "tools/stockgen/record_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace stockgen {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

}  // namespace

RecordOutput::RecordOutput(const std::string& path, size_t recordLength) : path_(path), recordLength_(recordLength) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) Fail("cannot create", path, errno);
}

RecordOutput::~RecordOutput() {
  if (fd_ >= 0) ::close(fd_);
}

void RecordOutput::Write(int64_t recordNumber, std::span<const uint8_t> bytes) {
  if (bytes.size() != recordLength_) {
    throw std::invalid_argument("a record of " + std::to_string(bytes.size()) + " bytes for a file of " +
                                std::to_string(recordLength_) + "-byte records");
  }
  const off_t offset = static_cast<off_t>(recordNumber) * static_cast<off_t>(recordLength_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("cannot write", path_, n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
}

void RecordOutput::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) Fail("cannot close", path_, errno);
}

}  // namespace stockgen
