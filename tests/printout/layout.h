// The page model written out one run a line, so that a test can state what
// lands where on the paper:
//
//   "s1 y180 x0 w108 B U \"Total\""
//
// sheet (from 1), line position, run position and cell width in units of
// 1/1080 inch, then B, I and U for bold, italic and underline, then the text.
#pragma once

#include <string>
#include <vector>

#include "printout/page_model.h"
#include "printout/skipped_codes.h"
#include "printout/utf8.h"
#include "tests/printout/collected_sheets.h"

namespace printout_test {

inline std::vector<std::string> Layout(const Printout& document) {
  std::vector<std::string> out;
  for (size_t s = 0; s < document.Sheets.size(); ++s) {
    for (const auto& line : document.Sheets[s].Lines()) {
      for (const auto& run : document.Sheets[s].Runs(line)) {
        std::string text = "s" + std::to_string(s + 1) + " y" + std::to_string(line.Y) + " x" +
                           std::to_string(run.X) + " w" + std::to_string(run.Style.Advance);
        if (run.Style.Bold) text += " B";
        if (run.Style.Italic) text += " I";
        if (run.Style.Underline) text += " U";
        text += " \"" + printout::ToUtf8(document.Sheets[s].Text(run)) + "\"";
        out.push_back(text);
      }
    }
  }
  return out;
}

// The warnings about skipped codes, one string each.
inline std::vector<std::string> Warnings(const Printout& document) {
  std::vector<std::string> out;
  for (const auto& code : document.Skipped) out.push_back(printout::WarningLine("lptview", code));
  return out;
}

}  // namespace printout_test
