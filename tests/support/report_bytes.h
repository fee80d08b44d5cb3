// Comparing what a report program sent to its printer with the bytes a test
// built: control bytes shown escaped, and on a mismatch the first line that
// differs, so that a failure reads as a pair of printed lines.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// Printable ASCII as it is (a backslash doubled to \x5C), every other byte
// as \xNN.
std::string Visible(const std::string& bytes);

// Equal bytes, or a failure naming the sizes, the first differing byte and
// the line (LF-ended) it lies in, expected and actual, shown by Visible.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

}  // namespace testing_support
