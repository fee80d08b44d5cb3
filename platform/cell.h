// A screen cell as a console of cells draws it, and the screen's size: what
// the Env's console (env.h DrawScreenRows) and the console model above it
// (dos/console.h) share.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct Cell {
  uint8_t Ch = ' ';      // code page 437
  uint8_t Attr = 0x07;   // low nibble text colour 0..15, bits 4..6 background 0..7
  bool operator==(const Cell&) const = default;
};

}  // namespace platform
