// What a fatal store error leaves behind, read back: the RECSTOR.ERR file
// and the error box on the dumped screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace faults {

inline constexpr char kExplanation[] = "Check the disk and the data files for damage or mismatch.";
inline constexpr char kErrorFileName[] = "RECSTOR.ERR";

// The lines of RECSTOR.ERR, each ended by CR LF in the file.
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

// The report at `path` holds `code`, `file` and `record`.
void ExpectErrorFile(const std::string& path, int code, const std::string& file, int64_t record);

// Screen columns of a dumped row: one UTF-8 character per column, column 1
// first; a row shorter than 80 is padded with blanks.
std::u32string Columns(const std::string& row);
// Columns `first`..`first + length - 1` of a dumped row, as UTF-8.
std::string ColumnText(const std::string& row, int first, int length);

enum class InfoLine {
  ReportWritten,     // "See RECSTOR.ERR for more information", from column 21
  ReportNotCreated,  // "Could not create error file RECSTOR.ERR", from column 20
};

// The dumped screen (25 rows) shows the error box of rows 18..23 with
// `code` and the explanation in row 20 and the given info line in row 22.
void ExpectErrorBox(const std::vector<std::string>& rows, int code, InfoLine info);

}  // namespace faults
