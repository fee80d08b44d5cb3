// A numeric input field on the screen: the value is shown right-aligned, the
// user types a replacement (Enter alone keeps it), and the field is asked
// again, after a short high beep and with the field blanked, until the entry
// is a whole number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace physical {

// Leading blanks, an optional "+" or "-", then decimal digits or "$" and
// hexadecimal digits, running to the end of the text. Nothing when the text
// is not such a number or lies outside -32768..32767.
std::optional<int16_t> ParseWholeNumber(std::string_view text);

// Shows value at (column, row) in width columns and reads entries there until
// one is a whole number, which becomes value. End of input accepts the value
// shown, as Enter alone does.
void ReadNumberField(int column, int row, int width, int16_t& value);

}  // namespace physical
