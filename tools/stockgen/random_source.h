// The generator's only source of chance. A seed must give the same files on
// every machine and library, which the standard distributions do not promise,
// so this is SplitMix64 with its draws reduced by fixed arithmetic.
#pragma once

#include <cstdint>
#include <span>

namespace stockgen {

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // 0..n-1 for n >= 1.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }

  // lo..hi inclusive.
  int64_t Between(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Below(static_cast<uint32_t>(hi - lo + 1)));
  }

  // True `per_mille` times in a thousand.
  bool Chance(int perMille) { return Below(1000) < static_cast<uint32_t>(perMille); }

  template <typename T>
  const T& Pick(std::span<const T> choices) {
    return choices[Below(static_cast<uint32_t>(choices.size()))];
  }

 private:
  uint64_t state_;
};

}  // namespace stockgen
