// Windows-1252, as Excel on Windows saves a CSV: every byte against the
// system's own table (iconv, or Windows' code page 1252).
#include "text/windows_1252.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/text/system_code_page.h"
#include "text/utf8_encoding.h"

namespace text {
namespace {

// The system's character for one Windows-1252 byte as UTF-8; "" where it has
// none (glibc's iconv leaves the five undefined bytes out) or no such table.
std::string SystemUtf8(uint8_t byte) { return text_test::SystemUtf8(1252, "WINDOWS-1252", byte); }

TEST(Windows1252Test, AgreesWithTheSystemOnEveryByte) {
  if (SystemUtf8(0x80) != "\xE2\x82\xAC") GTEST_SKIP() << "the system has no Windows-1252 (iconv or Windows)";
  for (int byte = 1; byte <= 0xFF; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    const std::string ours(EncodeUtf8(Windows1252ToUnicode(b)).View());
    const std::string system = SystemUtf8(b);
    if (system.empty()) {
      // Undefined: the C1 control of its own number, as Windows reads it.
      EXPECT_TRUE(Windows1252Undefined(b)) << "byte " << byte;
      EXPECT_EQ(static_cast<uint32_t>(Windows1252ToUnicode(b)), static_cast<uint32_t>(byte));
      continue;
    }
    EXPECT_EQ(ours, system) << "byte " << byte;
  }
}

TEST(Windows1252Test, TheLettersASpreadsheetSaves) {
  const struct {
    uint8_t Byte;
    char32_t Unicode;
  } cases[] = {{'A', U'A'}, {0xE9, U'é'}, {0xFC, U'ü'}, {0xDF, U'ß'}, {0xC7, U'Ç'},
               {0x80, U'€'}, {0x9C, U'œ'}, {0x84, U'„'}, {0xA0, U'\u00A0'}, {0xFF, U'ÿ'}};
  for (const auto& c : cases) EXPECT_EQ(Windows1252ToUnicode(c.Byte), c.Unicode) << int(c.Byte);
}

}  // namespace
}  // namespace text
