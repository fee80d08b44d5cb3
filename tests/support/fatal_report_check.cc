/*
 * Checks the two traces of a fatal error: the report file and the box drawn on the screen. One
 * group of functions builds the expected text from an error code, and the other parses a report or
 * cuts columns out of a screen row, so that the Expect functions can compare the two. File and box
 * take their message from FatalMessage, which keeps the expectations in step. Screen rows are
 * UTF-8, so they are decoded to one element per column before any position is used.
 */
#include "tests/support/fatal_report_check.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/test_env.h"

namespace testing_support {

std::string FatalExplanation(int code) { return code == kNameClashCode ? kNameClashExplanation : kFatalExplanation; }

std::string FatalMessage(int code) { return std::to_string(code) + ": " + FatalExplanation(code); }

// Has no time stamp, so it can be compared with what WithoutTimeLine leaves of a real report.
std::string ReportBody(int code, const std::string& file, int64_t record) {
  return "Error " + FatalMessage(code) + "\r\n\r\nFile: " + file + "\r\nRecord: " + std::to_string(record) + "\r\n";
}

// Drops the stamp and the empty line after it, leaving text that begins with "Error". Text with
// fewer than two line ends comes back whole, so a failed comparison shows it.
std::string WithoutTimeLine(const std::string& errorFile) {
  const size_t first = errorFile.find("\r\n");
  if (first == std::string::npos) return errorFile;
  const size_t second = errorFile.find("\r\n", first + 2);
  return second == std::string::npos ? errorFile : errorFile.substr(second + 2);
}

// Gives nullopt for a missing file and sets Malformed for one of another form; the other fields
// are filled only when the whole text matches.
std::optional<ErrorFile> ReadErrorFile(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  const std::string text = ReadFile(path);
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
  // The explanation is compared only after the match, as m[2] holds no number before it. A known
  // form with the wrong wording for its code counts as malformed too.
  if (!std::regex_match(text, m, kForm) || m[3] != FatalExplanation(std::stoi(m[2]))) {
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
  // The two ASSERTs come first: the fields may be read only when the report exists and was parsed.
  const std::optional<ErrorFile> report = ReadErrorFile(path);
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
    // The lead byte decides the length and the mask keeps its payload bits: 0x1F for two bytes,
    // 0x0F for three, 0x07 for four. The bytes E2 95 91 thus give U+2551, one column. A sequence
    // cut off by the end of the row is decoded from the bytes there are.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < row.size(); ++k) c = c << 6 | (static_cast<unsigned char>(row[i + k]) & 0x3F);
    columns.push_back(c);
    i += static_cast<size_t>(length);
  }
  // Short rows are filled with blanks to the 80 columns of the screen; longer ones stay as they
  // are.
  if (columns.size() < 80) columns.resize(80, U' ');
  return columns;
}

namespace {

// Turns columns back into the bytes the expected rows are written in. Three bytes, enough up to
// U+FFFF, cover the box-drawing characters.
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

// Takes a string because a box character is three bytes long and cannot be repeated as a char.
std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// The box spans columns 5..75: a frame column each side and 69 inside.
constexpr int kBoxLeft = 5;
constexpr int kBoxRight = 75;
constexpr int kBoxInside = kBoxRight - kBoxLeft - 1;
static_assert(kBoxInside == 69);
constexpr char kTitle[] = " Record Store Error ";
// The title stands from column 29.
constexpr int kRuleBeforeTitle = 29 - kBoxLeft - 1;
// sizeof counts the terminating zero, hence the - 1: 69 - 23 - 20 = 26.
constexpr int kRuleAfterTitle = kBoxInside - kRuleBeforeTitle - (sizeof kTitle - 1);
static_assert(kRuleBeforeTitle == 23 && kRuleAfterTitle == 26);

// A row inside the frame with `text` from screen column `column`.
std::string InsideRow(int column, const std::string& text) {
  // Column 8 gives 8 - 5 - 1 = 2 blanks before the text. The column must be at least 6, and the
  // text must be ASCII and fit inside the frame, as the padding is worked out from its size in
  // bytes.
  const std::string inside = std::string(static_cast<size_t>(column - kBoxLeft - 1), ' ') + text;
  return "║" + inside + std::string(kBoxInside - inside.size(), ' ') + "║";
}

}  // namespace

// Columns count from 1. A start outside the row gives an empty string, and a length past its end
// is cut there.
std::string ColumnText(const std::string& row, int first, int length) {
  const std::u32string columns = Columns(row);
  if (first < 1 || static_cast<size_t>(first - 1) >= columns.size()) return "";
  return Utf8(std::u32string_view(columns).substr(static_cast<size_t>(first - 1), static_cast<size_t>(length)));
}

std::vector<std::string> ErrorBoxRows(int code, InfoLine info) {
  const bool written = info == InfoLine::kReportWritten;
  const std::string infoText = written ? std::string("See ") + kErrorFileName + " for more information"
                                       : std::string("Could not create error file ") + kErrorFileName;
  return {
      "╔" + Repeat("═", kRuleBeforeTitle) + kTitle + Repeat("═", kRuleAfterTitle) + "╗",
      InsideRow(kBoxLeft + 1, ""),
      InsideRow(8, FatalMessage(code)),
      InsideRow(kBoxLeft + 1, ""),
      InsideRow(written ? 21 : 20, infoText),
      "╚" + Repeat("═", kBoxInside) + "╝",
  };
}

void ExpectErrorBox(const std::vector<std::string>& rows, int code, InfoLine info) {
  // Must stop the check on a mismatch, since the loop reads rows 18 to 23 without testing the
  // bounds.
  ASSERT_EQ(rows.size(), 25u) << "no screen dump";
  const std::vector<std::string> box = ErrorBoxRows(code, info);
  constexpr int kTopRow = 18;
  for (size_t i = 0; i < box.size(); ++i) {
    const std::string& row = rows[kTopRow - 1 + i];
    // Compares the 71 columns from 5 to 75, frame included; what stands beside the box does not
    // matter.
    EXPECT_EQ(ColumnText(row, kBoxLeft, kBoxInside + 2), box[i]) << "screen row " << kTopRow + i << ": " << row;
  }
}

}  // namespace testing_support
