// stockdb info: what the headers say and how the indexes are shaped.
#pragma once

#include <cstdio>

#include "tools/stockdb/database/database.h"

namespace stockdb {

// Prints, for each of the four files, its size, record length, record
// count, FreeHead, FreeCount and used records, and for each index its key
// length, root page, depth, pages, entries and how full its pages are; as
// text, or as one JSON object. Returns 0, or 1 when a file could not be
// read (said on `err`).
int RunInfo(const Database& db, bool json, std::FILE* out, std::FILE* err);

}  // namespace stockdb
