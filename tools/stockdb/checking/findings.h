// What stockdb finds wrong with a database: one finding per fault, each
// naming its file, where in it (the header, a page and item, a record) and
// what is wrong, as an error or a warning.
//
//   error    a report would stop or print wrongly, or a maintaining
//            program's look-ups would miss
//   warning  allowed by the format, but worth knowing (underfull pages, pages
//            and records nothing reaches, a free chain that cannot be followed)
//
// Findings are collected, never fatal: a check goes on to the end. Past a
// limit per file and kind only the count is kept, so a badly damaged file
// cannot bury the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/stockdb/database/per_kind_limit.h"
#include "tools/stockdb/database/stock_file_id.h"

namespace stockdb {

enum class Severity { kError, kWarning };

// How many findings of one kind in one file are shown before only their
// count is (check's --all shows them all; import's errors are held to it too).
inline constexpr int kFindingsPerKind = 20;

enum class Where {
  kFile,    // the file as a whole
  kHeader,  // its header record
  kPage,    // an index page (Number), maybe an item of it (Item)
  kRecord,  // a record (Number)
  kFat,     // a copy of the FAT of the disk image the database lies in (Number, 1 the first): of
            // no one file, so File is not named and its counts are the FAT's own
};

struct Finding {
  Severity Level = Severity::kError;
  FileId File = FileId::kData;
  std::string_view Kind;  // a stable name: "item-count", "key-order", ...
  Where At = Where::kFile;
  int64_t Number = 0;
  int Item = 0;  // 1..56, 0 = the page itself
  std::string Message;
};

class Findings {
 public:
  // At most `perKindLimit` findings of one kind in one file are kept (0: all).
  explicit Findings(int perKindLimit = 0) : shown_(perKindLimit) {}

  void Add(Finding finding);
  void Error(FileId file, std::string_view kind, Where at, int64_t number, int item, std::string message) {
    Add({Severity::kError, file, kind, at, number, item, std::move(message)});
  }
  void Warning(FileId file, std::string_view kind, Where at, int64_t number, int item, std::string message) {
    Add({Severity::kWarning, file, kind, at, number, item, std::move(message)});
  }

  int64_t Errors(FileId file) const { return errors_[file]; }
  int64_t Warnings(FileId file) const { return warnings_[file]; }
  // The findings in the FAT's copies (Where::kFat).
  int64_t FatErrors() const { return fatErrors_; }
  int64_t FatWarnings() const { return fatWarnings_; }
  int64_t TotalErrors() const;
  int64_t TotalWarnings() const;

  struct LeftOut {
    FileId File;
    std::string_view Kind;
    Severity Level;
    int64_t Count;
  };
  const std::vector<Finding>& Kept() const { return kept_; }
  const std::vector<LeftOut>& Omitted() const { return omitted_; }

 private:
  PerKindLimit<std::pair<FileId, std::string_view>> shown_;
  std::vector<Finding> kept_;
  std::vector<LeftOut> omitted_;
  PerFile<int64_t> errors_;
  PerFile<int64_t> warnings_;
  int64_t fatErrors_ = 0;
  int64_t fatWarnings_ = 0;
};

// "codex.idx: page 12, item 3: error: 57 items, more than the 56 a page holds";
// "FAT 2: error: differs from FAT 1 in ..." for one of the FAT's copies
std::string FormatFinding(const Finding& finding);

// The line said for a kind of findings left out past the limit, after the
// findings kept (FormatFinding, one line each): "codex.idx: error: 3 more
// like the above (key-order); --all lists them".
std::string LeftOutLine(const Findings::LeftOut& left);

// "stockdat.dta 0 errors, 0 warnings; codex.idx 1 error, 0 warnings; ...",
// and "; FAT 1 error, 0 warnings" after them when the FAT's copies have
// findings
std::string SummaryLine(const Findings& findings);

// The findings and the counts as one JSON object.
std::string FindingsJson(const Findings& findings, std::string_view directory);

}  // namespace stockdb
