// Turning back a put in place that a run left half done, by its journal
// (journal.h): the first thing every stockdb command does with a database
// in a directory, before it reads a byte, so that no command ever reports
// on, or writes over, a database part old, part new.
//
// For each replacement, last first, the facts on the disk say how far it
// got:
//   - its temporary is still there: it was never renamed, and its target
//     holds what it held; the temporary goes, and so does a backup made of
//     the target (it is the target under a second name);
//   - the temporary is gone and the backup is there: the new file may be
//     in place; the backup (the old file) is renamed back over the target;
//   - a target that had no old file, holding a file while its temporary is
//     gone, holds the new one: it is removed.
// Every step is one a second turning back makes again without harm, so a
// recovery that is itself interrupted is simply made again. Then the
// directory is flushed and the journal removed. Even a journal whose facts
// show every new file in place is turned back: the run that wrote it never
// said it succeeded (the journal's removal is that moment), and has told
// the user the old files come back.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/status.h"

namespace stockdb {

struct Recovery {
  enum class Outcome {
    kNoJournal,
    kTorn,        // a journal torn in the writing, before anything was touched: removed
    kTurnedBack,  // the old files are back
    kCannot,      // a step failed, or the journal cannot be read: the database may be a mix
  };
  Outcome What = Outcome::kNoJournal;
  std::string Journal;  // its path, when there is one
  // kCannot: the step that failed. kTurnedBack: why the journal could not
  // be removed (ok when it was); the database is whole all the same.
  base::Status Failure;
};

// Looks for the journal in `directory` and turns back what it names.
Recovery TurnBackInterrupted(const std::string& directory);

// TurnBackInterrupted, and what the user reads of it on `err` as
// "stockdb COMMAND: ...": one line when the old files are back; when they
// cannot be, why, and what to do. False then: the command must not read
// the database, which may be part old, part new.
bool RecoverBeforeReading(const std::string& directory, std::string_view command, std::FILE* err);

// The words a failed run ends with when it left new files in place: the
// next command on `directory` turns them back.
std::string TurnedBackByNextCommand(const std::string& directory);

}  // namespace stockdb
