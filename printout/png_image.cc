/*
 * Paints sheet after sheet onto one cairo image surface and encodes each as PNG into the sink. The
 * surface still holds the previous sheet's pixels, so Write covers all of it in white before
 * painting.
 */
#include "printout/png_image.h"

#include <cmath>

#include "printout/cairo_byte_sink.h"
#include "printout/units.h"

namespace printout {

namespace {

// Rounds to the nearest dot: 8.5 inches at 100 dpi give 850.
int Dots(int units, int dpi) { return static_cast<int>(std::lround(static_cast<double>(units) * dpi / kUnitsPerInch)); }

}  // namespace

PngImage::PngImage(const Paper& paper, int dpi)
    : paper_(paper),
      dpi_(dpi),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, Dots(paper.Width, dpi), Dots(paper.Height, dpi))) {}

PngImage::~PngImage() { cairo_surface_destroy(surface_); }

base::Status PngImage::Write(const Sheet& sheet, ByteSink& out) {
  cairo_t* cr = cairo_create(surface_);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The painter draws in points, 72 to the inch: at 144 dpi one point spans two dots.
  cairo_scale(cr, dpi_ / 72.0, dpi_ / 72.0);
  painter_.Paint(cr, paper_, sheet);
  cairo_destroy(cr);
  CairoWriteTarget target{&out, {}};
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface_, WriteToByteSink, &target);
  // The write's own cause first: cairo knows only that a write failed.
  if (!target.Failure.IsOk()) return target.Failure;
  if (status != CAIRO_STATUS_SUCCESS) return base::Status::Invalid(cairo_status_to_string(status));
  return base::Status::Ok();
}

}  // namespace printout
