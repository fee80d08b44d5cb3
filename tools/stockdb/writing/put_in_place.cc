#include "tools/stockdb/writing/put_in_place.h"

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "tools/stockdb/writing/journal.h"

namespace stockdb {

using base::Status;

namespace {

// The facts the journal records, learned before anything is touched: which
// targets have an old file, and no backup in the way. The failure, if any,
// is result's, at the file it concerns.
bool LearnOldFiles(std::span<const Replacement> files, bool replaceBackups, PutInPlaceResult& result) {
  platform::FileSystem& fs = *platform::Files();
  for (size_t i = 0; i < files.size(); ++i) {
    const Replacement& r = files[i];
    platform::FileFacts facts;
    Status status = fs.Look(r.Target, &facts, false);
    if (status.IsOk()) {
      result.HadOld[i] = facts.Kind != platform::FileKind::kMissing;
      if (!result.HadOld[i]) continue;
      if (replaceBackups) {
        // A backup that cannot be removed is the failure, in its own words:
        // the look below would otherwise call it one that exists.
        if (Status removed = fs.Remove(r.Backup); !removed.IsOk() && removed.Errno() != ENOENT) {
          status = std::move(removed.AtStep("remove").InFile(r.Backup));
        }
      }
      if (status.IsOk()) status = fs.Look(r.Backup, &facts, false);
      if (status.IsOk() && facts.Kind != platform::FileKind::kMissing) status = Status::System(EEXIST, "keep", r.Backup);
    }
    if (!status.IsOk()) {
      result.Failure = std::move(status);
      result.WhileKeeping = true;
      result.Failed = i;
      return false;
    }
  }
  return true;
}

}  // namespace

PutInPlaceResult PutInPlace(std::span<const Replacement> files, const std::string& directory, bool replaceBackups,
                            Status* notFlushed) {
  platform::FileSystem& fs = *platform::Files();
  PutInPlaceResult result;
  result.HadOld.assign(files.size(), false);
  if (files.empty()) return result;
  result.Journal = InDirectory(directory, JournalName(NameInDirectory(files[0].Target)));
  if (!LearnOldFiles(files, replaceBackups, result)) {
    // Best effort: the failure is the one the caller says, and a temporary left
    // behind is a leftover the next command removes.
    for (const Replacement& r : files) fs.Remove(r.Temporary).IgnoreError();
    return result;
  }
  std::vector<JournalEntry> entries;
  for (size_t i = 0; i < files.size(); ++i) {
    entries.push_back({NameInDirectory(files[i].Temporary), NameInDirectory(files[i].Target),
                       NameInDirectory(files[i].Backup), static_cast<bool>(result.HadOld[i])});
  }
  if (Status written = WriteJournal(result.Journal, directory, entries); !written.IsOk()) {
    result.Failure = std::move(written);
    result.WhileJournaling = PutInPlaceResult::JournalStep::kWriting;
    // Best effort, as above.
    for (const Replacement& r : files) fs.Remove(r.Temporary).IgnoreError();
    return result;
  }

  size_t placed = 0;
  for (; placed < files.size(); ++placed) {
    const Replacement& r = files[placed];
    if (result.HadOld[placed]) {
      if (Status status = fs.KeepBackup(r.Target, r.Backup); !status.IsOk()) {
        result.Failure = std::move(status);
        result.WhileKeeping = true;
        break;
      }
    }
    if (Status status = fs.Rename(r.Temporary, r.Target, platform::FileSystem::Replace::kYes); !status.IsOk()) {
      result.Failure = std::move(status);
      // The backup just made is the old file under a second name: it goes,
      // as the run that made it failed. Best effort: the target still holds
      // the old file, whatever becomes of its second name.
      if (result.HadOld[placed]) fs.Remove(r.Backup).IgnoreError();
      break;
    }
  }
  if (result.Failure.IsOk()) {
    // The renames durable first: the journal's removal must never reach the
    // disk before them.
    *notFlushed = fs.SyncDirectory(directory);
    Status removed = fs.Remove(result.Journal);
    if (removed.IsOk()) {
      if (Status flushed = fs.SyncDirectory(directory); notFlushed->IsOk()) *notFlushed = std::move(flushed);
      return result;
    }
    // While the journal is there the next command turns the files back:
    // the run has not succeeded, and turns them back itself.
    result.Failure = std::move(removed);
    result.WhileJournaling = PutInPlaceResult::JournalStep::kRemoving;
    *notFlushed = Status::Ok();
  }
  result.Failed = placed;
  // Best effort, as above.
  for (size_t i = placed; i < files.size(); ++i) fs.Remove(files[i].Temporary).IgnoreError();
  // Turned back, last first: each old file renamed back from its backup.
  for (size_t i = placed; i-- > 0;) {
    const Replacement& r = files[i];
    const Status back = result.HadOld[i] ? fs.Rename(r.Backup, r.Target, platform::FileSystem::Replace::kYes)
                                         : fs.Remove(r.Target);
    if (!back.IsOk()) result.LeftNew.insert(result.LeftNew.begin(), r.Target);
  }
  // The journal stays while new files are in place: the next command turns
  // them back by it.
  if (result.LeftNew.empty() && fs.SyncDirectory(directory).IsOk() && fs.Remove(result.Journal).IsOk()) {
    // Best effort: should the journal's removal not last, the next command
    // finds the old files in place and only removes it again.
    fs.SyncDirectory(directory).IgnoreError();
  }
  return result;
}

std::string JournalFailure(const PutInPlaceResult& result) {
  const std::string reason = base::Describe(result.Failure);
  switch (result.WhileJournaling) {
    case PutInPlaceResult::JournalStep::kNone:
      return "";
    case PutInPlaceResult::JournalStep::kWriting:
      return "cannot write the journal " + result.Journal + ": " + reason;
    case PutInPlaceResult::JournalStep::kRemoving:
      return "cannot remove the journal " + result.Journal + " once the new files were in place: " + reason;
  }
  return "";
}

}  // namespace stockdb
