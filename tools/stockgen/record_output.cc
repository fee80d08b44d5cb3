/*
 * Puts fixed-length records into one file at offsets worked out from their numbers, and relabels
 * each file-system status with stockgen's step and the path. Open comes first, then the writes,
 * then Close, which gives up the file so that a later Write is refused.
 */
#include "tools/stockgen/record_output.h"

#include <utility>

namespace stockgen {

RecordOutput::RecordOutput(std::string path, size_t recordLength)
    : path_(std::move(path)), recordLength_(recordLength) {}

RecordOutput::~RecordOutput() = default;

base::Status RecordOutput::Open() {
  return base::WithStep(platform::Files()->CreateOrReplace(path_, 0644, &file_), "create", path_);
}

base::Status RecordOutput::Write(int64_t recordNumber, std::span<const uint8_t> bytes) {
  if (bytes.size() != recordLength_) {
    return base::Status::Invalid("a record of " + std::to_string(bytes.size()) + " bytes for a file of " +
                                 std::to_string(recordLength_) + "-byte records");
  }
  if (file_ == nullptr) return base::Status::Invalid("written before it was created", path_);
  // With 1246-byte records, record 2 starts at byte 2492.
  const uint64_t offset = static_cast<uint64_t>(recordNumber) * recordLength_;
  return base::WithStep(file_->WriteAt(offset, bytes.data(), bytes.size()), "write", path_);
}

base::Status RecordOutput::Close() {
  // Taking the file out first makes a second Close a harmless Ok.
  std::unique_ptr<platform::File> file = std::move(file_);
  if (file == nullptr) return base::Status::Ok();
  return base::WithStep(file->Close(), "close", path_);
}

}  // namespace stockgen
