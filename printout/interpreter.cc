#include "printout/interpreter.h"

#include <algorithm>
#include <optional>
#include <string>

#include "text/code_page.h"

namespace printout {

namespace {

// The usual meaning of control bytes the preview does not act on.
const char* ControlReason(uint8_t code) {
  switch (code) {
    case 0x00: return "null";
    case 0x07: return "bell";
    case 0x11: return "select printer";
    case 0x13: return "deselect printer";
    case 0x18: return "cancel line";
    case 0x7F: return "delete character";
    default: return "control code";
  }
}

// ESC W, ESC 4 and the like take 0 or 1, as a byte or as the digit.
std::optional<bool> Switch(uint8_t n) {
  if (n == 0 || n == '0') return false;
  if (n == 1 || n == '1') return true;
  return std::nullopt;
}

void SetSwitch(bool& setting, uint8_t n) {
  if (const auto on = Switch(n)) setting = *on;
}

std::string EscapeName(const Piece& piece) {
  std::string name = "ESC " + ByteName(piece.Code);
  if (piece.Code == '(' && !piece.Parameters.empty()) {
    name += " " + ByteName(static_cast<uint8_t>(piece.Parameters[0]));
  }
  return name;
}

// The bytes a cut-off command takes first from the next piece: every
// command but graphics and the like is whole within them.
constexpr size_t kFirstTaken = 16;

constexpr StreamInterpreter::VerticalUnits UnitsFor(PrintHead head) {
  if (head == PrintHead::kTwentyFourPin) return {kUnitsPerInch / 60, kUnitsPerInch / 180};
  return {kUnitsPerInch / 72, kUnitsPerInch / 216};
}

}  // namespace

StreamInterpreter::StreamInterpreter(const Paper& paper, PrintHead head, SheetSink& sheets, text::CodePage codePage)
    : paper_(paper), page_(paper.Height, paper.TopMargin, sheets), codePage_(codePage), units_(UnitsFor(head)) {}

void StreamInterpreter::Feed(std::string_view bytes) {
  while (!pending_.empty()) {
    if (bytes.empty()) return;
    // The cut-off command read again with more bytes after it, a few at a
    // time (as many again as it holds, so that a long one costs no more
    // than once over): whole, it is acted on and the rest of `bytes` read
    // from where it ended.
    const size_t waiting = pending_.size();
    const size_t taken = std::min(bytes.size(), std::max<size_t>(kFirstTaken, waiting));
    pending_.append(bytes.substr(0, taken));
    StreamReader reader(pending_);
    Piece piece;
    reader.Next(piece);
    if (piece.Type == Piece::Kind::kCutOff) {
      bytes.remove_prefix(taken);
      continue;
    }
    Act(piece);
    bytes.remove_prefix(reader.Offset() - waiting);
    pending_.clear();
  }
  const size_t cut = Run(bytes);
  pending_.assign(bytes.substr(cut));
}

void StreamInterpreter::Finish() {
  if (!pending_.empty()) {
    StreamReader reader(pending_);
    Piece piece;
    reader.Next(piece);
    Act(piece);
    pending_.clear();
  }
  page_.Finish();
}

size_t StreamInterpreter::Run(std::string_view bytes) {
  StreamReader reader(bytes);
  Piece piece;
  size_t start = 0;
  while (reader.Next(piece)) {
    if (piece.Type == Piece::Kind::kCutOff) return start;
    Act(piece);
    start = reader.Offset();
  }
  return bytes.size();
}

void StreamInterpreter::Act(const Piece& piece) {
  switch (piece.Type) {
    case Piece::Kind::kPrintable:
      PrintCharacter(text::CodePageToUnicode(codePage_, piece.Code));
      break;
    case Piece::Kind::kControl:
      Control(piece.Code);
      break;
    case Piece::Kind::kEscape:
      if (piece.Command->Rendered) {
        Escape(piece.Code, piece.Parameters);
      } else {
        skipped_.Add(EscapeName(piece), piece.Command->Description);
      }
      break;
    case Piece::Kind::kUnknownEscape:
      skipped_.Add(EscapeName(piece), "unknown");
      break;
    case Piece::Kind::kCutOff:
      skipped_.Add(piece.HasCode ? EscapeName(piece) : "ESC", "cut off by the end of the input");
      break;
  }
}

// The style once per character, the hot path of every stream; again only
// after a line end, which ends SO's double width.
void StreamInterpreter::PrintCharacter(char32_t c) {
  RunStyle style = state_.Style();
  if (page_.X() > 0 && page_.X() + style.Advance > paper_.CarriageWidth) {
    LineEnd();
    style = state_.Style();
  }
  page_.Print(c, style, state_.LineSpacing);
}

void StreamInterpreter::LineEnd() {
  page_.Feed(state_.LineSpacing);
  page_.MoveTo(0);
  state_.WideLine = false;
}

void StreamInterpreter::Tab() {
  for (int stop : state_.TabStops) {
    if (stop > page_.X()) {
      page_.MoveTo(stop);
      return;
    }
  }
}

void StreamInterpreter::Control(uint8_t code) {
  switch (code) {
    case 0x08:  // BS
      page_.MoveTo(page_.X() - state_.CellWidth());
      return;
    case 0x09:  // HT
      Tab();
      return;
    case 0x0A:  // LF
    case 0x0B:  // VT, with no vertical tabs kept
      LineEnd();
      return;
    case 0x0C:  // FF
      page_.FormFeed();
      page_.MoveTo(0);
      state_.WideLine = false;
      return;
    case 0x0D:  // CR
      page_.MoveTo(0);
      return;
    case 0x0E:  // SO
      state_.WideLine = true;
      return;
    case 0x0F:  // SI
      state_.Condensed = true;
      return;
    case 0x12:  // DC2
      state_.Condensed = false;
      return;
    case 0x14:  // DC4
      state_.WideLine = false;
      return;
    default:
      skipped_.Add(ByteName(code), ControlReason(code));
      return;
  }
}

void StreamInterpreter::MasterSelect(uint8_t n) {
  state_.CharacterPitch = (n & 0x01) ? Pitch::kElite : Pitch::kPica;
  state_.Condensed = (n & 0x04) != 0;
  state_.Emphasized = (n & 0x08) != 0;
  state_.DoubleStrike = (n & 0x10) != 0;
  state_.Wide = (n & 0x20) != 0;
  state_.Italic = (n & 0x40) != 0;
  state_.Underline = (n & 0x80) != 0;
}

void StreamInterpreter::SetTabs(std::string_view columns) {
  state_.TabStops.clear();
  for (char c : columns) {
    const int column = static_cast<uint8_t>(c);
    if (column == 0) break;
    const int x = column * state_.BaseCellWidth();
    if (state_.TabStops.empty() || x > state_.TabStops.back()) state_.TabStops.push_back(x);
  }
}

void StreamInterpreter::Escape(uint8_t code, std::string_view parameters) {
  const uint8_t n = parameters.empty() ? 0 : static_cast<uint8_t>(parameters[0]);
  switch (code) {
    case 0x0E: state_.WideLine = true; break;
    case 0x0F: state_.Condensed = true; break;
    case '!': MasterSelect(n); break;
    case '-':
      if (n == 2 || n == '2') {
        state_.Underline = true;  // double underline, shown as single
      } else {
        SetSwitch(state_.Underline, n);
      }
      break;
    case '+': state_.LineSpacing = n * kUnitsPerInch / 360; break;
    case '0': state_.LineSpacing = kUnitsPerInch / 8; break;
    case '1': state_.LineSpacing = kUnitsPerInch * 7 / 72; break;
    case '2': state_.LineSpacing = kUnitsPerInch / 6; break;
    case '3': state_.LineSpacing = n * units_.EscThree; break;
    case '4': state_.Italic = true; break;
    case '5': state_.Italic = false; break;
    case '@': state_.Reset(); break;
    case 'A': state_.LineSpacing = n * units_.EscA; break;
    case 'D': SetTabs(parameters); break;
    case 'E': state_.Emphasized = true; break;
    case 'F': state_.Emphasized = false; break;
    case 'G': state_.DoubleStrike = true; break;
    case 'H': state_.DoubleStrike = false; break;
    case 'J': page_.Feed(n * units_.EscThree); break;
    case 'M': state_.CharacterPitch = Pitch::kElite; break;
    case 'P': state_.CharacterPitch = Pitch::kPica; break;
    case 'W': SetSwitch(state_.Wide, n); break;
    case 'g': state_.CharacterPitch = Pitch::kFifteen; break;
    default: break;
  }
}

}  // namespace printout
