/*
 * Takes one piece at a time off the input, moving `at_` past the bytes it used. Parameters are
 * views into the input, so its bytes must outlive the pieces.
 */
#include "printout/stream_reader.h"

namespace printout {

namespace {

constexpr uint8_t kEsc = 0x1B;

}  // namespace

bool StreamReader::Next(Piece& piece) {
  if (at_ >= bytes_.size()) return false;
  // Clears what a reused `piece` still holds, such as the last command.
  piece = Piece{};
  const uint8_t byte = static_cast<uint8_t>(bytes_[at_++]);
  if (byte != kEsc) {
    piece.Code = byte;
    piece.Type = (byte < 0x20 || byte == 0x7F) ? Piece::Kind::kControl : Piece::Kind::kPrintable;
    return true;
  }
  if (at_ >= bytes_.size()) {
    piece.Type = Piece::Kind::kCutOff;
    piece.HasCode = false;
    return true;
  }
  piece.Code = static_cast<uint8_t>(bytes_[at_++]);
  piece.Command = FindEscapeCommand(piece.Code);
  if (piece.Command == nullptr) {
    piece.Type = Piece::Kind::kUnknownEscape;
    return true;
  }
  const std::string_view rest = bytes_.substr(at_);
  const auto length = ParameterLength(*piece.Command, rest);
  // The input ends within the parameters: the rest goes into this piece, so that none of it is
  // read as text.
  if (!length) {
    piece.Type = Piece::Kind::kCutOff;
    piece.Parameters = rest;
    at_ = bytes_.size();
    return true;
  }
  piece.Type = Piece::Kind::kEscape;
  piece.Parameters = rest.substr(0, *length);
  at_ += *length;
  return true;
}

}  // namespace printout
