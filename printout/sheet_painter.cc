/*
 * Draws a sheet run by run on a cairo context scaled to points. Paint sets the font options and
 * black ink, then hands PaintRun each run with its left edge and baseline. PaintRun fits the font
 * to the cell width, has cairo turn the text into glyphs, and moves these onto their cells before
 * showing them.
 */
#include "printout/sheet_painter.h"

#include <string>

#include "printout/print_geometry.h"
#include "printout/units.h"
#include "printout/utf8.h"

namespace printout {

namespace {

void SelectFace(cairo_t* cr, const RunStyle& style) {
  cairo_select_font_face(cr, kFontFamily,
                         style.Italic ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
                         style.Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

// The advance of one character of the selected face at size 1.
double AdvancePerEm(cairo_t* cr) {
  // This replaces the context's font size, so PaintRun sets its font matrix only after measuring.
  // The fallback of 0.6 keeps its division away from zero.
  cairo_set_font_size(cr, 1.0);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, "0", &extents);
  return extents.x_advance > 0 ? extents.x_advance : 0.6;
}

// Bytes of the form 10xxxxxx continue a character and are not counted: C3 A9 is one character.
int Utf8Length(const char* bytes, int count) {
  int characters = 0;
  for (int i = 0; i < count; ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) ++characters;
  }
  return characters;
}

}  // namespace

void SheetPainter::PaintRun(cairo_t* cr, const TextRun& run, std::u32string_view text, double x, double baseline) {
  const double cell = UnitsToPoints(run.Style.Advance);
  SelectFace(cr, run.Style);
  cairo_matrix_t matrix;
  // Only the width is fitted: a 7.2 point cell and an advance of 0.6 give a horizontal scale of
  // 12, and 12 x 0.6 is 7.2 again.
  cairo_matrix_init_scale(&matrix, cell / AdvancePerEm(cr), kFontHeightPoints);
  cairo_set_font_matrix(cr, &matrix);

  utf8_.clear();
  for (const char32_t c : text) AppendUtf8(utf8_, c);
  const std::string& utf8 = utf8_;
  cairo_glyph_t* glyphs = nullptr;
  int glyphCount = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int clusterCount = 0;
  cairo_text_cluster_flags_t flags{};
  const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      cairo_get_scaled_font(cr), x, baseline, utf8.data(), static_cast<int>(utf8.size()), &glyphs,
      &glyphCount, &clusters, &clusterCount, &flags);
  if (status == CAIRO_STATUS_SUCCESS) {
    // Every character in its own cell, whatever the font's advance.
    int glyph = 0;
    int byte = 0;
    int character = 0;
    for (int c = 0; c < clusterCount; ++c) {
      for (int g = 0; g < clusters[c].num_glyphs && glyph < glyphCount; ++g, ++glyph) {
        glyphs[glyph].x = x + character * cell;
        glyphs[glyph].y = baseline;
      }
      // A cluster can cover several characters, so the column moves by characters, not by glyphs:
      // after a cluster of two, the next starts two cells on.
      character += Utf8Length(utf8.data() + byte, clusters[c].num_bytes);
      byte += clusters[c].num_bytes;
    }
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs, glyphCount,
                           clusters, clusterCount, flags);
  }
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);

  if (run.Style.Underline) {
    // Here y grows downwards, so below the baseline is plus.
    const double y = baseline + kUnderlineBelowBaseline;
    cairo_set_line_width(cr, kUnderlineThickness);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + cell * static_cast<double>(text.size()), y);
    cairo_stroke(cr);
  }
}

void SheetPainter::Paint(cairo_t* cr, const Paper& paper, const Sheet& sheet) {
  cairo_save(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  // Hinted metrics are rounded to whole device pixels, which would distort the advance
  // AdvancePerEm measures at size 1.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_set_source_rgb(cr, 0, 0, 0);

  for (const PrintedLine& line : sheet.Lines()) {
    const double baseline = UnitsToPoints(line.Y) + kBaselinePoints;
    for (const TextRun& run : sheet.Runs(line)) {
      PaintRun(cr, run, sheet.Text(run), UnitsToPoints(paper.LeftMargin + run.X), baseline);
    }
  }
  cairo_restore(cr);
}

}  // namespace printout
