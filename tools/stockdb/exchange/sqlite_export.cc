// The SQLite form of the export, its tables made from columns.h:
//
//   stock          one row per item: the record number as its key, the texts
//                  and quantities, the on-hand total (and raw, the record's
//                  bytes, with --raw)
//   on_hand_part   (record, position 1..10, quantity)   one table per run
//   movement_code  (record, position 1..30, code)
//
// The run tables hold only what is there: a part whose value is +0 and an
// empty movement slot have no row, so an absent row means 0 or an empty
// code. Most items use a few parts and slots; rows for the rest would make
// the database of the largest stock file several times its size. A
// negative zero part keeps its row, even though a REAL column reads it back
// as 0 (SQLite stores an integral REAL as an integer): the row tells it
// apart, and raw holds its bytes.
#include <sqlite3.h>

#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "format/real48.h"
#include "tools/stockdb/exchange/columns.h"
#include "tools/stockdb/exchange/export_rows.h"
#include "tools/stockdb/database/text.h"

namespace stockdb::export_rows {
namespace {

using namespace columns;

bool Written(const ColumnSpec& spec, bool raw) { return raw || spec.Kind != ColumnKind::kRaw; }

const char* SqlType(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kRecordNumber: return "INTEGER";
    case ColumnKind::kText: return "TEXT";
    case ColumnKind::kQuantity:
    case ColumnKind::kOnHandTotal: return "REAL";
    case ColumnKind::kRaw: return "BLOB";
  }
  return "";
}

// The stock table holds the columns of their own; each run has its table.
std::string Schema(bool raw) {
  std::string sql = "CREATE TABLE stock (";
  for (const ColumnSpec& spec : kColumnSpecs) {
    if (spec.IsRun() || !Written(spec, raw)) continue;
    if (sql.back() != '(') sql += ", ";
    // "begin" is an SQL keyword, so every quantity field is quoted alike.
    if (spec.Kind == ColumnKind::kQuantity) {
      sql += '"';
      sql += spec.Name;
      sql += '"';
    } else {
      sql += spec.Name;
    }
    sql += ' ';
    sql += SqlType(spec.Kind);
    if (spec.Kind == ColumnKind::kRecordNumber) sql += " PRIMARY KEY";
  }
  sql += ");\n";
  for (const ColumnSpec& spec : kColumnSpecs) {
    if (!spec.IsRun()) continue;
    sql += "CREATE TABLE ";
    sql += spec.SqliteTable;
    sql += " (record INTEGER NOT NULL, position INTEGER NOT NULL, ";
    sql += spec.SqliteValue;
    sql += ' ';
    sql += SqlType(spec.Kind);
    sql += " NOT NULL, PRIMARY KEY (record, position)) WITHOUT ROWID;\n";
  }
  return sql;
}

// The stock table's statement for `rows` rows at once.
std::string InsertStock(bool raw, int rows) {
  std::string row = "(";
  for (const ColumnSpec& spec : kColumnSpecs) {
    if (spec.IsRun() || !Written(spec, raw)) continue;
    row += row.back() == '(' ? "?" : ", ?";
  }
  row += ")";
  std::string sql = "INSERT INTO stock VALUES " + row;
  for (int i = 1; i < rows; ++i) sql += ", " + row;
  return sql;
}

// Built after the load: one sort each instead of an index update per row.
std::string Indexes() {
  std::string sql;
  for (const ColumnSpec& spec : kColumnSpecs) {
    if (!spec.Indexed) continue;
    if (!sql.empty()) sql += ' ';
    sql += "CREATE INDEX stock_";
    sql += spec.Name;
    sql += " ON stock (";
    sql += spec.Name;
    sql += ");";
  }
  return sql;
}

// How many runs the table has: each has its statements.
constexpr size_t kRunCount = [] {
  size_t count = 0;
  for (const ColumnSpec& spec : kColumnSpecs) count += spec.IsRun() ? 1 : 0;
  return count;
}();

// Rows go in several to a statement, items mixed: a statement's own cost
// (its start, its end, its reset) is most of what a small row costs, and
// an item has few rows of each run. The batches hold what the rows are
// bound to, so a row is bound only when its statement runs.
constexpr int kStockRows = 32;
constexpr int kRunRows = 256;

constexpr size_t kStockColumns = std::size(kColumnSpecs);

class SqliteWriter final : public RowWriter {
 public:
  SqliteWriter(std::string shownName, bool raw, std::vector<std::string>& said)
      : shownName_(std::move(shownName)), raw_(raw), said_(said) {
    size_t run = 0;
    for (const ColumnSpec& spec : kColumnSpecs) {
      if (spec.IsRun()) runs_[run++].Spec = &spec;
    }
    for (RunBatch& batch : runs_) batch.Statements.assign(kRunRows, nullptr);
    insertStock_.assign(kStockRows, nullptr);
  }

  ~SqliteWriter() override {
    // Left unfinished: the caller removes the file, so nothing needs saving.
    Finalize();
    if (db_ != nullptr) sqlite3_close_v2(db_);
  }

  bool Open(const std::string& path) {
    // SQLite counts every allocation under a lock unless told before its
    // first use; nothing here reads the counts. Past its first use the call
    // is refused, which changes nothing.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      return Fail("cannot open it as a SQLite database");
    }
    // The file is new and under a temporary name until it is complete, so a
    // crash part-way loses nothing a journal or a sync would have saved. The
    // rows come in key order, so pages once full are not looked at again
    // until the indexes are built: a small cache lets SQLite write them out
    // as it goes and reuse its buffers, where a cache the size of the file
    // costs a fresh page of memory for every page of it.
    return Exec("PRAGMA page_size = 65536; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                " PRAGMA locking_mode = EXCLUSIVE; PRAGMA temp_store = MEMORY; PRAGMA cache_size = -8192;") &&
           Exec("BEGIN") && Exec(Schema(raw_).c_str());
  }

  bool Row(int64_t record, const uint8_t* bytes) override {
    StockRow& row = stock_[stockRows_++];
    row.Record = record;
    row.Bytes = bytes;
    // The texts one after another in the batch's text; each column's end.
    for (size_t i = 0; i < kStockColumns; ++i) {
      const ColumnSpec& spec = kColumnSpecs[i];
      if (spec.Kind == ColumnKind::kText && !spec.IsRun()) {
        AppendTextAsUtf8(stockText_, layout::CountedText(bytes, spec.Offset));
      } else if (spec.Kind == ColumnKind::kQuantity && !spec.IsRun()) {
        row.Values[i] = format::DecodeReal48(bytes + spec.Offset);
      }
      row.TextEnds[i] = stockText_.size();
    }
    const OnHand onHand(bytes);  // the parts decoded once, for the total and their rows
    row.OnHandTotal = onHand.Total;
    if (stockRows_ == kStockRows && !FlushStock()) return false;
    for (RunBatch& batch : runs_) {
      if (!RunRows(batch, record, bytes, onHand)) return false;
    }
    return true;
  }

  bool Finish() override {
    if (!FlushStock()) return false;
    for (RunBatch& batch : runs_) {
      if (!FlushRun(batch)) return false;
    }
    if (!Exec(Indexes().c_str()) || !Exec("COMMIT")) {
      return false;
    }
    Finalize();
    const int rc = sqlite3_close(db_);
    db_ = nullptr;
    if (rc != SQLITE_OK) {
      said_.push_back(shownName_ + ": SQLite could not close the database (" + sqlite3_errstr(rc) +
                      "); check the disk and try again");
      return false;
    }
    return true;
  }

 private:
  struct StockRow {
    int64_t Record = 0;
    const uint8_t* Bytes = nullptr;  // the record's, in the database's image until the export ends
    double Values[kStockColumns] = {};
    size_t TextEnds[kStockColumns] = {};  // where each column's text ends in stockText_
    double OnHandTotal = 0.0;
  };

  struct RunRow {
    int64_t Record;
    int Position;
    double Value;    // a quantity's
    size_t TextEnd;  // a text's end in RunBatch::Text
  };

  struct RunBatch {
    const ColumnSpec* Spec = nullptr;
    RunRow Rows[kRunRows];
    int Count = 0;
    std::string Text;
    std::vector<sqlite3_stmt*> Statements;  // by the number of rows they insert
  };

  bool FlushStock() {
    if (stockRows_ == 0) return true;
    sqlite3_stmt*& insert = insertStock_[static_cast<size_t>(stockRows_ - 1)];
    if (insert == nullptr && !Prepare(InsertStock(raw_, stockRows_).c_str(), &insert)) return false;
    int column = 1;
    size_t start = 0;
    for (int r = 0; r < stockRows_; ++r) {
      const StockRow& row = stock_[r];
      for (size_t i = 0; i < kStockColumns; ++i) {
        const ColumnSpec& spec = kColumnSpecs[i];
        if (spec.IsRun() || !Written(spec, raw_)) continue;
        switch (spec.Kind) {
          case ColumnKind::kRecordNumber: sqlite3_bind_int64(insert, column, row.Record); break;
          case ColumnKind::kText:
            sqlite3_bind_text(insert, column, stockText_.data() + start, static_cast<int>(row.TextEnds[i] - start),
                              SQLITE_STATIC);
            break;
          case ColumnKind::kQuantity: sqlite3_bind_double(insert, column, row.Values[i]); break;
          case ColumnKind::kOnHandTotal: sqlite3_bind_double(insert, column, row.OnHandTotal); break;
          case ColumnKind::kRaw:
            sqlite3_bind_blob(insert, column, row.Bytes, static_cast<int>(layout::kRecordLength), SQLITE_STATIC);
            break;
        }
        start = row.TextEnds[i];
        ++column;
      }
    }
    const bool stored = Step(insert);
    stockRows_ = 0;
    stockText_.clear();
    return stored;
  }

  // A run's rows for one item into its batch. Only the elements that are
  // not +0 or empty have a row.
  bool RunRows(RunBatch& batch, int64_t record, const uint8_t* bytes, const OnHand& onHand) {
    const ColumnSpec& spec = *batch.Spec;
    for (int number = 1; number <= spec.Count; ++number) {
      const size_t offset = spec.ElementOffset(number);
      RunRow& row = batch.Rows[batch.Count];
      if (spec.Kind == ColumnKind::kText) {
        const std::string_view text = layout::CountedText(bytes, offset);
        if (text.empty()) continue;
        AppendTextAsUtf8(batch.Text, text);
        row.TextEnd = batch.Text.size();
      } else {
        const double value = spec.OnHandPart ? onHand.Parts[number - 1] : format::DecodeReal48(bytes + offset);
        if (value == 0.0 && !std::signbit(value)) continue;
        row.Value = value;
      }
      row.Record = record;
      row.Position = number;
      if (++batch.Count == kRunRows && !FlushRun(batch)) return false;
    }
    return true;
  }

  bool FlushRun(RunBatch& batch) {
    if (batch.Count == 0) return true;
    sqlite3_stmt* insert = Detail(batch.Statements, batch.Spec->SqliteTable, batch.Count);
    if (insert == nullptr) return false;
    size_t from = 0;
    for (int i = 0; i < batch.Count; ++i) {
      const RunRow& row = batch.Rows[i];
      sqlite3_bind_int64(insert, 3 * i + 1, row.Record);
      sqlite3_bind_int(insert, 3 * i + 2, row.Position);
      if (batch.Spec->Kind == ColumnKind::kText) {
        sqlite3_bind_text(insert, 3 * i + 3, batch.Text.data() + from, static_cast<int>(row.TextEnd - from),
                          SQLITE_STATIC);
        from = row.TextEnd;
      } else {
        sqlite3_bind_double(insert, 3 * i + 3, row.Value);
      }
    }
    const bool stored = Step(insert);
    batch.Count = 0;
    batch.Text.clear();
    return stored;
  }

  bool Fail(const char* what) {
    said_.push_back(shownName_ + ": " + what + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory") +
                    "; check the disk and the directory, then try again");
    return false;
  }

  bool Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail("SQLite failed");
    return true;
  }

  bool Prepare(const char* sql, sqlite3_stmt** statement) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK) {
      return Fail("SQLite failed");
    }
    return true;
  }

  bool Step(sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) {
      Fail("SQLite could not store a row");
      sqlite3_reset(statement);
      return false;
    }
    sqlite3_reset(statement);
    return true;
  }

  // The statement that inserts `rows` rows into `table`, prepared on first use.
  sqlite3_stmt* Detail(std::vector<sqlite3_stmt*>& statements, std::string_view table, int rows) {
    sqlite3_stmt*& statement = statements[static_cast<size_t>(rows - 1)];
    if (statement != nullptr) return statement;
    std::string sql = "INSERT INTO " + std::string(table) + " VALUES (?, ?, ?)";
    for (int i = 1; i < rows; ++i) sql += ", (?, ?, ?)";
    return Prepare(sql.c_str(), &statement) ? statement : nullptr;
  }

  void Finalize() {
    for (sqlite3_stmt*& statement : insertStock_) {
      sqlite3_finalize(statement);
      statement = nullptr;
    }
    for (RunBatch& batch : runs_) {
      for (sqlite3_stmt*& statement : batch.Statements) {
        sqlite3_finalize(statement);
        statement = nullptr;
      }
    }
  }

  std::string shownName_;
  bool raw_;
  std::vector<std::string>& said_;
  sqlite3* db_ = nullptr;
  // The stock table's statements, by the number of rows they insert.
  std::vector<sqlite3_stmt*> insertStock_;
  StockRow stock_[kStockRows];
  int stockRows_ = 0;
  std::string stockText_;  // the texts of the batch's stock rows, one after another
  RunBatch runs_[kRunCount];
};

}  // namespace

std::unique_ptr<RowWriter> OpenSqliteWriter(const std::string& path, const std::string& shownName, bool raw,
                                            std::vector<std::string>& said) {
  auto writer = std::make_unique<SqliteWriter>(shownName, raw, said);
  if (!writer->Open(path)) return nullptr;
  return writer;
}

}  // namespace stockdb::export_rows
