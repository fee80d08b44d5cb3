// The preview as a PDF written here, without cairo (the Windows build has
// none): one page the size of the paper per sheet, the text in the four
// Courier faces every PDF reader holds (regular, bold, oblique, bold
// oblique), so nothing is embedded and the text stays selectable and
// searchable.
//
// Every character lands on the cell the cairo form puts it on: Courier's
// characters are all 0.6 em wide, and each run is stretched or squeezed
// horizontally (Tz) to its cell width, condensed and double width alike.
// Underline is a line under the cells. The fonts take Windows Latin 1
// (win_ansi.h); a character outside it is drawn as '?'.
#pragma once

#include <string>

#include "tools/lptview/page_model.h"
#include "tools/lptview/paper.h"

namespace lptview {

// The bytes of the PDF.
std::string PlainPdf(const Document& document, const Paper& paper);

// Writes the PDF to the file `path`, or to standard output when `path` is
// "-". Throws std::runtime_error naming the file, or standard output, when
// it cannot be written whole.
void WritePlainPdf(const Document& document, const Paper& paper, const std::string& path);

}  // namespace lptview
