// The DOS code pages: the glyph of every byte on the screen, and the
// printer's characters of every code page against the system's own tables.
#include "text/code_page.h"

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
#include <vector>

#include "tests/text/system_code_page.h"

namespace text {
namespace {

TEST(CodePageTest, GlyphsOfCodePage437) {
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
  for (const auto& c : cases) EXPECT_EQ(CodePageToUtf8(CodePage::k437, static_cast<uint8_t>(c.Code)), c.Utf8) << c.Code;
}

// A glyph entered twice in a table is a glyph missing elsewhere. In 437
// the screen's control glyphs are a set of their own; 850 and its kin
// took ¶ and § into their upper half as well.
TEST(CodePageTest, EveryCodeButZeroHasItsOwnGlyph) {
  for (const CodePage page : kCodePages) {
    std::set<std::string> seen;
    for (int code = page == CodePage::k437 ? 1 : 0x20; code < 256; ++code) {
      if (code == 0x7F && page != CodePage::k437) continue;
      std::string glyph(CodePageToUtf8(page, static_cast<uint8_t>(code)));
      EXPECT_FALSE(glyph.empty()) << CodePageNumber(page) << " byte " << code;
      if (glyph == "\uFFFD" && page == CodePage::k857) continue;  // the three bytes 857 leaves empty
      EXPECT_TRUE(seen.insert(glyph).second) << CodePageNumber(page) << " byte " << code << " repeats " << glyph;
    }
  }
}

std::string IconvName(CodePage page) { return "CP" + std::to_string(CodePageNumber(page)); }

// Whether the system has the code page: Windows' own, or iconv's.
#ifdef _WIN32
bool SystemHas(CodePage page) {
  CPINFO info;
  return GetCPInfo(static_cast<UINT>(CodePageNumber(page)), &info) != 0;
}

#else
bool SystemHas(CodePage page) {
  iconv_t converter = iconv_open("UTF-8", IconvName(page).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(converter);
  return true;
}

#endif

// What the system makes of one byte of a code page, as UTF-8; empty for a
// byte it gives no character.
std::string SystemUtf8(CodePage page, uint8_t byte) {
  return text_test::SystemUtf8(static_cast<unsigned>(CodePageNumber(page)), IconvName(page).c_str(), byte);
}

class SystemCodePageTest : public testing::TestWithParam<CodePage> {};

std::string PageName(const testing::TestParamInfo<CodePage>& info) {
  return "Cp" + std::to_string(CodePageNumber(info.param));
}

// The tables were made from iconv once (tools/make-code-page-tables.sh);
// this says they still are what the system reads, entry by entry.
TEST_P(SystemCodePageTest, AgreesWithTheSystemOnEveryPrintableByte) {
  const CodePage page = GetParam();
  if (!SystemHas(page)) GTEST_SKIP() << "the system has no code page " << CodePageNumber(page);
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;  // DEL is a control code on the printer
    const std::string system = SystemUtf8(page, static_cast<uint8_t>(byte));
    const std::string ours(CodePageToUtf8(page, static_cast<uint8_t>(byte)));
    EXPECT_EQ(ours, system.empty() ? "\uFFFD" : system) << "code page " << CodePageNumber(page) << ", byte " << byte;
  }
}

TEST_P(SystemCodePageTest, EveryPrintableByteComesBackFromItsUtf8) {
  const CodePage page = GetParam();
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;
    if (CodePageToUnicode(page, static_cast<uint8_t>(byte)) == 0xFFFD) continue;
    char out[4] = {};
    const CodePageText text = Utf8ToCodePage(page, CodePageToUtf8(page, static_cast<uint8_t>(byte)), out, sizeof out);
    EXPECT_TRUE(text.Complete) << "byte " << byte;
    ASSERT_EQ(text.Length, 1u) << "byte " << byte;
    EXPECT_EQ(static_cast<uint8_t>(out[0]), byte);
  }
}

// The screen's glyphs of the control positions are the video card's, the
// same in every code page.
TEST_P(SystemCodePageTest, ControlPositionsShowThePcGlyphs) {
  for (int byte = 0; byte < 0x20; ++byte) {
    EXPECT_EQ(CodePageToUnicode(GetParam(), static_cast<uint8_t>(byte)),
              CodePageToUnicode(CodePage::k437, static_cast<uint8_t>(byte)));
  }
  EXPECT_EQ(CodePageToUnicode(GetParam(), 0x7F), U'⌂');
}

INSTANTIATE_TEST_SUITE_P(Pages, SystemCodePageTest, testing::ValuesIn(kCodePages), PageName);

TEST(CodePageTest, NumbersNameTheCodePages) {
  EXPECT_EQ(CodePageNumbered("437"), CodePage::k437);
  EXPECT_EQ(CodePageNumbered("850"), CodePage::k850);
  EXPECT_EQ(CodePageNumbered("866"), CodePage::k866);
  for (const char* wrong : {"", "85", "0850", "850 ", "1252", "cp850", "999", "+850"}) {
    EXPECT_EQ(CodePageNumbered(wrong), std::nullopt) << wrong;
  }
  std::string listed;
  for (const CodePage page : kCodePages) listed += (listed.empty() ? "" : ", ") + std::to_string(CodePageNumber(page));
  EXPECT_EQ(listed, kCodePageNumbers);
}

// Letters that differ from 437 in each code page, both ways.
TEST(CodePageTest, LettersOfTheirCountries) {
  const struct {
    CodePage Page;
    uint8_t Byte;
    const char* Utf8;
  } cases[] = {
      {CodePage::k850, 0x9B, "ø"}, {CodePage::k850, 0xD2, "Ê"}, {CodePage::k865, 0x9D, "Ø"},
      {CodePage::k865, 0x9B, "ø"}, {CodePage::k852, 0x88, "ł"}, {CodePage::k852, 0xA5, "ą"},
      {CodePage::k866, 0x80, "А"}, {CodePage::k737, 0x80, "Α"}, {CodePage::k857, 0x98, "İ"},
      {CodePage::k437, 0x9D, "¥"}, {CodePage::k437, 0x88, "ê"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageToUtf8(c.Page, c.Byte), c.Utf8) << CodePageNumber(c.Page);
    char out[4] = {};
    const CodePageText text = Utf8ToCodePage(c.Page, c.Utf8, out, sizeof out);
    ASSERT_EQ(text.Length, 1u);
    EXPECT_EQ(static_cast<uint8_t>(out[0]), c.Byte) << CodePageNumber(c.Page) << " " << c.Utf8;
  }
  char out[4] = {};
  EXPECT_FALSE(Utf8ToCodePage(CodePage::k437, "ł", out, sizeof out).Complete);
  EXPECT_EQ(static_cast<uint32_t>(Utf8ToCodePage(CodePage::k850, "ł", out, sizeof out).Missing), uint32_t{U'ł'});
}

TEST(CodePageTest, TextFromOutsideBecomesCodePage437OrQuestionMarks) {
  const struct {
    const char* Name;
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
    const CodePageText text = Utf8ToCodePage(CodePage::k437, c.Utf8, out, c.Capacity);
    EXPECT_EQ(std::string(out, text.Length), c.Bytes);
    EXPECT_EQ(text.Complete, c.Complete);
    EXPECT_EQ(static_cast<uint32_t>(text.Missing), static_cast<uint32_t>(c.Missing));
  }
}

struct GlyphCase {
  uint8_t Byte;
  char32_t Unicode;
};

void PrintTo(const GlyphCase& c, std::ostream* os) { *os << "byte " << int(c.Byte); }

class Cp437GlyphTest : public testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437GlyphTest, Maps) { EXPECT_EQ(CodePageToUnicode(CodePage::k437, GetParam().Byte), GetParam().Unicode); }

INSTANTIATE_TEST_SUITE_P(
    Glyphs, Cp437GlyphTest,
    testing::Values(GlyphCase{'A', U'A'}, GlyphCase{'~', U'~'}, GlyphCase{0x80, U'Ç'},
                    GlyphCase{0x82, U'é'}, GlyphCase{0xAB, U'½'}, GlyphCase{0xBA, U'║'},
                    GlyphCase{0xBB, U'╗'}, GlyphCase{0xBC, U'╝'}, GlyphCase{0xC8, U'╚'},
                    GlyphCase{0xC9, U'╔'}, GlyphCase{0xCD, U'═'}, GlyphCase{0xC4, U'─'},
                    GlyphCase{0xDB, U'█'}, GlyphCase{0xE1, U'ß'}, GlyphCase{0xFF, U'\u00A0'}));

}  // namespace
}  // namespace text
