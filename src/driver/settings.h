// What the user sets, from the console, XBoard's commands and options or
// UCI's options: read when a search starts (the hash sizes live with the
// tables themselves, which the size commands rebuild).
#pragma once

#include <atomic>
#include <cstdint>

#include "search/constants.h"
#include "search/threads.h"

// Lines shown per depth (UCI MultiPV, the XBoard option of that name).
constexpr int MULTI_PV_DEFAULT = 1;
constexpr int MULTI_PV_MAX = 32;
// Milliseconds kept back from every move for the GUI and the network.
constexpr int MOVE_OVERHEAD_DEFAULT = 10;
constexpr int MOVE_OVERHEAD_MAX = 5000;

struct EngineSettings {
  std::atomic<bool> post_enabled{false};  // thinking lines (post, nopost)
  bool ponder_enabled = true;             // hard, easy, UCI Ponder
  std::atomic<bool> logging_enabled{false};  // log, nolog: the game log
  std::atomic<bool> book_disabled{false};    // nobook, book, UCI OwnBook
  std::atomic<bool> best_book_move{false};   // bestbookmove, BestBookMove: a Polyglot book's highest weight
  std::atomic<int> multi_pv{MULTI_PV_DEFAULT};
  std::atomic<int> threads{1};               // cores, UCI Threads
  std::atomic<SearchKind> search_kind{SearchKind::classic};  // searchtype, the Search option
  std::atomic<uint32_t> modern_off{0};                       // modernoff: Modern parts left out
  std::atomic<int> strength{0};  // strength, UCI_LimitStrength/UCI_Elo: a weakened level's Elo, 0 full
  std::atomic<int> move_overhead_ms{MOVE_OVERHEAD_DEFAULT};  // UCI Move Overhead: the clock rule's margin
  // UCI_Chess960, XBoard's variant fischerandom: positions are read with
  // Chess960 castling rights and castling is written as that protocol does.
  std::atomic<bool> chess960{false};
  int32_t depth_limit = GAME_DEPTH_LIMIT;    // sd: benchmark and console searches, 1/256 ply
  int32_t debug_level = 0;
};
extern EngineSettings settings;

// Asks for count threads (clamped to 1..MAX_THREADS) from the next search
// on; safe at any time, also while a search runs.
void set_search_threads(int count);
