#include "tools/lptview/output_file.h"

#include <cstring>
#include <utility>

namespace lptview {

namespace {

// One write call a block: cairo's pieces are a few bytes each.
constexpr size_t kBlockSize = 64 * 1024;

bool IsStandardOutput(const std::string& path) { return path == "-"; }

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

base::Status OutputFile::Open() {
  platform::FileSystem& files = *platform::Files();
  if (IsStandardOutput(path_)) {
    file_ = files.StandardStream(1);
  } else {
    failure_ = files.CreateOrReplace(path_, 0666, &file_);
  }
  if (failure_.IsOk()) pending_.reserve(kBlockSize);
  return failure_;
}

base::Status OutputFile::Write(std::string_view bytes) {
  if (!failure_.IsOk() || file_ == nullptr) return failure_;
  const char* at = bytes.data();
  const size_t n = bytes.size();
  if (pending_.size() + n > kBlockSize) {
    if (!pending_.empty()) failure_ = file_->Append(pending_.data(), pending_.size());
    pending_.clear();
    if (!failure_.IsOk()) return failure_;
    // A piece of a block or more goes out as it is.
    if (n >= kBlockSize) return failure_ = file_->Append(at, n);
  }
  pending_.append(at, n);
  return failure_;
}

base::Status OutputFile::Finish() {
  if (file_ == nullptr) return failure_;
  if (failure_.IsOk() && !pending_.empty()) failure_ = file_->Append(pending_.data(), pending_.size());
  pending_.clear();
  // Closed even after a failed write, and the write's error the one said.
  base::Status closed = file_->Close();
  file_.reset();
  if (failure_.IsOk()) failure_ = std::move(closed);
  return failure_;
}

base::Status WriteOutput(std::string_view bytes, const std::string& path) {
  OutputFile output(path);
  if (base::Status opened = output.Open(); !opened.IsOk()) return opened;
  // A failed write is kept and returned again by Finish.
  output.Write(bytes).IgnoreError();
  return output.Finish();
}

std::string CannotWrite(const base::Status& failure, std::string_view what, const std::string& path) {
  const int error = failure.Errno();
  const std::string reason = base::Describe(failure);
  if (IsStandardOutput(path)) return "cannot write " + std::string(what) + " to standard output: " + reason;
  // What to do is for the machine's refusals; a fault of our own (cairo's)
  // has nothing the user could change.
  if (error == 0) return "cannot write " + path + ": " + reason;
  return "cannot write " + path + ": " + reason +
         (base::IsNoRoom(error) ? "; free some space or name another file" : "; name another file");
}

}  // namespace lptview
