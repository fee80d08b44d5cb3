// The inputs stockdb import reads: CSV (RFC 4180, as spreadsheets of every
// locale write it: fields between commas, semicolons or tabs, which the
// header shows; UTF-8 with or without a byte order mark, UTF-16 with one,
// or a code page named; CRLF or LF; quoted fields holding separators, quotes
// and line breaks), JSON Lines (one object per line), and the SQLite
// database export writes. Each is read a row at a time and handed on as
// cells named as CSV names the columns (columns.h), whatever the format: a
// run's JSON array ("on_hand_parts") and SQLite table (on_hand_part) become
// its numbered cells (on_hand_1 .. on_hand_10). What the names mean is
// import.cc's business; a source only says where a row stands in its input
// and what it holds.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "platform/file_system.h"

namespace stockdb::import {

struct Cell {
  std::string_view Column;
  std::string_view Value;
  bool IsNumber = false;  // a JSON number or an SQLite number: not to be taken as text
  bool IsNull = false;    // JSON null, SQLite NULL, an empty CSV field: no value
  // SQLite keeps a whole REAL as an integer, and a negative zero comes back
  // as 0: a zero from there says nothing of its sign.
  bool ZeroOfAnySign = false;
};

// One row: where it is as its reader shows it ("row 12" of a CSV, the
// header being row 1, as a spreadsheet numbers them; "line 7" of JSON Lines;
// "stock row 3 (record 31)"), and its cells.
struct Row {
  std::string Where;
  // Where the columns are named when one place names them for every row (a
  // CSV's header, the stock table), so that a wrong column is said once,
  // there; empty when each row names its own (JSON Lines).
  std::string ColumnsWhere;
  // Each cell's name is text that stays where it is, unchanged, for the whole
  // input (a CSV's header): a name at the same address is the same name.
  bool NamesStay = false;
  // A CSV's header, or the stock table's names, when no row follows: its
  // names are there to be checked (a file that is no export must not import
  // as an empty database), every cell null, and it is no item.
  bool NamesOnly = false;
  std::vector<Cell> Cells;
};

// A fault of the input that is not a fault of one value: a CSV quote never
// closed, a line that is no JSON object, a SQLite file without the table.
struct InputProblem {
  std::string Where;
  std::string What;
};

// A CSV's characters as --encoding names them. A byte order mark says
// UTF-8 or UTF-16 by itself; without one the file is UTF-8 unless a code
// page of one byte a character is named.
struct FileEncoding {
  std::string_view Name;            // as --encoding takes it and the messages say it
  const char32_t* Bytes = nullptr;  // a code page's character for each of the 256 bytes; null: UTF-8
};

// The encoding --encoding names (any case), or null. The names:
// EncodingNames(), "utf-8, windows-1252 or cp437".
const FileEncoding* EncodingNamed(std::string_view name);
const std::string& EncodingNames();

// How a CSV was read, for the import's summary.
struct CsvReading {
  char Separator = ',';     // found from the header: ',', ';' or '\t'
  long long EmptyRows = 0;  // rows whose every cell is empty (a spreadsheet saves trailing ones), skipped
};

using RowVisitor = std::function<void(const Row&)>;
using ProblemVisitor = std::function<void(const InputProblem&)>;

// Reads every row of `in` (CSV or JSON Lines), calling `row` for each and
// `problem` for what cannot be read; the stream is read once, in chunks,
// where the last read ended. A read that fails ends the input there: what
// the failure, not the input, cut short is never said nor handed on, and
// the failure is returned.
//
// A CSV's separator is the one of ',', ';' and tab that splits its header
// into the most known column names (',' where none does better); with ';'
// or a tab a quantity may have a decimal comma, as those locales write it.
// A byte that is not of the encoding ends the input, said once with the
// encoding the file most likely is in. `encoding` null: UTF-8, or what a
// byte order mark says.
base::Status ReadCsv(platform::File& in, const FileEncoding* encoding, const RowVisitor& row,
                     const ProblemVisitor& problem, CsvReading* reading = nullptr);
base::Status ReadJsonLines(platform::File& in, const RowVisitor& row, const ProblemVisitor& problem);
// Reads the SQLite database at `path` as export writes it.
void ReadSqlite(const std::string& path, const RowVisitor& row, const ProblemVisitor& problem);

}  // namespace stockdb::import
