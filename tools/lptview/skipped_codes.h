// The control codes a preview could not show, counted per code, and the one
// warning line each of them gets.
#pragma once

#include <string>
#include <vector>

#include "tools/lptview/page_model.h"

namespace lptview {

class SkippedCodes {
 public:
  void Add(const std::string& name, const std::string& reason);
  // In the order each was first met.
  const std::vector<SkippedCode>& Codes() const { return codes_; }

 private:
  std::vector<SkippedCode> codes_;
};

// "lptview: skipped 3 x ESC q (unknown)", without a line end.
std::string WarningLine(const SkippedCode& code);

}  // namespace lptview
