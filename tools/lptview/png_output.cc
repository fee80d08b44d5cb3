/*
 * Renders each sheet to an image of its own, drawn by PaintSheet, and saves it before the next is
 * begun. An error ends the loop with an exception, and the images already saved stay on disk.
 */
#include "tools/lptview/png_output.h"

#include <cairo.h>

#include <cmath>
#include <stdexcept>

#include "tools/lptview/sheet_painter.h"
#include "tools/lptview/units.h"

namespace lptview {

namespace {

// The file of sheet `number` (from 1): PREFIX-1.png, PREFIX-2.png, ...
std::string PngFileName(const std::string& prefix, int number) {
  return prefix + "-" + std::to_string(number) + ".png";
}

}  // namespace

std::vector<std::string> WritePngs(const Document& document, const Paper& paper,
                                   const std::string& prefix, int dpi) {
  // Computed in double and rounded to the nearest pixel: 8.5 inches at 180 dpi give 1530.
  const int width = static_cast<int>(std::lround(static_cast<double>(paper.Width) * dpi / kUnitsPerInch));
  const int height = static_cast<int>(std::lround(static_cast<double>(paper.Height) * dpi / kUnitsPerInch));
  std::vector<std::string> files;
  for (size_t i = 0; i < document.Sheets.size(); ++i) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    // A new RGB24 image starts out black, and so is the print: without this the text would not
    // show.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // PaintSheet draws in points, 72 to the inch; at 144 dpi each point covers 2 pixels.
    cairo_scale(cr, dpi / 72.0, dpi / 72.0);
    PaintSheet(cr, paper, document.Sheets[i]);
    cairo_destroy(cr);
    const std::string file = PngFileName(prefix, static_cast<int>(i) + 1);
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      throw std::runtime_error("cannot write " + file + ": " + cairo_status_to_string(status));
    }
    files.push_back(file);
  }
  return files;
}

}  // namespace lptview
