// The fatal store error report as the tests check it, in one place: the
// report file RECSTOR.ERR (its text, or read back and taken apart) and the
// error box on the screen. The product keeps its own copy of the texts; this
// one is written independently, so that the two must agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

inline constexpr char kFatalExplanation[] = "Check the disk and the data files for damage or mismatch.";
// Code 1011: the name of a stock file matches several files in other case.
inline constexpr int kNameClashCode = 1011;
inline constexpr char kNameClashExplanation[] = "More than one file has this name in other case: keep one.";

// The explanation a report of `code` gives.
std::string FatalExplanation(int code);
inline constexpr char kErrorFileName[] = "RECSTOR.ERR";

// "code: explanation", as both the error box and the report file's error
// line carry it.
std::string FatalMessage(int code);

// The report file after its time stamp line and the empty line below it:
// the "Error", "File:" and "Record:" lines of a report of `code` on
// `file`/`record`, each ended by CR LF, an empty line after the error.
std::string ReportBody(int code, const std::string& file, int64_t record);

// A report file's text without its first two lines (time stamp and empty
// line); the text as it is when it has fewer.
std::string WithoutTimeLine(const std::string& errorFile);

// The lines of RECSTOR.ERR taken apart.
struct ErrorFile {
  std::string FirstLine;
  int Code = -1;
  std::string File;
  std::optional<int64_t> Record;
  // The file as it was, when it does not have the expected form; empty when
  // it does.
  std::string Malformed;
};

// Reads and takes apart the report file at `path`; nullopt when it is absent.
std::optional<ErrorFile> ReadErrorFile(const std::string& path);

// The report at `path` has the report's form and holds `code`, `file` and
// `record` (gtest failures otherwise).
void ExpectErrorFile(const std::string& path, int code, const std::string& file, int64_t record);

// Screen columns of a dumped row: one UTF-8 character per column, column 1
// first; a row shorter than 80 is padded with blanks.
std::u32string Columns(const std::string& row);
// Columns `first`..`first + length - 1` of a dumped row, as UTF-8.
std::string ColumnText(const std::string& row, int first, int length);

enum class InfoLine {
  kReportWritten,     // "See RECSTOR.ERR for more information", from column 21
  kReportNotCreated,  // "Could not create error file RECSTOR.ERR", from column 20
};

// Rows 18..23, columns 5..75, of a screen showing the error box of `code`:
// the frame with its title, the message in row 20 from column 8 and the
// info line in row 22, blanks elsewhere inside.
std::vector<std::string> ErrorBoxRows(int code, InfoLine info);

// The dumped screen (25 rows) shows the error box of `code` with `info`.
void ExpectErrorBox(const std::vector<std::string>& rows, int code, InfoLine info);

}  // namespace testing_support
