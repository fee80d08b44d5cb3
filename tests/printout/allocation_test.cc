// Once the first sheets have sized the storage, the interpreter and the text
// form allocate nothing for a line or a sheet: every operator new of the
// program is counted while more sheets go through. A program of its own,
// since it replaces the global operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "printout/byte_sink.h"
#include "printout/interpreter.h"
#include "printout/paper.h"
#include "printout/text_sheets.h"

namespace {

bool Counting = false;
long Allocations = 0;

void* Allocate(std::size_t size) {
  if (Counting) ++Allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (Counting) ++Allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (Counting) ++Allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A report's sheet as the programs print it: the printer reset, a bold
// heading, tab stops, condensed lines of columns with underlined totals and
// struck-over characters, a skipped code, then the form feed.
std::string ReportSheet(int number) {
  using namespace std::string_literals;
  std::string sheet = "\x1b@\x1b" "C\x42\x1b" "E   PHYSICAL INVENTORY   page "s + std::to_string(number) + "\x1b" "F\r\n";
  sheet += "\x1b" "D\x0a\x28\x3c\x00\x0f"s;
  for (int line = 0; line < 58; ++line) {
    sheet += "ITEM" + std::to_string(10000 + line) + "\tWIDGET ASSEMBLY\t" + std::to_string(line * 7) +
             "\t\x1b-\x01" "EACH\x1b-\x00\r____\r\n"s;
  }
  sheet += "\x12\x1bW\x01TOTAL\x1bW\x00\x0c"s;
  return sheet;
}

TEST(AllocationTest, NonePerLineOrSheetOnceTheStorageIsSized) {
  printout::CountingSink out;
  printout::TextSheets text(out);
  const printout::Paper paper = printout::FanfoldPaper();
  printout::StreamInterpreter interpreter(paper, printout::PrintHead::kNinePin, text);
  std::string sheets;
  for (int number = 1; number <= 3; ++number) sheets += ReportSheet(number);
  std::string more;
  for (int number = 4; number <= 40; ++number) more += ReportSheet(number % 4 + 1);
  // In pieces as a pipe hands them over, commands split across them.
  const auto feed = [&interpreter](std::string_view stream) {
    for (size_t at = 0; at < stream.size(); at += 1000) interpreter.Feed(stream.substr(at, 1000));
  };
  feed(sheets);
  const size_t before = out.Total;

  Counting = true;
  feed(more);
  Counting = false;

  EXPECT_EQ(Allocations, 0);
  EXPECT_GT(out.Total, before + 37 * 58 * 30);  // the sheets did go out
  interpreter.Finish();
  ASSERT_EQ(interpreter.Skipped().size(), 1u);
  EXPECT_EQ(interpreter.Skipped()[0].Count, 40);
}

}  // namespace
