// Walks the book as Velto plays it: at each position where Velto is to move,
// its own root choice (search_root, drawn many times) gives the moves it may
// play; at the opponent's positions every legal book move is followed.
// Built by CMake with -DVELTO_TOOLS=ON (build/book_walk); tools/book/book_judge.py
// builds and runs it.
//
//   book_walk BOOK_FILE [DRAWS] [any]
//   book_walk BOOK_FILE at MOVE...     the one position after the moves
//
// With "any", the opponent's replies also include every legal move out of the
// book after which Velto has book moves (a record below a move the builder
// dropped is still played when the opponent plays that move).
//
// One line per position where Velto is to move, reached first by the moves
// shown (coordinates from the start):
//   B <white|black> <moves> : <move>=<value> ...   moves Velto may play from the book
//   S <white|black> <moves> : <move>               searched, with its search move
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "board/position.h"
#include "book/book.h"
#include "eval/eval_tables.h"
#include "notation/notation.h"
#include "search/counters.h"
#include "search/hash_table.h"
#include "search/search.h"

namespace {

const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
int draws = 400;
bool any_reply = false;
// Depth of the search at a position Velto leaves the book in.
constexpr int SEARCH_PLIES = 6;

std::set<uint64_t> seen;
std::vector<std::string> line;

std::string joined() {
  std::string s;
  for (const std::string& m : line) s += (s.empty() ? "" : " ") + m;
  return s.empty() ? "-" : s;
}


// A game move's choice as the engine makes it: the book first, else a
// search to SEARCH_PLIES, no clock, nothing printed.
SearchResult search_game_position_for_walk() {
  static SearchLimits limits;
  static QuietReport quiet;
  limits.depth = SEARCH_PLIES * ONE_PLY;
  limits.book = probe_book;
  return search_root(position, limits, quiet);
}

// The line for one position: Velto's possible moves there; true when it
// plays from the book.
bool choose(int velto, std::vector<Move>& chosen) {
  Move list[MAX_MOVES];
  Move* end = book_moves(position, list);
  bool searched = false;
  for (int k = 0; k < draws && !searched; ++k) {
    stop_search = false;
    const SearchResult r = search_game_position_for_walk();
    if (nodes_made + qnodes_made > 0) searched = true;
    bool known = false;
    for (const Move& m : chosen) known = known || same_move(m, r.move);
    if (!known && !is_null(r.move)) chosen.push_back(r.move);
  }
  std::printf("%c %s %s :", searched ? 'S' : 'B', velto == 1 ? "white" : "black", joined().c_str());
  for (const Move& m : chosen) {
    float value = 0;
    for (Move* b = list; b < end; ++b)
      if (same_move(*b, m)) value = b->score;
    if (searched)
      std::printf(" %s", move_to_coordinates(m));
    else
      std::printf(" %s=%.4f", move_to_coordinates(m), static_cast<double>(value));
  }
  std::printf("\n");
  return !searched;
}

void walk(int velto) {
  const uint64_t here = position.keys[0] ^ static_cast<uint64_t>(static_cast<int64_t>(position.side));
  if (!seen.insert(here).second) return;
  std::vector<Move> next;
  if (position.side == velto) {
    if (!choose(velto, next)) return;
  } else {
    Move list[MAX_MOVES];
    Move* end = book_moves(position, list);
    for (Move* m = list; m < end; ++m) {
      make_move(position, *m);
      if (!king_attacked(position, position.side)) next.push_back(*m);
      unmake_move(position);
    }
    if (any_reply) {
      Move all[MAX_MOVES];
      Move* all_end = generate_moves(position, all);
      for (Move* m = all; m < all_end; ++m) {
        bool listed = false;
        for (const Move& n : next) listed = listed || same_move(n, *m);
        if (listed) continue;
        make_move(position, *m);
        if (!king_attacked(position, position.side)) {
          position.side = -position.side;
          Move answers[MAX_MOVES];
          if (book_moves(position, answers) != answers) next.push_back(*m);
          position.side = -position.side;
        }
        unmake_move(position);
      }
    }
  }
  for (const Move& m : next) {
    make_move(position, m);
    line.push_back(move_to_coordinates(m));
    position.side = -position.side;
    repetition_insert(position);
    walk(velto);
    repetition_remove(position);
    position.side = -position.side;
    line.pop_back();
    unmake_move(position);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: book_walk BOOK_FILE [DRAWS] [any] | BOOK_FILE at MOVE...\n");
    return 2;
  }
  const bool at = argc > 2 && std::string(argv[2]) == "at";
  for (int k = 2; k < argc && !at; ++k) {
    if (std::string(argv[k]) == "any") any_reply = true;
    else draws = std::atoi(argv[k]);
  }
  build_eval_tables();
  init_keys();
  allocate_tables(16u << 20, 1u << 20, 1u << 20);
  set_fen(START);
  load_book_file(argv[1]);
  if (book_count == 0) {
    std::fprintf(stderr, "no book in %s\n", argv[1]);
    return 1;
  }
  if (at) {
    for (int k = 3; k < argc; ++k) {
      Move list[MAX_MOVES];
      Move* end = generate_moves(position, list);
      Move m;
      if (!parse_move(argv[k], &m, list, end)) {
        std::fprintf(stderr, "no move %s\n", argv[k]);
        return 1;
      }
      make_move(position, m);
      line.push_back(move_to_coordinates(m));
      position.side = -position.side;
      repetition_insert(position);
    }
    std::vector<Move> chosen;
    choose(position.side, chosen);
    return 0;
  }
  for (int velto : {1, -1}) {
    seen.clear();
    set_fen(START);
    walk(velto);
  }
  return 0;
}
