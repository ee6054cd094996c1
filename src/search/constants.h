// The search's constants.  Depths are in 1/256 ply, scores in pawns, times in
// microseconds.
#pragma once

#include <cstdint>

// Depth units.
constexpr int ONE_PLY = 256;
// The first iteration searches two plies.
constexpr int FIRST_ITERATION_DEPTH = 2 * ONE_PLY;
// The search line may use this many undo entries below the root.
constexpr int SEARCH_PLY_LIMIT = 64;
// Depth limit of a search that only the clock or a stop ends.
constexpr int GAME_DEPTH_LIMIT = 16384;

// Reductions and extensions (1/256 ply).
constexpr int NULL_REDUCTION = 768;          // beyond the null move's own ply
constexpr int CHECK_EXTENSION = 256;         // full below CHECK_EXTENSION_DEPTH,
constexpr int CHECK_EXTENSION_DEPTH = 1280;  // shrinking with depth above it
constexpr int FEW_MOVES = 10;                // a node with at most this many moves
constexpr int FEW_MOVES_EXTENSION = 128;     // extends each of them this much

// Scores (pawns).
constexpr float MATE_SCORE = 512.0f;
constexpr float MATE_THRESHOLD = 128.0f;  // above it a score is a mate
constexpr float DRAW_SCORE = 0.0f;
constexpr float ROOT_BOUND = 128.0f;      // the root's window
constexpr float TEST_WINDOW = 1.0f / 64.0f;  // zero-width tests: one table unit
constexpr float SIDE_TO_MOVE_BONUS = 0.125f;
constexpr float BOOK_MARGIN = 0.25f;  // book moves this close to the best are played
constexpr float SCORE_DROP = 0.25f;   // a fall this large keeps the search going

// Time (microseconds).
constexpr int64_t TIME_GRACE = 2000000;  // added to every limit of a game search
