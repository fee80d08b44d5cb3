// Runs a printer stream through a model of an Epson-compatible dot-matrix
// printer and hands each sheet it puts on paper to a SheetSink as soon as the
// sheet is ejected, so that a printout of any length is drawn with the memory
// of one sheet.
//
// Acted on: CR, LF, FF, BS, HT, VT (a line feed), SO and DC4 (double width
// for one line), SI and DC2 (condensed on and off), and ESC with SO, SI,
// !, -, +, 0, 1, 2, 3, 4, 5, @, A, D, E, F, G, H, J, M, P, W and g.
// LF also returns the head to the left margin, as Epson printers do, so a
// bare LF ends a line just as CR LF does. A character that would pass the
// end of the carriage is printed at the start of the next line.
//
// Every other control byte, and every other ESC command with its parameters
// (graphics data included), is stepped over and counted in
// Skipped(); none of its bytes is printed.
//
// The head decides the steps of three vertical commands: ESC A n is n/72
// inch on a 9-pin printer but n/60 inch on a 24-pin one, ESC 3 n and ESC J n
// are n/216 inch on 9 pins but n/180 inch on 24. A stream made for one kind
// of printer runs longer or shorter on the other.
//
// The code page decides which character a printable byte draws: the
// printer of a German office had 850 in its ROM, a Nordic one 865, and the
// bytes of the stream are the same either way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "printout/page_builder.h"
#include "printout/page_model.h"
#include "printout/paper.h"
#include "printout/printer_state.h"
#include "printout/sheet_sink.h"
#include "printout/skipped_codes.h"
#include "printout/stream_reader.h"
#include "text/code_page.h"

namespace printout {

enum class PrintHead { kNinePin, kTwentyFourPin };

class StreamInterpreter {
 public:
  // `sheets` is kept by reference: it outlives the interpreter.
  StreamInterpreter(const Paper& paper, PrintHead head, SheetSink& sheets,
                    text::CodePage codePage = text::CodePage::k437);
  StreamInterpreter(const StreamInterpreter&) = delete;
  StreamInterpreter& operator=(const StreamInterpreter&) = delete;

  // Any piece of the stream, in order. An ESC command may be split across
  // pieces: its start waits for the rest.
  void Feed(std::string_view bytes);
  // The end of the stream: a command it cuts off is counted as skipped, and
  // the last sheet goes out when printed on, or when it is the only one.
  void Finish();

  // In the order first met; whole after Finish.
  const std::vector<SkippedCode>& Skipped() const { return skipped_.Codes(); }

  // The steps of the vertical commands whose unit depends on the head.
  struct VerticalUnits {
    int EscA;      // ESC A n
    int EscThree;  // ESC 3 n and ESC J n
  };

 private:
  // Acts on every whole piece of `bytes`; returns where a piece the end of
  // `bytes` cuts off begins, or bytes.size().
  size_t Run(std::string_view bytes);
  void Act(const Piece& piece);
  void PrintCharacter(char32_t c);
  void LineEnd();
  void Tab();
  void Control(uint8_t code);
  void MasterSelect(uint8_t n);
  void SetTabs(std::string_view columns);
  void Escape(uint8_t code, std::string_view parameters);

  const Paper paper_;
  PageBuilder page_;
  const text::CodePage codePage_;
  const VerticalUnits units_;
  PrinterState state_;
  SkippedCodes skipped_;
  // The start of a command the last piece fed cut off.
  std::string pending_;
};

}  // namespace printout
