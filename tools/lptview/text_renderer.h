// The plain-text form of a preview: the printed characters, UTF-8, one text
// line per printed line (lines the paper was only fed past are empty lines),
// and between two sheets a line holding just a form feed ("\f\n").
//
// Characters take one text column each, whatever their pitch; a gap between
// characters becomes as many blanks as the cells it would hold. Where
// characters were struck over one another (carriage return, backspace), the
// first one printed in the cell stays, unless it was a blank.
#pragma once

#include <string>

#include "tools/lptview/page_model.h"

namespace lptview {

std::string LineText(const PrintedLine& line);

std::string RenderText(const Document& document);

}  // namespace lptview
