// Where an export goes: standard output, or the output file. The file is
// written under a temporary name beside it and put in place only when
// complete, so that it is never seen half-written, and an existing file is
// replaced only with --force. An output that is a stream and no file (a
// character device such as /dev/null or a terminal, a named pipe) is
// written into as standard output is, and never replaced; a block device is
// refused, since writing into one would overwrite a disk.
//
// Three jobs, in the order an export meets them: Check refuses, before any
// work is done, an output that would be refused at the end; Create and
// Write write the bytes; Complete makes them durable and puts the file in
// place. Each failure is a line in the lines the export says (export.h,
// ExportResult), naming the file and what to do.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tools/stockdb/database/database.h"
#include "platform/file_system.h"
#include "tools/stockdb/exchange/export.h"

namespace stockdb {

class ExportOutput {
 public:
  // Its failures go into `said`, one line each.
  ExportOutput(const ExportOptions& options, std::vector<std::string>& said);
  // A temporary file not yet put in place is removed: a failed export
  // leaves nothing behind.
  ~ExportOutput();
  ExportOutput(const ExportOutput&) = delete;
  ExportOutput& operator=(const ExportOutput&) = delete;

  bool ToStdout() const { return output_.empty(); }
  // Written into as it is, with no temporary file: standard output or a stream.
  bool Streamed() const { return ToStdout() || stream_; }
  // The temporary file, for a writer that opens it by name (SQLite).
  const std::string& TempPath() const { return temp_; }
  // The output as the user named it, for messages.
  const std::string& Shown() const { return output_; }

  // False, with why in the lines said, when the output names a directory, a block
  // device, an existing file without --force, or one of the database's own
  // files; or when a SQLite database would go into a stream. Before Create.
  bool Check(const Database& db);
  // Opens standard output or the stream, or creates the temporary file.
  bool Create();
  // For a writer that opens the file by its name itself.
  void CloseForOthers();
  bool Write(const char* data, size_t size);
  // The last Write failed because nothing reads the pipe any more (EPIPE):
  // the line it said is the last.
  bool ReaderGone() const { return readerGone_; }
  // Makes the output durable and puts it in place.
  bool Complete();

 private:
  bool Flush();
  bool Place();
  bool CannotPlace(const base::Status& status);
  bool Say(const std::string& message);

  std::string output_;
  int stdout_;
  bool force_;
  bool sqlite_;
  bool stream_ = false;  // Check found a stream
  bool readerGone_ = false;
  std::vector<std::string>& said_;
  std::string directory_;
  std::string temp_;  // set while a temporary file exists
  std::unique_ptr<platform::File> file_;
};

}  // namespace stockdb
