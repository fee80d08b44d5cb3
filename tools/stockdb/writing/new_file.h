// The one writer of the new files a replacement (replacement.h) puts in
// place, for import, rebuild and copy alike: each is created in the place's
// staging directory (beside its final name, or in the private directory of
// a write into a disk image) under a temporary name that carries the run's
// id and purpose (".CODEX.IDX.rebuild-4711-a8Zq1x", leftovers.h), written,
// given the old file's mode and owner where the place has one
// (TakeModeAndOwner, file_steps.h), flushed and closed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/file_system.h"
#include "tools/stockdb/writing/place.h"

namespace stockdb {

struct NewFile {
  std::unique_ptr<platform::File> File;  // open from CreateNewFile until FinishNewFile
  StagedFile Staged;
};

// Creates the new file for `target` (a name in `place`); `purpose` is the
// command: "import".
base::Status CreateNewFile(const Place& place, const std::string& target, std::string_view purpose, NewFile* file);

// The old file's mode and owner, then flushed and closed. The caller
// removes the file on a failure.
base::Status FinishNewFile(const Place& place, NewFile& file);

// The whole new file at once: created, `bytes` written, finished. On a
// failure *staged names what was made (its Path "" when nothing was), for
// the caller to remove and, should that fail, to name.
base::Status WriteNewFileFor(const Place& place, const std::string& target, std::string_view purpose,
                             std::span<const uint8_t> bytes, StagedFile* staged);

}  // namespace stockdb
