// The preview as a PDF: one page the size of the paper per sheet, the text
// drawn with a real font so that it can be selected, searched and extracted.
#pragma once

#include <string>

#include "tools/lptview/page_model.h"
#include "tools/lptview/paper.h"

namespace lptview {

// Throws std::runtime_error naming the file when it cannot be written.
void WritePdf(const Document& document, const Paper& paper, const std::string& path);

}  // namespace lptview
