// Stock files put into a directory of a FAT disk image: the way back to the
// DOS machine (or its emulator) after an import, a rebuild or a copy.
//
// The new files are complete and checked on this machine first; then, with
// mtools (tools/stockdb/writing/mtools.h):
//
//   1. the room is measured: the new files must fit beside the old ones,
//      or nothing is written;
//   2. each new file goes in under a temporary 8.3 name (STOCKDAT.NEW,
//      CODEX.NEW, ...), and all of them are read back through our own FAT
//      reader and compared byte for byte with what was meant;
//   3. only then is each old file renamed to its .BAK name (STOCKDAT.BAK)
//      and the new one to the stock file's name, in upper case as DOS
//      writes it;
//   4. the database in the image is read back and checked.
//
// A failure before step 3 takes the temporary files out again; a failure in
// step 3 renames back what was renamed. Either way the database in the image
// is as it was, or, where even that fails, the message says which files hold
// what and the commands that put them back.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "fat/fat_volume.h"
#include "tools/stockdb/database/stock_file_id.h"

namespace stockdb {

struct ImageTarget {
  std::string Argument;            // as the user named it: "c.img@1::STOCK"
  fat::ImagePath Path;   // its image, partition and directory
  uint64_t VolumeOffset = 0;       // where the volume starts in the image
};

// One new stock file, whole, in a file of this machine.
struct NewStockFile {
  FileId Id;
  std::string HostPath;
};

struct ImageWriteOptions {
  std::string Command;  // "import", for the lines said: "stockdb import: ..."
  bool Force = false;   // replace .BAK files (and .NEW files left by a write that did not finish)
  std::string Done;     // said on `out` once the files are in place, before the check
};

// Puts `files` into the image's directory as above. What it did goes to
// `out`, refusals and failures to `err`. 0 done and the database checked
// clean; 1 refused, failed, or in place but with errors.
int WriteIntoImage(const ImageTarget& target, std::span<const NewStockFile> files, const ImageWriteOptions& options,
                   std::FILE* out, std::FILE* err);

// Step 1's look at the names alone: whether the image may be written and
// no .BAK or .NEW file stands in the way (said on `err` when not), before
// the new files are made, so that a refusal comes before the work.
bool MayWriteIntoImage(const ImageTarget& target, std::span<const FileId> files, const ImageWriteOptions& options,
                       std::FILE* err);

}  // namespace stockdb
