/*
 * Turns a target's broken invariant into a message and an abort, and prints a command's lines on
 * request.
 */
#include "tests/fuzz/fuzz_targets.h"

#include <cstdio>
#include <cstdlib>

#include "tools/stockdb/database/said_lines.h"

namespace fuzzing {

void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: broken: %s\n", what);
  std::abort();
}

void SayWhenAsked(const stockdb::SaidLines& said) {
  // Read once, at the first call, so setting it later changes nothing; an empty value also counts
  // as set.
  static const bool asked = std::getenv("STOCK_FUZZ_SAY") != nullptr;
  if (!asked) return;
  for (const stockdb::SaidLine& line : said.Lines) std::fprintf(stderr, "%s\n", line.Text.c_str());
}

}  // namespace fuzzing
