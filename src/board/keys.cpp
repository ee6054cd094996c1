// MT19937 in its 1998 reference form, the key table drawn from it, and the
// repetition table.  Opening-book files store main keys, so the generator,
// its seeding and the drawing order must never change.
#include "board/keys.h"

uint64_t key_table[13][128][4];

namespace {

constexpr int MT_N = 624;
constexpr int MT_M = 397;
constexpr uint32_t MT_MATRIX = 0x9908B0DFu;
constexpr uint32_t MT_UPPER = 0x80000000u;
constexpr uint32_t MT_LOWER = 0x7FFFFFFFu;

uint32_t mt_state[MT_N];
int mt_index = MT_N + 1;  // unseeded

void mt_refill() {
  for (int k = 0; k < MT_N; ++k) {
    const uint32_t y = (mt_state[k] & MT_UPPER) | (mt_state[(k + 1) % MT_N] & MT_LOWER);
    mt_state[k] = mt_state[(k + MT_M) % MT_N] ^ (y >> 1) ^ ((y & 1u) ? MT_MATRIX : 0u);
  }
  mt_index = 0;
}

}  // namespace

// The 1998 seeding (multiplier 69069), not the later init_genrand.
void mt_seed(uint32_t seed) {
  mt_state[0] = seed;
  for (int k = 1; k < MT_N; ++k) mt_state[k] = 69069u * mt_state[k - 1];
  mt_index = MT_N;
}

uint32_t mt_next32() {
  if (mt_index >= MT_N) {
    if (mt_index > MT_N) mt_seed(4357);  // the reference default when unseeded
    mt_refill();
  }
  uint32_t y = mt_state[mt_index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

uint64_t mt_next64() {
  const uint64_t low = mt_next32();
  const uint64_t high = mt_next32();
  return low | (high << 32);
}

void init_keys() {
  mt_seed(1);
  for (int type = -6; type <= 6; ++type) {
    if (type == 0) continue;
    const int a = type < 0 ? -type : type;
    // Second word: pawns the pawn key; White's pieces and the black king
    // White's attack key; Black's pieces and the white king Black's.
    const bool pawn = a == PAWN;
    const bool white_attack = (type > 0 && a != KING && !pawn) || type == -KING;
    const int second = pawn ? 1 : white_attack ? 2 : 3;
    for (int rank = 0; rank < 8; ++rank)
      for (int file = 0; file < 8; ++file) {
        uint64_t* k = key_table[type + 6][square_of(rank, file)];
        k[0] = mt_next64();
        k[second] = mt_next64();
      }
  }
  // Rooks on the corner and knight squares enter the pawn key.
  constexpr int files[4] = {0, 1, 6, 7};
  for (int file : files) key_table[ROOK + 6][square_of(0, file)][1] = mt_next64();
  for (int file : files) key_table[-ROOK + 6][square_of(7, file)][1] = mt_next64();
}

int repetition_slot(const Position& pos) {
  const uint32_t low = static_cast<uint32_t>(pos.keys[0]);
  const uint32_t mix = low ^ static_cast<uint32_t>(pos.side) ^
                       (4u * static_cast<uint32_t>(pos.ep_square)) ^
                       (512u * static_cast<uint32_t>(pos.castling));
  return static_cast<int>(mix & (REPETITION_SLOTS - 1));
}

bool repetition_insert(Position& pos) {
  const uint64_t key = pos.keys[0];
  int i = repetition_slot(pos);
  // A full table would never end this probe; compact_history keeps the
  // history far below the table size, the loop bound is a last guard.
  for (int probes = 0; probes < REPETITION_SLOTS; ++probes) {
    if (pos.repetition[i] == 0) {
      if (key == 0) return false;
      pos.repetition[i] = key;
      return true;
    }
    if (pos.repetition[i] == key) return false;
    i = (i + 1) & (REPETITION_SLOTS - 1);
  }
  return false;
}

void repetition_remove(Position& pos) {
  const uint64_t key = pos.keys[0];
  int i = repetition_slot(pos);
  for (int probes = 0; probes < REPETITION_SLOTS; ++probes) {
    if (pos.repetition[i] == 0) return;
    if (pos.repetition[i] == key) {
      pos.repetition[i] = 0;
      return;
    }
    i = (i + 1) & (REPETITION_SLOTS - 1);
  }
}
