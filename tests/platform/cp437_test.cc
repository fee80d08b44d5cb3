/*
 * Checks Cp437ToUtf8 from two sides: sampled codes must give exact UTF-8 strings, and the codes 1
 * to 255 must give non-empty strings that all differ.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/console.h"

namespace platform {
namespace {

TEST(Cp437Test, GlyphsOfTheCodePage) {
  struct Case {
    // An int prints as a number in the failure message, where a uint8_t would print as a
    // character.
    int code;
    const char* utf8;
  };
  const Case cases[] = {
      {0, " "},    {1, "☺"},    {3, "♥"},    {7, "•"},    {13, "♪"},   {31, "▼"},   {32, " "},
      {'A', "A"},  {'~', "~"},  {127, "⌂"},  {128, "Ç"},  {155, "¢"},  {158, "₧"},  {169, "⌐"},
      {176, "░"},  {179, "│"},  {186, "║"},  {187, "╗"},  {188, "╝"},  {196, "─"},  {200, "╚"},
      {201, "╔"},  {205, "═"},  {206, "╬"},  {219, "█"},  {224, "α"},  {225, "ß"},  {230, "µ"},
      {236, "∞"},  {249, "∙"},  {250, "·"},  {253, "²"},  {254, "■"},  {255, "\u00A0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUtf8(static_cast<uint8_t>(c.code)), c.utf8) << c.code;
}

// A glyph entered twice in the table is a glyph missing elsewhere.
TEST(Cp437Test, EveryCodeButZeroHasItsOwnGlyph) {
  std::set<std::string> seen;
  // Code 0 is left out because it gives a space, as 32 does, and would count as a repeat.
  for (int code = 1; code < 256; ++code) {
    std::string glyph(Cp437ToUtf8(static_cast<uint8_t>(code)));
    EXPECT_FALSE(glyph.empty()) << code;
    EXPECT_TRUE(seen.insert(glyph).second) << code << " repeats " << glyph;
  }
}

}  // namespace
}  // namespace platform
