/*
 * Replays terminal output into a grid of glyphs with a matching grid of colour parameters. Feed
 * splits the bytes into escapes, control characters and glyphs, and hands the escapes to Control,
 * which moves the cursor, clears, or sets the colours for later glyphs.
 */
#include "tests/support/virtual_terminal.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace testing_support {

VirtualTerminal::VirtualTerminal() {
  for (auto& row : glyphs_) row.fill(" ");
  for (auto& row : sgr_) row.fill("");
}

void VirtualTerminal::Feed(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      // The search starts after the two introducer bytes: ESC [2;5H gives the parameters "2;5" and
      // the final H.
      const size_t end = bytes.find_first_of("HJmlh", i + 2);
      ASSERT_NE(end, std::string_view::npos) << "an escape without its end";
      Control(std::string(bytes.substr(i + 2, end - i - 2)), bytes[end]);
      i = end + 1;
    } else if (c == '\r') {
      x_ = 0;
      ++i;
    } else if (c == '\n') {
      ++y_;
      ++i;
    } else if (c == '\a') {
      ++i;
    } else {
      const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      // x_ may rest at 80 after a full row; only another glyph there fails.
      ASSERT_LT(x_, platform::kScreenColumns) << "a glyph past the last column";
      ASSERT_LT(y_, platform::kScreenRows) << "a glyph below the last row";
      glyphs_[y_][x_] = std::string(bytes.substr(i, length));
      sgr_[y_][x_] = colours_;
      ++x_;
      i += length;
    }
  }
}

std::string VirtualTerminal::RowText(int row) const {
  std::string text;
  for (const auto& glyph : glyphs_[row - 1]) text += glyph;
  // On a blank row npos + 1 wraps to 0, which erases everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void VirtualTerminal::Control(const std::string& parameters, char final) {
  if (final == 'H') {
    int row = 1;
    int column = 1;
    // Without parameters both stay 1, the home position.
    std::sscanf(parameters.c_str(), "%d;%d", &row, &column);
    y_ = row - 1;
    x_ = column - 1;
  } else if (final == 'J') {
    for (auto& row : glyphs_) row.fill(" ");
  } else if (final == 'm') {
    colours_ = parameters;
  }
}

}  // namespace testing_support
