/*
 * Looks up ESC commands in a fixed table and works out how many bytes after the code belong to
 * one. FindEscapeCommand supplies the entry, and ParameterLength reads as much of the following
 * bytes as its shape needs, so that a caller can step over text, tabs or graphics alike. An empty
 * result means the input ends too soon, while zero is a complete command without parameters.
 * Nothing here keeps state between calls, so a cut-off command is measured again from its start.
 */
#include "printout/escape_commands.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace printout {

namespace {

using enum ParameterShape;

// An entry marked true needs its own case in StreamInterpreter::Escape, whose default drops the
// command without counting it as skipped. Count is read just for the fixed and NUL-ended shapes;
// the others take their length from the data and leave it 0.
constexpr EscapeCommand kCommands[] = {
    // Acted on by the preview.
    {0x0E, kFixed, 0, true, "double width for one line"},
    {0x0F, kFixed, 0, true, "condensed"},
    {'!', kFixed, 1, true, "master select"},
    {'-', kFixed, 1, true, "underline"},
    {'+', kFixed, 1, true, "line spacing n/360 inch"},
    {'0', kFixed, 0, true, "line spacing 1/8 inch"},
    {'1', kFixed, 0, true, "line spacing 7/72 inch"},
    {'2', kFixed, 0, true, "line spacing 1/6 inch"},
    {'3', kFixed, 1, true, "line spacing n/216 inch (n/180 on 24 pins)"},
    {'4', kFixed, 0, true, "italic on"},
    {'5', kFixed, 0, true, "italic off"},
    {'@', kFixed, 0, true, "reset"},
    {'A', kFixed, 1, true, "line spacing n/72 inch (n/60 on 24 pins)"},
    {'D', kUntilNul, 33, true, "horizontal tabs"},
    {'E', kFixed, 0, true, "emphasized on"},
    {'F', kFixed, 0, true, "emphasized off"},
    {'G', kFixed, 0, true, "double-strike on"},
    {'H', kFixed, 0, true, "double-strike off"},
    {'J', kFixed, 1, true, "paper feed n/216 inch (n/180 on 24 pins)"},
    {'M', kFixed, 0, true, "12 characters per inch"},
    {'P', kFixed, 0, true, "10 characters per inch"},
    {'W', kFixed, 1, true, "double width"},
    {'g', kFixed, 0, true, "15 characters per inch"},

    // Known, stepped over and counted.
    {0x19, kFixed, 1, false, "cut-sheet feeder control"},
    {' ', kFixed, 1, false, "space between characters"},
    {'#', kFixed, 0, false, "eighth bit as sent"},
    {'$', kFixed, 2, false, "absolute horizontal position"},
    {'%', kFixed, 1, false, "user-defined character set"},
    {'&', kUserCharacters, 0, false, "define user characters"},
    {'(', kExtended, 0, false, "extended command"},
    {'*', kBitImageSelect, 0, false, "bit image graphics"},
    {'.', kRaster, 0, false, "raster graphics"},
    {'/', kFixed, 1, false, "vertical tab channel"},
    {'6', kFixed, 0, false, "upper control codes printable"},
    {'7', kFixed, 0, false, "upper control codes not printable"},
    {'8', kFixed, 0, false, "paper-out detector off"},
    {'9', kFixed, 0, false, "paper-out detector on"},
    {':', kFixed, 3, false, "copy built-in characters"},
    {'<', kFixed, 0, false, "one line unidirectional"},
    {'=', kFixed, 0, false, "eighth bit cleared"},
    {'>', kFixed, 0, false, "eighth bit set"},
    {'?', kFixed, 2, false, "reassign bit image mode"},
    {'B', kUntilNul, 17, false, "vertical tabs"},
    {'C', kFormLength, 0, false, "form length"},
    {'I', kFixed, 1, false, "control codes printable"},
    {'K', kBitImage, 0, false, "single-density graphics"},
    {'L', kBitImage, 0, false, "double-density graphics"},
    {'N', kFixed, 1, false, "skip over perforation"},
    {'O', kFixed, 0, false, "cancel skip over perforation"},
    {'Q', kFixed, 1, false, "right margin"},
    {'R', kFixed, 1, false, "international character set"},
    {'S', kFixed, 1, false, "superscript or subscript"},
    {'T', kFixed, 0, false, "cancel superscript or subscript"},
    {'U', kFixed, 1, false, "unidirectional printing"},
    {'X', kFixed, 3, false, "font pitch and size"},
    {'Y', kBitImage, 0, false, "high-speed double-density graphics"},
    {'Z', kBitImage, 0, false, "quadruple-density graphics"},
    {'\\', kFixed, 2, false, "relative horizontal position"},
    {'^', kNinePinImage, 0, false, "9-pin graphics"},
    {'a', kFixed, 1, false, "justification"},
    {'b', kCountThenUntilNul, 17, false, "vertical tabs in channel"},
    {'c', kFixed, 2, false, "horizontal motion index"},
    {'e', kFixed, 2, false, "fixed tab increment"},
    {'f', kFixed, 2, false, "horizontal or vertical skip"},
    {'i', kFixed, 1, false, "immediate print"},
    {'j', kFixed, 1, false, "reverse paper feed"},
    {'k', kFixed, 1, false, "typeface"},
    {'l', kFixed, 1, false, "left margin"},
    {'m', kFixed, 1, false, "upper control codes"},
    {'p', kFixed, 1, false, "proportional spacing"},
    {'q', kFixed, 1, false, "character style"},
    {'r', kFixed, 1, false, "printing colour"},
    {'s', kFixed, 1, false, "half-speed printing"},
    {'t', kFixed, 1, false, "character table"},
    {'w', kFixed, 1, false, "double height"},
    {'x', kFixed, 1, false, "letter quality or draft"},
};

// Indexed by the byte itself, so the order must follow the codes from 0x00 to 0x20.
constexpr std::array<const char*, 33> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SP"};

// Low byte first: 0x2C 0x01 gives 44 + 256 = 300. The casts keep bytes above 0x7F from turning
// negative where char is signed. The caller checks that both bytes are there.
int Word(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) + 256 * static_cast<uint8_t>(bytes[at + 1]);
}

// A command that ends exactly at the end of the input is whole.
std::optional<size_t> Within(size_t length, std::string_view after) {
  if (length > after.size()) return std::nullopt;
  return length;
}

// Up to `most` bytes ending with a NUL, from `from`; or all `most` when no NUL comes.
std::optional<size_t> UntilNulFrom(std::string_view after, size_t from, size_t most) {
  // The result counts from the start of `after`, so it includes the bytes before `from` and the
  // NUL: with `from` 1, the bytes 2, 5, 8, NUL give 4.
  for (size_t i = from; i < after.size() && i - from < most; ++i) {
    if (after[i] == '\0') return i + 1;
  }
  // The min keeps the unsigned subtraction from wrapping when `from` lies past the end. With
  // `most` 33, 33 bytes without a NUL are a whole command, but 20 are still waiting for more.
  if (after.size() - std::min(after.size(), from) >= most) return from + most;
  return std::nullopt;
}

// The bytes of compressed raster data (runs: a count byte below 128 is followed
// by count + 1 literal bytes, any other by one byte repeated 257 - count times)
// that decode to `decoded` bytes.
std::optional<size_t> CompressedRasterLength(std::string_view data, size_t decoded) {
  size_t at = 0;
  size_t produced = 0;
  // Only the count bytes are looked at. For 4 decoded bytes, a count of 254 takes 2 bytes and
  // yields 3, then a count of 0 takes 2 and yields 1, so the length is 4. A run that yields more
  // than is still wanted is taken whole.
  while (produced < decoded) {
    if (at >= data.size()) return std::nullopt;
    const int count = static_cast<uint8_t>(data[at]);
    if (count < 128) {
      // This may step past the end of the data; the check at the top of the loop or the one after
      // it then reports the input as too short.
      at += 1 + count + 1;
      produced += count + 1;
    } else {
      at += 2;
      produced += 257 - count;
    }
  }
  if (at > data.size()) return std::nullopt;
  return at;
}

}  // namespace

// The pointer leads into the constant table, so it stays valid and the caller has nothing to free.
const EscapeCommand* FindEscapeCommand(uint8_t code) {
  for (const auto& command : kCommands) {
    if (command.Code == code) return &command;
  }
  return nullptr;
}

// Each shape that reads its length from the data first checks that those header bytes have
// arrived. The length leaves out ESC and the code but includes the header.
std::optional<size_t> ParameterLength(const EscapeCommand& command, std::string_view after) {
  switch (command.Shape) {
    case kFixed:
      return Within(command.Count, after);
    case kUntilNul:
      return UntilNulFrom(after, 0, command.Count);
    case kCountThenUntilNul:
      if (after.empty()) return std::nullopt;
      return UntilNulFrom(after, 1, command.Count);
    case kFormLength:
      if (after.empty()) return std::nullopt;
      // A leading NUL means that one more byte follows, so NUL 11 is 2 bytes and 66 alone is 1. A
      // lone NUL is incomplete.
      return Within(after[0] == '\0' ? 2 : 1, after);
    case kBitImage:
      if (after.size() < 2) return std::nullopt;
      return Within(2 + Word(after, 0), after);
    case kBitImageSelect: {
      if (after.size() < 3) return std::nullopt;
      const int mode = static_cast<uint8_t>(after[0]);
      // Mode 33 takes 3 bytes a column, so 100 columns make 3 + 300 = 303 bytes in all.
      const int bytesPerColumn = mode >= 64 ? 6 : mode >= 32 ? 3 : 1;
      return Within(3 + static_cast<size_t>(Word(after, 1)) * bytesPerColumn, after);
    }
    case kNinePinImage:
      if (after.size() < 3) return std::nullopt;
      return Within(3 + static_cast<size_t>(Word(after, 1)) * 2, after);
    case kExtended:
      if (after.size() < 3) return std::nullopt;
      return Within(3 + static_cast<size_t>(Word(after, 1)), after);
    case kUserCharacters: {
      if (after.size() < 3) return std::nullopt;
      const int first = static_cast<uint8_t>(after[1]);
      const int last = static_cast<uint8_t>(after[2]);
      // For the range 65 to 67 this is 3 + 3 * 12 = 39 bytes. A range that runs backwards has no
      // character data, and testing it first keeps a negative count out of the unsigned
      // conversion.
      return Within(3 + (last >= first ? static_cast<size_t>(last - first + 1) * 12 : 0), after);
    }
    case kRaster: {
      if (after.size() < 6) return std::nullopt;
      const int compression = static_cast<uint8_t>(after[0]);
      const size_t rows = static_cast<uint8_t>(after[3]);
      // Each row is rounded up to whole bytes: a width of 100 gives 107 / 8 = 13 bytes, and 24
      // rows give 312.
      const size_t decoded = rows * ((static_cast<size_t>(Word(after, 4)) + 7) / 8);
      if (compression == 0) return Within(6 + decoded, after);
      if (compression == 1) {
        const auto data = CompressedRasterLength(after.substr(6), decoded);
        if (!data) return std::nullopt;
        // The helper measured from behind the six header bytes, so they are added back.
        return 6 + *data;
      }
      // With any other compression value just the header belongs to the command, and reading goes
      // on right after it.
      return 6;
    }
  }
  return 0;
}

// The table answers first, so 0x20 comes out as SP and not as a blank. Bytes from 0x80 up are left
// for the hex form, which keeps the name plain ASCII whatever the code page.
std::string ByteName(uint8_t byte) {
  if (byte < kControlNames.size()) return kControlNames[byte];
  if (byte == 0x7F) return "DEL";
  if (byte < 0x7F) return std::string(1, static_cast<char>(byte));
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  return hex;
}

}  // namespace printout
