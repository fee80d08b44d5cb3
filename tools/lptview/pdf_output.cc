/*
 * Draws each sheet as one page of a cairo PDF surface, leaving the drawing itself to PaintSheet.
 * Cairo either writes the named file itself or hands its bytes to a callback that passes them to
 * stdout. Success is judged only after the surface is finished.
 */
#include "tools/lptview/pdf_output.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tools/lptview/sheet_painter.h"

namespace lptview {

namespace {

// Where cairo's PDF bytes go when they go to standard output, and the first
// error met there.
struct StandardOutput {
  // The errno of the failed write, 0 while there is none; it is preferred to cairo's status in the
  // message because it names the cause.
  int Error = 0;
};

cairo_status_t WriteToStandardOutput(void* closure, const unsigned char* data,
                                     unsigned int length) {
  auto* out = static_cast<StandardOutput*>(closure);
  // With an item size of 1 the result counts bytes, so a partial write is caught as well.
  if (std::fwrite(data, 1, length, stdout) != length) {
    out->Error = errno;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void WritePdf(const Document& document, const Paper& paper, const std::string& path) {
  const bool toStdout = path == "-";
  // Cairo keeps the address of this until the surface is finished, so it must outlive the surface.
  StandardOutput out;
  const double width = UnitsToPoints(paper.Width);
  const double height = UnitsToPoints(paper.Height);
  cairo_surface_t* surface =
      toStdout ? cairo_pdf_surface_create_for_stream(WriteToStandardOutput, &out, width, height)
                : cairo_pdf_surface_create(path.c_str(), width, height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "lptview");
  cairo_t* cr = cairo_create(surface);
  for (const auto& sheet : document.Sheets) {
    PaintSheet(cr, paper, sheet);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing writes out what is left of the PDF, so the status must be read after it and before
  // the surface is destroyed.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (toStdout) {
    // The last bytes are still in the stdio buffer: a reader that has gone
    // shows only here.
    if (status == CAIRO_STATUS_SUCCESS && std::fflush(stdout) != 0) out.Error = errno;
    if (status != CAIRO_STATUS_SUCCESS || out.Error != 0) {
      throw std::runtime_error(std::string("cannot write the PDF to standard output: ") +
                               (out.Error != 0 ? std::strerror(out.Error)
                                               : cairo_status_to_string(status)));
    }
    return;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
  }
}

}  // namespace lptview
