// stockdb export: every stock item with every field the reports know, as
// CSV (RFC 4180, a header line; ';' or tabs between fields and decimal
// commas for the spreadsheets of other locales), JSON Lines (one object per item) or a
// SQLite database.
//
// Fields: record number, code, description, type, unit, begin, net received,
// net distributed, returned distributed, returned received, net adjustment,
// the on-hand total and its ten parts, the thirty movement codes; with raw,
// the record's 1246 bytes too. Texts are code page 437 turned into UTF-8;
// quantities the shortest decimal that reads back as the same double (every
// Real48 is exactly a double), a negative zero as -0.
//
// Order: the walk of one index (code, description, type), or record order
// over the records the indexes name. The export ends by comparing its row
// count with the entries of the index it walked and the data file's used
// records, and says so when they differ.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/stockdb/database/database.h"

namespace stockdb {

enum class ExportFormat { kCsv, kJson, kSqlite };

struct ExportOptions {
  ExportFormat Format = ExportFormat::kCsv;
  std::optional<IndexId> Order = IndexId::kCode;  // none: record order
  bool Raw = false;           // add each record's bytes (base64 in CSV and JSON, a BLOB in SQLite)
  std::string Output;         // empty: standard output (not for SQLite)
  int StandardOutput = 1;     // the descriptor standard output stands for (the fuzz target's /dev/null)
  bool Force = false;         // replace an existing output file
  // CSV for a spreadsheet of a locale whose decimal point is a comma: ';' or
  // '\t' between fields, and with DecimalComma a quantity's point a comma.
  char Separator = ',';
  bool DecimalComma = false;
};

// Why the options ask for what no export can do, or "": a SQLite database
// is a file and cannot go to standard output; a separator is CSV's, and a
// decimal comma needs one other than the comma. The program says it as a
// usage error before opening anything; RunExport refuses the same.
std::string OptionsProblem(const ExportOptions& options);

// What an export came to, for the caller to say.
struct ExportResult {
  // Every line it has to say on standard error, in the order it met them,
  // each naming the file and what to do, without the "stockdb export: "
  // the program puts before it. A few dozen at most: the faults of single
  // entries and of the walks are held to kFindingsPerKind of a kind, then
  // counted, as check holds them.
  std::vector<std::string> Lines;
  // 0 done, 1 a fault: the database could not be read whole, the counts
  // differ, the output could not be written.
  int ExitCode = 0;
  // The export stopped because nothing read its pipe any more, which
  // Lines' last line says. A program whose pipe's reader left (stockdb
  // export | head) ends by SIGPIPE where there is one, at that write,
  // having said the lines before it and not that one.
  bool ReaderGone = false;
};

// Runs the export of an opened database: its rows go to the output the
// options name as they are read; what it has to say comes back.
ExportResult RunExport(const Database& db, const ExportOptions& options);

}  // namespace stockdb
