#include "tools/stockdb/writing/put_in_place.h"

#include "platform/file_system.h"

namespace stockdb {

using base::Status;

PutInPlaceResult PutInPlace(std::span<const Replacement> files, const std::string& directory, bool replaceBackups,
                            Status* notFlushed) {
  platform::FileSystem& fs = *platform::Files();
  PutInPlaceResult result;
  result.HadOld.assign(files.size(), false);
  size_t placed = 0;
  for (; placed < files.size(); ++placed) {
    const Replacement& r = files[placed];
    platform::FileFacts old;
    if (Status status = fs.Look(r.Target, &old, false); !status.ok()) {
      result.Failure = std::move(status);
      result.WhileKeeping = true;
      break;
    }
    result.HadOld[placed] = old.Kind != platform::FileKind::kMissing;
    if (result.HadOld[placed]) {
      if (replaceBackups) fs.Remove(r.Backup);
      if (Status status = fs.KeepBackup(r.Target, r.Backup); !status.ok()) {
        result.Failure = std::move(status);
        result.WhileKeeping = true;
        break;
      }
    }
    if (Status status = fs.Rename(r.Temporary, r.Target, platform::FileSystem::Replace::kYes); !status.ok()) {
      result.Failure = std::move(status);
      // The backup just made is the old file under a second name: it goes,
      // as the run that made it failed.
      if (result.HadOld[placed]) fs.Remove(r.Backup);
      break;
    }
  }
  if (result.Failure.ok()) {
    *notFlushed = fs.SyncDirectory(directory);
    return result;
  }
  result.Failed = placed;
  for (size_t i = placed; i < files.size(); ++i) fs.Remove(files[i].Temporary);
  // Turned back, last first: each old file renamed back from its backup.
  for (size_t i = placed; i-- > 0;) {
    const Replacement& r = files[i];
    const Status back = result.HadOld[i] ? fs.Rename(r.Backup, r.Target, platform::FileSystem::Replace::kYes)
                                         : fs.Remove(r.Target);
    if (!back.ok()) result.LeftNew.insert(result.LeftNew.begin(), r.Target);
  }
  if (placed > 0) fs.SyncDirectory(directory);
  return result;
}

}  // namespace stockdb
