// The one way stockdb replaces a database's files: import, rebuild and copy
// each end with ReplaceFiles, into a directory or into a disk image alike
// (place.h). All or none:
//
//   1. the place is made ready (an image: room, FAT, leftovers), and each
//      new file, written and flushed on this machine (new_file.h), goes in
//      under a temporary name (an image's is read back, byte for byte);
//   2. the facts are learned: which targets have an old file, and no
//      backup in the way (one from an earlier run removed where the
//      command was told to replace it);
//   3. the journal naming every replacement is written and made durable
//      (journal.h), before the first old file is touched;
//   4. in turn, each old file is kept as its backup (BackupName) and the
//      new one renamed over its name;
//   5. the place is flushed and the journal removed: that removal is the
//      moment the new database counts as written.
//
// Should a step fail, every file is turned back by the same steps a later
// run's recovery takes by the journal (TurnBack, recovery.h), last first,
// so that the database is all the old files again; when even that fails (a
// disk that refuses everything from some moment on), the journal stays and
// the next stockdb command turns back by it. The result says which; one
// function puts it in words (DescribeReplacement), which the command prints.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "tools/stockdb/writing/place.h"

namespace stockdb {

struct ReplaceResult {
  enum class Step {
    kNone,             // every new file in place
    kPreparing,        // the place would not take the files: nothing was touched
    kBringingIn,       // a new file would not go in under its temporary name
    kLooking,          // looking for an old file or a backup in the way
    kWritingJournal,   // nothing was touched
    kKeeping,          // keeping an old file as its backup
    kPutting,          // renaming a new file over its name
    kRemovingJournal,  // every new file was in place: turned back as any failure is
  };
  Step Failed = Step::kNone;
  base::Status Failure;
  size_t File = 0;  // the failure's file, by its index in the files given
  // As the user reads them: each file's target and backup, the journal.
  std::vector<std::string> Targets;
  std::vector<std::string> Backups;
  std::string Journal;
  std::string Place;  // Place::Name()
  std::string AsItWas;
  std::vector<bool> HadOld;  // the target had an old file, kept as its backup
  // After a failure: the targets whose turning back failed, and why (the
  // journal then stays, for the next command); empty when all are back.
  std::vector<size_t> NotTurnedBack;
  base::Status TurningBack;
  // On success: the place could not be flushed (the files are in place).
  base::Status NotFlushed;
  // Place::Stopped() once the run is over.
  std::string Stopped;
};

// Puts every staged file in place of its target, all or none, as above. A
// backup in the way is replaced with `replaceBackups`; without, it fails
// the look with EEXIST before anything is touched. On a failure the staged
// and temporary files are removed.
ReplaceResult ReplaceFiles(Place& place, std::span<const StagedFile> files, bool replaceBackups);

// The result in words, each line for "stockdb COMMAND: ...".
struct ReplaceWords {
  std::vector<std::string> Kept;  // for standard output: "the old db/CODEX.IDX is kept as db/CODEX.BAK"
  std::string Warning;            // a success's: the place not flushed
  std::string Failure;            // "" on success
};
ReplaceWords DescribeReplacement(const ReplaceResult& result);

}  // namespace stockdb
