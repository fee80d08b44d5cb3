/*
 * Tallies skipped codes by name and reason together, using a linear search, so one name with two
 * reasons gets two entries and two warning lines.
 */
#include "tools/lptview/skipped_codes.h"

namespace lptview {

void SkippedCodes::Add(const std::string& name, const std::string& reason) {
  for (auto& code : codes_) {
    if (code.Name == name && code.Reason == reason) {
      ++code.Count;
      return;
    }
  }
  codes_.push_back(SkippedCode{name, reason, 1});
}

std::string WarningLine(const SkippedCode& code) {
  return "lptview: skipped " + std::to_string(code.Count) + " x " + code.Name + " (" +
         code.Reason + ")";
}

}  // namespace lptview
