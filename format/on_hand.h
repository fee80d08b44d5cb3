// A stock record's on-hand quantity, for the reports and the tools alike.
#pragma once

#include <cstdint>

#include "format/real48.h"
#include "format/stock_layout.h"

namespace format {

// The ten on-hand parts of `record`, each decoded, summed in part order from
// +0.0: the order the reports add them in, so the total carries the rounding
// they print. `parts`, when given, receives the ten (part i at parts[i - 1]).
inline double OnHandTotal(const uint8_t* record, double* parts = nullptr) {
  double total = 0.0;
  for (int i = 1; i <= stock_layout::kOnHandPartCount; ++i) {
    const double part = DecodeReal48(record + stock_layout::OnHandPartOffset(i));
    if (parts != nullptr) parts[i - 1] = part;
    total += part;
  }
  return total;
}

}  // namespace format
