// The columns stockdb export writes and stockdb import reads, in their
// order: the one table every encoding walks. The CSV header and rows, the
// JSON members, the SQLite schema and rows, and import's reading of all
// three follow kColumnSpecs, so a field is exchanged by adding its row here
// (its offset in format/stock_layout.h) and nothing else.
//
// A row is one column, or a run of numbered columns over a repeated field:
// the run "on_hand_" is on_hand_1 .. on_hand_10, OnHandParts[1..10]. In CSV,
// and to import, a run's elements are columns like any other; JSON holds a
// run as one array, and SQLite as a table of its own, (record, position,
// value), with rows only for the elements that are not +0 or empty: most
// items use a few parts and slots.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/stock_layout.h"

namespace stockdb::columns {

namespace layout = format::stock_layout;

enum class ColumnKind : uint8_t {
  kRecordNumber,  // the item's number in stockdat.dta: where the record goes, no field of it
  kText,          // a counted string, code page 437 in the record and UTF-8 in the rows
  kQuantity,      // a Real48, written as the shortest decimal that reads back as the same double
  kOnHandTotal,   // no field: the sum of the parts, as the reports add them (format/on_hand.h)
  kRaw,           // the record's bytes, only with --raw: base64 in text, a BLOB in SQLite
};

struct ColumnSpec {
  std::string_view Name;  // of a run, the stem its numbers follow
  ColumnKind Kind;
  size_t Offset = 0;        // the field's (a run's first element's) place in the record
  size_t Capacity = 0;      // the most characters of a text, the bytes of raw
  bool Needed = false;      // import refuses a row without it
  bool Indexed = false;     // SQLite indexes it, as stock_NAME, for lookups by hand
  bool OnHandPart = false;  // summed into on_hand, which import checks against the parts
  int Count = 1;            // a run's elements, Stride bytes apart; 1 for one column
  size_t Stride = 0;
  std::string_view JsonArray = {};    // a run's member in a JSON object
  std::string_view SqliteTable = {};  // a run's table in SQLite, and the name of its value column
  std::string_view SqliteValue = {};

  constexpr bool IsRun() const { return Count > 1; }
  constexpr size_t ElementOffset(int number) const { return Offset + static_cast<size_t>(number - 1) * Stride; }
};

// The unit's length byte is all the reports go by; 255 is all it can say.
inline constexpr size_t kUnitCapacity = 255;

inline constexpr ColumnSpec kColumnSpecs[] = {
    {.Name = "record", .Kind = ColumnKind::kRecordNumber},
    {.Name = "code", .Kind = ColumnKind::kText, .Offset = layout::kCodeOffset, .Capacity = layout::kCodeCapacity,
     .Needed = true, .Indexed = true},
    {.Name = "description", .Kind = ColumnKind::kText, .Offset = layout::kDescriptionOffset,
     .Capacity = layout::kDescriptionCapacity, .Needed = true, .Indexed = true},
    {.Name = "type", .Kind = ColumnKind::kText, .Offset = layout::kTypeOffset, .Capacity = layout::kTypeCapacity,
     .Needed = true, .Indexed = true},
    {.Name = "unit", .Kind = ColumnKind::kText, .Offset = layout::kUnitOffset, .Capacity = kUnitCapacity,
     .Needed = true},
    {.Name = "begin", .Kind = ColumnKind::kQuantity, .Offset = layout::kBeginQtyOffset},
    {.Name = "net_received", .Kind = ColumnKind::kQuantity, .Offset = layout::kNetRecvdQtyOffset},
    {.Name = "net_distributed", .Kind = ColumnKind::kQuantity, .Offset = layout::kNetDistQtyOffset},
    {.Name = "returned_distributed", .Kind = ColumnKind::kQuantity, .Offset = layout::kRetDistQtyOffset},
    {.Name = "returned_received", .Kind = ColumnKind::kQuantity, .Offset = layout::kRetRecvQtyOffset},
    {.Name = "net_adjustment", .Kind = ColumnKind::kQuantity, .Offset = layout::kNetAdjustQtyOffset},
    {.Name = "on_hand", .Kind = ColumnKind::kOnHandTotal},
    {.Name = "on_hand_", .Kind = ColumnKind::kQuantity, .Offset = layout::OnHandPartOffset(1), .OnHandPart = true,
     .Count = layout::kOnHandPartCount, .Stride = layout::kReal48Width, .JsonArray = "on_hand_parts",
     .SqliteTable = "on_hand_part", .SqliteValue = "quantity"},
    {.Name = "movement_", .Kind = ColumnKind::kText, .Offset = layout::MovementCodeOffset(1),
     .Capacity = layout::kMovementCodeCapacity, .Count = layout::kMovementCodeCount,
     .Stride = 1 + layout::kMovementCodeCapacity, .JsonArray = "movement_codes", .SqliteTable = "movement_code",
     .SqliteValue = "code"},
    {.Name = "raw", .Kind = ColumnKind::kRaw, .Capacity = layout::kRecordLength},
};

// One column of a row: a column of its own, or one element of a run.
struct Column {
  const ColumnSpec* Spec;
  int Number;     // the element's number in its run, from 1; 0 for a column of its own
  size_t Offset;  // its field's place in the record
};

inline constexpr size_t kColumnCount = [] {
  size_t count = 0;
  for (const ColumnSpec& spec : kColumnSpecs) count += static_cast<size_t>(spec.Count);
  return count;
}();

// Every column in order: where a row's cells are placed, so that the columns
// every row is looked at for are found without a lookup by name.
inline constexpr std::array<Column, kColumnCount> kColumns = [] {
  std::array<Column, kColumnCount> columns{};
  size_t at = 0;
  for (const ColumnSpec& spec : kColumnSpecs) {
    if (!spec.IsRun()) {
      columns[at++] = {&spec, 0, spec.Offset};
      continue;
    }
    for (int number = 1; number <= spec.Count; ++number) columns[at++] = {&spec, number, spec.ElementOffset(number)};
  }
  return columns;
}();

// The most elements a run has: room for one run's values.
inline constexpr int kMostRunElements = [] {
  int most = 1;
  for (const ColumnSpec& spec : kColumnSpecs) most = spec.Count > most ? spec.Count : most;
  return most;
}();

// The first column of `kind`; the table has one of each that import and the
// SQLite reader single out (record, on_hand, raw).
constexpr size_t PlaceOf(ColumnKind kind) {
  for (size_t place = 0; place < kColumnCount; ++place) {
    if (kColumns[place].Spec->Kind == kind) return place;
  }
  return kColumnCount;
}

constexpr const ColumnSpec& SpecOf(ColumnKind kind) { return *kColumns[PlaceOf(kind)].Spec; }

// The run summed into on_hand.
constexpr const ColumnSpec& OnHandParts() {
  for (const ColumnSpec& spec : kColumnSpecs) {
    if (spec.OnHandPart) return spec;
  }
  return kColumnSpecs[0];
}

// A column's name: a run's stem and the element's number ("on_hand_3").
std::string_view NameOf(size_t place);

// The place in kColumns of the column named `name`, or -1: names are
// matched exactly, as export writes them.
int FindColumn(std::string_view name);

// The fields of the record that the table names must lie where
// format/stock_layout.h puts them: a run's stride is the layout's own.
static_assert(PlaceOf(ColumnKind::kRecordNumber) < kColumnCount && PlaceOf(ColumnKind::kOnHandTotal) < kColumnCount &&
              PlaceOf(ColumnKind::kRaw) < kColumnCount);
static_assert(OnHandParts().OnHandPart && OnHandParts().Count == layout::kOnHandPartCount);
static_assert([] {
  for (const ColumnSpec& spec : kColumnSpecs) {
    if (spec.IsRun() && (spec.JsonArray.empty() || spec.SqliteTable.empty() || spec.SqliteValue.empty())) {
      return false;
    }
    if (spec.Kind == ColumnKind::kText && spec.Capacity == 0) return false;
    const size_t width = spec.Kind == ColumnKind::kText ? 1 + spec.Capacity : layout::kReal48Width;
    const bool field = spec.Kind == ColumnKind::kText || spec.Kind == ColumnKind::kQuantity;
    if (field && spec.ElementOffset(spec.Count) + width > layout::kRecordLength) return false;
  }
  for (int i = 1; i <= layout::kOnHandPartCount; ++i) {
    if (OnHandParts().ElementOffset(i) != layout::OnHandPartOffset(i)) return false;
  }
  for (const Column& column : kColumns) {
    if (column.Spec->Name == "movement_" && column.Offset != layout::MovementCodeOffset(column.Number)) return false;
  }
  return true;
}());

}  // namespace stockdb::columns
