/*
 * Turns printer bytes into readable text and compares that text with a golden file, or writes the
 * file when updating. MatchesGolden drives the rest: ShownControls makes the text, UpdatingGoldens
 * picks writing or comparing, and SameBytes judges the result.
 */
#include "tests/support/golden_printout.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/report_bytes.h"
#include "tests/support/test_env.h"

namespace testing_support {

namespace {

// The name in angle brackets of a byte that does not stand for itself.
std::string Named(unsigned char c) {
  switch (c) {
    // Doubling keeps the text reversible: the printed characters "<ESC>" show as "<<ESC>", while
    // the byte 0x1B shows as "<ESC>".
    case '<': return "<<";
    case 0x00: return "<NUL>";
    case 0x0C: return "<FF>";
    case 0x0D: return "<CR>";
    case 0x0F: return "<SI>";
    case 0x1B: return "<ESC>";
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "<x%02X>", c);
  return hex;
}

}  // namespace

std::string ShownControls(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    const bool plain = c == '\n' || (c >= 0x20 && c < 0x7F && c != '<');
    out += plain ? std::string(1, static_cast<char>(c)) : Named(c);
  }
  return out;
}

std::vector<std::string> PrintedPages(const std::string& printed) {
  std::vector<std::string> pages;
  size_t start = 0;
  // A form feed ends a page and is dropped. "A\fB\f" gives "A", "B" and an empty last page, and
  // empty input gives one empty page.
  for (size_t ff; (ff = printed.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(printed.substr(start, ff - start));
  pages.push_back(printed.substr(start));
  return pages;
}

bool UpdatingGoldens() {
  const char* update = std::getenv("STOCK_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

testing::AssertionResult MatchesGolden(const std::string& printed, const std::string& path,
                                       const std::vector<std::pair<std::string, std::string>>& replacements) {
  const std::string shown = ShownControls(printed);
  // With replacements the comparison runs even when updating, as this printout holds values that
  // differ from those the file is meant to keep.
  if (UpdatingGoldens() && replacements.empty()) {
    WriteFile(path, shown);
    return testing::AssertionSuccess();
  }
  if (!FileExists(path)) return testing::AssertionFailure() << path << " is missing (STOCK_UPDATE_GOLDEN=1 writes it)";
  std::string golden = ReadFile(path);
  for (const auto& [from, to] : replacements) {
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again. Pairs apply in order, each to the result of the one before.
    for (size_t at = 0; (at = golden.find(from, at)) != std::string::npos; at += to.size()) golden.replace(at, from.size(), to);
  }
  testing::AssertionResult same = SameBytes(shown, golden);
  if (!same) same << "\n  (golden file " << path << ")";
  return same;
}

}  // namespace testing_support
