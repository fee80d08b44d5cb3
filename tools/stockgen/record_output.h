// Whole records of one length written at their numbers: stockgen's files,
// and the test fixture's (tools/fixture), which builds every record's bytes
// itself and only has them put in place here.
//
// Records may be written in any order. A record never written inside the file
// reads back as zero bytes (a file system fills holes with zeros), which is exactly
// what a zero page or zero record is, so gaps cost nothing to write.
//
// A failure is a status naming the file and the step stockgen says
// ("create", "write", "close"), whatever step the file system named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/status.h"
#include "platform/file_system.h"

namespace stockgen {

class RecordOutput {
 public:
  // Nothing is opened until Open.
  RecordOutput(std::string path, size_t recordLength);
  ~RecordOutput();
  RecordOutput(const RecordOutput&) = delete;
  RecordOutput& operator=(const RecordOutput&) = delete;

  // Creates the file, or truncates it to empty.
  base::Status Open();

  // `bytes` must be exactly one record long: another length is refused as
  // invalid, and so is a write before a successful Open.
  base::Status Write(int64_t recordNumber, std::span<const uint8_t> bytes);

  // Closes the file and returns a failed close; the destructor would only
  // swallow it.
  base::Status Close();

 private:
  std::string path_;
  size_t recordLength_;
  std::unique_ptr<platform::File> file_;
};

}  // namespace stockgen
