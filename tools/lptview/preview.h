// The preview of a printer stream, drawn as the options ask: the stream read
// through printout::StreamInterpreter, each sheet drawn as soon as it is
// ejected, so that a printout of any length takes the memory of one sheet
// (the plain PDF, whose page tree comes first, holds its pages' drawings).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "printout/page_model.h"
#include "tools/lptview/lptview_options.h"

namespace lptview {

struct Preview {
  std::vector<printout::SkippedCode> Skipped;  // in the order first met
  std::string Failure;  // what to say when the output could not be written, or ""
};

// Writes the preview of `stream`. The stream is read to its end even when
// the output fails early, so that every skipped code is counted; the
// output's failure is the first one met (its opening, a write, the close).
Preview WritePreview(std::string_view stream, const Options& options, Renderers renderers = kBuiltRenderers);

}  // namespace lptview
