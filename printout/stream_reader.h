// Cuts a printer stream into its pieces: printable bytes, control bytes and
// whole ESC commands with their parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "printout/escape_commands.h"

namespace printout {

struct Piece {
  enum class Kind {
    kPrintable,      // `Code`: 0x20-0x7E or 0x80-0xFF
    kControl,        // `Code`: 0x00-0x1F (but ESC) or 0x7F
    kEscape,         // ESC `Code` from the table, with its `Parameters`
    kUnknownEscape,  // ESC `Code` that no printer of the family knows: the two bytes alone
    kCutOff,         // ESC (`Code` when there is one) whose parameters the input ends within
  };
  Kind Type = Kind::kPrintable;
  uint8_t Code = 0;
  bool HasCode = true;  // false for CutOff when the input ends right after ESC
  const EscapeCommand* Command = nullptr;  // Escape, and CutOff of a known command
  std::string_view Parameters;
};

class StreamReader {
 public:
  explicit StreamReader(std::string_view bytes) : bytes_(bytes) {}

  // The next piece; false at the end of the input.
  bool Next(Piece& piece);
  // How many bytes the pieces so far took.
  size_t Offset() const { return at_; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

}  // namespace printout
