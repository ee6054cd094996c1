// A per-thread memory of one value per position under the full position
// key: quiescence and re-searches meet the same positions often.
#pragma once

#include <cstdint>

#include "board/position.h"

template <uint32_t ENTRIES>
struct PositionMemo {
  static_assert((ENTRIES & (ENTRIES - 1)) == 0, "a power of two");
  struct Entry {
    uint64_t key;
    int32_t value;
  };
  Entry entries[ENTRIES];

  // The value remembered for pos, or compute(pos), remembered from now on.
  template <class Compute>
  int value(const Position& pos, Compute compute) {
    const uint64_t key = pos.keys[0];
    Entry& e = entries[static_cast<uint32_t>(key) & (ENTRIES - 1)];
    // A fresh slot holds key 0, which no position has but by a one in 2^64 chance.
    if (e.key != key || key == 0) {
      e.key = key;
      e.value = compute(pos);
    }
    return e.value;
  }
};
