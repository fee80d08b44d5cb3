// Draws the sheets of a printout on a Windows printer, one page each, as
// the dot-matrix printer put them on its paper: every character in its own
// cell, Courier New squeezed or stretched across onto the cell's width (as
// the head narrows and widens the same characters), so that a condensed
// line of 124 columns fits as it did on the fanfold; emphasis bold, italic
// from the font's face, underline as a line under the cells. The sizes are
// print_geometry.h's, which the PDF renderers share, so that a run lands on
// the same cells whichever one drew it.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "printout/page_model.h"
#include "printout/paper.h"
#include "printout/sheet_sink.h"

namespace platform {

inline constexpr const wchar_t* kPrinterFontFace = L"Courier New";

// The printer's page as its device context tells it (GetDeviceCaps), in
// the printer's pixels: the area it can print on and where that lies on
// the paper.
struct PrinterPage {
  int PixelsPerInchX = 0;  // LOGPIXELSX
  int PixelsPerInchY = 0;  // LOGPIXELSY
  int PrintableWidth = 0;  // HORZRES
  int PrintableHeight = 0;  // VERTRES
  int OffsetX = 0;  // PHYSICALOFFSETX: the printable area's left edge from the paper's
  int OffsetY = 0;  // PHYSICALOFFSETY
};

// Where the sheets go on the printer's page: a point (1/72 inch) of the
// sheet, from its top left corner, is pixel (OriginX + x * ScaleX, OriginY
// + y * ScaleY) of the printable area. Scale is what the sheet is shrunk
// by, 1 when it fits.
struct SheetPlacement {
  double Scale = 1;
  double OriginX = 0;
  double OriginY = 0;
  double ScaleX = 0;  // pixels per point of the sheet, Scale included
  double ScaleY = 0;
};

// The part of a sheet the print head reaches (from the left margin across
// the carriage, from the top edge down the form) placed where it lay on
// the fanfold, the sheet's corner on the paper's, and moved just enough to
// be wholly inside the printable area; shrunk, uniformly, only where it is
// larger than that area, as a printer's margins make the whole form length
// of 11 inch on a sheet of letter paper.
SheetPlacement PlaceSheet(const printout::Paper& paper, const PrinterPage& page);

PrinterPage PageOf(HDC printer);

// A SheetSink onto a printer device context in a document (StartDocW):
// each sheet one page (StartPage, EndPage). The first failure of a page
// stops the drawing; Finish says it.
class GdiSheets : public printout::SheetSink {
 public:
  GdiSheets(HDC printer, const printout::Paper& paper);
  ~GdiSheets() override;
  GdiSheets(const GdiSheets&) = delete;
  GdiSheets& operator=(const GdiSheets&) = delete;

  void TakeSheet(const printout::Sheet& sheet) override;
  // 0, or the error number of the first page that failed, with Failure()
  // saying so.
  int Finish() const { return error_; }
  bool Failed() const { return error_ != 0; }
  const std::string& Failure() const { return failure_; }
  int Pages() const { return pages_; }

 private:
  // A face of the font, made when a run first needs it, with the advance
  // of its characters at their natural width.
  struct Face {
    HFONT Font = nullptr;
    int Advance = 0;  // pixels
  };
  void DrawRun(const printout::Sheet& sheet, const printout::TextRun& run, double y);
  const Face& FaceFor(const printout::RunStyle& style);
  void Fail(const char* what);

  HDC printer_;
  const printout::Paper paper_;
  const SheetPlacement place_;
  // By emphasis and italic: every pitch is the same face, squeezed or
  // stretched onto its cells.
  std::array<Face, 4> faces_{};
  // One run's characters and cell widths, their room kept from run to run.
  std::wstring characters_;
  std::vector<int> cells_;
  int pages_ = 0;
  int error_ = 0;
  std::string failure_;
};

}  // namespace platform
