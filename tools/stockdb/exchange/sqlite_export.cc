// The SQLite form of the export.
//
//   stock          one row per item: the record number as its key, the texts
//                  and quantities, the on-hand total (and raw, the record's
//                  bytes, with --raw)
//   on_hand_part   (record, position 1..10, quantity)
//   movement_code  (record, position 1..30, code)
//
// The two detail tables hold only what is there: a part whose value is +0
// and an empty movement slot have no row, so an absent row means 0 or an
// empty code. Most items use a few parts and slots; rows for the rest would
// make the database of the largest stock file several times its size. A
// negative zero part keeps its row, even though a REAL column reads it back
// as 0 (SQLite stores an integral REAL as an integer): the row tells it
// apart, and raw holds its bytes.
#include <sqlite3.h>

#include <cmath>
#include <iterator>
#include <string>

#include "tools/stockdb/exchange/export_rows.h"
#include "tools/stockdb/exchange/text.h"

namespace stockdb::export_rows {
namespace {

std::string Schema(bool raw) {
  std::string sql = "CREATE TABLE stock (record INTEGER PRIMARY KEY, code TEXT, description TEXT, type TEXT, unit TEXT";
  for (const QuantityColumn& column : kQuantityColumns) {
    // "begin" is an SQL keyword, so every quantity column is quoted alike.
    sql += ", \"";
    sql += column.Name;
    sql += "\" REAL";
  }
  sql += ", on_hand REAL";
  if (raw) sql += ", raw BLOB";
  sql +=
      ");\n"
      "CREATE TABLE on_hand_part (record INTEGER NOT NULL, position INTEGER NOT NULL, quantity REAL NOT NULL,"
      " PRIMARY KEY (record, position)) WITHOUT ROWID;\n"
      "CREATE TABLE movement_code (record INTEGER NOT NULL, position INTEGER NOT NULL, code TEXT NOT NULL,"
      " PRIMARY KEY (record, position)) WITHOUT ROWID;\n";
  return sql;
}

std::string InsertStock(bool raw) {
  std::string sql = "INSERT INTO stock VALUES (?, ?, ?, ?, ?";
  for (size_t i = 0; i < std::size(kQuantityColumns); ++i) sql += ", ?";
  sql += raw ? ", ?, ?)" : ", ?)";
  return sql;
}

class SqliteWriter final : public RowWriter {
 public:
  SqliteWriter(std::string shownName, bool raw, std::FILE* err)
      : shownName_(std::move(shownName)), raw_(raw), err_(err) {}

  ~SqliteWriter() override {
    // Left unfinished: the caller removes the file, so nothing needs saving.
    Finalize();
    if (db_ != nullptr) sqlite3_close_v2(db_);
  }

  bool Open(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      return Fail("cannot open it as a SQLite database");
    }
    // The file is new and under a temporary name until it is complete, so a
    // crash part-way loses nothing a journal or a sync would have saved.
    if (!Exec("PRAGMA page_size = 65536; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
              " PRAGMA locking_mode = EXCLUSIVE; PRAGMA temp_store = MEMORY; PRAGMA cache_size = -65536;") ||
        !Exec("BEGIN") || !Exec(Schema(raw_).c_str())) {
      return false;
    }
    return Prepare(InsertStock(raw_).c_str(), &insertStock_);
  }

  bool Row(int64_t record, const uint8_t* bytes) override {
    text_.clear();
    size_t ends[4];
    constexpr size_t kTextOffsets[4] = {layout::kCodeOffset, layout::kDescriptionOffset, layout::kTypeOffset,
                                        layout::kUnitOffset};
    for (size_t i = 0; i < 4; ++i) {
      AppendCp437AsUtf8(text_, layout::CountedText(bytes, kTextOffsets[i]));
      ends[i] = text_.size();
    }
    int column = 1;
    sqlite3_bind_int64(insertStock_, column++, record);
    size_t start = 0;
    for (const size_t end : ends) {
      sqlite3_bind_text(insertStock_, column++, text_.data() + start, static_cast<int>(end - start), SQLITE_STATIC);
      start = end;
    }
    for (const QuantityColumn& q : kQuantityColumns) {
      sqlite3_bind_double(insertStock_, column++, Quantity(bytes, q.Offset));
    }
    const OnHand onHand(bytes);
    const double* parts = onHand.Parts;
    sqlite3_bind_double(insertStock_, column++, onHand.Total);
    if (raw_) {
      sqlite3_bind_blob(insertStock_, column++, bytes, static_cast<int>(layout::kRecordLength), SQLITE_STATIC);
    }
    if (!Step(insertStock_)) return false;

    // An item's detail rows go in with one statement: the statement's own
    // cost, not the row's, is most of what a small row costs.
    int used[layout::kMovementCodeCount];
    int count = 0;
    for (int part = 1; part <= layout::kOnHandPartCount; ++part) {
      const double value = parts[part - 1];
      if (value != 0.0 || std::signbit(value)) used[count++] = part;
    }
    if (count > 0) {
      sqlite3_stmt* insert = Detail(insertParts_, "on_hand_part", count);
      if (insert == nullptr) return false;
      for (int i = 0; i < count; ++i) {
        sqlite3_bind_int64(insert, 3 * i + 1, record);
        sqlite3_bind_int(insert, 3 * i + 2, used[i]);
        sqlite3_bind_double(insert, 3 * i + 3, parts[used[i] - 1]);
      }
      if (!Step(insert)) return false;
    }
    count = 0;
    code_.clear();
    size_t codeEnds[layout::kMovementCodeCount];
    for (int slot = 1; slot <= layout::kMovementCodeCount; ++slot) {
      const std::string_view code = MovementCode(bytes, slot);
      if (code.empty()) continue;
      AppendCp437AsUtf8(code_, code);
      codeEnds[count] = code_.size();
      used[count++] = slot;
    }
    if (count > 0) {
      sqlite3_stmt* insert = Detail(insertCodes_, "movement_code", count);
      if (insert == nullptr) return false;
      size_t from = 0;
      for (int i = 0; i < count; ++i) {
        sqlite3_bind_int64(insert, 3 * i + 1, record);
        sqlite3_bind_int(insert, 3 * i + 2, used[i]);
        sqlite3_bind_text(insert, 3 * i + 3, code_.data() + from, static_cast<int>(codeEnds[i] - from), SQLITE_STATIC);
        from = codeEnds[i];
      }
      if (!Step(insert)) return false;
    }
    return true;
  }

  bool Finish() override {
    // Built after the load: one sort each instead of an index update per row.
    if (!Exec("CREATE INDEX stock_code ON stock (code); CREATE INDEX stock_description ON stock (description);"
              " CREATE INDEX stock_type ON stock (type);") ||
        !Exec("COMMIT")) {
      return false;
    }
    Finalize();
    const int rc = sqlite3_close(db_);
    db_ = nullptr;
    if (rc != SQLITE_OK) {
      std::fprintf(err_, "stockdb export: %s: SQLite could not close the database (%s); check the disk and try again\n",
                   shownName_.c_str(), sqlite3_errstr(rc));
      return false;
    }
    return true;
  }

 private:
  bool Fail(const char* what) {
    std::fprintf(err_, "stockdb export: %s: %s: %s; check the disk and the directory, then try again\n",
                 shownName_.c_str(), what, db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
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
  template <size_t N>
  sqlite3_stmt* Detail(sqlite3_stmt* (&statements)[N], const char* table, int rows) {
    sqlite3_stmt*& statement = statements[rows - 1];
    if (statement != nullptr) return statement;
    std::string sql = std::string("INSERT INTO ") + table + " VALUES (?, ?, ?)";
    for (int i = 1; i < rows; ++i) sql += ", (?, ?, ?)";
    return Prepare(sql.c_str(), &statement) ? statement : nullptr;
  }

  void Finalize() {
    sqlite3_finalize(insertStock_);
    insertStock_ = nullptr;
    for (sqlite3_stmt*& statement : insertParts_) {
      sqlite3_finalize(statement);
      statement = nullptr;
    }
    for (sqlite3_stmt*& statement : insertCodes_) {
      sqlite3_finalize(statement);
      statement = nullptr;
    }
  }

  std::string shownName_;
  bool raw_;
  std::FILE* err_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insertStock_ = nullptr;
  sqlite3_stmt* insertParts_[layout::kOnHandPartCount] = {};    // by the number of rows
  sqlite3_stmt* insertCodes_[layout::kMovementCodeCount] = {};
  std::string text_;  // the four texts of the row, one after another
  std::string code_;
};

}  // namespace

std::unique_ptr<RowWriter> OpenSqliteWriter(const std::string& path, const std::string& shownName, bool raw,
                                            std::FILE* err) {
  auto writer = std::make_unique<SqliteWriter>(shownName, raw, err);
  if (!writer->Open(path)) return nullptr;
  return writer;
}

}  // namespace stockdb::export_rows
