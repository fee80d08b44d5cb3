#include "dos/waiting_fields.h"

#include <cstring>
#include <limits>

#include "text/decimal_text.h"

namespace platform {
namespace {

using text::kPowersOf10;
// The widths whose ranges of numbers a 64-bit signed bound holds.
constexpr int kMaxTabledWidth = 18;

// A bound of a range of numbers, where long (32 bits on some machines)
// reaches it; the range ends at long's own end otherwise.
long Bound(int64_t bound) {
  if (bound > std::numeric_limits<long>::max()) return std::numeric_limits<long>::max();
  if (bound < std::numeric_limits<long>::min()) return std::numeric_limits<long>::min();
  return static_cast<long>(bound);
}

// CR, LF, BS and the bell: the bytes that move the cursor or ring.
bool MovesOrRings(char c) { return c == '\r' || c == '\n' || c == '\b' || c == '\a'; }

}  // namespace

WaitingFields::Field* WaitingFields::Slot(int column, int row, int extent) {
  // Up to the cell before the row's last: writing the last one wraps.
  if (row < 1 || row > kScreenRows || column < 1 || extent > kScreenColumns - column) return nullptr;
  Field& field = rows_[row - 1];
  if (field.Column == 0) {
    field.Column = column;
    field.Row = row;
    field.Extent = extent;
    waiting_[count_++] = row - 1;
  } else if (field.Column != column || field.Extent != extent) {
    return nullptr;
  }
  lastRow_ = row - 1;
  return &field;
}

bool WaitingFields::HoldNumber(int column, int row, long value, int width) {
  // The number's text: its digits and sign, right-aligned in width cells.
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const int digits = magnitude == 0 ? 1 : text::DigitCount(magnitude);
  const int length = (negative ? 1 : 0) + digits;
  const int extent = length > width ? length : width;
  Field* field = Slot(column, row, extent);
  if (field == nullptr) return false;
  field->IsNumber = true;
  field->Value = value;
  field->Width = width;
  // The other numbers of its sign that take as many cells: those of as
  // many digits when it is wider than the field, else all that fit. The
  // next write of such a number only replaces the value.
  const int fewest = length > width ? digits : 1;
  const int most = length > width ? digits : (negative ? width - 1 : width);
  if (most < 1 || most > kMaxTabledWidth) {
    field->Low = field->High = value;
  } else if (negative) {
    field->Low = Bound(-static_cast<int64_t>(kPowersOf10[most] - 1));
    field->High = fewest == 1 ? -1 : Bound(-static_cast<int64_t>(kPowersOf10[fewest - 1]));
  } else {
    field->Low = fewest == 1 ? 0 : Bound(static_cast<int64_t>(kPowersOf10[fewest - 1]));
    field->High = Bound(static_cast<int64_t>(kPowersOf10[most] - 1));
  }
  return true;
}

bool WaitingFields::Hold(int column, int row, std::string_view text, int width) {
  if (text.size() > kScreenColumns) return false;
  for (char c : text) {
    if (MovesOrRings(c)) return false;
  }
  const int length = static_cast<int>(text.size());
  Field* field = Slot(column, row, length > width ? length : width);
  if (field == nullptr) return false;
  field->IsNumber = false;
  field->Width = width;
  field->Length = static_cast<uint8_t>(length);
  std::memcpy(field->Text, text.data(), text.size());
  return true;
}

void WaitingFields::Clear() {
  for (int i = 0; i < count_; ++i) {
    rows_[waiting_[i]].Column = 0;
    rows_[waiting_[i]].IsNumber = false;
  }
  count_ = 0;
}

}  // namespace platform
