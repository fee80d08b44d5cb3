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

#include "tools/stockdb/export_rows.h"
#include "tools/stockdb/text.h"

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
    if (!Exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;"
              " PRAGMA cache_size = -65536;") ||
        !Exec("BEGIN") || !Exec(Schema(raw_).c_str())) {
      return false;
    }
    return Prepare(InsertStock(raw_).c_str(), &insertStock_) &&
           Prepare("INSERT INTO on_hand_part VALUES (?, ?, ?)", &insertPart_) &&
           Prepare("INSERT INTO movement_code VALUES (?, ?, ?)", &insertCode_);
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
    double parts[layout::kOnHandPartCount];
    double onHand = 0.0;  // as OnHand adds them, without decoding each part twice
    for (int part = 1; part <= layout::kOnHandPartCount; ++part) {
      parts[part - 1] = OnHandPart(bytes, part);
      onHand += parts[part - 1];
    }
    sqlite3_bind_double(insertStock_, column++, onHand);
    if (raw_) {
      sqlite3_bind_blob(insertStock_, column++, bytes, static_cast<int>(layout::kRecordLength), SQLITE_STATIC);
    }
    if (!Step(insertStock_)) return false;

    for (int part = 1; part <= layout::kOnHandPartCount; ++part) {
      const double value = parts[part - 1];
      if (value == 0.0 && !std::signbit(value)) continue;
      sqlite3_bind_int64(insertPart_, 1, record);
      sqlite3_bind_int(insertPart_, 2, part);
      sqlite3_bind_double(insertPart_, 3, value);
      if (!Step(insertPart_)) return false;
    }
    for (int slot = 1; slot <= layout::kMovementCodeCount; ++slot) {
      const std::string_view code = MovementCode(bytes, slot);
      if (code.empty()) continue;
      code_.clear();
      AppendCp437AsUtf8(code_, code);
      sqlite3_bind_int64(insertCode_, 1, record);
      sqlite3_bind_int(insertCode_, 2, slot);
      sqlite3_bind_text(insertCode_, 3, code_.data(), static_cast<int>(code_.size()), SQLITE_STATIC);
      if (!Step(insertCode_)) return false;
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

  void Finalize() {
    for (sqlite3_stmt** statement : {&insertStock_, &insertPart_, &insertCode_}) {
      sqlite3_finalize(*statement);
      *statement = nullptr;
    }
  }

  std::string shownName_;
  bool raw_;
  std::FILE* err_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insertStock_ = nullptr;
  sqlite3_stmt* insertPart_ = nullptr;
  sqlite3_stmt* insertCode_ = nullptr;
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
