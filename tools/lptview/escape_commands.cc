/*
 * Works out how far an ESC command reaches into the stream, so that its parameters can be stepped
 * over without being understood. FindEscapeCommand gives the row for a command byte;
 * ParameterLength takes that row and the bytes after the command byte, and returns how many of
 * them belong to it, or nullopt when they end too soon. The row's Shape picks the rule: a fixed
 * count, a list ended by NUL, or a length computed from the first parameter bytes. ByteName stands
 * apart and only words a byte for a reader.
 */
#include "tools/lptview/escape_commands.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace lptview {

namespace {

using enum ParameterShape;

// Count is the number of parameter bytes for Fixed and the limit of the search for the NUL-ended
// shapes; the other shapes do not read it. The limit includes the NUL: 33 for 'D' allows 32 tab
// stops and their end. A code must have one row only, as the search stops at the first.
constexpr EscapeCommand kCommands[] = {
    // Acted on by the preview.
    {0x0E, Fixed, 0, true, "double width for one line"},
    {0x0F, Fixed, 0, true, "condensed"},
    {'!', Fixed, 1, true, "master select"},
    {'-', Fixed, 1, true, "underline"},
    {'+', Fixed, 1, true, "line spacing n/360 inch"},
    {'0', Fixed, 0, true, "line spacing 1/8 inch"},
    {'1', Fixed, 0, true, "line spacing 7/72 inch"},
    {'2', Fixed, 0, true, "line spacing 1/6 inch"},
    {'3', Fixed, 1, true, "line spacing n/216 inch (n/180 on 24 pins)"},
    {'4', Fixed, 0, true, "italic on"},
    {'5', Fixed, 0, true, "italic off"},
    {'@', Fixed, 0, true, "reset"},
    {'A', Fixed, 1, true, "line spacing n/72 inch (n/60 on 24 pins)"},
    {'D', UntilNul, 33, true, "horizontal tabs"},
    {'E', Fixed, 0, true, "emphasized on"},
    {'F', Fixed, 0, true, "emphasized off"},
    {'G', Fixed, 0, true, "double-strike on"},
    {'H', Fixed, 0, true, "double-strike off"},
    {'J', Fixed, 1, true, "paper feed n/216 inch (n/180 on 24 pins)"},
    {'M', Fixed, 0, true, "12 characters per inch"},
    {'P', Fixed, 0, true, "10 characters per inch"},
    {'W', Fixed, 1, true, "double width"},
    {'g', Fixed, 0, true, "15 characters per inch"},

    // Known, stepped over and counted.
    {0x19, Fixed, 1, false, "cut-sheet feeder control"},
    {' ', Fixed, 1, false, "space between characters"},
    {'#', Fixed, 0, false, "eighth bit as sent"},
    {'$', Fixed, 2, false, "absolute horizontal position"},
    {'%', Fixed, 1, false, "user-defined character set"},
    {'&', UserCharacters, 0, false, "define user characters"},
    {'(', Extended, 0, false, "extended command"},
    {'*', BitImageSelect, 0, false, "bit image graphics"},
    {'.', Raster, 0, false, "raster graphics"},
    {'/', Fixed, 1, false, "vertical tab channel"},
    {'6', Fixed, 0, false, "upper control codes printable"},
    {'7', Fixed, 0, false, "upper control codes not printable"},
    {'8', Fixed, 0, false, "paper-out detector off"},
    {'9', Fixed, 0, false, "paper-out detector on"},
    {':', Fixed, 3, false, "copy built-in characters"},
    {'<', Fixed, 0, false, "one line unidirectional"},
    {'=', Fixed, 0, false, "eighth bit cleared"},
    {'>', Fixed, 0, false, "eighth bit set"},
    {'?', Fixed, 2, false, "reassign bit image mode"},
    {'B', UntilNul, 17, false, "vertical tabs"},
    {'C', FormLength, 0, false, "form length"},
    {'I', Fixed, 1, false, "control codes printable"},
    {'K', BitImage, 0, false, "single-density graphics"},
    {'L', BitImage, 0, false, "double-density graphics"},
    {'N', Fixed, 1, false, "skip over perforation"},
    {'O', Fixed, 0, false, "cancel skip over perforation"},
    {'Q', Fixed, 1, false, "right margin"},
    {'R', Fixed, 1, false, "international character set"},
    {'S', Fixed, 1, false, "superscript or subscript"},
    {'T', Fixed, 0, false, "cancel superscript or subscript"},
    {'U', Fixed, 1, false, "unidirectional printing"},
    {'X', Fixed, 3, false, "font pitch and size"},
    {'Y', BitImage, 0, false, "high-speed double-density graphics"},
    {'Z', BitImage, 0, false, "quadruple-density graphics"},
    {'\\', Fixed, 2, false, "relative horizontal position"},
    {'^', NinePinImage, 0, false, "9-pin graphics"},
    {'a', Fixed, 1, false, "justification"},
    {'b', CountThenUntilNul, 17, false, "vertical tabs in channel"},
    {'c', Fixed, 2, false, "horizontal motion index"},
    {'e', Fixed, 2, false, "fixed tab increment"},
    {'f', Fixed, 2, false, "horizontal or vertical skip"},
    {'i', Fixed, 1, false, "immediate print"},
    {'j', Fixed, 1, false, "reverse paper feed"},
    {'k', Fixed, 1, false, "typeface"},
    {'l', Fixed, 1, false, "left margin"},
    {'m', Fixed, 1, false, "upper control codes"},
    {'p', Fixed, 1, false, "proportional spacing"},
    {'q', Fixed, 1, false, "character style"},
    {'r', Fixed, 1, false, "printing colour"},
    {'s', Fixed, 1, false, "half-speed printing"},
    {'t', Fixed, 1, false, "character table"},
    {'w', Fixed, 1, false, "double height"},
    {'x', Fixed, 1, false, "letter quality or draft"},
};

// Indexed by the byte itself, 0x00 to 0x20, so the order matters. The space is included because it
// would not be seen if shown as itself.
constexpr std::array<const char*, 33> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SP"};

// Low byte first: 0x2C 0x01 is 44 + 256 = 300. The casts keep bytes from 0x80 up from counting as
// negative where char is signed. The caller must have checked that both bytes are there.
int Word(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) + 256 * static_cast<uint8_t>(bytes[at + 1]);
}

std::optional<size_t> Within(size_t length, std::string_view after) {
  // A command that ends exactly where the bytes end is complete.
  if (length > after.size()) return std::nullopt;
  return length;
}

// Up to `most` bytes ending with a NUL, from `from`; or all `most` when no NUL comes.
std::optional<size_t> UntilNulFrom(std::string_view after, size_t from, size_t most) {
  for (size_t i = from; i < after.size() && i - from < most; ++i) {
    // The length counts from the start of `after`, so it takes in the bytes before `from` and the
    // NUL: with `from` 1, a NUL at index 4 gives 5.
    if (after[i] == '\0') return i + 1;
  }
  // No NUL was found: with `most` 33, 40 bytes give a length of 33, but 20 bytes give nullopt, as
  // the NUL may still have been to come. The min keeps the unsigned subtraction from wrapping if
  // `from` lies past the end.
  if (after.size() - std::min(after.size(), from) >= most) return from + most;
  return std::nullopt;
}

// The bytes of compressed raster data (runs: a count byte below 128 is followed
// by count + 1 literal bytes, any other by one byte repeated 257 - count times)
// that decode to `decoded` bytes.
std::optional<size_t> CompressedRasterLength(std::string_view data, size_t decoded) {
  size_t at = 0;
  size_t produced = 0;
  // Runs are consumed whole, so the last may produce more than `decoded`; with `decoded` 0 nothing
  // is read.
  while (produced < decoded) {
    if (at >= data.size()) return std::nullopt;
    const int count = static_cast<uint8_t>(data[at]);
    // A count byte of 2 takes 4 bytes and yields 3; a count byte of 254 takes 2 bytes and also
    // yields 3.
    if (count < 128) {
      at += 1 + count + 1;
      produced += count + 1;
    } else {
      at += 2;
      produced += 257 - count;
    }
  }
  // The loop checks only that each count byte is there, so the last run can still reach past the
  // end of the data.
  if (at > data.size()) return std::nullopt;
  return at;
}

}  // namespace

const EscapeCommand* FindEscapeCommand(uint8_t code) {
  for (const auto& command : kCommands) {
    if (command.Code == code) return &command;
  }
  return nullptr;
}

std::optional<size_t> ParameterLength(const EscapeCommand& command, std::string_view after) {
  switch (command.Shape) {
    case Fixed:
      return Within(command.Count, after);
    case UntilNul:
      return UntilNulFrom(after, 0, command.Count);
    case CountThenUntilNul:
      if (after.empty()) return std::nullopt;
      // The byte before the list is outside the limit, so the search starts at 1.
      return UntilNulFrom(after, 1, command.Count);
    case FormLength:
      if (after.empty()) return std::nullopt;
      // A nonzero first byte is the whole parameter; a NUL there means that one more byte follows.
      return Within(after[0] == '\0' ? 2 : 1, after);
    case BitImage:
      if (after.size() < 2) return std::nullopt;
      return Within(2 + Word(after, 0), after);
    case BitImageSelect: {
      if (after.size() < 3) return std::nullopt;
      const int mode = static_cast<uint8_t>(after[0]);
      // The mode decides how many bytes make a column: mode 33 with 100 columns takes 3 + 100 * 3
      // = 303 bytes, the first 3 being the mode and the column count.
      const int bytes_per_column = mode >= 64 ? 6 : mode >= 32 ? 3 : 1;
      return Within(3 + static_cast<size_t>(Word(after, 1)) * bytes_per_column, after);
    }
    case NinePinImage:
      if (after.size() < 3) return std::nullopt;
      // Nine pins do not fit in one byte, so each column takes two.
      return Within(3 + static_cast<size_t>(Word(after, 1)) * 2, after);
    case Extended:
      if (after.size() < 3) return std::nullopt;
      // The count stands after one leading byte, hence the offset of 1 and the 3 bytes added.
      return Within(3 + static_cast<size_t>(Word(after, 1)), after);
    case UserCharacters: {
      if (after.size() < 3) return std::nullopt;
      const int first = static_cast<uint8_t>(after[1]);
      const int last = static_cast<uint8_t>(after[2]);
      // Both ends of the range count: 65 to 67 is three characters, 3 + 3 * 12 = 39 bytes. A range
      // that runs backwards has no data, and the test keeps its negative difference from becoming
      // a huge size_t.
      return Within(3 + (last >= first ? static_cast<size_t>(last - first + 1) * 12 : 0), after);
    }
    case Raster: {
      if (after.size() < 6) return std::nullopt;
      const int compression = static_cast<uint8_t>(after[0]);
      const size_t rows = static_cast<uint8_t>(after[3]);
      // Each row is padded to whole bytes: 100 dots take (100 + 7) / 8 = 13 bytes, so 24 rows
      // decode to 312.
      const size_t decoded = rows * ((static_cast<size_t>(Word(after, 4)) + 7) / 8);
      if (compression == 0) return Within(6 + decoded, after);
      if (compression == 1) {
        const auto data = CompressedRasterLength(after.substr(6), decoded);
        if (!data) return std::nullopt;
        // The compressed length counts from after the six header bytes, so they are added back.
        return 6 + *data;
      }
      return 6;
    }
  }
  return 0;
}

std::string ByteName(uint8_t byte) {
  // The order of the tests matters: the table takes everything up to the space and DEL is named
  // next, so the one-character case gets only 0x21 to 0x7E. Bytes from 0x80 up become hexadecimal,
  // such as "0x9B".
  if (byte < kControlNames.size()) return kControlNames[byte];
  if (byte == 0x7F) return "DEL";
  if (byte < 0x7F) return std::string(1, static_cast<char>(byte));
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  return hex;
}

}  // namespace lptview
