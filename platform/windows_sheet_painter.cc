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
  for (const Face& face : faces_) {
    if (face.Font != nullptr) DeleteObject(face.Font);
  }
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
  SetGraphicsMode(printer_, GM_ADVANCED);  // the world transform of DrawRun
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
  const Face& face = FaceFor(run.Style);
  if (face.Font == nullptr || face.Advance <= 0) return;
  // The run's characters at their natural width, one advance apart, and
  // the world squeezed or stretched across so that each lands on its cell,
  // as the dot-matrix head narrows and widens the same characters: a
  // transform, since a font's width asked for in its LOGFONT is not one
  // every printer driver keeps. Whole advances in the run's own space add
  // up to the cells exactly.
  const double startX = place_.OriginX + place_.ScaleX * UnitsToPoints(paper_.LeftMargin + run.X);
  const double cellX = place_.ScaleX * UnitsToPoints(run.Style.Advance);
  characters_.clear();
  cells_.clear();
  for (const char32_t c : text) {
    // The printer's characters are code page 437's, all in the first plane.
    characters_.push_back(c < 0x10000 && (c < 0xD800 || c > 0xDFFF) ? static_cast<wchar_t>(c) : L'?');
    cells_.push_back(face.Advance);
  }
  const XFORM across{static_cast<FLOAT>(cellX / face.Advance), 0, 0, 1, static_cast<FLOAT>(startX), 0};
  SelectObject(printer_, face.Font);
  SetWorldTransform(printer_, &across);
  const int y = Pixel(place_.OriginY + place_.ScaleY * baseline);
  ExtTextOutW(printer_, 0, y, 0, nullptr, characters_.data(), static_cast<UINT>(characters_.size()), cells_.data());
  ModifyWorldTransform(printer_, nullptr, MWT_IDENTITY);
  if (run.Style.Underline) {
    const double below = place_.OriginY + place_.ScaleY * (baseline + printout::kUnderlineBelowBaseline);
    const double thickness = std::max(1.0, place_.ScaleY * printout::kUnderlineThickness);
    const int top = Pixel(below - thickness / 2);
    const RECT under{Pixel(startX), top, Pixel(startX + cellX * static_cast<double>(text.size())),
                     top + Pixel(thickness)};
    FillRect(printer_, &under, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
}

const GdiSheets::Face& GdiSheets::FaceFor(const printout::RunStyle& style) {
  Face& face = faces_[(style.Bold ? 1 : 0) + (style.Italic ? 2 : 0)];
  if (face.Font != nullptr) return face;
  LOGFONTW font{};
  // The character's height, not the cell's (negative): the size the PDF
  // renderers give the font.
  font.lfHeight = -std::max(1, Pixel(place_.ScaleY * printout::kFontHeightPoints));
  font.lfWeight = style.Bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = style.Italic ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_TT_PRECIS;
  font.lfQuality = PROOF_QUALITY;
  font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  wcsncpy(font.lfFaceName, kPrinterFontFace, LF_FACESIZE - 1);
  face.Font = CreateFontIndirectW(&font);
  if (face.Font == nullptr) return face;
  // Measured without a transform: the advance of the fixed pitch, the
  // same for every character.
  ModifyWorldTransform(printer_, nullptr, MWT_IDENTITY);
  SelectObject(printer_, face.Font);
  INT advance = 0;
  if (GetCharWidth32W(printer_, L'0', L'0', &advance) && advance > 0) {
    face.Advance = advance;
  } else {
    face.Advance = std::max(1, static_cast<int>(-font.lfHeight * 3 / 5));  // Courier's 0.6 em
  }
  return face;
}

}  // namespace platform
