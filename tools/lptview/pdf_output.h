// The preview as a PDF: one page the size of the paper per sheet, the text
// drawn with a real font so that it can be selected, searched and extracted.
#pragma once

#include <string>

#include "tools/lptview/page_model.h"
#include "tools/lptview/paper.h"

namespace lptview {

// Writes the PDF to the file `path`, or to standard output when `path` is
// "-". Throws std::runtime_error naming the file, or standard output, when
// it cannot be written whole.
void WritePdf(const Document& document, const Paper& paper, const std::string& path);

}  // namespace lptview
