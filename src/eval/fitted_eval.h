// The Modern search's own evaluation: material, piece squares, mobility,
// pawn structure, passed pawns, king shelter and attack, and threats, all
// computed at every node from the position itself (nothing frozen at the
// root), as a weighted sum of features whose weights were fitted to game
// results (tools/tune).
#pragma once

#include <cstdint>

#include "board/position.h"

namespace fitted {

// Feature groups and their first index.  Kinds are counted pawn, knight,
// bishop, rook, queen, king; piece squares are folded onto files a to d and
// read from the owner's side.
enum : int {
  MATERIAL = 0,                     // 5 kinds, king excluded
  PIECE_SQUARE = MATERIAL + 5,      // 6 kinds x 32 squares
  KNIGHT_MOBILITY = PIECE_SQUARE + 6 * 32,  // 0..8 squares
  BISHOP_MOBILITY = KNIGHT_MOBILITY + 9,    // 0..13
  ROOK_MOBILITY = BISHOP_MOBILITY + 14,     // 0..14
  QUEEN_MOBILITY = ROOK_MOBILITY + 15,      // 0..27
  PASSED = QUEEN_MOBILITY + 28,             // by rank from the owner's side
  PASSED_BLOCKED = PASSED + 8,              // the square in front taken
  PASSED_OWN_KING = PASSED_BLOCKED + 8,     // own king's distance to the square in front
  PASSED_ENEMY_KING = PASSED_OWN_KING + 8,  // the enemy king's distance to it
  SUPPORTED = PASSED_ENEMY_KING + 8,        // pawn guarded by a pawn, by rank
  PHALANX = SUPPORTED + 8,                  // pawn beside a pawn, by rank
  DOUBLED = PHALANX + 8,                    // each pawn more than one on a file
  ISOLATED,
  ROOK_OPEN_FILE,
  ROOK_HALF_OPEN_FILE,
  BISHOP_PAIR,
  SHIELD_NEAR,  // a file by the king with its own pawn one rank ahead
  SHIELD_FAR,   // two ranks ahead
  SHIELD_NONE,  // neither
  KING_ATTACK,  // by attack units on the enemy king's squares, 0..23
  PAWN_THREAT = KING_ATTACK + 24,  // a pawn attacks a piece
  MINOR_THREAT,                    // a knight or bishop attacks a rook or queen
  ROOK_THREAT,                     // a rook attacks a queen
  KNIGHT_OUTPOST,  // on ranks 4 to 6, guarded by a pawn, no enemy pawn can chase it
  BISHOP_OUTPOST,
  FEATURES
};
constexpr int KING_ATTACK_BUCKETS = 24;

struct Weight {
  int16_t mg;  // 1/64 pawn with all the material on the board
  int16_t eg;  // and with none
};
extern const Weight WEIGHTS[FEATURES];

// Non-pawn material at the start (Position::phase): the blend's full scale.
constexpr int FULL_PHASE = 62;
// Scales out of 64 that pull won-looking endings without the means to win
// towards a draw.
constexpr int FULL_SCALE = 64;

// The features of a position: White's count less Black's for each, the
// phase of the blend, and the scale for a White and for a Black advantage.
struct Trace {
  int16_t count[FEATURES];
  int phase;
  int white_scale;
  int black_scale;
};
void trace(const Position& pos, Trace& t);
// The value in 1/64 pawn, White's point of view, computed afresh.
int evaluate_units(const Position& pos);

}  // namespace fitted

// Pawns, White's point of view, a multiple of 1/64.  Reads the position
// only; safe on any thread (each thread remembers its own recent values).
float fitted_evaluate(const Position& pos);
