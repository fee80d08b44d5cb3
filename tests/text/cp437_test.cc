// Code page 437: the glyph of every byte on the screen, and the printer's
// characters against the C library's own table.
#include "text/cp437.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

namespace text {
namespace {

// Codes below 32 are expected as their picture glyphs, not as control characters, except 0, which
// shows as a blank.
TEST(Cp437Test, GlyphsOfTheCodePage) {
  struct Case {
    int Code;
    const char* Utf8;
  };
  const Case cases[] = {
      {0, " "},    {1, "☺"},    {3, "♥"},    {7, "•"},    {13, "♪"},   {31, "▼"},   {32, " "},
      {'A', "A"},  {'~', "~"},  {127, "⌂"},  {128, "Ç"},  {155, "¢"},  {158, "₧"},  {169, "⌐"},
      {176, "░"},  {179, "│"},  {186, "║"},  {187, "╗"},  {188, "╝"},  {196, "─"},  {200, "╚"},
      {201, "╔"},  {205, "═"},  {206, "╬"},  {219, "█"},  {224, "α"},  {225, "ß"},  {230, "µ"},
      {236, "∞"},  {249, "∙"},  {250, "·"},  {253, "²"},  {254, "■"},  {255, "\u00A0"},
  };
  // The code is streamed as a number because the glyph alone would not tell which table entry
  // failed.
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUtf8(static_cast<uint8_t>(c.Code)), c.Utf8) << c.Code;
}

// A glyph entered twice in the table is a glyph missing elsewhere.
TEST(Cp437Test, EveryCodeButZeroHasItsOwnGlyph) {
  std::set<std::string> seen;
  // Code 0 is left out because it shares the blank with 32. Code 255 still counts as different,
  // being a no-break space.
  for (int code = 1; code < 256; ++code) {
    std::string glyph(Cp437ToUtf8(static_cast<uint8_t>(code)));
    EXPECT_FALSE(glyph.empty()) << code;
    // insert reports false in second when the glyph was already in the set.
    EXPECT_TRUE(seen.insert(glyph).second) << code << " repeats " << glyph;
  }
}

// What the system makes of one code page 437 byte, as UTF-8: iconv, or
// Windows' own code page 437.
#ifdef _WIN32
std::string SystemUtf8(uint8_t byte) {
  const char in[1] = {static_cast<char>(byte)};
  wchar_t wide[2] = {};
  // MB_ERR_INVALID_CHARS makes an unmapped byte fail, which ends in the empty string, instead of
  // being replaced by a default character.
  const int n = MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, in, 1, wide, 2);
  if (n <= 0) return "";
  char out[8] = {};
  // The input length is given as n, so m counts no terminating zero.
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, out, sizeof out, nullptr, nullptr);
  return m > 0 ? std::string(out, static_cast<size_t>(m)) : "";
}
#else
std::string SystemUtf8(uint8_t byte) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  // iconv_open signals failure with (iconv_t)-1, not with null. The empty result lets the caller
  // tell a missing converter from a wrong glyph.
  if (converter == reinterpret_cast<iconv_t>(-1)) return "";
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inAt = in;
  char* outAt = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  // iconv moves outAt past the bytes it wrote, so the range from out to outAt is the result, for
  // example three bytes for a box character.
  const size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1)) return "";
  return std::string(out, outAt);
}
#endif

TEST(Cp437Test, AgreesWithTheSystemOnEveryPrintableByte) {
  // One box-drawing byte serves as the probe. Without it a system lacking the conversion would
  // fail on all 223 bytes compared below.
  if (SystemUtf8(0xC9).empty()) GTEST_SKIP() << "the system has no code page 437";
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;  // DEL is a control code on the printer
    EXPECT_EQ(std::string(Cp437ToUtf8(static_cast<uint8_t>(byte))), SystemUtf8(static_cast<uint8_t>(byte)))
        << "byte " << byte;
  }
}

// Going to UTF-8 and back must give the same single byte, which also means that no two printable
// bytes may share a glyph.
TEST(Cp437Test, EveryPrintableByteComesBackFromItsUtf8) {
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;
    char out[4] = {};
    const Cp437Text text = Utf8ToCp437(Cp437ToUtf8(static_cast<uint8_t>(byte)), out, sizeof out);
    EXPECT_TRUE(text.Complete) << "byte " << byte;
    // Stops the test here because out[0] means something only when exactly one byte was written.
    ASSERT_EQ(text.Length, 1u) << "byte " << byte;
    EXPECT_EQ(static_cast<uint8_t>(out[0]), byte);
  }
}

// What cannot be converted becomes a question mark and clears Complete. Missing then names the
// character, or 0xFFFD where the UTF-8 itself is malformed. Text cut at the capacity also clears
// Complete but leaves Missing at 0, so a caller can tell the two apart.
TEST(Cp437Test, TextFromOutsideBecomesCodePage437OrQuestionMarks) {
  const struct {
    const char* Name;
    // In the stray byte case the literal is split because the b would otherwise be read as part of
    // the hex escape.
    std::string Utf8;
    size_t Capacity;
    std::string Bytes;
    bool Complete;
    char32_t Missing;
  } cases[] = {
      {"ascii", "Hardware & Co", 40, "Hardware & Co", true, 0},
      {"accents", "M\xc3\xbcller K\xc3\xb6ln", 40, "M\x81ller K\x94ln", true, 0},
      {"box drawing", "\xe2\x95\x94\xe2\x95\x90", 40, "\xc9\xcd", true, 0},
      {"the euro sign is not there", "5 \xe2\x82\xac", 40, "5 ?", false, U'€'},
      {"control glyphs are not chosen", "\xe2\x98\xba", 40, "?", false, U'☺'},
      {"a tab is a control code", "a\tb", 40, "a?b", false, U'\t'},
      {"a stray continuation byte", "a\x80" "b", 40, "a?b", false, 0xFFFD},
      {"a sequence cut short", "a\xc3", 40, "a?", false, 0xFFFD},
      {"an overlong form", "\xc0\xaf", 40, "??", false, 0xFFFD},
      {"a surrogate", "\xed\xa0\x80", 40, "?", false, 0xFFFD},
      {"cut at the capacity", "abcdef", 4, "abcd", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    char out[64] = {};
    const Cp437Text text = Utf8ToCp437(c.Utf8, out, c.Capacity);
    EXPECT_EQ(std::string(out, text.Length), c.Bytes);
    EXPECT_EQ(text.Complete, c.Complete);
    // Compared as integers so that a failure prints code point numbers.
    EXPECT_EQ(static_cast<uint32_t>(text.Missing), static_cast<uint32_t>(c.Missing));
  }
}

struct GlyphCase {
  uint8_t Byte;
  char32_t Unicode;
};

// Without the int conversion the byte would be streamed as a raw character.
void PrintTo(const GlyphCase& c, std::ostream* os) { *os << "byte " << int(c.Byte); }

class Cp437GlyphTest : public testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437GlyphTest, Maps) { EXPECT_EQ(Cp437ToUnicode(GetParam().Byte), GetParam().Unicode); }

INSTANTIATE_TEST_SUITE_P(
    Glyphs, Cp437GlyphTest,
    testing::Values(GlyphCase{'A', U'A'}, GlyphCase{'~', U'~'}, GlyphCase{0x80, U'Ç'},
                    GlyphCase{0x82, U'é'}, GlyphCase{0xAB, U'½'}, GlyphCase{0xBA, U'║'},
                    GlyphCase{0xBB, U'╗'}, GlyphCase{0xBC, U'╝'}, GlyphCase{0xC8, U'╚'},
                    GlyphCase{0xC9, U'╔'}, GlyphCase{0xCD, U'═'}, GlyphCase{0xC4, U'─'},
                    GlyphCase{0xDB, U'█'}, GlyphCase{0xE1, U'ß'}, GlyphCase{0xFF, U'\u00A0'}));

}  // namespace
}  // namespace text
