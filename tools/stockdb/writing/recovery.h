// Turning back a replacement (replacement.h) that a run left half done, by
// its journal (journal.h): the first thing every stockdb command does with
// a database, in a directory or in a disk image (place.h), before it reads
// a byte, so that no command ever reports
// on, or writes over, a database part old, part new.
//
// For each replacement, last first, the facts on the disk say how far it
// got:
//   - its temporary is still there: it was never renamed; the temporary
//     goes, and a backup made of the target goes too where the target is
//     still there (it is the target under a second name), or is renamed
//     back where it is not (in a disk image the old file is kept by a
//     rename);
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

#include <string>
#include <string_view>

#include "base/status.h"
#include "tools/stockdb/database/said_lines.h"
#include "tools/stockdb/writing/place.h"

namespace stockdb {

struct Recovery {
  enum class Outcome {
    kNoJournal,
    kTorn,        // a journal torn in the writing, before anything was touched: removed
    kTurnedBack,  // the old files are back
    kCannot,      // a step failed: the database may be a mix
    kNotOurs,     // a journal whose lines are not stockdb's: nothing is done by it
  };
  Outcome What = Outcome::kNoJournal;
  std::string Journal;  // as the user reads it, when there is one
  // kCannot, kNotOurs: the step that failed. kTurnedBack: why the journal
  // could not be removed (ok when it was); the database is whole all the
  // same.
  base::Status Failure;
};

// One replacement turned back, by the facts in `place`, as above: the step
// ReplaceFiles (replacement.h) takes on a failure, and a recovery for each
// file the journal names. A failure of a step the old database depends on
// is returned; leftovers that could not be removed do no harm.
base::Status TurnBack(Place& place, const JournalEntry& entry);

// Looks for the journal in `place` and turns back what it names.
Recovery TurnBackInterrupted(Place& place);
// The same for a directory of this machine.
Recovery TurnBackInterrupted(const std::string& directory);

// TurnBackInterrupted, and what the user reads of it on standard error as
// "stockdb COMMAND: ...": one line when the old files are back; when they
// cannot be, why, and what to do. Exit status 1 then: the command must not
// read the database, which may be part old, part new. `shown` names the
// place.
SaidLines RecoverBeforeReading(Place& place, const std::string& shown, std::string_view command);
SaidLines RecoverBeforeReading(const std::string& directory, std::string_view command);

// The words a failed run ends with when it left new files in place: the
// next command on `place` (as the user named it) turns them back.
std::string TurnedBackByNextCommand(const std::string& place);

}  // namespace stockdb
