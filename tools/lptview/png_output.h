// The preview as images: one PNG per sheet, white paper, black print.
#pragma once

#include <string>
#include <vector>

#include "tools/lptview/page_model.h"
#include "tools/lptview/paper.h"

namespace lptview {

// Writes every sheet at `dpi` dots per inch; returns the files written.
// Throws std::runtime_error naming the file that cannot be written.
std::vector<std::string> WritePngs(const Document& document, const Paper& paper,
                                   const std::string& prefix, int dpi);

}  // namespace lptview
