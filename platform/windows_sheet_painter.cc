#include "platform/windows_sheet_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/windows_error.h"
#include "printout/print_geometry.h"
#include "printout/units.h"

namespace platform {
namespace {

using printout::UnitsToPoints;

// `start` moved just enough that [start, start + length] lies inside
// [0, room], or to 0 where it cannot.
double Within(double start, double length, double room) {
  return std::max(0.0, std::min(start, room - length));
}

int Pixel(double at) { return static_cast<int>(std::lround(at)); }

}  // namespace

SheetPlacement PlaceSheet(const printout::Paper& paper, const PrinterPage& page) {
  SheetPlacement place;
  if (page.PixelsPerInchX <= 0 || page.PixelsPerInchY <= 0) return place;
  const double pixelsPerPointX = page.PixelsPerInchX / 72.0;
  const double pixelsPerPointY = page.PixelsPerInchY / 72.0;
  // In points of the printer's page.
  const double printableWidth = page.PrintableWidth / pixelsPerPointX;
  const double printableHeight = page.PrintableHeight / pixelsPerPointY;
  const double offsetX = page.OffsetX / pixelsPerPointX;
  const double offsetY = page.OffsetY / pixelsPerPointY;
  // What the head reaches, in points of the sheet.
  const double left = UnitsToPoints(paper.LeftMargin);
  const double width = std::max(1.0, UnitsToPoints(std::min(paper.Width, paper.LeftMargin + paper.CarriageWidth)) - left);
  const double height = std::max(1.0, UnitsToPoints(paper.Height));
  place.Scale = std::min({1.0, printableWidth / width, printableHeight / height});
  const double reachedX = Within(place.Scale * left - offsetX, place.Scale * width, printableWidth);
  const double reachedY = Within(-offsetY, place.Scale * height, printableHeight);
  place.ScaleX = place.Scale * pixelsPerPointX;
  place.ScaleY = place.Scale * pixelsPerPointY;
  place.OriginX = (reachedX - place.Scale * left) * pixelsPerPointX;
  place.OriginY = reachedY * pixelsPerPointY;
  return place;
}

PrinterPage PageOf(HDC printer) {
  return PrinterPage{GetDeviceCaps(printer, LOGPIXELSX),      GetDeviceCaps(printer, LOGPIXELSY),
                     GetDeviceCaps(printer, HORZRES),         GetDeviceCaps(printer, VERTRES),
                     GetDeviceCaps(printer, PHYSICALOFFSETX), GetDeviceCaps(printer, PHYSICALOFFSETY)};
}

GdiSheets::GdiSheets(HDC printer, const printout::Paper& paper)
    : printer_(printer), paper_(paper), place_(PlaceSheet(paper, PageOf(printer))) {
  characters_.reserve(256);
  cells_.reserve(256);
}

GdiSheets::~GdiSheets() {
  for (size_t i = 0; i < faceCount_; ++i) DeleteObject(faces_[i].Font);
}

void GdiSheets::Fail(const char* what) {
  error_ = ErrnoOfWindowsError(GetLastError());
  failure_ = what;
}

void GdiSheets::TakeSheet(const printout::Sheet& sheet) {
  if (error_ != 0) return;
  if (StartPage(printer_) <= 0) {
    Fail("the printer took no more pages");
    return;
  }
  // A new page may come with the device context's defaults again.
  SetBkMode(printer_, TRANSPARENT);  // a run struck over another leaves it
  SetTextAlign(printer_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  SetTextColor(printer_, RGB(0, 0, 0));
  for (const printout::PrintedLine& line : sheet.Lines()) {
    const double baseline = UnitsToPoints(line.Y) + printout::kBaselinePoints;
    for (const printout::TextRun& run : sheet.Runs(line)) DrawRun(sheet, run, baseline);
  }
  if (EndPage(printer_) <= 0) {
    Fail("the printer could not finish a page");
    return;
  }
  ++pages_;
}

void GdiSheets::DrawRun(const printout::Sheet& sheet, const printout::TextRun& run, double baseline) {
  const std::u32string_view text = sheet.Text(run);
  if (text.empty()) return;
  // Each cell's edge from the sheet's left, rounded once, so that the
  // rounding of many narrow cells never adds up along a line.
  const double start = UnitsToPoints(paper_.LeftMargin + run.X);
  const double cell = UnitsToPoints(run.Style.Advance);
  characters_.clear();
  cells_.clear();
  int edge = Pixel(place_.OriginX + place_.ScaleX * start);
  const int first = edge;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    // The printer's characters are code page 437's, all in the first plane.
    characters_.push_back(c < 0x10000 && (c < 0xD800 || c > 0xDFFF) ? static_cast<wchar_t>(c) : L'?');
    const int next = Pixel(place_.OriginX + place_.ScaleX * (start + cell * static_cast<double>(i + 1)));
    cells_.push_back(next - edge);
    edge = next;
  }
  SelectObject(printer_, FontFor(run.Style));
  const int y = Pixel(place_.OriginY + place_.ScaleY * baseline);
  ExtTextOutW(printer_, first, y, 0, nullptr, characters_.data(), static_cast<UINT>(characters_.size()),
              cells_.data());
  if (run.Style.Underline) {
    const double below = place_.OriginY + place_.ScaleY * (baseline + printout::kUnderlineBelowBaseline);
    const double thickness = std::max(1.0, place_.ScaleY * printout::kUnderlineThickness);
    const RECT under{first, Pixel(below - thickness / 2), edge, Pixel(below - thickness / 2) + Pixel(thickness)};
    FillRect(printer_, &under, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
}

HFONT GdiSheets::FontFor(const printout::RunStyle& style) {
  // Underline is drawn apart, as a line under the cells: one face serves
  // a run with and without it.
  printout::RunStyle face = style;
  face.Underline = false;
  for (size_t i = 0; i < faceCount_; ++i) {
    if (faces_[i].Style == face) return faces_[i].Font;
  }
  LOGFONTW font{};
  // The character's height, not the cell's (negative), and a width that
  // stretches the fixed pitch onto the cell: Courier New's average width
  // is its advance.
  font.lfHeight = -std::max(1, Pixel(place_.ScaleY * printout::kFontHeightPoints));
  font.lfWidth = std::max(1, Pixel(place_.ScaleX * UnitsToPoints(face.Advance)));
  font.lfWeight = face.Bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = face.Italic ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_TT_PRECIS;
  font.lfQuality = PROOF_QUALITY;
  font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  wcsncpy(font.lfFaceName, kPrinterFontFace, LF_FACESIZE - 1);
  const HFONT made = CreateFontIndirectW(&font);
  // A printout with more faces than there is room for takes the place of
  // the oldest, which is no longer selected once another run's is.
  size_t slot = faceCount_;
  if (faceCount_ == faces_.size()) {
    slot = faceReplaced_;
    faceReplaced_ = (faceReplaced_ + 1) % faces_.size();
    SelectObject(printer_, made);
    DeleteObject(faces_[slot].Font);
  } else {
    ++faceCount_;
  }
  faces_[slot] = Face{face, made};
  return made;
}

}  // namespace platform
