#include "tools/stockdb/exchange/import.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "format/header_record.h"
#include "format/index_page.h"
#include "format/little_endian.h"
#include "format/real48.h"
#include "format/stock_layout.h"
#include "format/tree_writer.h"
#include "platform/dos_name.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "tools/stockdb/exchange/base64.h"
#include "tools/stockdb/exchange/columns.h"
#include "tools/stockdb/checking/check.h"
#include "tools/stockdb/checking/tree_check.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/exchange/export_rows.h"
#include "text/code_page.h"
#include "text/record_code_page.h"
#include "text/utf8_encoding.h"
#include "tools/stockdb/writing/file_steps.h"
#include "tools/stockdb/writing/image_place.h"
#include "tools/stockdb/writing/leftovers.h"
#include "tools/stockdb/writing/new_file.h"
#include "tools/stockdb/exchange/import_sources.h"
#include "tools/stockdb/exchange/new_data_file.h"
#include "tools/stockdb/exchange/spreadsheet_changes.h"
#include "tools/stockdb/database/per_kind_limit.h"
#include "tools/stockdb/writing/replacement.h"
#include "tools/stockdb/database/text.h"

namespace stockdb {
namespace {

namespace layout = format::stock_layout;
using base::Describe;
using base::Status;
using import::Cell;
using import::Row;

constexpr size_t kRecordLength = layout::kRecordLength;
// Past this a record number would make a free chain of millions of records:
// a mistake, not a database.
constexpr int64_t kMostRecordNumber = 1000000;

// --- the columns (columns.h)

using columns::Column;
using columns::ColumnKind;
using columns::ColumnSpec;
using columns::kColumnCount;
using columns::kColumns;
using columns::NameOf;

// The columns every row is looked at for, found at their places.
constexpr size_t kRecordColumn = columns::PlaceOf(ColumnKind::kRecordNumber);
constexpr size_t kOnHandColumn = columns::PlaceOf(ColumnKind::kOnHandTotal);
constexpr size_t kRawColumn = columns::PlaceOf(ColumnKind::kRaw);

// Names joined as a sentence lists them: "a, b and c".
void JoinNames(std::string& text, std::string_view name, bool first, bool last) {
  text += first ? "" : last ? " and " : ", ";
  text += name;
}

// The known columns in one line, the runs as their ranges: a misspelt
// column's error names them all.
const std::string& KnownColumns() {
  static const std::string known = [] {
    std::string text;
    size_t place = 0;
    for (const ColumnSpec& spec : columns::kColumnSpecs) {
      std::string name(NameOf(place));
      if (spec.IsRun()) name += " to " + std::string(NameOf(place + static_cast<size_t>(spec.Count) - 1));
      place += static_cast<size_t>(spec.Count);
      JoinNames(text, name, &spec == std::begin(columns::kColumnSpecs), place == kColumnCount);
    }
    return text;
  }();
  return known;
}

// The columns a row must have, and why, for the error of one missing.
const std::string& NeededColumns() {
  static const std::string needed = [] {
    std::vector<std::string_view> names;
    for (const ColumnSpec& spec : columns::kColumnSpecs) {
      if (spec.Needed) names.push_back(spec.Name);
    }
    std::string text = "missing: ";
    for (size_t i = 0; i < names.size(); ++i) JoinNames(text, names[i], i == 0, i + 1 == names.size());
    return text + (names.size() == 1 ? " is needed" : " are needed");
  }();
  return needed;
}

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits from one name to another, case aside: a letter left out, added,
// changed, or two side by side swapped.
size_t Edits(std::string_view a, std::string_view b) {
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), now(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    now[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = Folded(a[i - 1]) == Folded(b[j - 1]);
      now[j] = std::min({last[j] + 1, now[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) && Folded(a[i - 2]) == Folded(b[j - 1])) {
        now[j] = std::min(now[j], before[j - 2] + 1);
      }
    }
    before.swap(last);
    last.swap(now);
  }
  return last[b.size()];
}

// Where in kColumns the column an unknown name was most likely meant to be
// stands; -1 when none is near enough to be a slip rather than another word.
int NearestKnownColumn(std::string_view name) {
  int nearest = -1;
  size_t fewest = SIZE_MAX;
  for (size_t i = 0; i < kColumnCount; ++i) {
    const size_t edits = Edits(name, NameOf(i));
    if (edits < fewest) {
      fewest = edits;
      nearest = static_cast<int>(i);
    }
  }
  return fewest <= 1 || fewest * 4 <= name.size() ? nearest : -1;
}

// A cell with nothing in it, as a spreadsheet saves an emptied cell: an
// empty CSV field, JSON's null or "", SQLite's NULL or ''.
bool Blank(const Cell& cell) { return cell.IsNull || cell.Value.empty(); }

// --- the errors

// A text as far as its first NUL, the most of it a line can say: a column
// name or a value of the input may hold one.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The input's errors, said into `said` as they are met: at most
// kFindingsPerKind of a kind, the rest counted.
class Problems {
 public:
  Problems(std::string input, SaidLines& said) : input_(std::move(input)), said_(said) {}

  void Add(std::string_view kind, const std::string& where, std::string_view column, const std::string& what) {
    if (!shown_.Admit(kind)) return;
    std::string line = "stockdb import: ";
    line += UpToNul(input_);
    line += ": ";
    line += UpToNul(where);
    if (!column.empty()) line += ", column ";
    line += UpToNul(column);
    // A fault of the whole input (a SQLite file that cannot be opened) has no
    // place within it.
    if (!where.empty() || !column.empty()) line += ": ";
    line += UpToNul(what);
    said_.Err(std::move(line));
  }

  long long Total() const { return shown_.Total(); }

  // The kinds past their limit, counted.
  void Finish() const {
    shown_.ForEachLeftOut([&](std::string_view kind, int64_t count) {
      said_.Err("stockdb import: " + std::string(UpToNul(input_)) + ": " + std::to_string(count) +
                " more like the above (" + std::string(kind) + ")");
    });
  }

 private:
  std::string input_;
  SaidLines& said_;
  // The kinds are the callers' string literals.
  PerKindLimit<std::string_view> shown_{kFindingsPerKind};
};


// The texts of a --raw export that a spreadsheet changed (spreadsheet_
// changes.h) and the import kept as the records hold them: the first few
// lines, then a count, said once the new database is in place. A user who
// meant the change takes it with --take-changed-codes.
class KeptChanges {
 public:
  explicit KeptChanges(std::string input) : input_(std::move(input)) {}

  void Add(const std::string& where, std::string_view column, std::string_view inFile, std::string_view inRecord,
           SpreadsheetChange change) {
    if (++total_ > kShown) return;
    std::string line = "stockdb import: ";
    line += UpToNul(input_);
    line += ": " + where + ", column ";
    line += column;
    line += ": " + QuotedUtf8(inFile) + " in the file, " + QuotedUtf8(inRecord) + " in the record: ";
    line += WhatASpreadsheetDoes(change);
    line += "; the record's ";
    line += column;
    line += " is kept (--take-changed-codes takes them)";
    shown_.push_back(std::move(line));
  }

  void SayInto(SaidLines& said) const {
    for (const std::string& line : shown_) said.Err(line);
    if (total_ <= kShown) return;
    said.Err("stockdb import: " + std::string(UpToNul(input_)) + ": " + std::to_string(total_ - kShown) +
             " more like the above (texts a spreadsheet changed, the records' kept)");
  }

 private:
  static constexpr int64_t kShown = 5;
  std::string input_;
  std::vector<std::string> shown_;
  int64_t total_ = 0;
};

// --- one row into one record

bool SameQuantity(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

// A character the texts' code page cannot hold, named by its number and as
// it looks, with the code pages that hold it: a text from another PC most
// often is in one of those, which --codepage then names.
std::string CharacterName(char32_t c) {
  if (c == 0xFFFD) return "bytes that are not UTF-8";
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  std::string name = std::string(hex) + " " + std::string(text::EncodeUtf8(c).View()) + " (which code page " +
                     std::to_string(text::CodePageNumber(text::RecordCodePage())) + " lacks";
  std::string holding;
  int pages = 0;
  for (const text::CodePage page : text::kCodePages) {
    for (int byte = 0x80; byte < 0x100; ++byte) {
      if (text::CodePageToUnicode(page, static_cast<uint8_t>(byte)) != c) continue;
      holding += (holding.empty() ? "" : ", ") + std::to_string(text::CodePageNumber(page));
      ++pages;
      break;
    }
  }
  if (pages == 1) name += "; " + holding + " has it: --codepage " + holding + " if the texts are in it";
  if (pages > 1) name += "; " + holding + " have it: --codepage names the one the texts are in";
  return name + ")";
}

class ItemBuilder {
 public:
  // `parts` names the on-hand parts as the input holds them, for the error
  // of an on_hand that is not their sum. `kept` takes the texts of a raw
  // row that differ from its record only as a spreadsheet changes them,
  // keeping the record's; null, they are edits as any other.
  ItemBuilder(Problems& problems, std::string parts, KeptChanges* kept)
      : problems_(problems), parts_(std::move(parts)), kept_(kept) {}

  // The record of `row` into `bytes`; false (the problems said) when the row
  // has an error, and for a row of names only, once they are checked.
  // `record` is the row's record number, or 0 when the row leaves it blank
  // (it then takes a number no row gives).
  bool Build(const Row& row, uint8_t* bytes, int64_t* record) {
    std::array<const Cell*, kColumnCount> cells{};
    // The known columns this row's unknown ones are near: a misspelt name is
    // one error, not that and the column it failed to give.
    std::array<bool, kColumnCount> meant{};
    bool ok = true;
    for (size_t position = 0; position < row.Cells.size(); ++position) {
      const Cell& cell = row.Cells[position];
      // Rows mostly name their columns in the same order: the name found at
      // a position last time is tried first.
      if (position >= byPosition_.size()) byPosition_.resize(position + 1);
      ByPosition& last = byPosition_[position];
      // A reader whose names stay put (a CSV's header) gives the very same
      // text each time: no need to compare it.
      const bool same = (row.NamesStay && cell.Column.data() == last.Seen.data() &&
                         cell.Column.size() == last.Seen.size()) ||
                        last.Name == cell.Column;
      if (!same) {
        last.Name.assign(cell.Column);
        last.Index = columns::FindColumn(cell.Column);
      }
      last.Seen = cell.Column;
      const int index = last.Index;
      if (index < 0) {
        const int nearest = NearestColumn(cell.Column);
        if (nearest >= 0) meant[static_cast<size_t>(nearest)] = true;
        ColumnProblem(row, "unknown-column", cell.Column, UnknownColumn(nearest), true);
        ok = false;
        continue;
      }
      if (cells[static_cast<size_t>(index)] != nullptr) {
        ColumnProblem(row, "twice", cell.Column, "given twice", false);
        ok = false;
      }
      cells[static_cast<size_t>(index)] = &cell;
    }
    for (size_t needed = 0; needed < kColumnCount; ++needed) {
      if (kColumns[needed].Spec->Needed && cells[needed] == nullptr && !meant[needed]) {
        ColumnProblem(row, "missing-column", NameOf(needed), NeededColumns(), false);
        ok = false;
      }
    }
    if (!ok || row.NamesOnly) return false;

    std::memset(bytes, 0, kRecordLength);
    // A blank on_hand is as good as none: the parts give it.
    const Cell* onHand = cells[kOnHandColumn] != nullptr && !Blank(*cells[kOnHandColumn]) ? cells[kOnHandColumn]
                                                                                            : nullptr;
    // The on-hand quantity export wrote beside these bytes, to tell an
    // on_hand left as it was from one edited.
    std::optional<double> exported;
    const Cell* raw = cells[kRawColumn] != nullptr && !Blank(*cells[kRawColumn]) ? cells[kRawColumn] : nullptr;
    if (raw != nullptr) {
      if (!DecodeBase64(raw->Value, bytes, kRecordLength)) {
        problems_.Add("raw", row.Where, "raw",
                      "not the base64 of a record's " + std::to_string(kRecordLength) + " bytes");
        return false;
      }
      if (onHand != nullptr) exported = export_rows::OnHand(bytes).Total;
    }
    *record = 0;
    bool anyPart = false;
    for (size_t i = 0; i < kColumnCount; ++i) {
      const Cell* cell = cells[i];
      if (cell == nullptr) continue;
      const Column& column = kColumns[i];
      switch (column.Spec->Kind) {
        case ColumnKind::kRecordNumber:
          ok &= Record(row, *cell, record);
          break;
        case ColumnKind::kText:
          ok &= Text(row, *cell, column, raw != nullptr, bytes);
          break;
        case ColumnKind::kQuantity:
          ok &= Quantity(row, *cell, column.Offset, bytes);
          anyPart |= column.Spec->OnHandPart;
          break;
        case ColumnKind::kOnHandTotal:
        case ColumnKind::kRaw:
          break;
      }
    }
    if (ok && onHand != nullptr) ok &= OnHand(row, *onHand, anyPart, exported, bytes);
    // Where one place names the columns for every row and it names no
    // record, no row gives a number: the lowest free ones are 1, 2, ... in
    // input order, known at once.
    if (ok && cells[kRecordColumn] == nullptr && !row.ColumnsWhere.empty()) *record = ++unnumbered_;
    return ok;
  }

 private:
  // A fault of a column rather than of a value. Where one place names the
  // columns for every row, it is said once, there; else at each row, but
  // an unknown name (`once`) only at the first row that has it, as a
  // misspelt name is likely wrong in every row.
  void ColumnProblem(const Row& row, std::string_view kind, std::string_view column, const std::string& what,
                     bool once) {
    const bool shared = !row.ColumnsWhere.empty();
    if ((shared || once) && !said_.emplace(std::string(kind) + ' ' + std::string(column)).second) return;
    problems_.Add(kind, shared ? row.ColumnsWhere : row.Where, column, what);
  }

  static std::string UnknownColumn(int nearest) {
    std::string what = "no such column";
    if (nearest >= 0) what += " (did you mean " + std::string(NameOf(static_cast<size_t>(nearest))) + "?)";
    return what + "; the columns are " + KnownColumns();
  }

  // NearestKnownColumn's answer, kept for each unknown name: asked again at
  // every row that has it.
  int NearestColumn(std::string_view name) {
    auto it = nearest_.find(name);
    if (it == nearest_.end()) it = nearest_.emplace(std::string(name), NearestKnownColumn(name)).first;
    return it->second;
  }

  bool Record(const Row& row, const Cell& cell, int64_t* record) {
    if (Blank(cell)) return true;
    int64_t value = 0;
    const char* end = cell.Value.data() + cell.Value.size();
    const auto result = std::from_chars(cell.Value.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || value < 1 || value > kMostRecordNumber) {
      problems_.Add("record", row.Where, "record",
                    "\"" + std::string(cell.Value) + "\" is no record number from 1 to " +
                        std::to_string(kMostRecordNumber) + " (leave it blank for the lowest number no row gives)");
      return false;
    }
    *record = value;
    return true;
  }

  // A text field: rewritten only when its text differs from what the bytes
  // hold, compared as export writes it. `raw`: the bytes are the row's
  // record, as its raw column gives them.
  bool Text(const Row& row, const Cell& cell, const Column& column, bool raw, uint8_t* bytes) {
    const std::string_view value = cell.IsNull ? std::string_view() : cell.Value;
    const std::string_view held = layout::CountedText(bytes, column.Offset);
    text_.clear();
    AppendTextAsUtf8(text_, held);
    if (text_ == value) return true;
    if (raw && kept_ != nullptr) {
      if (const SpreadsheetChange change = HowASpreadsheetChanged(text_, value); change != SpreadsheetChange::kNone) {
        kept_->Add(row.Where, cell.Column, value, text_, change);
        return true;
      }
    }
    char32_t missing = 0;
    if (!Utf8AsText(value, &encoded_, &missing)) {
      problems_.Add("character", row.Where, cell.Column, CharacterName(missing));
      return false;
    }
    const size_t capacity = column.Spec->Capacity;
    if (encoded_.size() > capacity) {
      problems_.Add("too-long", row.Where, cell.Column,
                    std::to_string(encoded_.size()) + " characters, more than the " +
                        std::to_string(capacity) + " the field holds");
      return false;
    }
    bytes[column.Offset] = static_cast<uint8_t>(encoded_.size());
    std::memcpy(bytes + column.Offset + 1, encoded_.data(), encoded_.size());
    return true;
  }

  bool ParseQuantity(const Row& row, const Cell& cell, double* value) {
    if (Blank(cell)) {
      *value = 0.0;
      return true;
    }
    const char* begin = cell.Value.data();
    const char* end = begin + cell.Value.size();
    if (begin != end && *begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, *value);
    // A zero, as most quantities are, is a Real48 without asking.
    if (result.ec != std::errc() || result.ptr != end || std::isnan(*value) || std::isinf(*value) ||
        (*value != 0.0 && !format::EncodeReal48(*value))) {
      problems_.Add("quantity", row.Where, cell.Column,
                    "\"" + std::string(cell.Value) + "\" is no quantity (a decimal number within Real48's range)");
      return false;
    }
    return true;
  }

  // A quantity: rewritten only when it differs from what the bytes hold (a
  // zero's other bytes, and the sign of zero, are kept).
  bool Quantity(const Row& row, const Cell& cell, size_t offset, uint8_t* bytes) {
    double value = 0.0;
    if (!ParseQuantity(row, cell, &value)) return false;
    // A zero whose sign was lost on the way, or a blank, keeps the zero the
    // bytes hold.
    if ((cell.ZeroOfAnySign || Blank(cell)) && value == 0.0 && format::DecodeReal48(bytes + offset) == 0.0) {
      return true;
    }
    Put(bytes, offset, value);
    return true;
  }

  static void Put(uint8_t* bytes, size_t offset, double value) {
    if (SameQuantity(format::DecodeReal48(bytes + offset), value)) return;
    const auto encoded = format::EncodeReal48(value);
    std::memcpy(bytes + offset, encoded->data(), encoded->size());
    // A negative zero keeps its sign bit, as export shows it.
    if (value == 0.0 && std::signbit(value)) bytes[offset + 5] |= 0x80;
  }

  // The on-hand quantity is no field of its own but the sum of the ten parts
  // (summed as export and the reports sum them): an on_hand is taken only
  // where it says the same as the parts, or where it is all the input says.
  bool OnHand(const Row& row, const Cell& cell, bool anyPart, std::optional<double> exported, uint8_t* bytes) {
    double value = 0.0;
    if (!ParseQuantity(row, cell, &value)) return false;
    const export_rows::OnHand parts(bytes);
    if (value == parts.Total) return true;
    // Left as export wrote it beside parts that were edited: the parts say
    // what changed.
    if (anyPart && exported && value == *exported) return true;
    // With no parts given, and none held but the first, the quantity is
    // part 1's: where the bytes hold several, which of them changed is
    // not for import to guess.
    if (!anyPart && std::all_of(parts.Parts + 1, std::end(parts.Parts), [](double part) { return part == 0.0; })) {
      Put(bytes, layout::OnHandPartOffset(1), value);
      return true;
    }
    std::string shown;
    export_rows::AppendNumber(shown, parts.Total);
    problems_.Add("on-hand", row.Where, "on_hand",
                  std::string(cell.Value) + " is not the sum of its parts in " + std::string(parts_) + " (" + shown +
                      "): the on-hand quantity is the sum of ten parts; change a part, not on_hand, and leave "
                      "on_hand blank or make it their sum");
    return false;
  }

  Problems& problems_;
  std::string parts_;
  KeptChanges* kept_;
  struct ByPosition {
    std::string Name;
    int Index = -1;
    std::string_view Seen;  // where the reader last held the name: compared by address first
  };
  std::vector<ByPosition> byPosition_;
  std::set<std::string, std::less<>> said_;
  std::map<std::string, int, std::less<>> nearest_;
  int64_t unnumbered_ = 0;
  std::string text_;
  std::string encoded_;
};

// --- the new files

// The keys of every record, in the order the records came: its number and
// its three keys, each in a slot as long as the index's keys may be (54
// bytes in all), in blocks of a fixed size, so that the keys cost what they
// hold, with nothing set aside for growth and nothing copied as they grow.
class KeyStore {
 public:
  KeyStore() {
    size_t at = 4;
    for (IndexId index : kAllIndexes) {
      offsets_[index] = at;
      at += 1 + static_cast<size_t>(SpecOf(FileOf(index)).KeyLength);
    }
    slot_ = at;
  }

  void Add(int32_t record, const uint8_t* bytes) {
    if (count_ % kPerBlock == 0) blocks_.push_back(std::make_unique<uint8_t[]>(kPerBlock * slot_));
    uint8_t* slot = blocks_.back().get() + (count_ % kPerBlock) * slot_;
    std::memcpy(slot, &record, 4);
    for (IndexId index : kAllIndexes) {
      const StockFileSpec& spec = SpecOf(FileOf(index));
      std::string_view key = layout::CountedText(bytes, spec.FieldOffset);
      key = key.substr(0, static_cast<size_t>(spec.KeyLength));
      slot[offsets_[index]] = static_cast<uint8_t>(key.size());
      std::memcpy(slot + offsets_[index] + 1, key.data(), key.size());
    }
    ++count_;
  }

  size_t Size() const { return count_; }

  format::TreeEntry Entry(size_t i, IndexId index) const {
    const uint8_t* slot = blocks_[i / kPerBlock].get() + (i % kPerBlock) * slot_;
    int32_t record = 0;
    std::memcpy(&record, slot, 4);
    const uint8_t* key = slot + offsets_[index];
    return {std::string_view(reinterpret_cast<const char*>(key + 1), key[0]), record};
  }

 private:
  static constexpr size_t kPerBlock = 16384;
  PerIndex<size_t> offsets_;
  size_t slot_ = 0;
  size_t count_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
};

class NewDatabase {
 public:
  // The new files are written for `place`, each bound for its name in
  // `targets`.
  NewDatabase(Place& place, const PerFile<std::string>& targets, SaidLines& said)
      : place_(place), targets_(targets), said_(said) {}
  ~NewDatabase() { Abandon(); }

  bool Begin() {
    for (FileId id : kAllFiles) {
      NewFile& f = files_[id];
      if (const Status created = CreateNewFile(place_, targets_[id], "import", &f); !created.IsOk()) {
        return Fail("cannot create a new file in " + Shown() + ": " + Describe(created));
      }
      made_.push_back(f.Staged.Path);
    }
    records_ = std::make_unique<NewDataFile>(*Data().File, Join(".import-waiting-"));
    return true;
  }

  bool Record(int64_t number, const uint8_t* bytes) {
    if (!Said(records_->Put(number, bytes))) return false;
    CheckFieldLengths(bytes, number, found_);
    keys_.Add(static_cast<int32_t>(number), bytes);
    return true;
  }

  bool Used(int64_t number) const { return records_->Has(number); }

  // A record whose row left its number blank: it takes the lowest number no
  // row gives, in input order, known only once every row is read. Until
  // then the bytes wait, the first kPendingBytes of them in memory and the
  // rest in a file of their own beside the new ones, so that an input of
  // such rows costs no more memory than a numbered one.
  bool Unnumbered(const uint8_t* bytes) {
    later_.insert(later_.end(), bytes, bytes + kRecordLength);
    ++laterCount_;
    return later_.size() < kPendingBytes || SpillLater();
  }

  // The free chain, the headers and the indexes; then everything flushed.
  bool Complete(int64_t* freeCount) {
    if (!PlaceLater()) return false;
    *freeCount = records_->FreeCount();
    inUse_ = std::max<int64_t>(0, records_->Records() - *freeCount);
    if (!Said(records_->Write())) return false;
    for (IndexId index : kAllIndexes) {
      if (!WriteIndex(index)) return false;
    }
    keys_ = KeyStore();
    // Each new file takes the mode and owner of the one it replaces, as a
    // new file of its own would have where there is none.
    for (NewFile& f : files_) {
      if (const Status finished = FinishNewFile(place_, f); !finished.IsOk()) {
        return Fail("cannot write " + f.Staged.Path + ": " + Describe(finished));
      }
    }
    return true;
  }

  // The new files in place of the old, all or none (replacement.h).
  bool Commit(bool force) {
    std::vector<StagedFile> staged;
    for (const NewFile& f : files_) staged.push_back(f.Staged);
    const ReplaceResult result = ReplaceFiles(place_, staged, force);
    const ReplaceWords words = DescribeReplacement(result);
    for (NewFile& f : files_) f.Staged.Path.clear();  // put in place, or taken away
    if (!words.Failure.empty()) {
      // What this run made besides (the waiting records) goes too; should
      // any of it stay, the next command removes it.
      NothingChanged("");
      said_.Err("stockdb import: " + words.Failure);
      return false;
    }
    for (const std::string& line : words.Kept) said_.Out("stockdb import: " + line);
    if (!words.Warning.empty()) said_.Err("stockdb import: " + words.Warning);
    return true;
  }

  void Abandon() {
    laterFile_.reset();
    records_.reset();
    for (NewFile& f : files_) {
      f.File.reset();
      // Best effort after a failure said already: a file left behind is a
      // leftover the next command removes.
      if (!f.Staged.Path.empty()) Fs().Remove(f.Staged.Path).IgnoreError();
      f = {};
    }
  }

  // The new files taken away, and `unchanged` ("nothing was changed"), or
  // where some could not be removed, what is left and how it goes: the
  // line must not say nothing is there that is.
  std::string NothingChanged(const std::string& unchanged) {
    if (records_ != nullptr && !records_->Unremoved().empty()) made_.push_back(records_->Unremoved());
    Abandon();
    std::vector<std::string> left;
    for (const std::string& path : made_) {
      platform::FileFacts facts;
      if (Fs().Look(path, &facts, false).IsOk() && facts.Kind == platform::FileKind::kMissing) continue;
      if (!Fs().Remove(path).IsOk()) left.push_back(path);
    }
    return AfterTakingAway(left, Shown(), unchanged);
  }

  std::string Shown() const { return place_.Name(); }

  // What check finds in the new files, found as they were written.
  const Findings& Found() const { return found_; }

 private:
  static platform::FileSystem& Fs() { return *platform::Files(); }

  std::string Join(const std::string& name) const { return platform::JoinPath(place_.StagingDirectory(), name); }

  static constexpr size_t kPendingBytes = size_t{1} << 20;

  // A failure of the data file's, said in the words of the file it befell.
  bool Said(const NewDataFile::Result& result) {
    switch (result.Failed) {
      case NewDataFile::Step::kNone: return true;
      case NewDataFile::Step::kMakeWaiting:
        return Fail("cannot create a file in " + Shown() + ": " + Describe(result.Status));
      case NewDataFile::Step::kWriteWaiting:
        return Fail("cannot write a file in " + Shown() + ": " + Describe(result.Status));
      case NewDataFile::Step::kReadWaiting:
        return Fail("cannot read back a file in " + Shown() + ": " + Describe(result.Status));
      case NewDataFile::Step::kWriteData:
        return Fail("cannot write " + Data().Staged.Path + ": " + Describe(result.Status));
    }
    return false;
  }

  // The new files are taken away before the failure is said, so that the
  // line says what is left when that fails too.
  bool Fail(const std::string& message) {
    // Taken away first, so that the line says what is left.
    const std::string left = NothingChanged("nothing was changed");
    said_.Err("stockdb import: " + message + "; " + left);
    return false;
  }

  // The waiting records out of memory, to a file unlinked at once: it
  // needs no name, and nothing is left of it whatever ends the import.
  bool SpillLater() {
    if (laterFile_ == nullptr) {
      std::string path;
      if (const Status created = Fs().CreateTemporary(Join(".import-unnumbered-"), &laterFile_, &path);
          !created.IsOk()) {
        return Fail("cannot create a file in " + Shown() + ": " + Describe(created));
      }
      if (!Fs().Remove(path).IsOk()) made_.push_back(path);
    }
    if (const Status written = laterFile_->WriteAt(laterSpilled_, later_.data(), later_.size()); !written.IsOk()) {
      return Fail("cannot write a file in " + Shown() + ": " + Describe(written));
    }
    laterSpilled_ += later_.size();
    later_.clear();
    return true;
  }

  // The waiting records at the lowest numbers no row gave.
  bool PlaceLater() {
    if (laterCount_ == 0) return true;
    int64_t next = 1;
    const auto place = [&](const uint8_t* records, size_t size) {
      for (size_t at = 0; at < size; at += kRecordLength) {
        while (Used(next)) ++next;
        if (!Record(next, records + at)) return false;
      }
      return true;
    };
    if (laterFile_ != nullptr) {
      if (!later_.empty() && !SpillLater()) return false;
      later_.resize(kPendingBytes / kRecordLength * kRecordLength);
      for (uint64_t at = 0; at < laterSpilled_;) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(laterSpilled_ - at, later_.size()));
        if (const Status read = ReadAll(*laterFile_, later_.data(), size, at); !read.IsOk()) {
          return Fail("cannot read back a file in " + Shown() + ": " + Describe(read));
        }
        if (!place(later_.data(), size)) return false;
        at += size;
      }
      laterFile_.reset();
    } else if (!place(later_.data(), later_.size())) {
      return false;
    }
    later_ = std::vector<uint8_t>();
    laterCount_ = 0;
    return true;
  }

  bool WriteIndex(IndexId index) {
    const StockFileSpec& spec = SpecOf(FileOf(index));
    std::vector<format::TreeEntry> entries;
    entries.reserve(keys_.Size());
    for (size_t i = 0; i < keys_.Size(); ++i) entries.push_back(keys_.Entry(i, index));
    SortIntoKeyOrder(entries);
    NewFile& f = files_[FileOf(index)];
    format::TreeResult result;
    TreeCheck check(index, entries, records_->Records(), [this](int64_t r) { return records_->Has(r); }, inUse_,
                    found_);
    if (const Status written = WriteIndexFile(*f.File, spec.KeyLength, entries, &result, &check); !written.IsOk()) {
      if (result.Error == format::TreeError::kTooManyEntries) {
        return Fail(std::to_string(entries.size()) + " items are more than the " +
                    std::to_string(format::MostEntries(format::MaxTreeDepth)) +
                    " that three index levels hold, the most the reports follow");
      }
      return Fail("cannot write " + f.Staged.Path + ": " +
                  std::strerror(written.KindOf() == Status::Kind::kInvalid ? EINVAL : written.Errno()));
    }
    check.Finish(result.Shape.RootPage);
    return true;
  }

  Place& place_;
  const PerFile<std::string>& targets_;
  SaidLines& said_;
  NewFile& Data() { return files_[FileId::kData]; }

  PerFile<NewFile> files_;
  std::unique_ptr<NewDataFile> records_;
  int64_t inUse_ = 0;
  KeyStore keys_;
  Findings found_{kFindingsPerKind};
  std::vector<uint8_t> later_;  // records of unnumbered rows, not yet spilled
  int64_t laterCount_ = 0;
  std::unique_ptr<platform::File> laterFile_;  // the records spilled, unlinked
  uint64_t laterSpilled_ = 0;
  std::vector<std::string> made_;  // every temporary made here, to tell which a failure left
};

// The directory an import made, taken away again when the import fails.
// rmdir takes only an empty directory: one the import filled, or that
// something else was put into meanwhile, stays.
class MadeDirectory {
 public:
  explicit MadeDirectory(std::string path) : path_(std::move(path)) {}
  MadeDirectory(const MadeDirectory&) = delete;
  MadeDirectory& operator=(const MadeDirectory&) = delete;
  ~MadeDirectory() {
    // Best effort: an empty directory left behind harms nothing.
    if (!path_.empty()) platform::Files()->RemoveDirectory(path_).IgnoreError();
  }

 private:
  std::string path_;
};

// Reads the input (`in`, or for SQLite the file at `path`), calling `item`
// with each row's record: the one parse both the import and the fuzz
// target's check share. A failed read of `in` is returned. `kept` (null:
// none are) takes the texts of a CSV a spreadsheet changed; JSON and SQLite
// come from tools that keep a text as it is, and change only what is edited.
Status ReadInput(platform::File* in, const std::string& path, ImportFormat format, const import::FileEncoding* encoding,
                 Problems& problems, KeptChanges* kept,
                 const std::function<void(const Row&, const uint8_t*, int64_t)>& item,
                 import::CsvReading* reading = nullptr) {
  const ColumnSpec& parts = columns::OnHandParts();
  ItemBuilder builder(problems,
                      format == ImportFormat::kCsv ? std::string(parts.Name) + "1 to " + std::string(parts.Name) +
                                                         std::to_string(parts.Count)
                      : format == ImportFormat::kJson ? std::string(parts.JsonArray)
                                                      : std::string(parts.SqliteTable),
                      format == ImportFormat::kCsv ? kept : nullptr);
  uint8_t bytes[kRecordLength];
  const auto onRow = [&](const Row& row) {
    int64_t record = 0;
    if (builder.Build(row, bytes, &record)) item(row, bytes, record);
  };
  const auto onProblem = [&](const import::InputProblem& p) { problems.Add("input", p.Where, "", p.What); };
  switch (format) {
    case ImportFormat::kCsv:
      return import::ReadCsv(*in, encoding, onRow, onProblem, reading);
    case ImportFormat::kJson:
      return import::ReadJsonLines(*in, onRow, onProblem);
    case ImportFormat::kSqlite:
      import::ReadSqlite(path, onRow, onProblem);
      break;
  }
  return Status::Ok();
}

}  // namespace

std::optional<ImportFormat> FormatOfName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == "csv") return ImportFormat::kCsv;
  if (extension == "json" || extension == "jsonl" || extension == "ndjson") return ImportFormat::kJson;
  if (extension == "db" || extension == "sqlite" || extension == "sqlite3") return ImportFormat::kSqlite;
  return std::nullopt;
}

InputCheck CheckImportInput(platform::File* in, ImportFormat format, const std::string& path) {
  InputCheck check;
  Problems problems("input", check.Said);
  KeptChanges kept("input");
  // A failed read cuts the input short; the check counts what was read.
  ReadInput(in, path, format, nullptr, problems, &kept, [](const Row&, const uint8_t*, int64_t) {}).IgnoreError();
  problems.Finish();
  check.Errors = problems.Total();
  return check;
}

namespace {

// A database already at `where` is replaced only with --force: without it,
// says so (naming the files `present` and the backups the old ones would
// have been kept as) and gives true.
bool RefusesToReplace(const std::string& where, const std::vector<std::string>& present,
                      const std::vector<std::string>& keptAs, const ImportOptions& options, SaidLines& said) {
  if (present.empty() || options.Force) return false;
  std::string names;
  std::string backups;
  for (const std::string& name : present) names += (names.empty() ? "" : ", ") + name;
  for (const std::string& name : keptAs) backups += (backups.empty() ? "" : ", ") + BackupName(name);
  said.Fail("stockdb import: " + where + " already holds " + names +
            ": say --force to replace them (the old ones are kept as " + backups +
            "), or import into another directory; nothing was changed");
  return true;
}

// The import into `place`, each new file bound for its name in `targets`;
// `leftovers` the directory whose leftovers go first (null: none). An
// image's database is read back and checked where it now is: our reader
// is how the reports will find it.
SaidLines ImportInto(Place& place, const PerFile<std::string>& targets, const std::string* leftovers, bool readBack,
                     const ImportOptions& options, SaidLines said) {
  const ImportFormat format = options.Format.value_or(ImportFormat::kCsv);
  std::unique_ptr<platform::File> in;
  if (format != ImportFormat::kSqlite) {
    const Status opened = options.From == "-" ? Status::Ok() : platform::Files()->OpenForReading(options.From, &in);
    if (options.From == "-") in = platform::Files()->StandardStream(0);
    if (!opened.IsOk()) {
      return said.Fail("stockdb import: " + options.From + " cannot be read: " + std::strerror(opened.Errno()));
    }
  } else if (const Status readable = platform::Files()->MayAccess(options.From, false); !readable.IsOk()) {
    return said.Fail("stockdb import: " + options.From + " cannot be read: " + base::Describe(readable));
  }

  if (leftovers != nullptr) said.Add(RemoveLeftovers(*leftovers, "import"));
  NewDatabase db(place, targets, said);
  if (!db.Begin()) {
    said.ExitCode = 1;
    return said;
  }
  const std::string input = options.From == "-" ? "standard input" : options.From;
  Problems problems(input, said);
  KeptChanges kept(input);
  int64_t items = 0;
  bool failed = false;
  import::CsvReading reading;
  KeptChanges* keeping = options.TakeChangedCodes ? nullptr : &kept;
  const Status read = ReadInput(
      in.get(), options.From, format, options.Encoding, problems, keeping,
      [&](const Row& row, const uint8_t* bytes, int64_t record) {
        if (failed) return;
        if (record != 0 && db.Used(record)) {
          problems.Add("record", row.Where, "record", "record " + std::to_string(record) + " is given twice");
          return;
        }
        if (!(record != 0 ? db.Record(record, bytes) : db.Unnumbered(bytes))) failed = true;
        ++items;
      },
      &reading);
  in.reset();
  problems.Finish();
  said.ExitCode = 1;
  if (failed) return said;
  // The new files go with `db`; the old ones stay as they were.
  if (!read.IsOk()) {
    return said.Fail("stockdb import: " + options.From + " cannot be read: " + std::strerror(read.Errno()));
  }
  if (problems.Total() > 0) {
    return said.Fail("stockdb import: " + std::to_string(problems.Total()) + " error" +
                     (problems.Total() == 1 ? "" : "s") + " in " + options.From + "; " +
                     db.NothingChanged("nothing was written"));
  }
  int64_t freeCount = 0;
  if (!db.Complete(&freeCount) || !db.Commit(options.Force)) return said;
  // The rows a spreadsheet saved empty are said only where there were any.
  said.Out("stockdb import: " + std::to_string(items) + " items into " + db.Shown() + ", " +
           std::to_string(freeCount) + " free records" +
           (reading.EmptyRows == 0 ? std::string()
                                   : "; " + std::to_string(reading.EmptyRows) + " empty row" +
                                         (reading.EmptyRows == 1 ? "" : "s") + " skipped"));
  kept.SayInto(said);
  // The new files were checked as they were written: each record's keyed
  // fields as it was built, each index page as the tree writer finished it
  // (tree_check.h), against the records and keys just built.
  if (readBack) {
    const Database written = OpenDatabase(place.Name());
    const CheckResult check = CheckDatabase(written, kFindingsPerKind);
    said.Out("stockdb check: " + SummaryLine(check.Found));
    said.ExitCode = check.Found.TotalErrors() == 0 && written.ImageProblem.empty() ? 0 : 1;
  } else {
    said.Out("stockdb check: " + SummaryLine(db.Found()));
    said.ExitCode = db.Found().TotalErrors() == 0 ? 0 : 1;
  }
  if (said.ExitCode == 0) return said;
  return said.Fail("stockdb import: the new database has errors; stockdb check " + db.Shown() + " names them");
}

// The import into a directory of this machine, made when missing.
SaidLines ImportIntoDirectory(const std::string& directory, const ImportOptions& options) {
  SaidLines said;
  const Status making = platform::Files()->MakeDirectory(directory);
  const bool made = making.IsOk();
  if (!made && making.Errno() != EEXIST) {
    return said.Fail("stockdb import: cannot make the directory " + directory + ": " + base::Describe(making));
  }
  // Before the new files, so that it goes after them.
  const MadeDirectory madeHere(made ? directory : std::string());
  // The stock files already there, in any case of their names, which the
  // new ones take.
  std::vector<std::string> present;
  PerFile<std::string> targets;
  bool clash = false;
  for (const StockFileSpec& spec : StockFileSpecs()) {
    platform::DosName name;
    const int found = platform::FindDosName(directory.c_str(), std::string(spec.Name).c_str(), &name);
    if (found == 0 || found == platform::kNameNotUnique) present.emplace_back(name.Found);
    clash = clash || found == platform::kNameNotUnique;
    targets[spec.Id] = found == 0 ? std::string(name.Found) : std::string(spec.Name);
    // A look that fails says nothing of what is there: taken for "none",
    // it would have the files replaced unasked.
    if (found != 0 && found != platform::kNameNotUnique && found != ENOENT) {
      return said.Fail("stockdb import: cannot look for " + std::string(spec.Name) + " in " + directory + ": " +
                       std::strerror(found) + "; nothing was changed");
    }
  }
  // Two names of one file in other case: which one the DOS machine reads
  // cannot be told, and a new file under a third name would leave both.
  if (clash) {
    const std::vector<std::string> clashes = NameClashes(OpenDatabase(directory));
    for (const std::string& line : clashes) said.Err("stockdb import: " + line);
    said.ExitCode = 1;
    return said;
  }
  if (RefusesToReplace(directory, present, present, options, said)) return said;
  DirectoryPlace place(directory);
  return ImportInto(place, targets, &directory, false, options, std::move(said));
}

// The import into a directory of a disk image: the new files written and
// checked in a private directory of this machine, then put into the image
// beside the old ones (image_place.h).
SaidLines ImportIntoImage(const std::string& argument, const DatabasePlace& located, const ImportOptions& options) {
  SaidLines said;
  const Database old = OpenDatabase(argument);
  std::vector<std::string> present;
  std::vector<std::string> keptAs;
  PerFile<std::string> targets;
  for (const StockFile& file : old.Files) {
    targets[file.Spec->Id] = DosFileName(file.Spec->Id);
    if (!file.Present) continue;
    present.emplace_back(file.Spec->Name);
    keptAs.push_back(targets[file.Spec->Id]);
  }
  if (RefusesToReplace(argument, present, keptAs, options, said)) return said;
  ImagePlace place({argument, located.Image, located.VolumeOffset});
  if (const Status may = place.MayWrite(kAllFiles, options.Force, "import"); !may.IsOk()) {
    return said.Fail("stockdb import: " + base::Describe(may));
  }
  if (const Status made = place.MakeStaging(); !made.IsOk()) {
    return said.Fail("stockdb import: cannot make a directory to write the new files in (" +
                     place.StagingDirectory() + "): " + base::Describe(made) + "; nothing was changed");
  }
  return ImportInto(place, targets, nullptr, true, options, std::move(said));
}

}  // namespace

SaidLines RunImport(const std::string& directory, const ImportOptions& options) {
  const DatabasePlace place = LocateDatabase(directory);
  if (place.NamesImage) {
    if (place.What != DatabasePlace::Kind::kImage) {
      SaidLines said;
      return said.Fail("stockdb import: " + place.Problem + "; nothing was changed");
    }
    return ImportIntoImage(directory, place, options);
  }
  return ImportIntoDirectory(directory, options);
}

}  // namespace stockdb
