// Whole numbers as decimal text: DecimalText, and DigitsBefore, which the
// printed quantities and the screen's progress fields write in place.
#include "text/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace text {
namespace {

// Every length from one digit to twenty, each side of a pair boundary, and
// the digits written right up to the end given, nothing after it.
TEST(DecimalTextTest, DigitsBeforeWritesEveryLength) {
  std::vector<uint64_t> values = {0, 7, 9, 10, 99, 100, 101, 999, 1000, 65535, std::numeric_limits<uint64_t>::max()};
  for (uint64_t p = 10; p <= 1'000'000'000'000'000'000u; p *= 10) values.insert(values.end(), {p - 1, p, p + 1});
  for (uint64_t value : values) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    char* const end = buffer + 24;
    const char* begin = DigitsBefore(end, value);
    EXPECT_EQ(std::string_view(begin, static_cast<size_t>(end - begin)), std::to_string(value));
    EXPECT_EQ(std::string_view(end, 8), "########") << value;
    EXPECT_EQ(std::string(DecimalText(value).View()), std::to_string(value));
    // The same digits from a 32-bit number, whose division is a 32-bit one.
    if (value <= std::numeric_limits<uint32_t>::max()) {
      const char* begin32 = DigitsBefore(end, static_cast<uint32_t>(value));
      EXPECT_EQ(std::string_view(begin32, static_cast<size_t>(end - begin32)), std::to_string(value));
    }
  }
  EXPECT_EQ(DecimalText(std::numeric_limits<int64_t>::min()).View(), "-9223372036854775808");
}

}  // namespace
}  // namespace text
