// The preview's text as UTF-8.
#include "printout/utf8.h"

#include <gtest/gtest.h>

namespace {

// U+00BD, for instance, splits into 0xC0 | 0x02 and 0x80 | 0x3D, giving C2 BD.
TEST(Utf8Test, EncodesEachLength) {
  EXPECT_EQ(printout::ToUtf8(U"A"), "A");
  EXPECT_EQ(printout::ToUtf8(U"½"), "\xC2\xBD");
  EXPECT_EQ(printout::ToUtf8(U"╔"), "\xE2\x95\x94");
  EXPECT_EQ(printout::ToUtf8(U"\U0001F5A8"), "\xF0\x9F\x96\xA8");
}

}  // namespace
