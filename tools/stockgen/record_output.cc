#include "tools/stockgen/record_output.h"

#include <cstring>
#include <stdexcept>

namespace stockgen {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, const base::Status& status) {
  throw std::runtime_error(what + " " + path + ": " + base::Describe(status));
}

}  // namespace

RecordOutput::RecordOutput(const std::string& path, size_t recordLength) : path_(path), recordLength_(recordLength) {
  if (const base::Status created = platform::Files()->CreateOrReplace(path, 0644, &file_); !created.IsOk()) {
    Fail("cannot create", path, created);
  }
}

RecordOutput::~RecordOutput() = default;

void RecordOutput::Write(int64_t recordNumber, std::span<const uint8_t> bytes) {
  if (bytes.size() != recordLength_) {
    throw std::invalid_argument("a record of " + std::to_string(bytes.size()) + " bytes for a file of " +
                                std::to_string(recordLength_) + "-byte records");
  }
  const uint64_t offset = static_cast<uint64_t>(recordNumber) * recordLength_;
  if (const base::Status written = file_->WriteAt(offset, bytes.data(), bytes.size()); !written.IsOk()) {
    Fail("cannot write", path_, written);
  }
}

void RecordOutput::Close() {
  std::unique_ptr<platform::File> file = std::move(file_);
  if (file == nullptr) return;
  if (const base::Status closed = file->Close(); !closed.IsOk()) Fail("cannot close", path_, closed);
}

}  // namespace stockgen
