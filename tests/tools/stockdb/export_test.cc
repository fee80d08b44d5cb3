// stockdb export read back: every field of every item, in the order asked
// for, survives each format exactly; the output file is replaced only when
// asked; a database that does not add up still exports what it can and says
// so.
#include "tools/stockdb/exchange/export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/real48.h"
#include "tests/support/programs.h"
#include "tests/support/restricted_run.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tools/fixture/index_tree.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/database/text.h"
#include "tools/stockgen/database_writer.h"
#include "tools/stockgen/item_generator.h"
#include "tools/stockgen/item_record.h"

namespace stockdb {

// gtest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// ExportFormat and outside the unnamed one below. PrintToString in the traces of the fault tests
// goes through it too.
void PrintTo(ExportFormat format, std::ostream* out) {
  *out << (format == ExportFormat::kCsv ? "csv" : format == ExportFormat::kJson ? "json" : "sqlite");
}

namespace {

using stockgen::StockItem;

// Together with the 12 leading columns these two fix the CSV layout: parts fill fields 12 to 21,
// movement codes 22 to 51, and the raw bytes, when exported, field 52.
constexpr int kParts = 10;
constexpr int kSlots = 30;
// Size of one slot in stockdat.dta. Slot 0 is the file's header, so record r starts at byte r *
// 1246, and a file of 300 slots ends with record 299.
constexpr size_t kRecordBytes = 1246;

// One exported item, whatever the format it was read from.
struct Row {
  int64_t Record = 0;
  std::array<std::string, 4> Texts;    // code, description, type, unit
  std::array<double, 7> Quantities{};  // begin .. net_adjustment, on_hand
  std::array<double, kParts> Parts{};
  std::array<std::string, kSlots> Codes;
  std::string Raw;  // the record's bytes, when exported
};

// Doubles in hexadecimal, so that a different bit (a lost sign of zero) shows.
std::string Describe(const Row& row) {
  // The rows are compared through this text, so whatever must match has to be in it. Texts and
  // codes stand in brackets to make an empty one or a trailing space visible.
  std::string out = "record " + std::to_string(row.Record);
  for (const std::string& text : row.Texts) out += " [" + text + "]";
  char number[64];
  for (const double q : row.Quantities) {
    // %a prints a double exactly and writes -0x0p+0 for negative zero, which == would take for
    // equal to +0.
    std::snprintf(number, sizeof number, " %a", q);
    out += number;
  }
  out += " parts";
  for (const double q : row.Parts) {
    std::snprintf(number, sizeof number, " %a", q);
    out += number;
  }
  out += " codes";
  for (const std::string& code : row.Codes) out += " [" + code + "]";
  // Raw bytes are reduced to a hash, which keeps a failure message readable. It shows that the
  // bytes differ, not where.
  if (!row.Raw.empty()) out += " raw " + std::to_string(std::hash<std::string>{}(row.Raw));
  return out;
}

// A list with one string per row lets gtest name the rows that differ, where comparing Row itself
// would need both an operator== and a printer.
std::vector<std::string> Describe(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const Row& row : rows) out.push_back(Describe(row));
  return out;
}

// A quantity as the record holds it: the Real48 nearest to its hundredths.
double Stored(stockgen::Hundredths value) {
  // A Real48 carries 40 significant bits against the 53 of a double, so 10 hundredths come back as
  // a value slightly off 0.1. Expecting value / 100.0 itself would fail on such quantities, while
  // 150 gives exactly 1.5.
  return format::DecodeReal48(format::EncodeReal48(static_cast<double>(value) / 100.0)->data());
}

// Builds the row the export should produce from the generated item alone, without reading the
// database. The record number is passed in because it follows from the item's place in the list.
Row Expected(const StockItem& item, int64_t record, bool raw) {
  Row row;
  row.Record = record;
  row.Texts = {TextAsUtf8(item.Code), TextAsUtf8(item.Description), TextAsUtf8(item.Type), TextAsUtf8(item.Unit)};
  // The last entry, on_hand, is no field of the item. It starts at +0 and is summed from the parts
  // below.
  row.Quantities = {Stored(item.BeginQty),
                    Stored(item.NetRecvdQty),
                    Stored(item.NetDistQty),
                    Stored(item.RetDistQty),
                    Stored(item.RetRecvQty),
                    Stored(item.NetAdjustQty),
                    0.0};
  for (int i = 0; i < kParts; ++i) {
    row.Parts[i] = Stored(item.OnHandParts[i]);
    // Sums the parts as decoded from Real48, not the hundredths, and in slot order, since the
    // total is compared bit for bit. Starting from +0 means that parts of negative zero still
    // total +0.
    row.Quantities[6] += row.Parts[i];
  }
  for (int i = 0; i < kSlots; ++i) row.Codes[i] = std::string(stockgen::MovementText(item.Movements[i]));
  if (raw) {
    stockgen::StockRecordBytes bytes;
    // Encodes the item afresh, so the raw column has to equal the record's full encoding and not
    // just carry the same values.
    EXPECT_TRUE(stockgen::EncodeStockRecord(item, &bytes).IsOk());
    row.Raw.assign(bytes.begin(), bytes.end());
  }
  return row;
}

// Record numbers in the order of an index: its keys as unsigned bytes, equal
// keys in record order (the order they were inserted in).
// Without an index, record order.
std::vector<int64_t> KeyOrder(const std::vector<StockItem>& items, std::optional<IndexId> order) {
  std::vector<int64_t> records(items.size());
  // Record numbers start at 1, so record r is items[r - 1] throughout these tests.
  std::iota(records.begin(), records.end(), 1);
  if (!order) return records;
  // The return type is spelled out because a deduced one would drop the reference and copy a
  // string twice in each comparison.
  const auto key = [&](int64_t r) -> const std::string& {
    const StockItem& item = items[static_cast<size_t>(r - 1)];
    return *order == IndexId::kCode ? item.Code : *order == IndexId::kDescription ? item.Description : item.Type;
  };
  // std::string compares its characters as unsigned bytes, so a code page 437 letter such as 0x82
  // sorts after Z even where char is signed. The stable sort keeps records with equal keys in
  // ascending record order.
  std::stable_sort(records.begin(), records.end(), [&](int64_t a, int64_t b) { return key(a) < key(b); });
  return records;
}

// Takes the order as a list of record numbers, so one function serves index order, record order
// and lists with a record struck out.
std::vector<Row> ExpectedRows(const std::vector<StockItem>& items, const std::vector<int64_t>& order, bool raw) {
  std::vector<Row> rows;
  for (const int64_t r : order) rows.push_back(Expected(items[static_cast<size_t>(r - 1)], r, raw));
  return rows;
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = testing_support::ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// ---- reading the formats back, each by its own rules ----

double Number(std::string_view text) {
  double value = 0;
  // from_chars ignores the locale and skips no blanks, and the end check refuses trailing
  // characters: 1.5x is reported as a failure. The caller still gets a number, 0 if nothing could
  // be parsed, and goes on.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << "not a number: [" << text << "]";
  return value;
}

// Collects six bits per character and emits a byte as soon as eight are there. For TWE= the count
// goes 6, 12 (emits M, leaves 4), 10 (emits a, leaves 2), and the padding ends the loop with the
// two spare bits dropped. A record of 1246 bytes takes 1664 characters, the last two of them
// padding.
std::string FromBase64(std::string_view text) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  EXPECT_EQ(text.size() % 4, 0u) << "base64 comes in groups of four";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const size_t value = kAlphabet.find(c);
    EXPECT_NE(value, std::string_view::npos) << "not base64: " << c;
    // Bits already emitted are shifted up and finally out of the word. At most 12 are still wanted
    // at a time, so 32 bits are ample, and the mask below cuts off the older ones.
    bits = (bits << 6) | static_cast<uint32_t>(value);
    if ((count += 6) >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// RFC 4180: fields split by commas, records ended by CRLF, a quoted field
// holding anything with its quotes doubled.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> fields;
  size_t i = 0;
  // Each pass reads one field and then what follows it: a comma leads to the next field, CRLF
  // closes the record. A failure returns the records completed so far, so the caller's comparison
  // fails as well.
  while (i < text.size()) {
    std::string field;
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) {
          ADD_FAILURE() << "a quoted field does not end";
          return records;
        }
        if (text[i] == '"') {
          // Two quotes in a row stand for one, and a single quote ends the field. The CSV text
          // "C"",0" therefore reads as C",0 and its comma splits nothing.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        field += text[i];
      }
    } else {
      // A lone CR or LF also ends an unquoted field, so that the CRLF check below reports it
      // instead of it slipping into the text.
      for (; i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n'; ++i) {
        EXPECT_NE(text[i], '"') << "a quote inside an unquoted field";
        field += text[i];
      }
    }
    fields.push_back(std::move(field));
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    // At the end of the text substr gives an empty view, so a last record without its line end
    // fails here too.
    if (text.substr(i, 2) != "\r\n") {
      ADD_FAILURE() << "a record does not end in CRLF at byte " << i;
      return records;
    }
    i += 2;
    records.push_back(std::move(fields));
    // The vector was moved from, which leaves it valid but with unspecified contents. Clearing it
    // makes sure that the next record starts with no fields.
    fields.clear();
  }
  return records;
}

// The columns before the on-hand parts, in CSV and JSON alike.
const std::vector<std::string> kLeadingColumns = {"record",
                                                  "code",
                                                  "description",
                                                  "type",
                                                  "unit",
                                                  "begin",
                                                  "net_received",
                                                  "net_distributed",
                                                  "returned_distributed",
                                                  "returned_received",
                                                  "net_adjustment",
                                                  "on_hand"};

// The parts and movement codes are numbered from 1, as the positions in the SQLite detail tables
// are, while the arrays in Row count from 0.
std::vector<std::string> CsvHeader(bool raw) {
  std::vector<std::string> names = kLeadingColumns;
  for (int i = 1; i <= kParts; ++i) names.push_back("on_hand_" + std::to_string(i));
  for (int i = 1; i <= kSlots; ++i) names.push_back("movement_" + std::to_string(i));
  if (raw) names.push_back("raw");
  return names;
}

std::vector<Row> ReadCsv(const std::string& path, bool raw) {
  const auto records = ParseCsv(ReadText(path));
  std::vector<Row> rows;
  if (records.empty()) {
    ADD_FAILURE() << "no header line";
    return rows;
  }
  // Names and order of the columns are checked as a whole, because the rows below are read by
  // position.
  EXPECT_EQ(records[0], CsvHeader(raw));
  for (size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string>& f = records[r];
    // A line of the wrong length is reported and skipped, since the fixed positions below would
    // read past its end. One bad line does not hide the others.
    if (f.size() != CsvHeader(raw).size()) {
      ADD_FAILURE() << "line " << r << " has " << f.size() << " fields";
      continue;
    }
    Row row;
    // Going through a double loses nothing here: integers up to 2^53 are exact in it.
    row.Record = static_cast<int64_t>(Number(f[0]));
    // Fields 1 to 4 are the texts and 5 to 11 the quantities, with the total on hand last, in the
    // order of the arrays in Row.
    for (size_t i = 0; i < 4; ++i) row.Texts[i] = f[1 + i];
    for (size_t i = 0; i < 7; ++i) row.Quantities[i] = Number(f[5 + i]);
    for (size_t i = 0; i < kParts; ++i) row.Parts[i] = Number(f[12 + i]);
    for (size_t i = 0; i < kSlots; ++i) row.Codes[i] = f[22 + i];
    if (raw) row.Raw = FromBase64(f[52]);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Just enough JSON for the export's flat objects: strings, numbers and
// arrays of them, members kept in the order written.
struct JsonMember;

// One struct for all kinds of value: What tells which of the other members was filled, and the
// rest keep their defaults. Reading the wrong one gives 0 or an empty text, not an error.
struct Json {
  enum Kind { kNumber, kString, kArray, kObject } What = kNumber;
  double Value = 0;
  std::string Text;
  std::vector<Json> Items;
  // A vector of an incomplete member type, as the standard allows; a pair
  // would need Json complete here.
  std::vector<JsonMember> Members;
};

struct JsonMember {
  std::string Key;
  Json Item;
};

// Recursive descent over one line. Each parsing step starts with at_ on the first character of its
// value and leaves it just after the last. False means the text is not accepted, and what was
// filled in by then is not to be used. Blanks between tokens, true, false and null are refused.
class JsonParser {
 public:
  // Only a view is kept, so the text has to outlive the parser.
  explicit JsonParser(std::string_view text) : text_(text) {}

  // Requires the value to use up the text: two objects on one line, or anything after the closing
  // brace, fail.
  bool ParseWhole(Json& out) { return Parse(out) && at_ == text_.size(); }

 private:
  bool Parse(Json& out) {
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    // The quote is only looked at here, because ParseString takes it itself and is also called
    // directly for member names.
    if (c == '"') {
      out.What = Json::kString;
      return ParseString(out.Text);
    }
    if (c == '[') {
      out.What = Json::kArray;
      ++at_;
      // The empty array needs its own exit, as the loop below asks for at least one item. A comma
      // before the closing bracket fails, because no value can start with the bracket.
      if (Take(']')) return true;
      do {
        // The item is parsed in place. The reference stays valid during the recursion, which grows
        // the vectors of the new item and not this one.
        if (!Parse(out.Items.emplace_back())) return false;
      } while (Take(','));
      return Take(']');
    }
    if (c == '{') {
      out.What = Json::kObject;
      ++at_;
      if (Take('}')) return true;
      do {
        // Members are appended as they come, so their order can be checked and a repeated name
        // shows as a second member instead of replacing the first.
        auto& member = out.Members.emplace_back();
        if (!ParseString(member.Key) || !Take(':') || !Parse(member.Item)) return false;
      } while (Take(','));
      return Take('}');
    }
    // Takes the longest run of characters that can occur in a number and leaves it to Number to
    // judge it. A run such as 1-2 is taken whole and reported there as a test failure.
    const size_t start = at_;
    while (at_ < text_.size() && std::string_view("-+.eE0123456789").find(text_[at_]) != std::string_view::npos) ++at_;
    // Nothing was taken, so no known value starts here. Without this check an empty piece would be
    // passed on as a number.
    if (at_ == start) return false;
    out.What = Json::kNumber;
    out.Value = Number(text_.substr(start, at_ - start));
    return true;
  }

  bool ParseString(std::string& out) {
    if (!Take('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      // JSON forbids bare control characters in a string. The test looks at the character as
      // written, before an escape is decoded, so \n in its escaped form passes. The cast keeps
      // UTF-8 bytes, negative where char is signed, from being taken for control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (at_ >= text_.size()) return false;
        switch (text_[at_++]) {
          case '"': c = '"'; break;
          case '\\': c = '\\'; break;
          case '/': c = '/'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'u': {
            // All four digits must lie within the line before they are read.
            if (at_ + 4 > text_.size()) return false;
            unsigned code = 0;
            std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
            at_ += 4;
            if (code >= 0x80) return false;  // the export escapes only control characters
            c = static_cast<char>(code);
            break;
          }
          default: return false;
        }
      }
      out += c;
    }
    // The loop ends at a quote or at the end of the text, and only the quote makes this succeed.
    return Take('"');
  }

  // Steps over c if it comes next and otherwise leaves the position alone, so callers can use it
  // both to test for an optional token and to demand one.
  bool Take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
};

std::vector<Row> ReadJsonLines(const std::string& path, bool raw) {
  const std::string text = ReadText(path);
  std::vector<Row> rows;
  // An empty file passes, being an export of no rows. The check is needed because the loop below
  // reads up to line ends and would drop an unfinished last line without a word.
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line has no line end";
  static const std::vector<std::string> kNames = [] {
    // The parts and the codes are one array member each, so an object has 14 members, or 15 with
    // raw, where a CSV line has 52 or 53 fields.
    std::vector<std::string> names = kLeadingColumns;
    names.push_back("on_hand_parts");
    names.push_back("movement_codes");
    return names;
  }();
  size_t start = 0;
  // Splitting at every line feed is right because one inside a text has to be written as an
  // escape. A bare one would cut the object in two, and both halves would fail to parse.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    Json object;
    if (!JsonParser(std::string_view(text).substr(start, end - start)).ParseWhole(object) ||
        object.What != Json::kObject) {
      ADD_FAILURE() << "not one JSON object: " << text.substr(start, end - start);
      continue;
    }
    std::vector<std::string> names;
    for (const auto& member : object.Members) names.push_back(member.Key);
    std::vector<std::string> expectedNames = kNames;
    if (raw) expectedNames.push_back("raw");
    EXPECT_EQ(names, expectedNames);
    // The expectation above does not stop the function. Leaving this line out guards the fixed
    // member positions read below, up to m[14] with raw.
    if (names != expectedNames) continue;
    const auto& m = object.Members;
    Row row;
    row.Record = static_cast<int64_t>(m[0].Item.Value);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(m[1 + i].Item.What, Json::kString);
      row.Texts[i] = m[1 + i].Item.Text;
    }
    for (size_t i = 0; i < 7; ++i) {
      EXPECT_EQ(m[5 + i].Item.What, Json::kNumber);
      row.Quantities[i] = m[5 + i].Item.Value;
    }
    EXPECT_EQ(m[12].Item.Items.size(), static_cast<size_t>(kParts));
    EXPECT_EQ(m[13].Item.Items.size(), static_cast<size_t>(kSlots));
    // A wrong length has been reported already; the second bound keeps the loop inside a short
    // array.
    for (size_t i = 0; i < kParts && i < m[12].Item.Items.size(); ++i) row.Parts[i] = m[12].Item.Items[i].Value;
    for (size_t i = 0; i < kSlots && i < m[13].Item.Items.size(); ++i) row.Codes[i] = m[13].Item.Items[i].Text;
    if (raw) row.Raw = FromBase64(m[14].Item.Text);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The SQLite tables as rows in record order; an absent part is +0 and an
// absent movement code empty.
class SqliteFile {
 public:
  explicit SqliteFile(const std::string& path) {
    // Opened read-only, so that a file the export did not write is an error and not created empty
    // by the reading.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path;
  }
  // sqlite3_close refuses while a statement is unfinalized, so Query has to finalize what it
  // prepares. Closing a null handle does nothing.
  ~SqliteFile() { sqlite3_close(db_); }

  // Runs `sql`, calling `each` with every result row.
  template <typename Each>
  void Query(const char* sql, Each each) {
    sqlite3_stmt* statement = nullptr;
    // ASSERT_EQ returns from Query alone, which is why Query returns void. The caller goes on with
    // no rows seen, and the test is marked failed.
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) each(statement);
    // The loop ends on an error as well as after the last row, and only SQLITE_DONE means that the
    // result was complete.
    EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
  }

  int64_t Count(const char* sql) {
    // Stays -1 if the query fails or gives no row, which no real count can be mistaken for.
    int64_t count = -1;
    Query(sql, [&](sqlite3_stmt* s) { count = sqlite3_column_int64(s, 0); });
    return count;
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string ColumnText(sqlite3_stmt* s, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  // The length is asked for after the text, so that it counts the bytes of the UTF-8 form. Using
  // it instead of stopping at a NUL keeps the whole value, and NULL reads as empty.
  return text == nullptr ? std::string() : std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, column)));
}

std::vector<Row> ReadSqlite(const std::string& path, bool raw) {
  // The stock rows are read first, and the two detail tables are then filled into them. What has
  // no detail row keeps the default of Row, +0 or an empty text.
  SqliteFile file(path);
  std::vector<Row> rows;
  std::string select =
      "SELECT record, code, description, type, unit, begin, net_received, net_distributed, returned_distributed,"
      " returned_received, net_adjustment, on_hand";
  // Record order is needed for more than the comparison: the binary search below works on rows
  // sorted by record.
  select += raw ? ", raw FROM stock ORDER BY record" : " FROM stock ORDER BY record";
  file.Query(select.c_str(), [&](sqlite3_stmt* s) {
    Row row;
    row.Record = sqlite3_column_int64(s, 0);
    for (int i = 0; i < 4; ++i) row.Texts[i] = ColumnText(s, 1 + i);
    for (int i = 0; i < 7; ++i) {
      // sqlite3_column_double turns NULL into 0.0, so without this check a quantity that was not
      // written would pass for zero.
      EXPECT_NE(sqlite3_column_type(s, 5 + i), SQLITE_NULL);
      row.Quantities[i] = sqlite3_column_double(s, 5 + i);
    }
    if (raw) {
      EXPECT_EQ(sqlite3_column_type(s, 12), SQLITE_BLOB);
      row.Raw.assign(static_cast<const char*>(sqlite3_column_blob(s, 12)),
                     static_cast<size_t>(sqlite3_column_bytes(s, 12)));
    }
    rows.push_back(std::move(row));
  });
  // Returns a pointer into rows, which stays good because no row is added after the first query. A
  // detail row of an unknown record is a failure, not a new row.
  const auto find = [&](int64_t record) -> Row* {
    const auto it =
        std::lower_bound(rows.begin(), rows.end(), record, [](const Row& row, int64_t r) { return row.Record < r; });
    if (it == rows.end() || it->Record != record) {
      ADD_FAILURE() << "a detail row names record " << record << ", which stock does not hold";
      return nullptr;
    }
    return &*it;
  };
  file.Query("SELECT record, position, quantity FROM on_hand_part", [&](sqlite3_stmt* s) {
    const int position = sqlite3_column_int(s, 1);
    EXPECT_TRUE(position >= 1 && position <= kParts) << position;
    // The range is tested again because EXPECT_TRUE only reports, and the position is about to
    // index an array. The query needs no ORDER BY, since each row says where it belongs.
    if (Row* row = find(sqlite3_column_int64(s, 0)); row != nullptr && position >= 1 && position <= kParts) {
      row->Parts[static_cast<size_t>(position - 1)] = sqlite3_column_double(s, 2);
    }
  });
  file.Query("SELECT record, position, code FROM movement_code", [&](sqlite3_stmt* s) {
    const int position = sqlite3_column_int(s, 1);
    EXPECT_TRUE(position >= 1 && position <= kSlots) << position;
    if (Row* row = find(sqlite3_column_int64(s, 0)); row != nullptr && position >= 1 && position <= kSlots) {
      row->Codes[static_cast<size_t>(position - 1)] = ColumnText(s, 2);
    }
  });
  return rows;
}

// ---- running the export ----

struct Outcome {
  // -1 is no exit code of the export, so an outcome that was never filled in cannot pass for
  // success or for a refusal.
  int Code = -1;
  std::string Err;
};

// What the export said, as stockdb prints it on standard error.
Outcome Export(const std::string& dir, const ExportOptions& options) {
  // Calls the library inside the test process. The prefix added below lets the tests spell out
  // whole lines as a user would see them.
  const Database db = OpenDatabase(dir);
  const ExportResult result = RunExport(db, options);
  Outcome outcome;
  outcome.Code = result.ExitCode;
  for (const std::string& line : result.Lines) outcome.Err += "stockdb export: " + line + "\n";
  return outcome;
}

std::vector<Row> ReadBack(ExportFormat format, const std::string& path, bool raw) {
  // There is no default case, so a compiler can warn here when a format is added. The return after
  // the switch serves only a value outside the enumeration.
  switch (format) {
    case ExportFormat::kCsv: return ReadCsv(path, raw);
    case ExportFormat::kJson: return ReadJsonLines(path, raw);
    case ExportFormat::kSqlite: return ReadSqlite(path, raw);
  }
  return {};
}

const std::vector<StockItem>& GeneratedItems() {
  // Generated once, on first use, and shared by the tests through a const reference. The fault
  // tests count on there being 300 items.
  static const std::vector<StockItem> items = stockgen::GenerateItems(300);
  return items;
}

// gtest allows only letters, digits and underscores in these names and requires them to be
// distinct within a suite.
std::string FormatName(const testing::TestParamInfo<ExportFormat>& info) {
  switch (info.param) {
    case ExportFormat::kCsv: return "Csv";
    case ExportFormat::kJson: return "Json";
    case ExportFormat::kSqlite: return "Sqlite";
  }
  return "";
}

class ExportFormatTest : public testing::TestWithParam<ExportFormat> {
 protected:
  // SQLite keeps rows by record number; the text formats in the order walked.
  std::vector<int64_t> OrderRead(const std::vector<StockItem>& items, IndexId order) const {
    // Rows read from SQLite come sorted by record, so there the index order asked for cannot show
    // and record order is expected.
    return KeyOrder(items, GetParam() == ExportFormat::kSqlite ? std::nullopt : std::optional(order));
  }

  // Must stay ahead of the two paths: members are initialized in the order of declaration, and
  // both paths are made from it.
  testing_support::ScratchDir scratch_;
  std::string db_ = scratch_.File("db");
  std::string out_ = scratch_.File("out");
};

TEST_P(ExportFormatTest, EveryFieldOfEveryItemReadsBackInCodeOrder) {
  const std::vector<StockItem>& items = GeneratedItems();
  // The indexes are built by inserting the items in turn, which gives the order among equal keys
  // that KeyOrder assumes.
  EXPECT_TRUE(stockgen::WriteStockFiles(db_, items, stockgen::IndexBuild::kInserted).IsOk());
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "with raw" : "without raw");
    ExportOptions options;
    options.Format = GetParam();
    options.Order = IndexId::kCode;
    options.Raw = raw;
    options.Output = out_;
    // Both rounds write to the same file, so the second would be refused without this.
    options.Force = true;
    const Outcome outcome = Export(db_, options);
    EXPECT_EQ(outcome.Code, 0);
    EXPECT_EQ(outcome.Err, "");
    EXPECT_EQ(Describe(ReadBack(GetParam(), out_, raw)), Describe(ExpectedRows(items, OrderRead(items, IndexId::kCode), raw)));
  }
}

TEST_P(ExportFormatTest, TextsKeepCp437LettersFramesQuotesCommasAndLineBreaks) {
  struct Case {
    std::string Description;  // code page 437
    std::string Utf8;
  };
  // The expected texts are written out by hand instead of taken from TextAsUtf8, so the conversion
  // itself is tested. One literal is split after \x9C because a hexadecimal escape would swallow
  // the digit 5 behind it.
  const std::vector<Case> cases = {
      {"CAF\x82 \xC9\xCD\xBB FRAME", "CAFé ╔═╗ FRAME"},
      {"SAY \"HI\", \"\"", "SAY \"HI\", \"\""},
      {"TWO\r\nLINES\nAND\rMORE", "TWO\r\nLINES\nAND\rMORE"},
      {"\xAB IN, \x9C"
       "5 \xF8",
       "½ IN, £5 °"},
      {",", ","},
      {"\"", "\""},
      {"", ""},
  };
  std::vector<StockItem> items;
  for (size_t i = 0; i < cases.size(); ++i) {
    StockItem item;
    // Every code holds a quote and a comma as well, and the digit at the end keeps the codes
    // distinct and in record order.
    item.Code = "C\"," + std::to_string(i);
    item.Description = cases[i].Description;
    item.Type = "T\x8E\n";
    item.Unit = "\xE6m";
    // Only the first and the last slot are filled, so a code that moves by a slot, or an empty
    // slot that is dropped, shows.
    item.Movements[0] = stockgen::Movement::kReceived;
    item.Movements[29] = stockgen::Movement::kTakeOut;
    items.push_back(item);
  }
  EXPECT_TRUE(stockgen::WriteStockFiles(db_, items, stockgen::IndexBuild::kInserted).IsOk());
  ExportOptions options;
  options.Format = GetParam();
  options.Order = IndexId::kCode;
  options.Output = out_;
  const Outcome outcome = Export(db_, options);
  EXPECT_EQ(outcome.Code, 0);
  EXPECT_EQ(outcome.Err, "");

  const std::vector<Row> rows = ReadBack(GetParam(), out_, false);
  std::vector<Row> expected;
  for (const int64_t r : OrderRead(items, IndexId::kCode)) {
    Row row;
    row.Record = r;
    row.Texts = {"C\"," + std::to_string(r - 1), cases[static_cast<size_t>(r - 1)].Utf8, "TÄ\n", "µm"};
    // The slots between, the quantities and the parts keep their defaults, so the export has to
    // give empty texts and +0 for them.
    row.Codes[0] = "Rcv";
    row.Codes[29] = "Tko";
    expected.push_back(row);
  }
  EXPECT_EQ(Describe(rows), Describe(expected));
}

// A Real48 with exponent 0 is zero; with the sign bit set, a negative zero.
TEST_P(ExportFormatTest, NegativeZeroKeepsItsSignWhereTheFormatCan) {
  std::vector<StockItem> items(2);
  items[0].Code = "A";
  items[1].Code = "B";
  items[1].OnHandParts[0] = 150;
  EXPECT_TRUE(stockgen::WriteStockFiles(db_, items, stockgen::IndexBuild::kInserted).IsOk());
  {
    // Opening for both reading and writing keeps the file's contents; writing alone would truncate
    // it. The block closes the stream, so the bytes are in the file before the export reads it.
    std::fstream data(db_ + "/stockdat.dta", std::ios::in | std::ios::out | std::ios::binary);
    // The parts start at 978 and take 6 bytes each, which puts part 2 at 984.
    for (const size_t offset : {size_t{1134}, size_t{978 + 6}}) {  // BeginQty, on-hand part 2 of record 1
      // The sign is the top bit of a Real48's last byte, 5 after its first, and the exponent is
      // the first byte. Both quantities are 0 in the item, so setting this one byte makes them
      // negative zeros. For the first that is byte 1246 + 1134 + 5 = 2385 of the file.
      data.seekp(static_cast<std::streamoff>(kRecordBytes + offset + 5));
      data.put('\x80');
    }
  }
  ExportOptions options;
  options.Format = GetParam();
  // With record order, rows[0] is the patched record in every format.
  options.Order = std::nullopt;
  options.Output = out_;
  // Stops the test on failure, since the checks below need a finished output.
  ASSERT_EQ(Export(db_, options).Code, 0);

  const std::vector<Row> rows = ReadBack(GetParam(), out_, false);
  ASSERT_EQ(rows.size(), 2u);
  if (GetParam() == ExportFormat::kSqlite) {
    // A REAL column stores an integral value as an integer, which has no
    // negative zero; the part's row still says the part is not a plain 0.
    EXPECT_EQ(rows[0].Quantities[0], 0.0);
    SqliteFile file(out_);
    EXPECT_EQ(file.Count("SELECT count(*) FROM on_hand_part WHERE record = 1 AND position = 2"), 1);
    EXPECT_EQ(file.Count("SELECT count(*) FROM on_hand_part"), 2);  // and record 2's part 1
  } else {
    EXPECT_TRUE(std::signbit(rows[0].Quantities[0]));
    EXPECT_TRUE(std::signbit(rows[0].Parts[1]));
    EXPECT_FALSE(std::signbit(rows[0].Parts[0]));
    EXPECT_FALSE(std::signbit(rows[0].Quantities[6])) << "parts add up from +0";
  }
  EXPECT_EQ(rows[1].Parts[0], 1.5);
}

TEST_P(ExportFormatTest, AnExistingOutputIsKeptWithoutForceAndReplacedWithIt) {
  EXPECT_TRUE(stockgen::WriteStockFiles(db_, GeneratedItems(), stockgen::IndexBuild::kInserted).IsOk());
  // A directory of its own, so that the listing at the end shows just what the exports left there.
  const std::string dir = scratch_.File("exports");
  std::filesystem::create_directory(dir);
  const std::string out = dir + "/items";
  { std::ofstream(out) << "keep me\n"; }

  ExportOptions options;
  options.Format = GetParam();
  options.Output = out;
  const Outcome refused = Export(db_, options);
  EXPECT_EQ(refused.Code, 1);
  EXPECT_EQ(refused.Err, "stockdb export: " + out + " exists; --force replaces it\n");
  // The contents are compared too: a refusal that came after the file was opened for writing would
  // already have emptied it.
  EXPECT_EQ(ReadText(out), "keep me\n");

  options.Force = true;
  const Outcome replaced = Export(db_, options);
  EXPECT_EQ(replaced.Code, 0);
  EXPECT_EQ(replaced.Err, "");
  // Reading the file in its format shows that the old text is gone as a whole, since a remnant of
  // it would not parse.
  EXPECT_EQ(ReadBack(GetParam(), out, false).size(), GeneratedItems().size());

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"items"}) << "no temporary file is left behind";
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportFormatTest,
                         testing::Values(ExportFormat::kCsv, ExportFormat::kJson, ExportFormat::kSqlite), FormatName);

// The parameter is the order itself, with nullopt for record order, just as ExportOptions takes
// it.
class ExportOrderTest : public testing::TestWithParam<std::optional<IndexId>> {};

TEST_P(ExportOrderTest, RowsComeInTheOrderOfTheIndexOrOfTheRecords) {
  testing_support::ScratchDir scratch;
  const std::vector<StockItem>& items = GeneratedItems();
  EXPECT_TRUE(stockgen::WriteStockFiles(scratch.File("db"), items, stockgen::IndexBuild::kInserted).IsOk());
  // The format is left at its default, and reading the output as CSV below holds that default to
  // CSV.
  ExportOptions options;
  options.Order = GetParam();
  options.Output = scratch.File("out.csv");
  const Outcome outcome = Export(scratch.File("db"), options);
  EXPECT_EQ(outcome.Code, 0);
  EXPECT_EQ(outcome.Err, "");
  EXPECT_EQ(Describe(ReadCsv(options.Output, false)),
            Describe(ExpectedRows(items, KeyOrder(items, GetParam()), false)));
}

std::string OrderName(const testing::TestParamInfo<std::optional<IndexId>>& order) {
  // The names come from the database's own table of files, so a test is called after the index it
  // walks. Record order has no index and gets a fixed name.
  return order.param ? std::string(SpecOf(FileOf(*order.param)).IndexName) : std::string("record");
}

INSTANTIATE_TEST_SUITE_P(Orders, ExportOrderTest,
                         testing::Values(IndexId::kCode, IndexId::kDescription, IndexId::kType, std::nullopt),
                         OrderName);

// Each test damages its database in its own way. gtest makes a new fixture for each test, so every
// one starts from a whole set of files.
class ExportFaultTest : public testing::Test {
 protected:
  ExportFaultTest() {
    EXPECT_TRUE(stockgen::WriteStockFiles(db_, GeneratedItems(), stockgen::IndexBuild::kInserted).IsOk());
  }

  testing_support::ScratchDir scratch_;
  std::string db_ = scratch_.File("db");
  std::string out_ = scratch_.File("out.csv");
};

TEST_F(ExportFaultTest, CountsThatDifferEndInAFaultAfterExportingEverything) {
  {
    std::fstream data(db_ + "/stockdat.dta", std::ios::in | std::ios::out | std::ios::binary);
    // The count becomes 5, and the export then reckons 300 - 5 = 295 records in use, against 300
    // entries in the index.
    data.seekp(4);  // FreeCount, with no free record to back it
    data.put('\x05');
  }
  ExportOptions options;
  options.Output = out_;
  const Outcome outcome = Export(db_, options);
  EXPECT_EQ(outcome.Code, 1);
  EXPECT_EQ(outcome.Err,
            "stockdb export: wrote 300 rows, but codex.idx has 300 entries and stockdat.dta counts 295 records in "
            "use; `stockdb check " +
                db_ +
                "` tells what is wrong\n"
                "stockdb export: " +
                out_ + " holds what could be read\n");
  // The mismatch is found by counting and costs no row: the exit code reports the fault while the
  // file holds everything.
  EXPECT_EQ(ReadCsv(out_, false).size(), 300u);
}

struct OrderAndFormat {
  std::optional<IndexId> Order;  // none: record order
  ExportFormat Format;
};

// SQLite keeps its rows by record number, whatever order the index gives.
constexpr OrderAndFormat kOrdersAndFormats[] = {{IndexId::kCode, ExportFormat::kCsv},
                                                {std::nullopt, ExportFormat::kCsv},
                                                {IndexId::kCode, ExportFormat::kSqlite}};

// Reduces an export to its record numbers, which is enough where a test asks which rows came and
// in what order.
std::vector<int64_t> RecordsRead(const OrderAndFormat& run, const std::string& path) {
  std::vector<int64_t> records;
  for (const Row& row : ReadBack(run.Format, path, false)) records.push_back(row.Record);
  return records;
}

TEST_F(ExportFaultTest, AnEntryNamingARecordTheDataFileLacksIsLeftOut) {
  // 300 slots are the header and records 1 to 299. The indexes are untouched and still name record
  // 300.
  std::filesystem::resize_file(db_ + "/stockdat.dta", 300 * kRecordBytes);  // record 300 is gone
  for (const OrderAndFormat& run : kOrdersAndFormats) {
    SCOPED_TRACE(testing::Message() << "order " << (run.Order ? SpecOf(FileOf(*run.Order)).IndexName : "record")
                                    << ", " << testing::PrintToString(run.Format));
    ExportOptions options;
    options.Order = run.Order;
    options.Format = run.Format;
    options.Output = out_;
    // The runs share one output path, and an export that ends in a fault still leaves its file
    // there for the next to meet.
    options.Force = true;
    const Outcome outcome = Export(db_, options);
    EXPECT_EQ(outcome.Code, 1);
    // The page number is left open, because it depends on how the index tree was built. The
    // message is expected in record order as well, so codex.idx is read there too.
    EXPECT_NE(outcome.Err.find("codex.idx: page "), std::string::npos) << outcome.Err;
    EXPECT_NE(outcome.Err.find(": names record 300, which stockdat.dta does not have (it has records 1..299)"),
              std::string::npos)
        << outcome.Err;
    std::vector<int64_t> expected =
        KeyOrder(GeneratedItems(), run.Format == ExportFormat::kSqlite ? std::nullopt : run.Order);
    // The remaining rows must keep their order, so the entry is skipped and the walk goes on
    // behind it.
    std::erase(expected, 300);
    EXPECT_EQ(RecordsRead(run, out_), expected);
  }
}

TEST_F(ExportFaultTest, ARecordTheIndexNamesTwiceIsWrittenOnce) {
  // In code order, the entry of one record names the record before it
  // instead: the keys stay in order, one record is named twice, one never.
  const std::vector<int64_t> order = KeyOrder(GeneratedItems(), IndexId::kCode);
  std::vector<fixture::Entry> entries;
  for (const int64_t r : order)
    entries.push_back({GeneratedItems()[static_cast<size_t>(r - 1)].Code, static_cast<int32_t>(r)});
  // Neighbours in code order, the 100th and the 101st entry. Only the record number of the second
  // is changed, so its key stays where the order wants it.
  const int32_t twice = entries[99].RecordNumber;
  const int32_t never = entries[100].RecordNumber;
  entries[100].RecordNumber = twice;
  fixture::WriteIndexTree(db_ + "/codex.idx", 9, entries);

  // Takes the two runs that ask for code order and leaves out the CSV run in record order.
  for (const OrderAndFormat& run : {kOrdersAndFormats[0], kOrdersAndFormats[2]}) {
    SCOPED_TRACE(testing::PrintToString(run.Format));
    ExportOptions options;
    options.Format = run.Format;
    options.Output = out_;
    options.Force = true;
    const Outcome outcome = Export(db_, options);
    EXPECT_EQ(outcome.Code, 1);
    EXPECT_NE(outcome.Err.find(": names record " + std::to_string(twice) + " a second time; its row is written once\n"),
              std::string::npos)
        << outcome.Err;
    // The index still has 300 entries and the data file 300 records; one entry repeats a record,
    // so 299 distinct rows are written.
    EXPECT_NE(
        outcome.Err.find("wrote 299 rows, but codex.idx has 300 entries and stockdat.dta counts 300 records in use"),
        std::string::npos)
        << outcome.Err;
    std::vector<int64_t> expected =
        run.Format == ExportFormat::kSqlite ? KeyOrder(GeneratedItems(), std::nullopt) : order;
    // The record named twice stays in its first place, and the one no longer named is the only row
    // to go.
    std::erase(expected, never);
    EXPECT_EQ(RecordsRead(run, out_), expected);
  }
}

TEST_F(ExportFaultTest, NothingIsWrittenFromADataFileThatCannotBeRead) {
  std::filesystem::remove(db_ + "/stockdat.dta");
  ExportOptions options;
  options.Output = out_;
  const Outcome outcome = Export(db_, options);
  EXPECT_EQ(outcome.Code, 1);
  EXPECT_EQ(outcome.Err, "stockdb export: " + db_ +
                             "/stockdat.dta cannot be read: No such file or directory; "
                             "`stockdb check " +
                             db_ + "` tells what is wrong\n");
  // The fault is met before any output appears, so a failed export does not leave an empty file
  // that looks like a result.
  EXPECT_FALSE(std::filesystem::exists(out_));
}

TEST_F(ExportFaultTest, SqliteNeedsAnOutputFile) {
  // Output is left unset, which the text formats take to mean standard output.
  ExportOptions options;
  options.Format = ExportFormat::kSqlite;
  const Outcome outcome = Export(db_, options);
  EXPECT_EQ(outcome.Code, 1);
  EXPECT_NE(outcome.Err.find("--output FILE"), std::string::npos) << outcome.Err;
}

TEST(ExportProgram, WritesJsonLinesToStandardOutput) {
  testing_support::ScratchDir scratch;
  EXPECT_TRUE(stockgen::WriteStockFiles(scratch.File("db"), GeneratedItems(), stockgen::IndexBuild::kInserted).IsOk());
  const std::string out = scratch.File("out.jsonl");
  // Runs the real program, so the command line and the split between standard output and standard
  // error are covered, which RunExport called directly does not show.
  const auto result = testing_support::RunProgram(
      testing_support::programs::kStockdb, {.Args = {"export", scratch.File("db"), "--format", "json", "--order", "record"}});
  ASSERT_TRUE(result.Exited(0)) << result.Describe();
  EXPECT_EQ(result.Stderr, "");
  { std::ofstream(out, std::ios::binary) << result.Stdout; }
  EXPECT_EQ(Describe(ReadJsonLines(out, false)),
            Describe(ExpectedRows(GeneratedItems(), KeyOrder(GeneratedItems(), std::nullopt), false)));
}

// An output that exists and is no regular file is never replaced: a stream
// (a named pipe, a character device such as /dev/null) takes the rows as
// standard output would, with or without --force; a block device, which the
// rows would overwrite, is refused, and so is a SQLite database that could
// not be a file. Every node is made in a scratch directory, never the
// machine's own.
TEST(ExportProgram, AnOutputThatIsNoRegularFileIsWrittenIntoOrRefusedButNeverReplaced) {
  testing_support::ScratchDir scratch;
  const std::string db = scratch.File("db");
  // Few items on purpose: the output has to fit into a pipe that nobody reads until the export has
  // ended.
  std::vector<StockItem> items(GeneratedItems().begin(), GeneratedItems().begin() + 20);
  EXPECT_TRUE(stockgen::WriteStockFiles(db, items, stockgen::IndexBuild::kInserted).IsOk());
  const auto runExport = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"export", db};
    args.insert(args.end(), more.begin(), more.end());
    // The program runs inside the scratch directory, so a temporary file made in its working
    // directory would show in the listing at the end.
    return testing_support::RunProgram(testing_support::programs::kStockdb, {.Args = args, .WorkingDirectory = scratch.Path()});
  };
  // Serves as the reference for the pipe, which must receive exactly these bytes.
  const testing_support::RunResult toStdout = runExport({});
  ASSERT_TRUE(toStdout.Exited(0)) << toStdout.Describe();
  // The pipe is drained only after the program exits. With more output than the pipe holds, the
  // export would wait for room and the test would hang, so this stops it first.
  ASSERT_LT(toStdout.Stdout.size(), size_t{16384}) << "more than a pipe holds unread";

  const std::string fifo = scratch.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string null = scratch.File("null");
  // Made only where the tests may make device nodes, and used only where the
  // file system lets them be opened (not on one mounted nodev).
  const bool madeNull = ::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  // Kept apart from madeNull: a node may exist that cannot be opened. It then takes no part in the
  // runs but still has to be in the final listing.
  bool haveNull = madeNull;
  if (haveNull) {
    const int fd = ::open(null.c_str(), O_WRONLY | O_CLOEXEC);
    haveNull = fd >= 0;
    if (fd >= 0) ::close(fd);
  }
  const std::string disk = scratch.File("disk");
  // Not opened as a trial, unlike the character device, because the export is expected to refuse
  // it.
  const bool haveDisk = ::mknod(disk.c_str(), S_IFBLK | 0600, makedev(7, 250)) == 0;
  const auto isKind = [](const std::string& path, mode_t kind) {
    // lstat looks at the entry itself, so a link put in the node's place would not pass for the
    // node.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
  };

  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "with --force" : "without --force");
    // Open for reading first, so that the export's open does not wait for a reader.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::vector<std::string> args = {"--output", fifo};
    if (force) args.push_back("--force");
    const testing_support::RunResult piped = runExport(args);
    std::string received;
    char chunk[4096];
    // Reads until the end of the stream, which comes once the buffered bytes are used up, since
    // the export has exited and no writer is left.
    for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) received.append(chunk, static_cast<size_t>(n));
    ::close(reader);
    EXPECT_TRUE(piped.Exited(0)) << piped.Describe();
    EXPECT_EQ(piped.Stderr, "");
    // Compared inside EXPECT_TRUE so that a failure prints the size and not both outputs in full.
    EXPECT_TRUE(received == toStdout.Stdout) << "the pipe received " << received.size() << " bytes";
    EXPECT_TRUE(isKind(fifo, S_IFIFO)) << "the pipe was replaced";

    if (haveNull) {
      // args[1] is the path after --output. The later runs only exchange it, and so keep --force
      // when the round has it.
      args[1] = null;
      const testing_support::RunResult nulled = runExport(args);
      EXPECT_TRUE(nulled.Exited(0)) << nulled.Describe();
      EXPECT_TRUE(isKind(null, S_IFCHR)) << "the device was replaced";
    }
    if (haveDisk) {
      args[1] = disk;
      const testing_support::RunResult refused = runExport(args);
      EXPECT_TRUE(refused.Exited(1)) << refused.Describe();
      EXPECT_EQ(refused.Stderr, "stockdb export: " + disk +
                                    " is a block device, which an export would overwrite; --output names a file\n");
      EXPECT_TRUE(isKind(disk, S_IFBLK)) << "the device was replaced";
    }
    args[1] = fifo;
    // Appended last, as args is made anew for each round and no text export follows in this one.
    args.insert(args.end(), {"--format", "sqlite"});
    const testing_support::RunResult sqlite = runExport(args);
    EXPECT_TRUE(sqlite.Exited(1)) << sqlite.Describe();
    EXPECT_EQ(sqlite.Stderr, "stockdb export: " + fifo +
                                 " is no regular file, and a SQLite database must be one; --output names a file\n");
    EXPECT_TRUE(isKind(fifo, S_IFIFO)) << "the pipe was replaced";
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
    left.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order, so both lists are sorted before they are
  // compared.
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {"db", "pipe"};
  if (haveDisk) expected.push_back("disk");
  // Goes by whether the node was made, not by whether it could be used.
  if (madeNull) expected.push_back("null");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected) << "a temporary file was left behind";
}

// A full disk is met at the last flush of a small export as at a write of a
// large one: exit 1, the file and what to do on standard error, and nothing
// left behind, neither the output nor its temporary file. The file system
// is a full tmpfs in a mount namespace of the export's own, listed there
// after the export.
TEST(ExportProgram, OntoAFullFileSystemFailsAndLeavesNothing) {
  testing_support::ScratchDir scratch;
  const std::string db = scratch.File("db");
  // Three items make an output small enough to stay in a buffer, so the lack of space shows only
  // when that is flushed.
  std::vector<StockItem> items(GeneratedItems().begin(), GeneratedItems().begin() + 3);
  EXPECT_TRUE(stockgen::WriteStockFiles(db, items, stockgen::IndexBuild::kInserted).IsOk());
  const std::string full = scratch.File("full");
  std::filesystem::create_directory(full);
  std::string whyNot;
  const auto prefix = testing_support::WithFullFileSystem(full, &whyNot);
  // Such a file system cannot be set up everywhere. The test is then skipped with the reason and
  // does not count as failed.
  if (!prefix) GTEST_SKIP() << whyNot;
  const struct {
    const char* Format;
    const char* File;
    std::string Says;
  } cases[] = {
      {"csv", "out.csv", "cannot write " + full + "/out.csv (No space left on device); free space or choose another --output"},
      {"json", "out.jsonl", "cannot write " + full + "/out.jsonl (No space left on device); free space or choose another --output"},
      {"sqlite", "out.db", full + "/out.db: SQLite failed: database or disk is full; check the disk and the directory, then try again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    testing_support::RunOptions options;
    // The shell takes the argument after the script as $0, here the full directory, and the rest
    // as "$@", the export's command line. It keeps the export's status, lists the directory while
    // still inside the mount namespace, where alone the full file system can be seen, and exits
    // with the kept status so that ls does not hide it.
    options.Args = {"-c", "\"$@\"; status=$?; ls -A \"$0\"; exit $status", full, testing_support::programs::kStockdb,
                    "export", db, "--format", c.Format, "--output", full + "/" + c.File};
    const testing_support::RunResult run = testing_support::RunProgramUnder(*prefix, "/bin/sh", options);
    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    EXPECT_EQ(run.Stderr, "stockdb export: " + c.Says + "\n");
    // Standard output carries only the listing. ls -A includes names starting with a dot, so a
    // hidden temporary file would show beside the file that fills the space.
    EXPECT_EQ(run.Stdout, ".filler\n") << "left in the full directory";
  }
}

}  // namespace
}  // namespace stockdb
