// Where the preview's bytes go: a file, created or replaced, or standard
// output. Both go through platform/file_system.h, so that standard output
// takes the bytes exactly as they are on every system: no line ends turned
// into CR LF on Windows, in the text form as in a PDF.
//
// A file is done only once it is closed: the error of the last write, and
// of the close, is the last word on all of it. A short printout's PDF sits
// whole in the buffer until Finish, so Finish is where a full disk shows.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/file_system.h"
#include "printout/byte_sink.h"

namespace lptview {

// An output written a piece at a time, as cairo hands over its PDF and PNG
// bytes (many small pieces): they gather here and go out a block at a time.
class OutputFile : public printout::ByteSink {
 public:
  // `path` "-" is standard output.
  explicit OutputFile(std::string path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or replaces the file; nothing for standard output.
  base::Status Open();
  // Takes the bytes, writing out whole blocks. After a failure (its
  // opening's too) it takes nothing more and returns the failure again.
  base::Status Write(std::string_view bytes) override;
  // Writes what is left and closes the file: the first failure of all the
  // writes and of the close, or success.
  base::Status Finish();

 private:
  std::string path_;
  std::unique_ptr<platform::File> file_;
  std::string pending_;
  base::Status failure_;
};

// Writes all of `bytes` to the file `path`, or to standard output when
// `path` is "-", and closes the file. The status names the failed step and
// its error number.
base::Status WriteOutput(std::string_view bytes, const std::string& path);

// What the preview says when `what` ("the PDF", "the text") cannot be
// written to `path`: "cannot write report.pdf: No space left on device;
// free some space or name another file", "cannot write the PDF to standard
// output: Broken pipe".
std::string CannotWrite(const base::Status& failure, std::string_view what, const std::string& path);

}  // namespace lptview
