// The control codes a preview could not show, counted per code, and the one
// warning line each of them gets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "printout/page_model.h"

namespace printout {

class SkippedCodes {
 public:
  // Counts one more of `name` for `reason`; only a code not met before
  // costs storage.
  void Add(std::string_view name, std::string_view reason);
  // In the order each was first met.
  const std::vector<SkippedCode>& Codes() const { return codes_; }

 private:
  std::vector<SkippedCode> codes_;
};

// "lptview: skipped 3 x ESC q (unknown)" for `program` "lptview", without a
// line end.
std::string WarningLine(std::string_view program, const SkippedCode& code);

}  // namespace printout
