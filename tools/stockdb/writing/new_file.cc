/*
 * Makes new stock files under temporary names, ready to be put in place. A caller either uses
 * CreateNewFile, writes through the open file and ends with FinishNewFile, or has WriteNewFileFor
 * do all three.
 */
#include "tools/stockdb/writing/new_file.h"

#include "platform/path.h"
#include "tools/stockdb/writing/file_steps.h"

namespace stockdb {

using base::Status;

Status CreateNewFile(const Place& place, const std::string& target, std::string_view purpose, NewFile* file) {
  file->Staged.Target = target;
  const std::string prefix =
      platform::JoinPath(place.StagingDirectory(), "." + target + "." + std::string(purpose) + "-");
  return platform::Files()->CreateTemporary(prefix, &file->File, &file->Staged.Path);
}

Status FinishNewFile(const Place& place, NewFile& file) {
  const std::string old = place.OldFile(file.Staged.Target);
  // Mode and owner are set through the open file and before Sync, so that the flush comes after
  // them.
  Status status =
      old.empty() ? file.File->SetMode(platform::Files()->NewFileMode()) : TakeModeAndOwner(*file.File, old);
  if (status.IsOk()) status = file.File->Sync();
  // Close runs even after a failure, but its own error counts only when nothing failed earlier.
  if (Status closed = file.File->Close(); status.IsOk()) status = std::move(closed);
  file.File.reset();
  return status;
}

Status WriteNewFileFor(const Place& place, const std::string& target, std::string_view purpose,
                       std::span<const uint8_t> bytes, StagedFile* staged) {
  NewFile file;
  Status status = CreateNewFile(place, target, purpose, &file);
  if (!status.IsOk()) {
    staged->Path.clear();
    return status;
  }
  status = file.File->WriteAt(0, bytes.data(), bytes.size());
  // Finishing also follows a failed write, so that the file is closed before the caller removes
  // it; the write's error is the one returned.
  if (Status finished = FinishNewFile(place, file); status.IsOk()) status = std::move(finished);
  *staged = file.Staged;
  return status;
}

}  // namespace stockdb
