#include "tools/stockdb/exchange/export.h"

#include <array>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/stockdb/exchange/export_output.h"
#include "tools/stockdb/exchange/export_rows.h"
#include "tools/stockdb/checking/findings.h"
#include "tools/stockdb/checking/index_walk.h"
#include "tools/stockdb/database/per_kind_limit.h"
#include "tools/stockdb/exchange/text_rows.h"

namespace stockdb {
namespace {

using namespace export_rows;

std::string CheckHint(const Database& db) {
  return "`stockdb check " + (db.Directory.empty() ? std::string(".") : db.Directory) + "` tells what is wrong";
}

std::string FileName(FileId file) { return std::string(SpecOf(file).Name); }

std::string WhyUnusable(const StockFile& file) {
  if (!file.Present) return std::strerror(file.OpenError);
  if (!file.HasHeader) return "it is shorter than one record of " + std::to_string(file.RecordLength) + " bytes";
  return "its header names record length " + std::to_string(file.Header.RecordLength) + ", not " +
         std::to_string(file.RecordLength);
}

// Messages about single index entries, each kind shown as often as check
// shows a kind and then counted: a badly damaged index could otherwise fill
// the screen with one message per entry; `stockdb check --all` lists them.
class EntryFaults {
 public:
  EntryFaults(const Database& db, std::vector<std::string>& said) : db_(db), said_(said) {}

  void OutOfRange(IndexId index, const WalkEntry& entry) {
    Add(Kind::kOutOfRange, index, entry,
        "names record " + std::to_string(entry.RecordNumber) + ", which " + FileName(FileId::kData) +
            " does not have (it has records 1.." + std::to_string(db_.Data().RecordCount - 1) +
            "); the entry is left out");
  }

  void Repeated(IndexId index, const WalkEntry& entry) {
    Add(Kind::kRepeated, index, entry,
        "names record " + std::to_string(entry.RecordNumber) + " a second time; its row is written once");
  }

  // Whatever was not shown, as a count; true when there was any fault.
  bool Summarize() const {
    shown_.ForEachLeftOut([&](Kind, int64_t count) {
      said_.push_back(std::to_string(count) + " more entries like the above; " + CheckHint(db_));
    });
    return shown_.Total() > 0;
  }

 private:
  enum class Kind { kOutOfRange, kRepeated };

  void Add(Kind kind, IndexId index, const WalkEntry& entry, const std::string& message) {
    if (!shown_.Admit(kind)) return;
    said_.push_back(FileName(FileOf(index)) + ": page " + std::to_string(entry.Page) + ", item " +
                    std::to_string(entry.Item) + ": " + message);
  }

  const Database& db_;
  std::vector<std::string>& said_;
  PerKindLimit<Kind> shown_{kFindingsPerKind};
};

bool ValidRecord(const StockFile& data, int32_t record) { return record >= 1 && record < data.RecordCount; }

// Index order: each entry's record becomes a row as the walk reaches it.
class IndexRows final : public WalkVisitor {
 public:
  IndexRows(const Database& db, IndexId index, RowWriter& writer, EntryFaults& faults)
      : data_(db.Data()),
        index_(index),
        writer_(writer),
        faults_(faults),
        written_(static_cast<size_t>(data_.RecordCount), false) {}

  void Entry(const WalkEntry& entry) override {
    if (failed_) return;
    if (!ValidRecord(data_, entry.RecordNumber)) {
      faults_.OutOfRange(index_, entry);
      return;
    }
    const auto record = static_cast<size_t>(entry.RecordNumber);
    if (written_[record]) {
      faults_.Repeated(index_, entry);
      return;
    }
    written_[record] = true;
    if (!writer_.Row(entry.RecordNumber, data_.Record(entry.RecordNumber))) {
      failed_ = true;
      return;
    }
    ++rows_;
  }

  bool Failed() const { return failed_; }
  int64_t Rows() const { return rows_; }

 private:
  const StockFile& data_;
  IndexId index_;
  RowWriter& writer_;
  EntryFaults& faults_;
  std::vector<bool> written_;
  bool failed_ = false;
  int64_t rows_ = 0;
};

// Rows in record order: the walks only mark the records the indexes name.
class NamedRecords final : public WalkVisitor {
 public:
  NamedRecords(const StockFile& data, EntryFaults& faults)
      : data_(data), faults_(faults), named_(static_cast<size_t>(data.RecordCount), false) {}

  // Within one index a record named twice is a fault; across indexes every
  // record is named once by each.
  void Walking(IndexId index, bool repeatsAreFaults) {
    index_ = index;
    repeatsAreFaults_ = repeatsAreFaults;
  }

  void Entry(const WalkEntry& entry) override {
    if (!ValidRecord(data_, entry.RecordNumber)) {
      faults_.OutOfRange(index_, entry);
      return;
    }
    const auto record = static_cast<size_t>(entry.RecordNumber);
    if (named_[record]) {
      if (repeatsAreFaults_) faults_.Repeated(index_, entry);
      return;
    }
    named_[record] = true;
    ++count_;
  }

  bool Named(int64_t record) const { return named_[static_cast<size_t>(record)]; }
  int64_t Count() const { return count_; }

 private:
  const StockFile& data_;
  EntryFaults& faults_;
  std::vector<bool> named_;
  IndexId index_ = IndexId::kCode;
  bool repeatsAreFaults_ = false;
  int64_t count_ = 0;
};

// What the walks and the rows came to, to be set against the data file.
struct Exported {
  bool Failed = false;       // a row could not be written; the writer has said why
  int64_t Rows = 0;
  int64_t Entries = 0;       // the order's index entries, or the records the indexes name
  bool UnreadIndex = false;  // an index could not be read, so its records may be missing
};

// The data file, and the index the order follows: without them there is
// nothing to export, and nothing is written.
bool Readable(const Database& db, const ExportOptions& options, std::vector<std::string>& said) {
  const StockFile& data = db.Data();
  if (!data.Usable()) {
    said.push_back(data.Path + " cannot be read: " + WhyUnusable(data) + "; " + CheckHint(db));
    return false;
  }
  if (options.Order && !db.Index(*options.Order).Usable()) {
    const StockFile& index = db.Index(*options.Order);
    said.push_back(index.Path + " cannot be read: " + WhyUnusable(index) + "; " + CheckHint(db) +
                   ", and --order record exports without it");
    return false;
  }
  return true;
}

std::unique_ptr<RowWriter> MakeWriter(const ExportOptions& options, ExportOutput& output,
                                      std::vector<std::string>& said) {
  switch (options.Format) {
    case ExportFormat::kCsv: return OpenCsvWriter(output, options.Raw, options.Separator, options.DecimalComma);
    case ExportFormat::kJson: return OpenJsonWriter(output, options.Raw);
    case ExportFormat::kSqlite:
      output.CloseForOthers();
      return OpenSqliteWriter(output.TempPath(), output.Shown(), options.Raw, said);
  }
  return nullptr;
}

Exported RowsInIndexOrder(const Database& db, IndexId index, RowWriter& writer, EntryFaults& faults,
                          Findings& findings) {
  IndexRows visitor(db, index, writer, faults);
  Exported exported;
  exported.Entries = WalkIndex(db, index, visitor, findings).Entries;
  exported.Failed = visitor.Failed();
  exported.Rows = visitor.Rows();
  return exported;
}

// The records that `selecting` names, or, without one, that any readable
// index names, in record order.
Exported RowsInRecordOrder(const Database& db, std::optional<IndexId> selecting, RowWriter& writer,
                           EntryFaults& faults, Findings& findings, std::vector<std::string>& said) {
  const StockFile& data = db.Data();
  NamedRecords named(data, faults);
  Exported exported;
  if (selecting) {
    named.Walking(*selecting, true);
    exported.Entries = WalkIndex(db, *selecting, named, findings).Entries;
  } else {
    for (IndexId index : kAllIndexes) {
      const StockFile& file = db.Index(index);
      if (!file.Usable()) {
        said.push_back(file.Path + " cannot be read: " + WhyUnusable(file) + "; the records only it names are left out");
        exported.UnreadIndex = true;
        continue;
      }
      named.Walking(index, false);
      WalkIndex(db, index, named, findings);
    }
    exported.Entries = named.Count();
  }
  for (int64_t record = 1; record < data.RecordCount; ++record) {
    if (!named.Named(record)) continue;
    if (!writer.Row(record, data.Record(record))) {
      exported.Failed = true;
      break;
    }
    ++exported.Rows;
  }
  return exported;
}

// The walks' structural errors; warnings (underfull pages) are no fault of
// the export's rows and stay for `stockdb check`.
bool SayWalkErrors(const Database& db, const Findings& findings, std::vector<std::string>& said) {
  if (findings.TotalErrors() == 0) return false;
  PerKindLimit<Severity> shown(kFindingsPerKind);
  for (const Finding& finding : findings.Kept()) {
    if (finding.Level != Severity::kError || !shown.Admit(Severity::kError)) continue;
    said.push_back(FormatFinding(finding));
  }
  shown.ForEachLeftOut([&](Severity, int64_t count) {
    said.push_back(std::to_string(count) + " more index errors; " + CheckHint(db));
  });
  return true;
}

// Rows, entries and records in use must be one number: a difference means
// rows were left out or the indexes are wrong.
bool CountsDiffer(const Database& db, const ExportOptions& options, const Exported& exported,
                  std::vector<std::string>& said) {
  const int64_t used = db.Data().UsedRecords();
  if (exported.Rows == exported.Entries && exported.Rows == used) return false;
  const std::string walked = options.Order ? FileName(FileOf(*options.Order)) + " has " +
                                                 std::to_string(exported.Entries) + " entries"
                                           : "the indexes name " + std::to_string(exported.Entries) + " records";
  said.push_back("wrote " + std::to_string(exported.Rows) + " rows, but " + walked + " and " +
                 FileName(FileId::kData) + " counts " + std::to_string(used) + " records in use; " + CheckHint(db));
  return true;
}

}  // namespace

std::string OptionsProblem(const ExportOptions& options) {
  if (options.Format == ExportFormat::kSqlite && options.Output.empty()) {
    return "a SQLite database is a file and cannot go to standard output: name it with --output FILE";
  }
  if (options.Format != ExportFormat::kCsv && (options.Separator != ',' || options.DecimalComma)) {
    return std::string(options.DecimalComma ? "--decimal-comma" : "--separator") + " is for a CSV, not " +
           (options.Format == ExportFormat::kJson ? "JSON Lines" : "SQLite");
  }
  if (options.DecimalComma && options.Separator == ',') {
    return "--decimal-comma needs --separator ';' or tab: a comma between fields cannot be a decimal point too";
  }
  return "";
}

ExportResult RunExport(const Database& db, const ExportOptions& options) {
  ExportResult result;
  std::vector<std::string>& said = result.Lines;
  result.ExitCode = 1;
  if (const std::string problem = OptionsProblem(options); !problem.empty()) {
    said.push_back(problem);
    return result;
  }
  ExportOutput output(options, said);
  if (!output.Check(db) || !Readable(db, options, said) || !output.Create()) return result;
  const std::unique_ptr<RowWriter> writer = MakeWriter(options, output, said);
  if (writer == nullptr) {
    result.ReaderGone = output.ReaderGone();
    return result;
  }

  EntryFaults faults(db, said);
  Findings findings;
  // A SQLite table keeps its rows by record number whatever order they come
  // in, and takes them fastest in that order: the index only selects them.
  const Exported exported = options.Order && options.Format != ExportFormat::kSqlite
                                ? RowsInIndexOrder(db, *options.Order, *writer, faults, findings)
                                : RowsInRecordOrder(db, options.Order, *writer, faults, findings, said);
  if (exported.Failed || !writer->Finish() || !output.Complete()) {
    result.ReaderGone = output.ReaderGone();
    return result;
  }

  bool faulty = faults.Summarize();
  faulty = SayWalkErrors(db, findings, said) || faulty;
  faulty = exported.UnreadIndex || faulty;
  faulty = CountsDiffer(db, options, exported, said) || faulty;
  if (faulty && !output.Streamed()) said.push_back(output.Shown() + " holds what could be read");
  result.ExitCode = faulty ? 1 : 0;
  return result;
}

}  // namespace stockdb
