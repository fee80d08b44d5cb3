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

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "printout/byte_sink.h"
#include "printout/page_model.h"
#include "printout/paper.h"
#include "printout/sheet_sink.h"

namespace printout {

// The page tree, which names every page, comes first in the file: the
// pages' drawings are held until Finish writes the file whole into the sink.
class PlainPdfSheets : public SheetSink {
 public:
  // `creator` is the PDF's Creator and Producer ("lptview"). `paper` and
  // `out` outlive it.
  PlainPdfSheets(const Paper& paper, ByteSink& out, std::string_view creator)
      : paper_(paper), out_(out), creator_(creator) {}

  void TakeSheet(const Sheet& sheet) override;
  // Writes the PDF: the first failure of the writes, or success.
  base::Status Finish();

 private:
  const Paper& paper_;
  ByteSink& out_;
  std::string creator_;
  std::string contents_;           // every page's drawing, one after another
  std::vector<size_t> pageEnds_;   // where each page's drawing ends in `contents_`
  std::string underlines_;
};

}  // namespace printout
