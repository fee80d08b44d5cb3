// stockdb info: what the headers say and how the indexes are shaped.
#pragma once

#include <string>
#include <vector>

#include "tools/stockdb/database/database.h"

namespace stockdb {

// What info has to say of a database, for the caller to print.
struct InfoReport {
  // One for each of the four files, in their order: the header errors, each
  // line as FormatFinding gives it, then what goes to standard output, each
  // file's text printed after its errors. The text of each file: its size,
  // record length, record count, FreeHead, FreeCount and used records, and
  // for an index its key length, root page, depth, pages, entries and how
  // full its pages are; "" with json.
  struct FileReport {
    std::vector<std::string> Errors;
    std::string Text;
  };
  std::vector<FileReport> Files;
  // With json, all of it as one JSON object and a newline, printed after
  // the last file's errors; else "".
  std::string Json;
  // A file could not be read: the exit status is 1.
  bool Unreadable = false;
};

InfoReport RunInfo(const Database& db, bool json);

}  // namespace stockdb
