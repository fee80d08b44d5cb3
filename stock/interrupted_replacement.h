// A database that stockdb was replacing when it stopped (a crash, a pulled
// stick, a disk that refused even the turning back): its journal
// (format/replacement_journal.h) is still beside the files, which may be
// part old, part new until the next stockdb command turns them back. A
// report read then would end in a store error, or worse print a mix, with
// no word of why.
#pragma once

namespace stock {

// Called once the drive is selected, before any stock file is opened: where
// the stock files are looked for holds a whole journal, it says so on
// standard error, with the command that turns the replacement back, and
// ends the process with exit code 1, nothing read, created or printed. A
// journal torn in the writing was written before anything was touched, so
// the files are the old ones, whole, and the report goes on.
void EndIfReplacementInterrupted();

}  // namespace stock
