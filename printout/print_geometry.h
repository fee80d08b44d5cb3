// The size of the printed characters and of the underline, in points, shared
// by every renderer that draws the sheets, so that the same run lands on the
// same cells whichever one drew it.
#pragma once

namespace printout {

// Character height: capitals are about 7/72 inch tall, as on a 9-pin head.
inline constexpr double kFontHeightPoints = 9.0;
// From the top of a line (where the head's top pin is) down to the baseline.
inline constexpr double kBaselinePoints = 7.0;
inline constexpr double kUnderlineBelowBaseline = 1.5;
inline constexpr double kUnderlineThickness = 0.6;

}  // namespace printout
