/*
 * Tallies skipped codes and words the warning for each.
 */
#include "printout/skipped_codes.h"

namespace printout {

void SkippedCodes::Add(std::string_view name, std::string_view reason) {
  // Name and reason must both match: one name with two reasons makes two entries, hence two
  // warnings.
  for (auto& code : codes_) {
    if (code.Name == name && code.Reason == reason) {
      ++code.Count;
      return;
    }
  }
  codes_.push_back(SkippedCode{std::string(name), std::string(reason), 1});
}

std::string WarningLine(std::string_view program, const SkippedCode& code) {
  return std::string(program) + ": skipped " + std::to_string(code.Count) + " x " + code.Name + " (" +
         code.Reason + ")";
}

}  // namespace printout
