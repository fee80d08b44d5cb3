// New files put in place of old ones, all or none: the one step rebuild,
// import and copy end with when they write into a directory.
//
// Each new file was written and flushed beside its final name (with the
// old file's mode and owner: TakeModeAndOwner, file_steps.h). In turn, the
// old file is kept as its backup (a hard link, or a copy where the file
// system has none) and the new one renamed over it. Should any step fail,
// the files already put in place are turned back, each backup renamed over
// its new file, and a file that had no old one removed: the database then
// is all the old files again, never part old, part new.
//
// Before the first old file is touched, a journal naming every replacement
// is written and flushed beside them (journal.h); it is removed when every
// new file is in place and the directory flushed, and that removal is the
// moment the new database counts as written. When turning back fails too (a
// disk that refuses everything from some moment on), or the run never ends
// (a crash), the journal stays, and the next stockdb command turns the
// placement back by it before it reads anything (recovery.h); the failure
// names the new files left in place until then.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/status.h"

namespace stockdb {

struct Replacement {
  std::string Temporary;  // the new file, written and flushed
  std::string Target;     // its final name
  std::string Backup;     // where the old file is kept
};

struct PutInPlaceResult {
  base::Status Failure;  // ok: every new file in place
  // The failure's file, by its index in the replacements given.
  size_t Failed = 0;
  // Which step failed: keeping the old file, or the rename.
  bool WhileKeeping = false;
  // Or the journal: writing it (nothing was touched), or removing it once
  // every new file was in place (then turned back as any failure is).
  enum class JournalStep { kNone, kWriting, kRemoving };
  JournalStep WhileJournaling = JournalStep::kNone;
  std::string Journal;  // its path
  // Targets left holding their new file after a failure that could not be
  // turned back; empty when the old files are all in place again.
  std::vector<std::string> LeftNew;
  // The replacements whose target had an old file (kept as its backup).
  std::vector<bool> HadOld;
};

// Puts every new file in place; every name is one in `directory`. A
// backup must not exist when the journal is written, so that one found
// later is this run's own: with `replaceBackups` one from an earlier run is
// removed first; without, one that exists fails the keeping with EEXIST
// before anything is touched. On a failure the temporary files not put in
// place are removed. The directory is flushed before the journal goes, and
// after: a failure of either is `*notFlushed` (set, not failed: the files
// are in place).
PutInPlaceResult PutInPlace(std::span<const Replacement> files, const std::string& directory, bool replaceBackups,
                            base::Status* notFlushed);

// The journal's failure in words ("cannot write the journal db/STOCKDB.JNL:
// No space left on device"), or "" when the journal did not fail.
std::string JournalFailure(const PutInPlaceResult& result);

}  // namespace stockdb
