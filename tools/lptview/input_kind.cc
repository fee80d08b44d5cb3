#include "tools/lptview/input_kind.h"

#include <cstdint>

namespace lptview {
namespace {

struct Signature {
  size_t Offset;
  std::string_view Bytes;
  std::string_view Kind;
};

using namespace std::string_view_literals;

// The sv literals keep the NUL that ends the xz and SQLite signatures. Two strings are split after
// their first byte because a hex escape runs on while hex digits follow: unsplit, \x7f would take
// in the E of ELF.
constexpr Signature kSignatures[] = {
    {0, "\x7f" "ELF"sv, "an executable (ELF)"},
    {0, "%PDF-"sv, "a PDF document"},
    {0, "%!PS"sv, "a PostScript document"},
    {0, "PK\x03\x04"sv, "a ZIP archive (or an office document)"},
    {0, "\x1f\x8b"sv, "a gzip archive"},
    {0, "BZh"sv, "a bzip2 archive"},
    {0, "\xfd" "7zXZ\0"sv, "an xz archive"},
    {0, "\x28\xb5\x2f\xfd"sv, "a zstd archive"},
    {0, "7z\xbc\xaf\x27\x1c"sv, "a 7-Zip archive"},
    {0, "\x89PNG"sv, "a PNG image"},
    {0, "\xff\xd8\xff"sv, "a JPEG image"},
    {0, "GIF8"sv, "a GIF image"},
    {0, "SQLite format 3\0"sv, "a SQLite database"},
    {257, "ustar"sv, "a tar archive"},
};

// The caller makes sure that bytes at to at + 3 exist. The highest byte goes in first, so 80 00 00
// 00 gives 128. The cast keeps bytes from 0x80 up from being sign-extended where char is signed.
uint32_t LittleEndian32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

std::optional<std::string_view> NonPrinterKind(std::string_view bytes) {
  for (const Signature& s : kSignatures) {
    if (bytes.size() >= s.Offset + s.Bytes.size() && bytes.substr(s.Offset, s.Bytes.size()) == s.Bytes) {
      return s.Kind;
    }
  }
  // "MZ" alone begins too much text to say anything; a program also names
  // its newer header at byte 60, and that header is there.
  if (bytes.size() >= 64 && bytes.substr(0, 2) == "MZ") {
    // In 64 bits: an offset near 4 GiB plus the tag's length must not wrap
    // round to a place inside the file.
    const uint64_t header = LittleEndian32(bytes, 60);
    if (header >= 64 && header + 2 <= bytes.size()) {
      const std::string_view tag = bytes.substr(header, 2);
      if (tag == "PE" || tag == "NE" || tag == "LE") return "a DOS or Windows program";
    }
  }
  return std::nullopt;
}

}  // namespace lptview
