#include "physical/number_field.h"

#include <cstdint>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "dos/speaker.h"
#include "text/decimal_text.h"

namespace physical {
namespace {

// Up to this many characters of a line form the entry; the rest is dropped.
constexpr int kEntryLength = 15;

}  // namespace

std::optional<int16_t> ParseWholeNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return std::nullopt;  // at least one digit
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    magnitude = magnitude * base + digit;
    // A page length must not wrap round to another one.
    if (magnitude > 32768) return std::nullopt;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(value);
}

void ReadNumberField(int column, int row, int width, int16_t& value) {
  for (;;) {
    platform::GotoXY(column, row);
    platform::WriteInt(value, width);
    platform::GotoXY(column, row);
    char line[kEntryLength + 1];
    const size_t length = platform::ReadLine(line, sizeof line);
    const text::DecimalText shown(value);
    std::string_view text(line, length);
    // An empty entry, or the end of input, keeps the value shown.
    if (text.empty()) text = shown.View();
    if (std::optional<int16_t> number = ParseWholeNumber(text)) {
      value = *number;
      break;
    }
    value = 0;
    platform::Beep(2000, 10);
    platform::GotoXY(column, row);
    for (int i = 0; i < width; ++i) platform::Write(' ');
  }
  platform::GotoXY(column, row);
  platform::WriteInt(value, width);
}

}  // namespace physical
