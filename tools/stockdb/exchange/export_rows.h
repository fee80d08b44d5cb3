// What the export formats share: the values of a stock record as the export
// writes them, and the writer each format feeds one row at a time. Which
// columns there are, and in what order, is columns.h's.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/on_hand.h"
#include "format/real48.h"
#include "format/stock_layout.h"

namespace stockdb::export_rows {

namespace layout = format::stock_layout;

// The ten on-hand parts, each decoded once, and their total as the reports
// add them (format/on_hand.h).
struct OnHand {
  double Parts[layout::kOnHandPartCount];  // part i is Parts[i - 1]
  double Total;

  explicit OnHand(const uint8_t* record) : Total(format::OnHandTotal(record, Parts)) {}
};

// The shortest decimal that reads back as the same double; "-0" for a
// negative zero. Real48 holds no NaN or infinity, so this is always a valid
// CSV field and JSON number.
inline void AppendNumber(std::string& out, double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // False when the row could not be written; the writer has added why to
  // the lines the export says.
  virtual bool Row(int64_t record, const uint8_t* bytes) = 0;
  // Completes the output. False when that failed, said as a failed row is.
  virtual bool Finish() = 0;
};

// A new SQLite database at `path` (an empty file the caller made), named
// `shownName` in messages. Its failures, one line each, go into `said`
// (export.h, ExportResult); nullptr, with the line there, when it cannot be
// set up.
std::unique_ptr<RowWriter> OpenSqliteWriter(const std::string& path, const std::string& shownName, bool raw,
                                            std::vector<std::string>& said);

}  // namespace stockdb::export_rows
