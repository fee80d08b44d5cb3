/*
 * Draws each sheet of a document as a page of a PDF through cairo, which hands its bytes to
 * WriteToOutput and so to an OutputFile. Drawing goes on without checks; failures of cairo and of
 * the file are collected at the end and thrown as one message.
 */
#include "tools/lptview/pdf_output.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <stdexcept>

#include "tools/lptview/cairo_output.h"
#include "tools/lptview/output_file.h"
#include "tools/lptview/sheet_painter.h"

namespace lptview {

void WritePdf(const Document& document, const Paper& paper, const std::string& path) {
  OutputFile output(path);
  if (const base::Status opened = output.Open(); !opened.IsOk()) {
    throw std::runtime_error(CannotWrite(opened, "the PDF", path));
  }
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(WriteToOutput, &output, UnitsToPoints(paper.Width),
                                                                 UnitsToPoints(paper.Height));
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "lptview");
  cairo_t* cr = cairo_create(surface);
  for (const auto& sheet : document.Sheets) {
    PaintSheet(cr, paper, sheet);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing makes cairo write out the rest of the PDF, so it must come before output.Finish
  // closes the file. The status is read afterwards, to include errors from this step, and before
  // the surface is destroyed.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  // The write's own cause first: cairo knows only that a write failed.
  if (const base::Status finished = output.Finish(); !finished.IsOk()) {
    throw std::runtime_error(CannotWrite(finished, "the PDF", path));
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(CannotWrite(base::Status::Invalid(cairo_status_to_string(status)), "the PDF", path));
  }
}

}  // namespace lptview
