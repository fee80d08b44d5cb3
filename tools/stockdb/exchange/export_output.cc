#include "tools/stockdb/exchange/export_output.h"

#include <cerrno>
#include <cstring>
#include <cstdio>

#include "platform/path.h"
#include "tools/stockdb/writing/file_steps.h"

namespace stockdb {
namespace {

using base::Status;
using platform::FileKind;

using base::Describe;

}  // namespace

ExportOutput::ExportOutput(const ExportOptions& options, std::vector<std::string>& said)
    : output_(options.Output),
      stdout_(options.StandardOutput),
      force_(options.Force),
      sqlite_(options.Format == ExportFormat::kSqlite),
      said_(said) {}

// One look at what the output names decides everything: refused, a stream
// written into, or a file written beside and put in place.
bool ExportOutput::Check(const Database& db) {
  if (ToStdout()) return true;
  platform::FileSystem& files = *platform::Files();
  platform::FileFacts existing;
  // A look that fails reads as nothing there: the create says why.
  files.Look(output_, &existing).IgnoreError();
  if (existing.Kind == FileKind::kMissing) {
    // Nothing there, or a link that leads nowhere, which only --force replaces.
    if (platform::IsPathSeparator(output_.back())) return Say(output_ + " is a directory; --output names the file to write");
    platform::FileFacts link;
    files.Look(output_, &link, false).IgnoreError();
    if (link.Kind != FileKind::kMissing && !force_) return Say(output_ + " exists; --force replaces it");
    return true;
  }
  if (platform::IsPathSeparator(output_.back()) || existing.Kind == FileKind::kDirectory) {
    return Say(output_ + " is a directory; --output names the file to write");
  }
  if (existing.Kind == FileKind::kBlockDevice) {
    return Say(output_ + " is a block device, which an export would overwrite; --output names a file");
  }
  // A character device or a named pipe: bytes written go somewhere else,
  // so there is nothing to write beside it or put in its place.
  if (existing.Kind == FileKind::kStream) {
    if (sqlite_) return Say(output_ + " is no regular file, and a SQLite database must be one; --output names a file");
    stream_ = true;
    return true;
  }
  if (!force_) return Say(output_ + " exists; --force replaces it");
  for (const StockFile& file : db.Files) {
    platform::FileFacts own;
    if (files.Look(file.Path, &own).IsOk() && own.Kind != FileKind::kMissing && own.Device == existing.Device &&
        own.Inode == existing.Inode) {
      return Say(output_ + " is the database's " + std::string(file.Spec->Name) + "; choose another --output");
    }
  }
  return true;
}

ExportOutput::~ExportOutput() {
  file_.reset();
  // Best effort after a failure said already: a temporary left behind is a
  // leftover the next command removes.
  if (!temp_.empty()) platform::Files()->Remove(temp_).IgnoreError();
}

bool ExportOutput::Create() {
  platform::FileSystem& files = *platform::Files();
  if (ToStdout()) {
    std::fflush(stdout);
    file_ = files.StandardStream(stdout_);
    return true;
  }
  if (stream_) {
    if (const Status opened = files.OpenForWriting(output_, &file_); !opened.IsOk()) {
      return Say("cannot write " + output_ + " (" + Describe(opened) + "); choose another --output");
    }
    return true;
  }
  // The output's directory as the machine spells paths ("C:\exports\a.csv"
  // on Windows), a root with its separator ("/", "C:\"), a drive's current
  // directory as its drive ("E:a.csv" is in "E:").
  const size_t start = platform::NameStart(output_);
  const bool separated = start > 0 && platform::IsPathSeparator(output_[start - 1]);
  directory_ = start == 0 ? "." : output_.substr(0, separated ? start - 1 : start);
  if (separated && (directory_.empty() || directory_.back() == ':')) directory_ = output_.substr(0, start);
  const std::string prefix = output_.substr(0, start) + "." + output_.substr(start) + ".";
  std::string name;
  if (const Status created = files.CreateTemporary(prefix, &file_, &name); !created.IsOk()) {
    return Say("cannot create a file in " + directory_ + " (" + Describe(created) +
               "); make sure the directory exists and is writable");
  }
  temp_ = std::move(name);
  // A temporary file is private; the output gets the mode any new file
  // would. Should that fail, the output stays private, which loses nothing.
  file_->SetMode(files.NewFileMode()).IgnoreError();
  return true;
}

void ExportOutput::CloseForOthers() { file_.reset(); }

bool ExportOutput::Write(const char* data, size_t size) {
  if (const Status written = file_->Append(data, size); !written.IsOk()) {
    readerGone_ = written.KindOf() == Status::Kind::kSystem && written.Errno() == EPIPE;
    if (ToStdout()) return Say(std::string("cannot write to standard output (") + Describe(written) + ")");
    return Say("cannot write " + output_ + " (" + Describe(written) + "); free space or choose another --output");
  }
  return true;
}

bool ExportOutput::Complete() {
  if (ToStdout()) return true;
  if (stream_) {
    const Status closed = file_->Close();
    file_.reset();
    if (!closed.IsOk()) return Say("cannot write " + output_ + " (" + Describe(closed) + ")");
    return true;
  }
  if (!Flush() || !Place()) return false;
  temp_.clear();
  if (const Status flushed = platform::Files()->SyncDirectory(directory_); !flushed.IsOk()) {
    // Said, but the output is in place and whole: no failure.
    Say(DirectoryNotFlushed(directory_, flushed));
  }
  return true;
}

// The temporary file's bytes on the disk, and the file closed, each
// failure with its own cause.
bool ExportOutput::Flush() {
  Status status;
  if (file_ == nullptr) status = platform::Files()->OpenForReading(temp_, &file_);
  if (status.IsOk()) status = file_->Sync();
  if (!status.IsOk()) {
    return Say("cannot write " + output_ + " (" + Describe(status) + "); free space or choose another --output");
  }
  const Status closed = file_->Close();
  file_.reset();
  if (!closed.IsOk()) {
    return Say("cannot write " + output_ + " (" + Describe(closed) + "); free space or choose another --output");
  }
  return true;
}

bool ExportOutput::Place() {
  using Replace = platform::FileSystem::Replace;
  // Without --force a file that appeared since the check is still never
  // replaced.
  const Status placed = platform::Files()->Rename(temp_, output_, force_ ? Replace::kYes : Replace::kNo);
  if (placed.IsOk()) return true;
  if (!force_ && placed.Errno() == EEXIST) return Say(output_ + " exists; --force replaces it");
  return CannotPlace(placed);
}

bool ExportOutput::CannotPlace(const Status& status) {
  return Say("cannot put " + output_ + " in place (" + Describe(status) + "); check the directory " + directory_ +
             " and try again");
}

bool ExportOutput::Say(const std::string& message) {
  said_.push_back(message);
  return false;
}

}  // namespace stockdb
