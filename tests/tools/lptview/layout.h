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

#include "tools/lptview/page_model.h"
#include "tools/lptview/skipped_codes.h"
#include "tools/lptview/utf8.h"

namespace lptview_test {

inline std::vector<std::string> Layout(const lptview::Document& document) {
  std::vector<std::string> out;
  for (size_t s = 0; s < document.Sheets.size(); ++s) {
    for (const auto& line : document.Sheets[s].Lines) {
      for (const auto& run : line.Runs) {
        std::string text = "s" + std::to_string(s + 1) + " y" + std::to_string(line.Y) + " x" +
                           std::to_string(run.X) + " w" + std::to_string(run.Style.Advance);
        if (run.Style.Bold) text += " B";
        if (run.Style.Italic) text += " I";
        if (run.Style.Underline) text += " U";
        text += " \"" + lptview::ToUtf8(run.Text) + "\"";
        out.push_back(text);
      }
    }
  }
  return out;
}

// The warnings about skipped codes, one string each.
inline std::vector<std::string> Warnings(const lptview::Document& document) {
  std::vector<std::string> out;
  for (const auto& code : document.Skipped) out.push_back(lptview::WarningLine(code));
  return out;
}

}  // namespace lptview_test
