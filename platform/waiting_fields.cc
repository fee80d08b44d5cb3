#include "platform/waiting_fields.h"

#include <cstring>

namespace platform {
namespace {

constexpr long kPowersOf10[] = {1,         10,         100,         1000,         10000,         100000,
                                1000000,   10000000,   100000000,   1000000000,   10000000000,   100000000000,
                                1000000000000, 10000000000000, 100000000000000, 1000000000000000,
                                10000000000000000, 100000000000000000, 1000000000000000000};
constexpr int kMaxTabledWidth = static_cast<int>(sizeof kPowersOf10 / sizeof kPowersOf10[0]) - 1;

// How many cells a number right-aligned in width takes: the width, unless
// its digits and sign need more. A progress count fits its width, or has
// outgrown it by a digit, which a comparison or two tells.
int NumberExtent(long value, int width) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const int sign = value < 0 ? 1 : 0;
  int digits = width - sign < 1 ? 1 : width - sign;
  if (digits > kMaxTabledWidth) digits = kMaxTabledWidth;
  while (digits < kMaxTabledWidth && magnitude >= static_cast<uint64_t>(kPowersOf10[digits])) ++digits;
  if (digits == kMaxTabledWidth && magnitude >= static_cast<uint64_t>(kPowersOf10[kMaxTabledWidth])) ++digits;
  const int length = sign + digits;
  return length > width ? length : width;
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
  cursorColumn_ = column + extent;
  cursorRow_ = row;
  return &field;
}

bool WaitingFields::Hold(int column, int row, long value, int width) {
  Field* field = Slot(column, row, NumberExtent(value, width));
  if (field == nullptr) return false;
  field->IsNumber = true;
  field->Value = value;
  field->Width = width;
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
  for (int i = 0; i < count_; ++i) rows_[waiting_[i]].Column = 0;
  count_ = 0;
}

}  // namespace platform
