#include "tools/stockdb/exchange/import_sources.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "format/stock_layout.h"
#include "text/code_page.h"
#include "text/record_code_page.h"
#include "text/utf8_encoding.h"
#include "text/windows_1252.h"
#include "tools/stockdb/exchange/base64.h"
#include "tools/stockdb/exchange/columns.h"
#include "tools/stockdb/exchange/export_rows.h"

namespace stockdb::import {
namespace {

namespace layout = format::stock_layout;

// Bytes of a stream in chunks, looked at a span at a time.
class Chunks {
 public:
  explicit Chunks(platform::File& in) : in_(in) {}
  // The bytes read and not yet taken, refilled when all are taken; empty
  // at the end of the stream, and from a failed read on.
  std::string_view Window() {
    if (next_ == end_ && failure_.IsOk()) {
      failure_ = in_.Read(buffer_, sizeof buffer_, &end_);
      if (!failure_.IsOk()) end_ = 0;
      next_ = 0;
    }
    return {buffer_ + next_, end_ - next_};
  }
  void Take(size_t n) { next_ += n; }
  const base::Status& Failure() const { return failure_; }

 private:
  platform::File& in_;
  base::Status failure_;
  char buffer_[1 << 16];
  size_t next_ = 0;
  size_t end_ = 0;
};

// The cells of a row held as strings until the row is complete, then shown
// as views (which must not move while the visitor looks at them).
struct HeldRow {
  struct HeldCell {
    std::string Column;
    // A name held elsewhere for as long as the row is (a CSV header's), in
    // place of Column: no copy of it for every row.
    std::string_view Named;
    std::string Value;
    bool IsNumber = false;
    bool IsNull = false;
    bool ZeroOfAnySign = false;
  };
  std::vector<HeldCell> Cells;
  size_t Used = 0;

  HeldCell& Add() {
    if (Used == Cells.size()) Cells.emplace_back();
    HeldCell& cell = Cells[Used++];
    cell.Column.clear();
    cell.Named = {};
    cell.Value.clear();
    cell.IsNumber = false;
    cell.IsNull = false;
    cell.ZeroOfAnySign = false;
    return cell;
  }

  void Visit(std::string where, Row& row, const RowVisitor& visit) const {
    row.Where = std::move(where);
    row.Cells.clear();
    for (size_t i = 0; i < Used; ++i) {
      const HeldCell& c = Cells[i];
      row.Cells.push_back({c.Named.data() != nullptr ? c.Named : std::string_view(c.Column), c.Value, c.IsNumber,
                           c.IsNull, c.ZeroOfAnySign});
    }
    visit(row);
  }
};

// --- encodings

template <typename ByteToUnicode>
constexpr std::array<char32_t, 256> ByteTable(ByteToUnicode character) {
  std::array<char32_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[static_cast<size_t>(byte)] = character(static_cast<uint8_t>(byte));
  return table;
}

constexpr std::array<char32_t, 256> kWindows1252 = ByteTable(text::Windows1252ToUnicode);
// A DOS code page's bytes as a file's text: its control bytes are control
// characters, not the screen's glyphs.
template <text::CodePage Page>
constexpr std::array<char32_t, 256> kDosFileText =
    ByteTable([](uint8_t byte) { return byte < 0x80 ? char32_t{byte} : text::CodePageToUnicode(Page, byte); });

// What --encoding takes: UTF-8, what Excel saves as "CSV" on Windows, and
// every DOS code page of text/ as "cpNNN" (what Excel saves as "CSV
// (MS-DOS)" on a PC of that code page).
constexpr FileEncoding kEncodings[] = {
    {"utf-8", nullptr},
    {"windows-1252", kWindows1252.data()},
    {"cp437", kDosFileText<text::CodePage::k437>.data()},
    {"cp737", kDosFileText<text::CodePage::k737>.data()},
    {"cp850", kDosFileText<text::CodePage::k850>.data()},
    {"cp852", kDosFileText<text::CodePage::k852>.data()},
    {"cp857", kDosFileText<text::CodePage::k857>.data()},
    {"cp860", kDosFileText<text::CodePage::k860>.data()},
    {"cp861", kDosFileText<text::CodePage::k861>.data()},
    {"cp863", kDosFileText<text::CodePage::k863>.data()},
    {"cp865", kDosFileText<text::CodePage::k865>.data()},
    {"cp866", kDosFileText<text::CodePage::k866>.data()},
};
static_assert(std::size(kEncodings) == 2 + std::size(text::kCodePages), "a row for every DOS code page");
constexpr const FileEncoding* kWindowsGuess = &kEncodings[1];

// The DOS code page a file that is not UTF-8 but reads as a DOS text is
// said to be in: the one the database's texts are in.
const FileEncoding& DosGuess() {
  const std::string name = "cp" + std::to_string(text::CodePageNumber(text::RecordCodePage()));
  for (const FileEncoding& encoding : kEncodings) {
    if (encoding.Name == name) return encoding;
  }
  return kEncodings[2];
}

std::string HexByte(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

// A byte that is not UTF-8, said with the encoding the bytes from it on most
// likely are in: Windows-1252 puts its letters at 0xC0-0xFF, the DOS code
// pages theirs at 0x80-0xA5, where Windows-1252 has only signs.
std::string NotUtf8(std::string_view rest) {
  long long dos = 0;
  long long windows = 0;
  for (const char c : rest) {
    const auto byte = static_cast<uint8_t>(c);
    dos += byte >= 0x80 && byte < 0xA0 ? 1 : 0;
    windows += byte >= 0xC0 ? 1 : 0;
  }
  const bool isDos = dos > windows;
  const FileEncoding& guess = isDos ? DosGuess() : *kWindowsGuess;
  const auto first = static_cast<uint8_t>(rest[0]);
  return "bytes that are not UTF-8 (the first, " + HexByte(first) + ", is " +
         std::string(text::EncodeUtf8(guess.Bytes[first]).View()) + " in " +
         (isDos ? "code page " + std::string(guess.Name.substr(2)) + ", as Excel saves \"CSV (MS-DOS)\""
                : std::string("Windows-1252, as Excel saves \"CSV\" on Windows")) +
         "): say --encoding " + std::string(guess.Name);
}

// The CSV's text as UTF-8, a window at a time, whatever the file's
// encoding: the reader of the fields sees one form only.
class DecodedText {
 public:
  DecodedText(Chunks& raw, const FileEncoding* encoding) : raw_(raw), encoding_(encoding) {
    out_.reserve(3 * kChunk + 64);
    joined_.reserve(kChunk + 8);
  }

  // Reads the byte order mark, if any, which decides the encoding; a mark
  // that --encoding contradicts ends the text, said in Stop().
  void Begin() {
    static constexpr std::string_view kMarks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    const auto growing = [&] {
      for (const std::string_view mark : kMarks) {
        if (mark.size() > carry_.size() && mark.starts_with(carry_)) return true;
      }
      return false;
    };
    do {
      const std::string_view w = raw_.Window();
      if (w.empty()) break;
      carry_ += w[0];
      raw_.Take(1);
    } while (growing());
    form_ = encoding_ != nullptr && encoding_->Bytes != nullptr ? Form::kSingleByte : Form::kUtf8;
    std::string_view marked;
    if (carry_ == kMarks[0]) {
      marked = "UTF-8";
      if (form_ == Form::kUtf8) carry_.clear();
    } else if (carry_ == kMarks[1] || carry_ == kMarks[2]) {
      marked = "UTF-16";
      if (encoding_ == nullptr) {
        form_ = carry_ == kMarks[1] ? Form::kUtf16Le : Form::kUtf16Be;
        carry_.clear();
      }
    }
    if (!marked.empty() && !carry_.empty() && encoding_ != nullptr) {
      stop_ = "the file begins with a " + std::string(marked) + " byte order mark, so it is " + std::string(marked) +
              ", not " + std::string(encoding_->Name) + " as --encoding says: leave --encoding out";
      ended_ = true;
    }
  }

  // The text not yet taken, refilled when all is taken; empty at the end of
  // the input, and from a byte that is not of the encoding on.
  std::string_view Window() {
    if (next_ == out_.size() && !ended_) Refill(false);
    return {out_.data() + next_, out_.size() - next_};
  }
  void Take(size_t n) { next_ += n; }
  // The window and the text that follows it; false at the end.
  bool Grow() {
    const size_t held = out_.size() - next_;
    if (!ended_) Refill(true);
    return out_.size() - next_ > held;
  }
  // Why the text ended before the input: "" when it did not.
  const std::string& Stop() const { return stop_; }

 private:
  enum class Form { kUtf8, kUtf16Le, kUtf16Be, kSingleByte };
  static constexpr size_t kChunk = 1 << 16;

  void Refill(bool keep) {
    out_.erase(0, keep ? next_ : out_.size());
    next_ = 0;
    const size_t held = out_.size();
    while (out_.size() == held && !ended_) {
      const std::string_view raw = raw_.Window();
      const bool last = raw.empty();
      // A character a read cut in two is completed by the next one.
      joined_.assign(carry_);
      joined_.append(raw.substr(0, kChunk));
      raw_.Take(std::min(raw.size(), kChunk));
      const size_t used = Decode(joined_, last);
      carry_.assign(joined_, used);
      ended_ = last || !stop_.empty();
    }
  }

  // Appends the characters of `bytes` to out_ as UTF-8; returns how many
  // bytes it took, leaving those of a character not yet whole unless
  // `last`. A byte not of the encoding sets stop_ and ends it there.
  size_t Decode(std::string_view bytes, bool last) {
    switch (form_) {
      case Form::kSingleByte:
        for (size_t at = 0; at < bytes.size();) {
          size_t ascii = at;
          while (ascii < bytes.size() && static_cast<uint8_t>(bytes[ascii]) < 0x80) ++ascii;
          out_.append(bytes.data() + at, ascii - at);
          if (ascii == bytes.size()) break;
          out_ += text::EncodeUtf8(encoding_->Bytes[static_cast<uint8_t>(bytes[ascii])]).View();
          at = ascii + 1;
        }
        return bytes.size();
      case Form::kUtf8: {
        size_t at = 0;
        while (at < bytes.size()) {
          const auto lead = static_cast<uint8_t>(bytes[at]);
          if (lead < 0x80) {
            ++at;
            continue;
          }
          const size_t more = lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2
                              : lead >= 0xF0 && lead < 0xF5 ? 3 : 0;
          if (more > 0 && at + more >= bytes.size() && !last &&
              std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1, bytes.end(),
                          [](char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; })) {
            break;  // the rest of it comes with the next read
          }
          bool whole = more > 0 && at + more < bytes.size();
          char32_t c = lead & (0x3F >> more);
          for (size_t i = 1; whole && i <= more; ++i) {
            const auto next = static_cast<uint8_t>(bytes[at + i]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
          }
          static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
          if (!whole || c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            out_.append(bytes.data(), at);
            stop_ = NotUtf8(bytes.substr(at));
            return at;
          }
          at += more + 1;
        }
        out_.append(bytes.data(), at);
        return at;
      }
      case Form::kUtf16Le:
      case Form::kUtf16Be: {
        const bool little = form_ == Form::kUtf16Le;
        const auto unit = [&](size_t at) {
          const auto a = static_cast<uint8_t>(bytes[at]);
          const auto b = static_cast<uint8_t>(bytes[at + 1]);
          return static_cast<char32_t>(little ? a | (b << 8) : (a << 8) | b);
        };
        size_t at = 0;
        while (at + 2 <= bytes.size()) {
          char32_t c = unit(at);
          size_t width = 2;
          bool paired = c < 0xD800 || c >= 0xE000;
          if (c >= 0xD800 && c < 0xDC00) {
            if (at + 4 > bytes.size()) {
              if (!last) break;
              stop_ = "the UTF-16 text ends within a pair of units";
              return at;
            }
            const char32_t low = unit(at + 2);
            paired = low >= 0xDC00 && low < 0xE000;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            width = 4;
          }
          if (!paired) {
            stop_ = "bytes that are not UTF-16 (a unit of a pair without the other)";
            return at;
          }
          out_ += text::EncodeUtf8(c).View();
          at += width;
        }
        if (last && at < bytes.size() && stop_.empty()) stop_ = "the UTF-16 text ends in half a unit";
        return at;
      }
    }
    return bytes.size();
  }

  Chunks& raw_;
  const FileEncoding* encoding_;
  Form form_ = Form::kUtf8;
  std::string carry_;   // bytes of a character not yet whole (at first, of a byte order mark)
  std::string joined_;  // carry_ and the next read, decoded together
  std::string out_;
  size_t next_ = 0;
  bool ended_ = false;
  std::string stop_;
};

// --- CSV

enum class CsvState { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted };

// How many of `line`'s fields, split at `separator`, are known column
// names (a spreadsheet may quote them).
int KnownNames(std::string_view line, char separator) {
  int known = 0;
  for (size_t start = 0; start <= line.size();) {
    size_t end = line.find(separator, start);
    if (end == std::string_view::npos) end = line.size();
    std::string_view name = line.substr(start, end - start);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    known += columns::FindColumn(name) >= 0 ? 1 : 0;
    start = end + 1;
  }
  return known;
}

constexpr char kSeparators[] = {',', ';', '\t'};

// The separator of the first line of `text` that holds a known column name
// (blank rows a spreadsheet saved may come first): the one that splits it
// into the most of them, ',' where none does better.
char SeparatorOf(std::string_view text) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    char best = ',';
    int most = 0;
    for (const char separator : kSeparators) {
      const int known = KnownNames(line, separator);
      if (known > most) {
        most = known;
        best = separator;
      }
    }
    if (most > 0) return best;
    start = end + 1;
  }
  return ',';
}

// A quantity as a locale that separates fields with ';' or tabs writes it,
// "12,5": one comma and no point, which is the decimal point.
void TakeDecimalComma(std::string& value) {
  const size_t comma = value.find(',');
  if (comma != std::string::npos && value.find(',', comma + 1) == std::string::npos &&
      value.find('.') == std::string::npos) {
    value[comma] = '.';
  }
}

// How much of the text the separator is looked for in: a header and the
// blank rows before it.
constexpr size_t kHeaderLook = 1 << 16;

// Reads a field's text in spans between the bytes that matter (a separator
// or a line end outside quotes, a quote inside them), not a byte at a time.
void ReadCsvImpl(DecodedText& text, const RowVisitor& visit, const ProblemVisitor& problem, CsvReading& reading) {
  std::vector<std::string> header;
  std::vector<bool> decimalComma;
  std::vector<std::string> fields;
  std::vector<bool> quoted;
  HeldRow held;
  Row row;
  std::string headerWhere;
  bool anyRow = false;
  long long line = 1;
  long long csvRow = 1;
  // A byte the encoding has not, or a byte order mark --encoding
  // contradicts: the rest is no text to read, and is said once, here.
  const auto stopped = [&] {
    if (text.Stop().empty()) return false;
    problem({"row " + std::to_string(csvRow) + (line != csvRow ? " (line " + std::to_string(line) + ")" : ""),
             text.Stop()});
    return true;
  };
  text.Begin();
  std::string_view w = text.Window();
  while (w.find('\n') == std::string_view::npos && w.size() < kHeaderLook && text.Grow()) w = text.Window();
  const char separator = SeparatorOf(w.substr(0, kHeaderLook));
  reading.Separator = separator;
  const auto take = [&](size_t n) {
    text.Take(n);
    w.remove_prefix(n);
    if (w.empty()) w = text.Window();
  };
  for (; !w.empty(); ++csvRow) {
    const long long startLine = line;
    fields.assign(1, std::string());
    quoted.assign(1, false);
    CsvState state = CsvState::kFieldStart;
    bool ended = false;
    while (!ended) {
      if (w.empty()) {
        if (stopped()) return;
        if (state == CsvState::kQuoted) problem({"row " + std::to_string(csvRow), "a quoted field is never closed"});
        break;
      }
      switch (state) {
        case CsvState::kQuoted: {
          const size_t quote = w.find('"');
          const std::string_view span = w.substr(0, quote == std::string_view::npos ? w.size() : quote);
          line += std::count(span.begin(), span.end(), '\n');
          fields.back() += span;
          if (quote == std::string_view::npos) {
            take(w.size());
          } else {
            take(quote + 1);
            state = CsvState::kQuoteInQuoted;
          }
          break;
        }
        case CsvState::kQuoteInQuoted:
          if (w[0] == '"') {  // a doubled quote stands for one
            fields.back() += '"';
            take(1);
            state = CsvState::kQuoted;
          } else {
            state = CsvState::kUnquoted;  // the quote closed the field; the byte is looked at again
          }
          break;
        case CsvState::kFieldStart:
          if (w[0] == '"') {
            quoted.back() = true;
            take(1);
            state = CsvState::kQuoted;
            break;
          }
          state = CsvState::kUnquoted;
          [[fallthrough]];
        case CsvState::kUnquoted: {
          // By hand: find_first_of looks each byte up in the set with a
          // call of its own.
          size_t special = 0;
          while (special < w.size() && w[special] != separator && w[special] != '\n' && w[special] != '\r') ++special;
          if (special == w.size()) special = std::string_view::npos;
          if (special == std::string_view::npos) {
            fields.back() += w;
            take(w.size());
            break;
          }
          fields.back() += w.substr(0, special);
          const char c = w[special];
          take(special + 1);
          if (c == separator) {
            fields.emplace_back();
            quoted.push_back(false);
            state = CsvState::kFieldStart;
          } else if (c == '\n') {
            ++line;
            ended = true;
          } else if (!w.empty() && w[0] == '\n') {  // CR LF
            take(1);
            ++line;
            ended = true;
          } else {
            fields.back() += '\r';  // a lone CR is text
          }
          break;
        }
      }
    }
    if (fields.size() == 1 && fields[0].empty() && !quoted[0]) continue;  // an empty line
    // A row of empty cells, as a spreadsheet saves those below the last it
    // used: no item, and counted.
    if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); })) {
      ++reading.EmptyRows;
      continue;
    }
    const std::string where = "row " + std::to_string(csvRow) +
                              (startLine != csvRow ? " (line " + std::to_string(startLine) + ")" : "");
    if (header.empty()) {
      header = fields;
      headerWhere = where;
      row.ColumnsWhere = where + " (the header)";
      row.NamesStay = true;
      decimalComma.assign(header.size(), false);
      for (size_t i = 0; separator != ',' && i < header.size(); ++i) {
        const int place = columns::FindColumn(header[i]);
        const columns::ColumnKind kind =
            place < 0 ? columns::ColumnKind::kText : columns::kColumns[static_cast<size_t>(place)].Spec->Kind;
        decimalComma[i] = kind == columns::ColumnKind::kQuantity || kind == columns::ColumnKind::kOnHandTotal;
      }
      continue;
    }
    anyRow = true;
    if (fields.size() != header.size()) {
      problem({where, std::to_string(fields.size()) + " fields, but the header names " +
                          std::to_string(header.size()) + " columns"});
      continue;
    }
    held.Used = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      HeldRow::HeldCell& cell = held.Add();
      cell.Named = header[i];
      cell.Value.swap(fields[i]);
      cell.IsNull = cell.Value.empty() && !quoted[i];
      if (decimalComma[i]) TakeDecimalComma(cell.Value);
    }
    held.Visit(where, row, visit);
  }
  if (stopped()) return;
  if (header.empty()) {
    problem({"row 1", "there is no header line naming the columns"});
  } else if (!anyRow) {
    held.Used = 0;
    for (const std::string& name : header) {
      HeldRow::HeldCell& cell = held.Add();
      cell.Named = name;
      cell.IsNull = true;
    }
    row.NamesOnly = true;
    held.Visit(headerWhere, row, visit);
  }
}

// --- JSON Lines

// The run whose JSON array is named `name`; its elements become numbered cells.
const columns::ColumnSpec* RunOfArray(std::string_view name) {
  for (const columns::ColumnSpec& spec : columns::kColumnSpecs) {
    if (spec.IsRun() && spec.JsonArray == name) return &spec;
  }
  return nullptr;
}

class JsonLine {
 public:
  JsonLine(std::string_view text, HeldRow& held) : text_(text), held_(held) {}

  // Parses one object into held cells; a failure says why (kInvalid).
  base::Status Parse() {
    held_.Used = 0;
    Blank();
    if (!Take('{')) return Fail("it is not a JSON object");
    Blank();
    if (Take('}')) return End();
    for (;;) {
      std::string name;
      Blank();
      if (!String(&name)) return Fail("a member's name is not a string");
      Blank();
      if (!Take(':')) return Fail("a member's name is not followed by a colon");
      Blank();
      if (Peek() == '[') {
        ++at_;
        const columns::ColumnSpec* run = RunOfArray(name);
        if (run == nullptr) return Fail("\"" + name + "\" holds an array");
        const std::string_view prefix = run->Name;
        Blank();
        int position = 0;
        if (!Take(']')) {
          for (;;) {
            HeldRow::HeldCell& cell = held_.Add();
            cell.Column.assign(prefix);
            cell.Column += std::to_string(++position);
            if (base::Status value = Value(&cell); !value.IsOk()) return value;
            Blank();
            if (Take(']')) break;
            if (!Take(',')) return Fail("an array's values are not separated by commas");
            Blank();
          }
        }
      } else {
        HeldRow::HeldCell& cell = held_.Add();
        cell.Column = std::move(name);
        if (base::Status value = Value(&cell); !value.IsOk()) return value;
      }
      Blank();
      if (Take('}')) return End();
      if (!Take(',')) return Fail("the members are not separated by commas");
    }
  }

 private:
  static base::Status Fail(const std::string& text) { return base::Status::Invalid(text); }
  base::Status End() {
    Blank();
    return at_ == text_.size() ? base::Status::Ok() : Fail("something follows the object on its line");
  }
  int Peek() const { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1; }
  bool Take(char c) {
    if (Peek() != static_cast<unsigned char>(c)) return false;
    ++at_;
    return true;
  }
  void Blank() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
  }

  base::Status Value(HeldRow::HeldCell* cell) {
    const int c = Peek();
    if (c == '"') {
      return String(&cell->Value) ? base::Status::Ok()
                                  : Fail("a string of \"" + cell->Column + "\" is not valid JSON");
    }
    if (text_.substr(at_, 4) == "null") {
      at_ += 4;
      cell->IsNull = true;
      return base::Status::Ok();
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      const size_t start = at_;
      while (at_ < text_.size() && std::string_view("+-.eE0123456789").find(text_[at_]) != std::string_view::npos) {
        ++at_;
      }
      cell->Value = std::string(text_.substr(start, at_ - start));
      cell->IsNumber = true;
      return base::Status::Ok();
    }
    if (c == '{' || c == '[') return Fail("\"" + cell->Column + "\" holds an object or an array");
    // true, false or anything else: kept as the text it is, for the value's check to name.
    const size_t start = at_;
    while (at_ < text_.size() && std::string_view(",}] \t").find(text_[at_]) == std::string_view::npos) ++at_;
    if (at_ == start) return Fail("\"" + cell->Column + "\" has no value");
    cell->Value = std::string(text_.substr(start, at_ - start));
    cell->IsNumber = true;
    return base::Status::Ok();
  }

  bool Hex4(uint32_t* value) {
    if (at_ + 4 > text_.size()) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[at_++];
      *value <<= 4;
      if (h >= '0' && h <= '9') *value |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') *value |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') *value |= static_cast<uint32_t>(h - 'A' + 10);
      else return false;
    }
    return true;
  }

  bool String(std::string* out) {
    out->clear();
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (at_ == text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          uint32_t unit = 0;
          if (!Hex4(&unit)) return false;
          if (unit >= 0xD800 && unit < 0xDC00) {
            uint32_t low = 0;
            if (!Take('\\') || !Take('u') || !Hex4(&low) || low < 0xDC00 || low >= 0xE000) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          } else if (unit >= 0xDC00 && unit < 0xE000) {
            return false;
          }
          *out += text::EncodeUtf8(unit).View();
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
  HeldRow& held_;
};

void ReadJsonImpl(Chunks& chunks, const RowVisitor& visit, const ProblemVisitor& problem) {
  std::string line;
  HeldRow held;
  Row row;
  long long number = 0;
  // Once the stream has ended, w stays empty and nothing more is read.
  std::string_view w = chunks.Window();
  while (!w.empty()) {
    line.clear();
    for (;;) {
      const size_t end = w.find('\n');
      line += w.substr(0, end);
      chunks.Take(end == std::string_view::npos ? w.size() : end + 1);
      w = chunks.Window();
      if (end != std::string_view::npos || w.empty()) break;
    }
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    JsonLine parser(line, held);
    if (const base::Status parsed = parser.Parse(); !parsed.IsOk()) {
      problem({"line " + std::to_string(number), parsed.Detail()});
      continue;
    }
    held.Visit("line " + std::to_string(number), row, visit);
  }
}

// --- SQLite

// The table of a run (on_hand_part, movement_code: columns.h), read
// beside the stock table: both in record order, so an item's rows are found
// by stepping forward, and a row passed over belongs to no item.
class DetailRows {
 public:
  DetailRows(sqlite3_stmt* statement, std::string_view table, int positions, const ProblemVisitor& problem)
      : statement_(statement), table_(table), positions_(positions), problem_(problem) {
    step_ = sqlite3_step(statement_);
  }

  // Calls `take(position)` for each row of `record`, with the statement on
  // that row; returns how many rows `record` has.
  template <typename Take>
  int Rows(int64_t record, const Take& take) {
    while (step_ == SQLITE_ROW && sqlite3_column_int64(statement_, 0) < record) Orphan();
    int count = 0;
    while (step_ == SQLITE_ROW && sqlite3_column_int64(statement_, 0) == record) {
      const int64_t position = sqlite3_column_int64(statement_, 1);
      if (position >= 1 && position <= positions_) {
        take(static_cast<int>(position));
        ++count;
      } else {
        problem_({Where(), "position " + std::to_string(position) + " is not 1 to " + std::to_string(positions_)});
      }
      step_ = sqlite3_step(statement_);
    }
    return count;
  }

  // The rows after the last item's.
  void Finish() {
    while (step_ == SQLITE_ROW) Orphan();
  }

 private:
  std::string Where() const {
    return std::string(table_) + " row (record " + std::to_string(sqlite3_column_int64(statement_, 0)) +
           ", position " + std::to_string(sqlite3_column_int64(statement_, 1)) + ")";
  }

  // A detail row whose record no item has would otherwise vanish without a
  // word: most often a record number mistyped when the row was added.
  void Orphan() {
    problem_({Where(), "the stock table has no item with record " +
                           std::to_string(sqlite3_column_int64(statement_, 0)) +
                           "; give the row an item's record, or delete it"});
    step_ = sqlite3_step(statement_);
  }

  sqlite3_stmt* statement_;
  std::string_view table_;
  int positions_;
  const ProblemVisitor& problem_;
  int step_;
};

void ReadSqliteImpl(const std::string& path, const RowVisitor& visit, const ProblemVisitor& problem) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    problem({"", std::string("it cannot be opened as a SQLite database: ") + sqlite3_errmsg(db)});
    sqlite3_close(db);
    return;
  }
  using columns::ColumnKind;
  using columns::ColumnSpec;
  const std::string_view recordName = columns::SpecOf(ColumnKind::kRecordNumber).Name;
  const std::string_view onHandName = columns::SpecOf(ColumnKind::kOnHandTotal).Name;
  const std::string_view rawName = columns::SpecOf(ColumnKind::kRaw).Name;
  std::vector<const ColumnSpec*> runs;
  for (const ColumnSpec& spec : columns::kColumnSpecs) {
    if (spec.IsRun()) runs.push_back(&spec);
  }
  sqlite3_stmt* stock = nullptr;
  std::vector<sqlite3_stmt*> runStatements(runs.size(), nullptr);
  bool prepared = sqlite3_prepare_v2(db, "SELECT * FROM stock ORDER BY record", -1, &stock, nullptr) == SQLITE_OK;
  for (size_t r = 0; prepared && r < runs.size(); ++r) {
    const std::string sql = "SELECT record, position, " + std::string(runs[r]->SqliteValue) + " FROM " +
                            std::string(runs[r]->SqliteTable) + " ORDER BY record, position";
    prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &runStatements[r], nullptr) == SQLITE_OK;
  }
  if (!prepared) {
    problem({"", std::string("it is not a database stockdb export wrote: ") + sqlite3_errmsg(db)});
  } else {
    HeldRow held;
    Row row;
    row.ColumnsWhere = "the stock table";
    std::vector<DetailRows> runRows;
    runRows.reserve(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
      runRows.emplace_back(runStatements[r], runs[r]->SqliteTable, runs[r]->Count, problem);
    }
    // One run's values at a time; a run's table holds only the elements
    // that are not zero or empty, so the rest stay so.
    double values[columns::kMostRunElements];
    std::string texts[columns::kMostRunElements];
    long long position = 0;
    int step;
    while ((step = sqlite3_step(stock)) == SQLITE_ROW) {
      held.Used = 0;
      int64_t record = 0;
      bool hasRecord = false;
      size_t onHand = SIZE_MAX;
      bool hasRaw = false;
      for (int i = 0; i < sqlite3_column_count(stock); ++i) {
        HeldRow::HeldCell& cell = held.Add();
        cell.Column = sqlite3_column_name(stock, i);
        switch (sqlite3_column_type(stock, i)) {
          case SQLITE_NULL:
            cell.IsNull = true;
            break;
          case SQLITE_INTEGER:
            cell.Value = std::to_string(sqlite3_column_int64(stock, i));
            cell.IsNumber = true;
            cell.ZeroOfAnySign = sqlite3_column_int64(stock, i) == 0;
            if (cell.Column == recordName) {
              record = sqlite3_column_int64(stock, i);
              hasRecord = true;
            }
            break;
          case SQLITE_FLOAT:
            export_rows::AppendNumber(cell.Value, sqlite3_column_double(stock, i));
            cell.IsNumber = true;
            cell.ZeroOfAnySign = sqlite3_column_double(stock, i) == 0.0;
            break;
          case SQLITE_BLOB: {
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(stock, i));
            AppendBase64(cell.Value, bytes, static_cast<size_t>(sqlite3_column_bytes(stock, i)));
            break;
          }
          default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stock, i));
            cell.Value.assign(text, static_cast<size_t>(sqlite3_column_bytes(stock, i)));
          }
        }
        if (cell.Column == onHandName) onHand = held.Used - 1;
        if (cell.Column == rawName) hasRaw = !cell.IsNull && !cell.Value.empty();
      }
      for (size_t r = 0; r < runs.size(); ++r) {
        const ColumnSpec& run = *runs[r];
        sqlite3_stmt* const statement = runStatements[r];
        const bool isText = run.Kind == ColumnKind::kText;
        for (int i = 0; i < run.Count; ++i) {
          values[i] = 0.0;
          texts[i].clear();
        }
        const int count = runRows[r].Rows(record, [&](int number) {
          if (isText) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
            texts[number - 1].assign(text != nullptr ? text : "",
                                     static_cast<size_t>(sqlite3_column_bytes(statement, 2)));
          } else {
            values[number - 1] = sqlite3_column_double(statement, 2);
          }
        });
        for (int number = 1; number <= run.Count; ++number) {
          HeldRow::HeldCell& cell = held.Add();
          cell.Column.assign(run.Name);
          cell.Column += std::to_string(number);
          if (isText) {
            cell.Value = texts[number - 1];
            continue;
          }
          export_rows::AppendNumber(cell.Value, values[number - 1]);
          cell.IsNumber = true;
          cell.ZeroOfAnySign = values[number - 1] == 0.0;
        }
        // An item exported without part rows has an on_hand of 0, which part
        // rows added to it later leave behind: there the rows say what the
        // quantity is, as a blank on_hand lets them. (With raw, import knows
        // the total export wrote and needs no such guess.)
        if (run.OnHandPart && count > 0 && !hasRaw && onHand != SIZE_MAX) {
          HeldRow::HeldCell& cell = held.Cells[onHand];
          if (cell.IsNumber && cell.ZeroOfAnySign) cell.IsNull = true;
        }
      }
      // The table's rows as a browser of it shows them, in record order.
      ++position;
      held.Visit("stock row " + std::to_string(position) +
                     (hasRecord ? " (record " + std::to_string(record) + ")" : std::string()),
                 row, visit);
    }
    if (step != SQLITE_DONE) {
      problem({"", std::string("reading it failed: ") + sqlite3_errmsg(db)});
    } else {
      for (DetailRows& rows : runRows) rows.Finish();
      if (position == 0) {
        // A stock table without rows still has its names checked, as a CSV
        // header alone has: a table that is no export's is said, not
        // imported as an empty database.
        held.Used = 0;
        for (int i = 0; i < sqlite3_column_count(stock); ++i) {
          HeldRow::HeldCell& cell = held.Add();
          cell.Column = sqlite3_column_name(stock, i);
          cell.IsNull = true;
        }
        row.NamesOnly = true;
        held.Visit("the stock table", row, visit);
      }
    }
  }
  sqlite3_finalize(stock);
  for (sqlite3_stmt* statement : runStatements) sqlite3_finalize(statement);
  sqlite3_close(db);
}

// The end a failed read makes is no end of the input: the row it cut short
// and the quote or object it left open are not the input's.
template <typename Impl>
base::Status ReadChunked(platform::File& in, const RowVisitor& row, const ProblemVisitor& problem, Impl impl) {
  Chunks chunks(in);
  impl(
      chunks,
      [&](const Row& r) {
        if (chunks.Failure().IsOk()) row(r);
      },
      [&](const InputProblem& p) {
        if (chunks.Failure().IsOk()) problem(p);
      });
  return chunks.Failure();
}

}  // namespace

base::Status ReadCsv(platform::File& in, const FileEncoding* encoding, const RowVisitor& row,
                     const ProblemVisitor& problem, CsvReading* reading) {
  CsvReading unasked;
  return ReadChunked(in, row, problem, [&](Chunks& chunks, const RowVisitor& r, const ProblemVisitor& p) {
    DecodedText text(chunks, encoding);
    ReadCsvImpl(text, r, p, reading != nullptr ? *reading : unasked);
  });
}

const FileEncoding* EncodingNamed(std::string_view name) {
  for (const FileEncoding& encoding : kEncodings) {
    if (name.size() == encoding.Name.size() &&
        std::equal(name.begin(), name.end(), encoding.Name.begin(), [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        })) {
      return &encoding;
    }
  }
  return nullptr;
}

const std::string& EncodingNames() {
  static const std::string names = [] {
    std::string joined;
    for (size_t i = 0; i < std::size(kEncodings); ++i) {
      joined += i == 0 ? "" : i + 1 == std::size(kEncodings) ? " or " : ", ";
      joined += kEncodings[i].Name;
    }
    return joined;
  }();
  return names;
}
base::Status ReadJsonLines(platform::File& in, const RowVisitor& row, const ProblemVisitor& problem) {
  return ReadChunked(in, row, problem, ReadJsonImpl);
}
void ReadSqlite(const std::string& path, const RowVisitor& row, const ProblemVisitor& problem) {
  ReadSqliteImpl(path, row, problem);
}

}  // namespace stockdb::import
