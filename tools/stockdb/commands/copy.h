// stockdb copy: the four stock files from one place to another, out of a
// disk image into a directory or from a directory into an image (or
// between two directories or two images), under the names the DOS machine
// expects.
//
// Names: into an image in upper case (STOCKDAT.DTA), as DOS writes them;
// into a directory as the source has them (so upper case from an image),
// or, where the directory already holds a stock file in another case, that
// file's name, so that no two names stand for one file.
//
// Safe as import is: a place that already holds stock files is replaced
// only with --force, the old files kept (STOCKDAT.BAK, CODEX.BAK, ...,
// place.h's BackupName); the new files go in by the one replacement
// (replacement.h), in a directory or an image (image_place.h). Every file
// is then read back and compared byte for byte with its source, and the
// copy is checked as stockdb check would.
#pragma once

#include <string>

#include "tools/stockdb/database/database.h"
#include "tools/stockdb/database/said_lines.h"

namespace stockdb {

struct CopyOptions {
  bool Force = false;  // replace the stock files the destination holds
};

// Copies the database `from`, opened from `source`, to `destination` (a
// directory made when missing, or a directory of an existing disk image).
// What it did comes back for standard output, refusals and failures for
// standard error, in the order met; exit status 0 done and the copy
// checked clean, 1 refused, failed, or copied with the errors its source
// has.
SaidLines RunCopy(const std::string& source, Database from, const std::string& destination,
                  const CopyOptions& options);

}  // namespace stockdb
