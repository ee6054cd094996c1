// The Modern search: principal variation search with the pruning, reductions
// and move ordering of today's engines, over the same board, evaluation and
// tables as the Classic one.  Chosen by SearchLimits::kind; Classic stays the
// default and is not touched by anything here.
#pragma once

#include "board/position.h"

// Parts of the Modern search that SearchLimits::modern_off can leave out,
// so that games can measure what each one gains.
constexpr uint32_t MODERN_ASPIRATION = 1u << 0;
constexpr uint32_t MODERN_KEEP_TABLE = 1u << 1;
constexpr uint32_t MODERN_KILLERS = 1u << 2;
constexpr uint32_t MODERN_HISTORY = 1u << 3;
constexpr uint32_t MODERN_BAD_CAPTURES = 1u << 4;
constexpr uint32_t MODERN_EVASIONS = 1u << 5;
constexpr uint32_t MODERN_LMR = 1u << 6;
constexpr uint32_t MODERN_LMP = 1u << 7;
constexpr uint32_t MODERN_FUTILITY = 1u << 8;
constexpr uint32_t MODERN_REVERSE_FUTILITY = 1u << 9;
constexpr uint32_t MODERN_NULL_MOVE = 1u << 10;
constexpr uint32_t MODERN_IIR = 1u << 11;
constexpr uint32_t MODERN_EVAL = 1u << 12;
constexpr uint32_t MODERN_QUIESCE_TABLE = 1u << 13;
constexpr uint32_t MODERN_FOLLOW_UP = 1u << 14;
constexpr uint32_t MODERN_FITTED_EVAL = 1u << 15;
struct ModernPartName {
  const char* name;
  uint32_t bit;
};
inline constexpr ModernPartName MODERN_PARTS[] = {
    {"aspiration", MODERN_ASPIRATION}, {"keeptable", MODERN_KEEP_TABLE}, {"killers", MODERN_KILLERS},
    {"history", MODERN_HISTORY},       {"badcaptures", MODERN_BAD_CAPTURES}, {"evasions", MODERN_EVASIONS},
    {"lmr", MODERN_LMR},               {"lmp", MODERN_LMP},               {"futility", MODERN_FUTILITY},
    {"rfp", MODERN_REVERSE_FUTILITY},  {"nullmove", MODERN_NULL_MOVE},    {"iir", MODERN_IIR},
    {"qtable", MODERN_QUIESCE_TABLE}, {"modeval", MODERN_EVAL},   {"followup", MODERN_FOLLOW_UP},
    {"fitted", MODERN_FITTED_EVAL},
};

// Searches pos (the side to move's view) to depth (1/256 ply) inside the
// window (alpha, beta); fail-soft.  HELPER: a helper thread's search.
template <bool HELPER = false>
float modern_search(Position& pos, float alpha, float beta, int depth);
extern template float modern_search<false>(Position&, float, float, int);
extern template float modern_search<true>(Position&, float, float, int);

// The search's memory of good quiet moves (killers, history) on this
// thread: halved between searches, cleared for a new game.
void age_modern_history();
void clear_modern_history();

// Searches root move list[i] with the window (alpha, beta): a null window
// after the first move, searched again with the whole window when it
// fails high.  An illegal move leaves the list (of count moves): false.
template <bool HELPER>
bool modern_root_move(Position& pos, Move* list, int i, int& count, float alpha, float beta, int depth,
                      float& value);
extern template bool modern_root_move<false>(Position&, Move*, int, int&, float, float, int, float&);
extern template bool modern_root_move<true>(Position&, Move*, int, int&, float, float, int, float&);
