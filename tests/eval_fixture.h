// Start-up of the evaluation for tests: curves, keys and the three caches at
// their start-up sizes, positions set up by FEN.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "board/keys.h"
#include "board/position.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"
#include "eval/prepare.h"
#include "search/hash_table.h"

constexpr const char* START_POSITION = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

class EvalFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    build_eval_tables();
    init_keys();
    allocate_table(pawn_table, 8388608);
    allocate_piece_tables(8388608);
  }

  // A hit returns whatever the storing position computed, so cases that must
  // be computed afresh start from zeroed caches.
  static void empty_caches() {
    std::memset(pawn_table.entries, 0, pawn_table.byte_size);
    std::memset(piece_tables[0].entries, 0, piece_tables[0].byte_size);
    std::memset(piece_tables[1].entries, 0, piece_tables[1].byte_size);
  }

  static void set_up(const char* fen) { ASSERT_TRUE(set_fen(fen)) << fen; }

  static float fresh_evaluate(const char* fen) {
    empty_caches();
    EXPECT_TRUE(set_fen(fen)) << fen;
    return evaluate(position);
  }

  // The position's pawn entry as the evaluation reads it (check unfolded).
  static PawnEntry pawn_entry() { return load_pawn_entry(pawn_slot(position)); }
  static AttackEntry& attack_entry(int colour) {
    const HashTable& t = piece_tables[colour > 0 ? 0 : 1];
    return static_cast<AttackEntry*>(t.entries)[static_cast<uint32_t>(position.keys[colour > 0 ? 2 : 3]) &
                                                t.index_mask];
  }

  static float pst(int type, const char* square) {
    return position.pst[type + 6][square_of(square[1] - '1', square[0] - 'a')];
  }
  static float running_score() { return position.undo_top->move.score; }
};
