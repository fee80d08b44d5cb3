// The plain PDF read as a PDF reader reads it: from the end, through the
// cross-reference table to every object, the pages counted in the page tree
// and each stream as long as it says; and its characters in Windows Latin 1.
// (What a PDF reader makes of the text: plain_pdf_reading_test.cc.)
#include "printout/plain_pdf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/named_case.h"
#include "printout/paper.h"
#include "printout/win_ansi.h"
#include "tests/printout/collected_sheets.h"

namespace {

using printout::FanfoldPaper;
using printout::RunStyle;
using printout::Sheet;
using printout_test::PlainPdf;
using printout_test::SheetOf;
using testing_support::PrintTo;

Sheet OneLine(std::u32string text, RunStyle style = RunStyle{}) {
  return SheetOf({{0, {{0, style, std::move(text)}}}});
}

// The number after `key` in `text` from `from`, or -1.
long NumberAfter(const std::string& text, const std::string& key, size_t from = 0) {
  const size_t at = text.find(key, from);
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

// What a reader finds by following the file's table: the objects each
// entry points at, checked to start there, and every stream's data checked
// to be as long as its /Length. Fails the test on the first thing that
// does not hold.
std::vector<std::string> ObjectsByTable(const std::string& pdf) {
  std::vector<std::string> objects;
  const size_t startxref = pdf.rfind("startxref\n");
  if (startxref == std::string::npos) {
    ADD_FAILURE() << "no startxref";
    return objects;
  }
  const size_t table = static_cast<size_t>(NumberAfter(pdf, "startxref\n", startxref));
  if (pdf.compare(table, 7, "xref\n0 ") != 0) {
    ADD_FAILURE() << "startxref " << table << " is not the table";
    return objects;
  }
  const long size = NumberAfter(pdf, "xref\n0 ", table);
  EXPECT_EQ(NumberAfter(pdf, "/Size ", table), size);
  const size_t entries = pdf.find('\n', table + 7) + 1;
  EXPECT_EQ(pdf.compare(entries, 20, "0000000000 65535 f \n"), 0);
  for (long number = 1; number < size; ++number) {
    const std::string entry = pdf.substr(entries + 20 * static_cast<size_t>(number), 20);
    EXPECT_EQ(entry.substr(10), " 00000 n \n") << "entry " << number;
    const size_t offset = std::strtoul(entry.c_str(), nullptr, 10);
    const std::string head = std::to_string(number) + " 0 obj\n";
    EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << number << " is not at " << offset;
    const size_t end = pdf.find("\nendobj\n", offset);
    std::string object = pdf.substr(offset + head.size(), end - offset - head.size());
    if (const size_t data = object.find(">>\nstream\n"); data != std::string::npos) {
      const long length = NumberAfter(object, "/Length ");
      EXPECT_EQ(object.substr(data + 10 + static_cast<size_t>(length)), "\nendstream") << "object " << number;
    }
    objects.push_back(std::move(object));
  }
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  return objects;
}

struct SheetsCase {
  const char* Name;
  std::vector<Sheet> Sheets;
};

class PlainPdfStructureTest : public testing::TestWithParam<SheetsCase> {};

TEST_P(PlainPdfStructureTest, TableLeadsToEveryObjectAndPage) {
  const std::string pdf = PlainPdf(GetParam().Sheets, FanfoldPaper());
  ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
  const std::vector<std::string> objects = ObjectsByTable(pdf);
  ASSERT_FALSE(objects.empty());
  const long root = NumberAfter(pdf, "/Root ", pdf.rfind("trailer"));
  ASSERT_GT(root, 0);
  ASSERT_LE(root, static_cast<long>(objects.size()));
  const long tree = NumberAfter(objects[static_cast<size_t>(root) - 1], "/Pages ");
  ASSERT_GT(tree, 0);
  EXPECT_EQ(NumberAfter(objects[static_cast<size_t>(tree) - 1], "/Count "),
            static_cast<long>(GetParam().Sheets.size()));
  int pages = 0;
  for (const std::string& object : objects) {
    if (object.find("/Type /Page ") != std::string::npos) {
      ++pages;
      EXPECT_NE(object.find("/MediaBox [0 0 612 792]"), std::string::npos) << object;
    }
  }
  EXPECT_EQ(pages, static_cast<int>(GetParam().Sheets.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PlainPdfStructureTest,
    testing::Values(SheetsCase{"BlankSheet", {Sheet{}}},
                    SheetsCase{"OneLine", {OneLine(U"Hello")}},
                    SheetsCase{"ThreeSheetsOneBlank",
                               {OneLine(U"First"), Sheet{}, OneLine(U"Third (last)", RunStyle{63, true, true, true})}}),
    testing_support::CaseName());

// What lands between the parentheses of a PDF string for each character:
// the characters that would end the string escaped, Windows Latin 1 beyond
// ASCII in octal, and '?' for what Courier cannot show.
struct StringCase {
  const char* Name;
  std::u32string Text;
  std::string Written;
};

class PlainPdfStringTest : public testing::TestWithParam<StringCase> {};

TEST_P(PlainPdfStringTest, WritesTheCharacters) {
  const std::string pdf = PlainPdf({OneLine(GetParam().Text)}, FanfoldPaper());
  EXPECT_NE(pdf.find(" Tm (" + GetParam().Written + ") Tj\n"), std::string::npos) << pdf;
}

INSTANTIATE_TEST_SUITE_P(
    Characters, PlainPdfStringTest,
    testing::Values(StringCase{"Ascii", U"Total 12.50", "Total 12.50"},
                    StringCase{"Parentheses", U"(x) a\\b", "\\(x\\) a\\\\b"},
                    StringCase{"LatinOne", U"Café ½", "Caf\\351 \\275"},
                    StringCase{"WindowsMarks", U"€–•", "\\200\\226\\225"},
                    StringCase{"FrameAndGreek", U"╔═╗ αβ ≥", "??? ?? ?"}),
    testing_support::CaseName());

struct WinAnsiCase {
  const char* Name;
  char32_t Character;
  unsigned char Byte;
};

class WinAnsiTest : public testing::TestWithParam<WinAnsiCase> {};

TEST_P(WinAnsiTest, EncodesOrStandsIn) { EXPECT_EQ(printout::WinAnsiByte(GetParam().Character), GetParam().Byte); }

INSTANTIATE_TEST_SUITE_P(
    Characters, WinAnsiTest,
    testing::Values(WinAnsiCase{"Tilde", U'~', '~'}, WinAnsiCase{"Delete", U'\x7F', '?'},
                    WinAnsiCase{"Euro", U'€', 0x80}, WinAnsiCase{"YDieresis", U'Ÿ', 0x9F},
                    WinAnsiCase{"UnusedC1", U'\x81', '?'}, WinAnsiCase{"NoBreakSpace", U'\xA0', ' '},
                    WinAnsiCase{"SharpS", U'ß', 0xDF}, WinAnsiCase{"SmallYDieresis", U'ÿ', 0xFF},
                    WinAnsiCase{"PesetaSign", U'₧', '?'}, WinAnsiCase{"FullBlock", U'█', '?'},
                    WinAnsiCase{"Control", U'\x1B', '?'}),
    testing_support::CaseName());

}  // namespace
