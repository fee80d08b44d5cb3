// A printout as a PDF drawn by cairo: one page the size of the paper per
// sheet, the text drawn with a real font so that it can be selected,
// searched and extracted. cairo's PDF goes into a ByteSink as the pages are
// drawn: each sheet's page is out before the next sheet comes (the fonts'
// subsets and the file's table come at Finish).
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

#include "base/status.h"
#include "printout/byte_sink.h"
#include "printout/cairo_byte_sink.h"
#include "printout/page_model.h"
#include "printout/paper.h"
#include "printout/sheet_painter.h"
#include "printout/sheet_sink.h"

namespace printout {

class CairoPdfSheets : public SheetSink {
 public:
  // `creator` is the PDF's Creator ("lptview"). `paper` and `out` outlive it.
  CairoPdfSheets(const Paper& paper, ByteSink& out, std::string_view creator);
  CairoPdfSheets(const CairoPdfSheets&) = delete;
  CairoPdfSheets& operator=(const CairoPdfSheets&) = delete;
  ~CairoPdfSheets() override;

  void TakeSheet(const Sheet& sheet) override;

  // Ends the PDF: success, the sink's failure (cairo knows only that a write
  // failed, the sink why), or cairo's own.
  base::Status Finish();

 private:
  const Paper& paper_;
  CairoWriteTarget out_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  SheetPainter painter_;
  bool finished_ = false;
  base::Status result_;
};

}  // namespace printout
