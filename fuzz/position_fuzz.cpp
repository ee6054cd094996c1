// FEN set-up (standard and Chess960 castling rules), then every generated move made and unmade with the position
// checked from scratch after each step, one ply deeper after the moves that
// change more than two squares or a right, and the evaluation of every legal
// position reached.
#include <cstring>

#include "board/attack.h"
#include "board/movegen.h"
#include "common.h"
#include "eval/evaluate.h"

namespace {

// What an unmake must give back exactly; lists are compared as sets inside
// position_fault, the cells byte for byte here.
struct Snapshot {
  Cell board[BOARD_CELLS];
  uint64_t keys[4];
  int32_t ep_square, castling, fifty, side, phase;
  UndoEntry* undo_top;
  float running;
};

Snapshot take(const Position& p) {
  Snapshot s;
  std::memcpy(s.board, p.board, sizeof s.board);
  std::memcpy(s.keys, p.keys, sizeof s.keys);
  s.ep_square = p.ep_square;
  s.castling = p.castling;
  s.fifty = p.fifty;
  s.side = p.side;
  s.phase = p.phase;
  s.undo_top = p.undo_top;
  s.running = p.undo_top->move.score;
  return s;
}

bool same(const Snapshot& a, const Snapshot& b) {
  return std::memcmp(a.board, b.board, sizeof a.board) == 0 &&
         std::memcmp(a.keys, b.keys, sizeof a.keys) == 0 && a.ep_square == b.ep_square &&
         a.castling == b.castling && a.fifty == b.fifty && a.side == b.side &&
         a.phase == b.phase && a.undo_top == b.undo_top && a.running == b.running;
}

bool special(const Move& m) {
  return m.captures || (m.kind != KIND_PLAIN && m.kind != KIND_ROOK_RIGHTS &&
                        m.kind != KIND_KING_RIGHTS);
}

int nodes_left;

void walk(float offset, int depth) {
  Move list[MAX_MOVES];
  Move* end = generate_moves(position, list);
  fuzz::require(end - list <= MAX_MOVES, "move list overflow");
  // Every capture and queen promotion of the capture generator is also a move.
  Move captures[MAX_MOVES];
  Move* captures_end = generate_captures(position, captures);
  for (const Move* c = captures; c < captures_end; ++c) {
    bool found = false;
    for (const Move* m = list; m < end && !found; ++m)
      found = m->from == c->from && m->to == c->to && m->score == c->score &&
              (m->kind == c->kind || c->kind == KIND_PLAIN);
    fuzz::require(found, "capture not among the moves");
  }
  const Snapshot before = take(position);
  const int mover = position.side;
  for (const Move* m = list; m < end && nodes_left > 0; ++m) {
    --nodes_left;
    fuzz::require(m->piece * mover > 0, "move of the wrong colour");
    make_move(position, *m);
    position.side = -mover;
    // A position after an illegal move (own king attacked, or the enemy king
    // taken) is never searched further.
    const bool legal = !king_attacked(position, mover) &&
                       piece_list(position, -mover * KING).count == 1;
    if (legal) {
      if (const char* fault = line_fault(position, offset)) fuzz::fail("after make:", fault);
      fuzz::require(position.fifty == ((m->captures || m->piece == PAWN || m->piece == -PAWN)
                                           ? 0
                                           : before.fifty + 1),
                    "fifty-move counter");
      (void)evaluate(position);
      if (depth > 1 && special(*m)) walk(offset, depth - 1);
    }
    position.side = mover;
    unmake_move(position);
    if (const char* fault = line_fault(position, offset)) fuzz::fail("after unmake:", fault);
    fuzz::require(same(before, take(position)), "unmake did not restore the position");
  }
}

}  // namespace

namespace {

// One set-up under the standard game's castling rules or Chess960's, checked
// and walked.
void set_up_and_walk(const std::string& fen, bool chess960) {
  set_fen(fen.c_str(), chess960);
  if (const char* fault = position_fault(position)) fuzz::fail("after set_fen:", fault);
  // The half-move count comes from the text (at most 10000).
  fuzz::require(position.undo_top == position.undo_stack && position.fifty >= 0 && position.fifty <= 10000,
                "set-up left history");
  const Move* end = root_moves_end;
  fuzz::require(end >= root_moves && end - root_moves <= MAX_MOVES, "root move count");
  const int side = position.side;
  // Moves from a position whose side not to move stands in check would take
  // the king; they are not searched, the set-up must still be sound.
  if (king_attacked(position, -side)) return;
  (void)evaluate(position);
  nodes_left = 1500;
  walk(score_offset(position), 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::init_engine();
  if (size > 4096) return 0;
  const std::string fen = fuzz::text_of(data, size);
  set_up_and_walk(fen, false);
  set_up_and_walk(fen, true);
  return 0;
}
