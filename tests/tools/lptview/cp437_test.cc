// The printer's character set against the C library's own code page 437
// table, and the characters the reports rely on.
#include "tools/lptview/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/lptview/utf8.h"

namespace {

using lptview::Cp437ToUnicode;

// What iconv makes of one code page 437 byte, as UTF-8.
std::string IconvUtf8(uint8_t byte) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return "";
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  // iconv advances both pointers as it converts, so afterwards out_at marks the end of the written
  // bytes: 0xC9 leaves it three bytes past out.
  char* in_at = in;
  char* out_at = out;
  size_t in_left = 1;
  size_t out_left = sizeof out;
  const size_t done = iconv(converter, &in_at, &in_left, &out_at, &out_left);
  // Closed before the result is looked at, so that both ways out release the converter.
  iconv_close(converter);
  if (done == static_cast<size_t>(-1)) return "";
  return std::string(out, out_at);
}

TEST(Cp437Test, AgreesWithIconvOnEveryPrintableByte) {
  // One byte outside ASCII serves as a probe: where iconv lacks the table the test is skipped, not
  // failed.
  if (IconvUtf8(0xC9).empty()) GTEST_SKIP() << "iconv has no CP437";
  // The counter is an int because a uint8_t would wrap from 0xFF to 0 and never end the loop.
  // Bytes below 0x20 are control codes and are left out.
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;  // DEL is a control code on the printer
    std::string ours;
    lptview::AppendUtf8(ours, Cp437ToUnicode(static_cast<uint8_t>(byte)));
    EXPECT_EQ(ours, IconvUtf8(static_cast<uint8_t>(byte))) << "byte " << byte;
  }
}

struct GlyphCase {
  uint8_t byte;
  char32_t unicode;
};

// Without the cast a uint8_t would be streamed as a character.
void PrintTo(const GlyphCase& c, std::ostream* os) { *os << "byte " << int(c.byte); }

class Cp437GlyphTest : public testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437GlyphTest, Maps) { EXPECT_EQ(Cp437ToUnicode(GetParam().byte), GetParam().unicode); }

// These expectations are written out, so they hold the mapping to account even where the iconv
// comparison is skipped.
INSTANTIATE_TEST_SUITE_P(
    Glyphs, Cp437GlyphTest,
    testing::Values(GlyphCase{'A', U'A'}, GlyphCase{'~', U'~'}, GlyphCase{0x80, U'Ç'},
                    GlyphCase{0x82, U'é'}, GlyphCase{0xAB, U'½'}, GlyphCase{0xBA, U'║'},
                    GlyphCase{0xBB, U'╗'}, GlyphCase{0xBC, U'╝'}, GlyphCase{0xC8, U'╚'},
                    GlyphCase{0xC9, U'╔'}, GlyphCase{0xCD, U'═'}, GlyphCase{0xC4, U'─'},
                    GlyphCase{0xDB, U'█'}, GlyphCase{0xE1, U'ß'}, GlyphCase{0xFF, U'\u00A0'}));

// One character for each UTF-8 length from one to four bytes. For example U+00BD splits into 00010
// and 111101, giving C2 BD.
TEST(Utf8Test, EncodesEachLength) {
  EXPECT_EQ(lptview::ToUtf8(U"A"), "A");
  EXPECT_EQ(lptview::ToUtf8(U"½"), "\xC2\xBD");
  EXPECT_EQ(lptview::ToUtf8(U"╔"), "\xE2\x95\x94");
  EXPECT_EQ(lptview::ToUtf8(U"\U0001F5A8"), "\xF0\x9F\x96\xA8");
}

}  // namespace
