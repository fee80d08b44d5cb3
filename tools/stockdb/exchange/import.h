// stockdb import: a stock database written anew from what export writes, or
// from a CSV or JSON made by hand with some of its columns. Export and
// import are inverses: an exported database imports to the same records, and
// with --raw to the same bytes.
//
// Every row becomes a record: at the number its `record` column gives (the
// numbers left out become free records, chained from the header's FreeHead,
// each naming the next in its first four bytes, -1 ending the chain); a row
// without one, or with it blank, at the lowest number no row gives, in input
// order. A `raw` column gives the record's 1246 bytes; a named column
// rewrites its field only where its value differs from what those bytes
// hold, so an edited export keeps every byte it did not edit. Missing and
// blank quantities are 0, texts and movement codes empty. The on-hand
// quantity is the sum of ten parts: `on_hand` must equal their sum, unless
// it is blank (the parts give it), or the only one given (it goes to part
// 1), or as a raw export wrote it beside edited parts. Unknown columns are
// errors, said once with the nearest known name.
//
// All or nothing: every error is listed (at most 20 of a kind, then a
// count) and nothing is written. The data file and the three indexes (the
// tree writer's, as rebuild writes them) are written beside their final
// names (new_file.h), flushed, and only when all four are complete put in
// place by the one replacement (replacement.h), the old files kept as
// STOCKDAT.BAK, CODEX.BAK, ... (stockdat.bak beside lower-case names). The new files are checked as they are
// written, for what stockdb check would find in them, which is then said.
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "tools/stockdb/database/said_lines.h"
#include "tools/stockdb/exchange/export.h"
#include "tools/stockdb/exchange/import_sources.h"

namespace stockdb {

// The three formats are export's: what it writes, import reads.
using ImportFormat = ExportFormat;

struct ImportOptions {
  std::string From;                    // the input file; "-" standard input (CSV or JSON)
  std::optional<ImportFormat> Format;  // unset: from From's extension (.csv, .json/.jsonl, .db/.sqlite)
  bool Force = false;                  // replace the stock files DIR holds, keeping them as STOCKDAT.BAK, ...
  // A CSV's characters (--encoding): null for UTF-8, or what its byte order mark says.
  const import::FileEncoding* Encoding = nullptr;
  // Take a raw CSV's texts that differ from their records only as a
  // spreadsheet changes texts (00123 saved as 123) as edits; by default the
  // records' are kept, and said.
  bool TakeChangedCodes = false;
};

// The format a file name implies; nothing when its extension says none.
std::optional<ImportFormat> FormatOfName(const std::string& name);

// Imports into `directory` (made when missing, and removed again when the
// import fails and leaves it empty). What it did comes back for standard
// output, the errors of the input (every one, up to the limit of a kind)
// and the refusals and failures for standard error, in the order met. Exit
// status 0 done, 1 refused or failed (nothing changed, unless putting the
// new files in place fails after one of them is, when the error names
// those already in place), 2 never: a wrong command line is main's.
SaidLines RunImport(const std::string& directory, const ImportOptions& options);

// What reading an input as an import does came to: its errors said as the
// import says them, and how many there were.
struct InputCheck {
  SaidLines Said;
  long long Errors = 0;
};

// Reads `in` (for SQLite, null: the file at `path`) as an import does,
// writing nothing: the fuzz targets' entry.
InputCheck CheckImportInput(platform::File* in, ImportFormat format, const std::string& path = "");

}  // namespace stockdb
