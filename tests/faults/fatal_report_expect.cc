/*
 * Reads back the two traces of a fatal store error and compares them with the expected values. The
 * error file is matched whole against one pattern and split into fields, which ExpectErrorFile
 * then checks. The dumped screen is checked by column, not by byte: a row is decoded from UTF-8 to
 * one code point per column, cut, and encoded again, so that box-drawing characters of several
 * bytes do not shift the positions.
 */
#include "tests/faults/fatal_report_expect.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/test_env.h"

namespace faults {

std::optional<ErrorFile> ReadErrorFile(const std::string& path) {
  if (!testing_support::FileExists(path)) return std::nullopt;
  const std::string text = testing_support::ReadFile(path);
  ErrorFile report;
  // Six lines: the time stamp, empty, the error, empty, the file, the record.
  static const std::regex kForm(
      "(Record Store Fatal Error generated at  [0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2} [0-9]{1,2}/[0-9]{1,2}/[0-9]{4})\r\n"
      "\r\n"
      "Error ([0-9]+): (.*)\r\n"
      "\r\n"
      "File: (.*)\r\n"
      "Record: (-?[0-9]+)\r\n");
  std::smatch m;
  // In this regex grammar a dot matches neither CR nor LF, so no field can run on into the next
  // line. A file with another explanation counts as malformed too.
  if (!std::regex_match(text, m, kForm) || m[3] != kExplanation) {
    report.Malformed = text.empty() ? std::string("(empty)") : text;
    return report;
  }
  report.FirstLine = m[1];
  report.Code = std::stoi(m[2]);
  report.File = m[4];
  report.Record = std::stoll(m[5]);
  return report;
}

void ExpectErrorFile(const std::string& path, int code, const std::string& file, int64_t record) {
  const std::optional<ErrorFile> report = ReadErrorFile(path);
  // The ASSERTs leave this function at once, so the report is not dereferenced when absent, nor
  // compared when malformed.
  ASSERT_TRUE(report.has_value()) << path << " was not written";
  ASSERT_EQ(report->Malformed, "") << path << " has not the form of a report";
  EXPECT_EQ(report->Code, code);
  EXPECT_EQ(report->File, file);
  EXPECT_EQ(report->Record, record);
}

std::u32string Columns(const std::string& row) {
  std::u32string columns;
  for (size_t i = 0; i < row.size();) {
    const auto lead = static_cast<unsigned char>(row[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits. For ╔, the bytes E2 95 94: length 3, mask 0x0F,
    // c = 2; the loop then gives 0x95 and at last 0x2554.
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < row.size(); ++k) c = c << 6 | (static_cast<unsigned char>(row[i + k]) & 0x3F);
    columns.push_back(c);
    i += static_cast<size_t>(length);
  }
  // Pads only; a row longer than 80 keeps its extra columns.
  if (columns.size() < 80) columns.resize(80, U' ');
  return columns;
}

namespace {

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string ColumnText(const std::string& row, int first, int length) {
  const std::u32string columns = Columns(row);
  // Columns count from 1. The check keeps substr from throwing on a start past the end; a length
  // past the end is merely clipped.
  if (first < 1 || static_cast<size_t>(first - 1) >= columns.size()) return "";
  return Utf8(std::u32string_view(columns).substr(static_cast<size_t>(first - 1), static_cast<size_t>(length)));
}

void ExpectErrorBox(const std::vector<std::string>& rows, int code, InfoLine info) {
  ASSERT_EQ(rows.size(), 25u) << "no screen dump";
  auto row = [&rows](int n) { return rows[static_cast<size_t>(n - 1)]; };

  // The frame: columns 5..75, rows 18..23, the title centred in the top line.
  EXPECT_EQ(ColumnText(row(18), 5, 24), "╔═══════════════════════") << row(18);
  EXPECT_EQ(ColumnText(row(18), 29, 20), " Record Store Error ") << row(18);
  EXPECT_EQ(ColumnText(row(18), 75, 1), "╗") << row(18);
  EXPECT_EQ(ColumnText(row(23), 5, 1), "╚") << row(23);
  EXPECT_EQ(ColumnText(row(23), 75, 1), "╝") << row(23);

  // Between the frame's two sides lie 69 columns: two blanks and 67 for text and padding, which
  // the error must not exceed. Code 103 makes 62 characters, so 5 blanks follow.
  const std::string error = std::to_string(code) + ": " + kExplanation;
  // Two blank columns inside the frame, then the code from column 8.
  const std::string errorRow = "║  " + error + std::string(67 - error.size(), ' ') + "║";
  EXPECT_EQ(ColumnText(row(20), 5, 71), errorRow) << "the error row";

  const bool written = info == InfoLine::ReportWritten;
  const std::string text = written ? std::string("See ") + kErrorFileName + " for more information"
                                   : std::string("Could not create error file ") + kErrorFileName;
  const int column = written ? 21 : 20;
  EXPECT_EQ(ColumnText(row(22), 5, 1), "║") << row(22);
  EXPECT_EQ(ColumnText(row(22), 6, column - 6), std::string(static_cast<size_t>(column - 6), ' ')) << row(22);
  EXPECT_EQ(ColumnText(row(22), column, static_cast<int>(text.size())), text) << row(22);
  EXPECT_EQ(ColumnText(row(22), 75, 1), "║") << row(22);
}

}  // namespace faults
