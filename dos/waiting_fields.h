// The fields a report writes again and again (console.h WriteField), held
// until something looks at the screen.
//
// A field waits only where it covers cells of its own row and nothing else:
// it starts inside the row and ends before the row's last cell (writing the
// last cell wraps the cursor, and at the bottom scrolls), and its text holds
// no byte that moves the cursor or rings. One field waits per row; a new
// one replaces it only when it covers the same cells, since the later write
// would overwrite every cell of the earlier one. So the fields waiting never
// overlap, the order they go into the model in does not matter, and the
// cursor ends where the last one left it.
//
// Columns and rows here are 1-based screen positions, and the caller holds
// fields only while the output window is the whole screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/console.h"

namespace platform {

class WaitingFields {
 public:
  // A field's cells: from its column, the larger of its width and its
  // text's length.
  struct Field {
    int Column = 0;         // 0 when nothing waits on the row
    bool IsNumber = false;  // false too when nothing waits
    int Row = 0;
    int Width = 0;
    int Extent = 0;
    long Value = 0;
    long Low = 0, High = 0;  // the numbers of the same sign and extent
    uint8_t Length = 0;
    char Text[kScreenColumns];
    std::string_view TextView() const { return {Text, Length}; }
  };

  // Holds the field, replacing the one waiting on its row. False, with
  // nothing held, when it may not wait: it reaches beyond its row's own
  // cells, or another field waits on the row over other cells. The caller
  // then puts the waiting fields into the model and writes this one itself.
  bool Hold(int column, int row, long value, int width) {
    // Most calls: the same field again, with a number of the same extent.
    if (row >= 1 && row <= kScreenRows) {
      Field& field = rows_[row - 1];
      if (field.Column == column && field.IsNumber && field.Width == width && value >= field.Low &&
          value <= field.High) {
        field.Value = value;
        lastRow_ = row - 1;
        return true;
      }
    }
    return HoldNumber(column, row, value, width);
  }
  bool Hold(int column, int row, std::string_view text, int width);

  bool Any() const { return count_ > 0; }

  // Hands each waiting field to put(field), then the cursor's place after
  // the one written last to moveCursor(column, row), and forgets them all.
  template <typename Put, typename MoveCursor>
  void Release(Put put, MoveCursor moveCursor) {
    if (count_ == 0) return;
    const Field& last = rows_[lastRow_];
    const int cursorColumn = last.Column + last.Extent;
    const int cursorRow = last.Row;
    for (int i = 0; i < count_; ++i) {
      Field& field = rows_[waiting_[i]];
      put(static_cast<const Field&>(field));
      field.Column = 0;
      field.IsNumber = false;
    }
    count_ = 0;
    moveCursor(cursorColumn, cursorRow);
  }

  // Forgets every waiting field (the console starting afresh).
  void Clear();

 private:
  bool HoldNumber(int column, int row, long value, int width);
  // The row's slot for a field of this place and extent; nullptr when it
  // may not wait.
  Field* Slot(int column, int row, int extent);

  Field rows_[kScreenRows];
  int waiting_[kScreenRows];  // the rows holding a field, in no order
  int count_ = 0;
  int lastRow_ = 0;  // the cursor ends after the field written last
};

}  // namespace platform
