/*
 * Draws each sheet of a document on its own image surface and writes it to a numbered PNG before
 * the next sheet is begun. WritePngs sets up the white, scaled surface, PaintSheet fills it, and
 * WritePng sends the encoded bytes through an OutputFile. A failed write throws, so the files of
 * earlier sheets stay and no later sheet is drawn.
 */
#include "tools/lptview/png_output.h"

#include <cairo.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "tools/lptview/cairo_output.h"
#include "tools/lptview/output_file.h"
#include "tools/lptview/sheet_painter.h"
#include "tools/lptview/units.h"

namespace lptview {

namespace {

// The file of sheet `number` (from 1): PREFIX-1.png, PREFIX-2.png, ...
std::string PngFileName(const std::string& prefix, int number) {
  return prefix + "-" + std::to_string(number) + ".png";
}

// Writes the image into `file`, closed and checked.
void WritePng(cairo_surface_t* surface, const std::string& file) {
  OutputFile output(file);
  if (const base::Status opened = output.Open(); !opened.IsOk()) {
    throw std::runtime_error(CannotWrite(opened, "the image", file));
  }
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, WriteToOutput, &output);
  // The write's own cause first: cairo knows only that a write failed.
  if (const base::Status finished = output.Finish(); !finished.IsOk()) {
    throw std::runtime_error(CannotWrite(finished, "the image", file));
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(CannotWrite(base::Status::Invalid(cairo_status_to_string(status)), "the image", file));
  }
}

}  // namespace

std::vector<std::string> WritePngs(const Document& document, const Paper& paper,
                                   const std::string& prefix, int dpi) {
  // Computed in double and rounded to the nearest pixel: paper half an inch wide at 150 dpi gives
  // 75.
  const int width = static_cast<int>(std::lround(static_cast<double>(paper.Width) * dpi / kUnitsPerInch));
  const int height = static_cast<int>(std::lround(static_cast<double>(paper.Height) * dpi / kUnitsPerInch));
  std::vector<std::string> files;
  for (size_t i = 0; i < document.Sheets.size(); ++i) {
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface.get());
    // A new RGB24 surface starts as zeros, which is black, so the paper has to be painted before
    // the print.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // PaintSheet works in points, 72 to the inch: at 144 dpi the factor is 2, two pixels per
    // point.
    cairo_scale(cr, dpi / 72.0, dpi / 72.0);
    PaintSheet(cr, paper, document.Sheets[i]);
    cairo_destroy(cr);
    const std::string file = PngFileName(prefix, static_cast<int>(i) + 1);
    WritePng(surface.get(), file);
    files.push_back(file);
  }
  return files;
}

}  // namespace lptview
