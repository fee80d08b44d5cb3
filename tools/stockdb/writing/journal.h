// The journal of one replacement (replacement.h): what a run that stops
// half way (a crash, a pulled stick, a disk that refuses everything from
// some moment on) needs for the next run to turn its work back.
//
// Before the first old file is touched, the journal is written beside the
// database and flushed, file and directory: one line for each replacement,
// naming the new file's temporary name, its target, the backup the old one
// is kept as, and whether the target had an old file. Only when every new
// file is in place and the directory flushed is it removed; its removal is
// the moment the new database counts as written. A journal found by a later
// run ("hot") therefore always means: turn back to the old files
// (recovery.h).
//
// Its name, STOCKDB.JNL, is an 8.3 name (a FAT directory holds it), in the
// case of the files it names ("stockdb.jnl" beside lower-case stock files),
// and no stock file or backup is ever called so. The names in it are
// names in the journal's own directory, never paths, so that the database
// may be reached by another path, or its directory moved, before the next
// run.
//
// The text is line by line, the last line "end": a journal without it was
// torn in the writing, before anything was touched, and means nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace stockdb {

struct JournalEntry {
  std::string Temporary;  // the new file's name, before it is put in place
  std::string Target;     // its final name
  std::string Backup;     // where the old file is kept; absent when the journal was written
  bool HadOld = false;    // the target had an old file
};

// "STOCKDB.JNL", or "stockdb.jnl" when `likeName` (a stock file's name as
// the directory has it) holds a lower-case letter.
std::string JournalName(const std::string& likeName);

// A name's last part: "CODEX.IDX" of "db/CODEX.IDX".
std::string NameInDirectory(const std::string& path);

// `name` in `directory` ("" the working one).
std::string InDirectory(const std::string& directory, const std::string& name);

// The journal's text, and its reading: *complete false for a text torn in
// the writing (*entries then empty); a complete one whose lines are not a
// journal's is a Damaged failure naming `path`.
std::string JournalText(std::span<const JournalEntry> entries);
base::Status ParseJournal(std::string_view text, const std::string& path, bool* complete,
                          std::vector<JournalEntry>* entries);

// Writes the journal `path` (which must not exist) and flushes it and its
// directory. Nothing is left at `path` when the writing fails; should the
// removal fail too, what is left lacks its last line, and means nothing.
base::Status WriteJournal(const std::string& path, const std::string& directory,
                          std::span<const JournalEntry> entries);

// The journal in `directory`, its name in any case: *path is "" when there
// is none.
base::Status FindJournal(const std::string& directory, std::string* path);

// The text of the journal at `path` (ParseJournal reads it). Damaged for a
// file far larger than any journal stockdb writes.
base::Status ReadJournalText(const std::string& path, std::string* text);

}  // namespace stockdb
