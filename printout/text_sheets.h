// The plain-text form of a printout: the printed characters, UTF-8, one text
// line per printed line (lines the paper was only fed past are empty lines),
// and between two sheets a line holding just a form feed ("\f\n").
//
// Characters take one text column each, whatever their pitch; a gap between
// characters becomes as many blanks as the cells it would hold. Where
// characters were struck over one another (carriage return, backspace), the
// first one printed in the cell stays, unless it was a blank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "printout/byte_sink.h"
#include "printout/page_model.h"
#include "printout/sheet_sink.h"

namespace printout {

// Lays out one line's characters on text columns, in storage kept from line
// to line.
class LineTexter {
 public:
  // Appends the line's text, without a line end, to `out`.
  void AppendLine(const Sheet& sheet, const PrintedLine& line, std::string& out);

  struct Cell {
    int X = 0;
    int Width = 0;
    char32_t Character = U' ';
    uint32_t Order = 0;  // printed before the cells of higher order
  };

 private:
  std::vector<Cell> printed_;
  std::vector<Cell> placed_;
};

// The text of one line.
std::string LineText(const Sheet& sheet, const PrintedLine& line);

// Each sheet's text written to a ByteSink as the sheet comes.
class TextSheets : public SheetSink {
 public:
  explicit TextSheets(ByteSink& out) : out_(out) {}

  void TakeSheet(const Sheet& sheet) override;
  // The first failure of the writes, or success.
  base::Status Finish() const { return failure_; }

 private:
  ByteSink& out_;
  LineTexter texter_;
  std::string text_;
  bool first_ = true;
  base::Status failure_;
};

}  // namespace printout
