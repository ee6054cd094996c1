// Move texts against the moves of a position: the input is an optional FEN
// line and then move texts, one per line.  Whatever parse_move and parse_san
// accept must be a move of the list, and the engine's own text of every
// move must read back as that move.
#include <cstring>
#include <vector>

#include "board/attack.h"
#include "board/movegen.h"
#include "common.h"
#include "notation/notation.h"

namespace {

bool in_list(const Move& m, const Move* first, const Move* end) {
  for (const Move* p = first; p < end; ++p)
    if (std::memcmp(p, &m, sizeof m) == 0) return true;
  return false;
}

// Each text once: parse_move against the pseudo-legal list, parse_san
// against the legal moves.
void check_text(const char* text, const Move* legal, const Move* legal_end) {
  Move out;
  if (parse_move(text, &out, root_moves, root_moves_end))
    fuzz::require(in_list(out, root_moves, root_moves_end), "parse_move gave a foreign move", text);
  if (parse_san(text, &out, legal, legal_end))
    fuzz::require(in_list(out, legal, legal_end), "parse_san gave a foreign move", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::init_engine();
  if (size > 4096) return 0;
  std::string input = fuzz::text_of(data, size);
  size_t newline = input.find('\n');
  if (newline != std::string::npos) {
    set_fen(input.substr(0, newline).c_str());
    input.erase(0, newline + 1);
  } else {
    set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  }
  // The legal moves, as the file readers see them.
  std::vector<Move> legal;
  for (const Move* m = root_moves; m < root_moves_end; ++m) {
    make_move(position, *m);
    if (!king_attacked(position, position.side)) legal.push_back(*m);
    unmake_move(position);
  }
  const Move* legal_first = legal.data();
  const Move* legal_end = legal_first + legal.size();

  size_t start = 0;
  while (start <= input.size()) {
    size_t stop = input.find('\n', start);
    if (stop == std::string::npos) stop = input.size();
    check_text(input.substr(start, stop - start).c_str(), legal_first, legal_end);
    start = stop + 1;
  }

  // The engine's own texts read back.  Castling texts name the kind only,
  // so they must give the list's one move of that kind.
  const uint64_t key = position.keys[0];
  static std::vector<char> pv(PV_BUFFER_SIZE);
  for (const Move* m = root_moves; m < root_moves_end; ++m) {
    const char* text = move_to_text(*m);
    fuzz::require(std::strlen(text) <= 7, "move text longer than 7", text);
    Move out;
    int kind_count = 0;
    for (const Move* p = root_moves; p < root_moves_end; ++p) kind_count += p->kind == m->kind;
    const bool castle = m->kind == KIND_CASTLE_KING || m->kind == KIND_CASTLE_QUEEN;
    if (!castle || kind_count == 1) {
      fuzz::require(parse_move(text, &out, root_moves, root_moves_end) && same_move(out, *m),
                    "own move text does not read back", text);
    }
  }
  for (const Move& m : legal) {
    pv_to_text(m, pv.data());
    fuzz::require(std::strlen(pv.data()) < pv.size(), "pv text overflow");
    fuzz::require(position.keys[0] == key, "pv_to_text changed the position");
  }
  return 0;
}
