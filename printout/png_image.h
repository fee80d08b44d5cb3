// A sheet as a PNG image: white paper, black print, at a resolution given.
#pragma once

#include <cairo.h>

#include "base/status.h"
#include "printout/byte_sink.h"
#include "printout/page_model.h"
#include "printout/paper.h"
#include "printout/sheet_painter.h"

namespace printout {

// Keeps one image the size of the paper for sheet after sheet.
class PngImage {
 public:
  PngImage(const Paper& paper, int dpi);
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  ~PngImage();

  // Draws `sheet` and writes the PNG file's bytes into `out`: success, the
  // sink's failure, or cairo's own.
  base::Status Write(const Sheet& sheet, ByteSink& out);

 private:
  const Paper& paper_;
  int dpi_;
  cairo_surface_t* surface_;
  SheetPainter painter_;
};

}  // namespace printout
