/*
 * Finds the first byte at which two strings differ and shows the line around it, escaped, in a
 * gtest failure.
 */
#include "tests/support/report_bytes.h"

#include <cstdio>

namespace testing_support {

std::string Visible(const std::string& bytes) {
  std::string out;
  // Unsigned, so that byte 0xE9 prints as E9: a negative char would be widened to an int and print
  // as FFFFFFE9.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  size_t at = 0;
  int line = 1;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
    if (actual[at] == '\n') ++line;
    ++at;
  }
  // The search starts before the differing byte, so a differing LF still belongs to the line it
  // ends. For actual "A\nBC" and expected "A\nBD", at is 3, the LF is found at 1 and both lines
  // are shown from byte 2.
  const size_t start = actual.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = (start == std::string::npos || at == 0) ? 0 : start + 1;
  auto lineAt = [from](const std::string& s) {
    if (from >= s.size()) return std::string("(end)");
    const size_t end = s.find('\n', from);
    return Visible(s.substr(from, end == std::string::npos ? std::string::npos : end - from + 1));
  };
  return testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size()
                                     << "; first difference at byte " << at << ", line " << line
                                     << "\n  expected: " << lineAt(expected) << "\n  actual:   " << lineAt(actual);
}

}  // namespace testing_support
