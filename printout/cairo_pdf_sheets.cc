/*
 * Streams a PDF page by page: the constructor opens a surface that writes through out_, TakeSheet
 * paints a sheet and ends its page, and Finish closes the surface and settles the result that
 * repeated calls return.
 */
#include "printout/cairo_pdf_sheets.h"

#include <cairo-pdf.h>

#include "printout/cairo_byte_sink.h"
#include "printout/units.h"

namespace printout {

// The surface keeps the address of out_, so the object must stay where it was built.
CairoPdfSheets::CairoPdfSheets(const Paper& paper, ByteSink& out, std::string_view creator)
    : paper_(paper),
      out_{&out, {}},
      surface_(cairo_pdf_surface_create_for_stream(WriteToByteSink, &out_, UnitsToPoints(paper.Width),
                                                   UnitsToPoints(paper.Height))) {
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, std::string(creator).c_str());
  cr_ = cairo_create(surface_);
}

CairoPdfSheets::~CairoPdfSheets() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void CairoPdfSheets::TakeSheet(const Sheet& sheet) {
  // After a failed write cairo draws nothing more, and need not be asked.
  if (finished_ || cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return;
  painter_.Paint(cr_, paper_, sheet);
  cairo_show_page(cr_);
}

base::Status CairoPdfSheets::Finish() {
  if (finished_) return result_;
  finished_ = true;
  cairo_destroy(cr_);
  cr_ = nullptr;
  // Finishing writes what cairo still holds, so the status is read only afterwards, and before the
  // surface is destroyed.
  cairo_surface_finish(surface_);
  const cairo_status_t status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (status == CAIRO_STATUS_SUCCESS) return result_;
  // The write's own cause first: cairo knows only that a write failed.
  result_ = !out_.Failure.IsOk() ? out_.Failure : base::Status::Invalid(cairo_status_to_string(status));
  return result_;
}

}  // namespace printout
