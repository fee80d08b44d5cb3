// Distances on the paper, in one integer unit: 1/1080 inch. Every pitch and
// line spacing a dot-matrix printer knows is a whole number of them (1/10,
// 1/12, 1/15 and 21/360 inch across; n/72, n/216 and n/360 inch down), so
// positions add up without rounding.
#pragma once

namespace printout {

inline constexpr int kUnitsPerInch = 1080;

// Points (1/72 inch) for the renderers.
constexpr double UnitsToPoints(int units) { return units * 72.0 / kUnitsPerInch; }

}  // namespace printout
