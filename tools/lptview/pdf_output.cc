#include "tools/lptview/pdf_output.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <stdexcept>

#include "tools/lptview/sheet_painter.h"

namespace lptview {

void WritePdf(const Document& document, const Paper& paper, const std::string& path) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), UnitsToPoints(paper.Width),
                                                      UnitsToPoints(paper.Height));
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "lptview");
  cairo_t* cr = cairo_create(surface);
  for (const auto& sheet : document.Sheets) {
    PaintSheet(cr, paper, sheet);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
  }
}

}  // namespace lptview
