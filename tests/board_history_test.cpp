// Games longer than the undo stack: the history is re-based and the
// repetition table keeps exactly the positions that can still recur.
#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "board/attack.h"
#include "board/consistency.h"
#include "board_helpers.h"
#include "notation/notation.h"

namespace board_test {
namespace {

class History : public BoardTest {};

std::vector<Move> legal_moves() {
  std::vector<Move> legal;
  for (const Move& m : moves_of(position)) {
    if (is_legal_move(position, m)) legal.push_back(m);
  }
  return legal;
}

std::set<uint64_t> table_keys() {
  std::set<uint64_t> keys;
  for (uint64_t slot : position.repetition)
    if (slot != 0) keys.insert(slot);
  return keys;
}

// The script's moves in turn (a move text, or "*" for a random legal move),
// repeated from its start when used up.
TEST_F(History, LongGamesStayInsideTheStackAndKeepTheirRepetitions) {
  struct Case {
    const char* fen;
    std::vector<std::string> script;
    int plies;
  };
  std::vector<std::string> shuffle_then_pawns;
  for (int i = 0; i < 190; ++i)
    for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) shuffle_then_pawns.push_back(m);
  for (const char* m : {"e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"})
    shuffle_then_pawns.push_back(m);
  const Case cases[] = {
      // Random games: captures and pawn moves early, then a long ending.
      {START, {"*"}, 4000},
      // The last pawn moves just before the history is full.
      {START, shuffle_then_pawns, 768},
      // Nothing is ever irreversible.
      {"4k3/8/8/8/8/8/8/4K3 w - -", {"*"}, 3000},
  };
  std::mt19937 random(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    ASSERT_TRUE(set_fen(c.fen));
    std::vector<uint64_t> path = {position.keys[0]};  // main key after each ply
    int rebases = 0;
    bool rebased = false;
    for (int ply = 0; ply < c.plies; ++ply) {
      const std::vector<Move> legal = legal_moves();
      if (legal.empty()) break;
      const std::string& step = c.script[static_cast<size_t>(ply) % c.script.size()];
      if (step == "*")
        make_move(position, legal[random() % legal.size()]);
      else
        make_move(position, find_move(position, step));
      position.side = -position.side;
      repetition_insert(position);
      path.push_back(position.keys[0]);

      const int used_before = static_cast<int>(position.undo_top - position.undo_stack);
      const int fifty = position.fifty, ep = position.ep_square, castling = position.castling;
      const int side = position.side;
      uint64_t keys[4];
      std::memcpy(keys, position.keys, sizeof keys);
      const float score = position.undo_top->move.score;
      PieceList lists[13];  // their order decides the order of generated moves
      std::memcpy(lists, position.piece_lists, sizeof lists);
      compact_history(position);
      const int used = static_cast<int>(position.undo_top - position.undo_stack);
      ASSERT_LT(used, HISTORY_LIMIT);
      ASSERT_EQ(std::memcmp(keys, position.keys, sizeof keys), 0);
      ASSERT_EQ(std::memcmp(lists, position.piece_lists, sizeof lists), 0);
      ASSERT_EQ(position.fifty, fifty);
      ASSERT_EQ(position.ep_square, ep);
      ASSERT_EQ(position.castling, castling);
      ASSERT_EQ(position.side, side);
      ASSERT_EQ(position.undo_top->move.score, score);
      ASSERT_EQ(position.undo_root, position.undo_top);
      if (used != used_before) {
        ++rebases;
        rebased = true;
        // Every ply since the last capture or pawn move stays, at least two.
        ASSERT_GE(used, std::max(2, std::min(fifty, HISTORY_KEEP)));
        ASSERT_LE(used, std::max(2, std::min(fifty, HISTORY_KEEP)) + 1);
        ASSERT_EQ((used_before - used) % 2, 0);
      }
      if (used == used_before && ply % 16 != 0) continue;
      // The table holds the positions after the base entry, and the base
      // position itself once it was reached by a game move.
      const size_t window = static_cast<size_t>(used) + (rebased ? 1 : 0);
      const std::set<uint64_t> expected(path.end() - static_cast<long>(window), path.end());
      ASSERT_EQ(table_keys(), expected) << "ply " << ply;
    }
    EXPECT_GE(rebases, 1);
    EXPECT_EQ(position_fault(position), nullptr);
    // The newest positions are found again, and the last two moves can be
    // taken back the way the game does it.
    EXPECT_FALSE(repetition_insert(position));
    for (int i = 0; i < 2; ++i) {
      repetition_remove(position);
      position.side = -position.side;
      unmake_move(position);
      EXPECT_EQ(position.keys[0], path[path.size() - 2 - i]);
    }
    EXPECT_EQ(position_fault(position), nullptr);
  }
}

TEST_F(History, ShortGamesAreLeftAlone) {
  set_fen(START);
  for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) {
    play(m);
    repetition_insert(position);
    compact_history(position);
  }
  EXPECT_EQ(position.undo_top - position.undo_stack, 4);
}

// Takes back leave the game as if the moves had never been made: the same
// keys, counters and rights as a game replayed to that point, and a
// repetition table holding exactly its positions, also when one of them
// occurred twice and only the later occurrence is taken back.
TEST_F(History, TakeBacksLeaveTheGameAsIfTheMovesWereNeverMade) {
  std::mt19937 random(7);
  std::vector<std::string> game = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "e2e4"};
  set_fen(START);
  for (const std::string& m : game) {
    make_move(position, find_move(position, m));
    position.side = -position.side;
    repetition_insert(position);
  }
  // Random plies after the scripted ones: captures, pawn moves, castling.
  for (int ply = 0; ply < 120; ++ply) {
    const std::vector<Move> legal = legal_moves();
    if (legal.empty()) break;
    const Move m = legal[random() % legal.size()];
    game.push_back(text(m));
    make_move(position, m);
    position.side = -position.side;
    repetition_insert(position);
  }
  int plies = static_cast<int>(game.size());
  EXPECT_FALSE(retract_moves(position, plies + 1));
  EXPECT_EQ(position.undo_top - position.undo_stack, plies);
  for (int step : {1, 2, 1, 7, 2, 30, 1}) {
    if (step > plies) break;
    ASSERT_TRUE(retract_moves(position, step));
    plies -= step;
    const std::set<uint64_t> table = table_keys();
    const int side = position.side, fifty = position.fifty;
    const int ep = position.ep_square, castling = position.castling;
    uint64_t keys[4];
    std::memcpy(keys, position.keys, sizeof keys);
    ASSERT_EQ(position_fault(position), nullptr);
    ASSERT_EQ(position.undo_root, position.undo_top);
    // The same game replayed from the set-up.
    Position& pos = position;
    set_fen(START);
    for (int i = 0; i < plies; ++i) {
      make_move(pos, find_move(pos, game[static_cast<size_t>(i)]));
      pos.side = -pos.side;
      repetition_insert(pos);
    }
    ASSERT_EQ(std::memcmp(keys, pos.keys, sizeof keys), 0) << "after " << plies << " plies";
    ASSERT_EQ(table, table_keys()) << "after " << plies << " plies";
    ASSERT_EQ(pos.side, side);
    ASSERT_EQ(pos.fifty, fifty);
    ASSERT_EQ(pos.ep_square, ep);
    ASSERT_EQ(pos.castling, castling);
  }
  // Back into the knights' second trip (its positions are the first
  // trip's): all four positions of the first trip remain.
  ASSERT_TRUE(retract_moves(position, plies - 5));
  const std::set<uint64_t> table = table_keys();
  std::set<uint64_t> trip;
  set_fen(START);
  for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) {
    play(m);
    trip.insert(position.keys[0]);
  }
  EXPECT_EQ(table, trip);
}

// A re-base keeps White on move at the new base (with an odd fifty count
// one ply more than the count is kept), and the thinking line goes on
// numbering the moves as the game does, not from the new base.
TEST_F(History, ARebaseWithAnOddFiftyCountKeepsTheMoveNumbers) {
  set_fen("4k3/8/8/8/8/8/P7/4K3 w - -");
  constexpr int FIFTY_AT_REBASE = 101;
  // Each king steps aside and back.
  const char* white_steps[] = {"e1d1", "d1e1"};
  const char* black_steps[] = {"e8d8", "d8e8"};
  int white = 0, black = 0;
  for (int ply = 1; ply <= HISTORY_LIMIT; ++ply) {
    // White's pawn move, FIFTY_AT_REBASE plies before the re-base.
    if (ply == HISTORY_LIMIT - FIFTY_AT_REBASE) {
      ASSERT_GT(position.side, 0);
      play("a2a3");
    } else {
      play(position.side > 0 ? white_steps[white++ % 2] : black_steps[black++ % 2]);
    }
    repetition_insert(position);
    if (ply < HISTORY_LIMIT) compact_history(position);
  }
  ASSERT_EQ(position.fifty, FIFTY_AT_REBASE);
  ASSERT_GT(position.side, 0);
  // White's king stands on d1 after its 383 steps, Black's on e8.
  char line[PV_BUFFER_SIZE];
  pv_to_text(find_move(position, "d1e1"), line);
  EXPECT_STREQ(line, "385. Ke1") << "before the re-base";
  compact_history(position);
  const int kept = static_cast<int>(position.undo_top - position.undo_stack);
  EXPECT_EQ(kept, FIFTY_AT_REBASE + 1);
  // 102 plies since the base, but still the game's move 385.
  pv_to_text(find_move(position, "d1e1"), line);
  EXPECT_STREQ(line, "385. Ke1") << "after the re-base";
  play("d1e1");
  pv_to_text(find_move(position, "e8d8"), line);
  EXPECT_STREQ(line, "...Kd8");
}

// A re-based history keeps its base position in the table; a take-back
// there keeps it too, and nothing before the base can be taken back.
TEST_F(History, TakeBacksAfterARebaseKeepTheBase) {
  set_fen("4k3/8/8/8/8/8/8/4K3 w - -");
  const char* shuffle[] = {"e1d1", "e8d8", "d1e1", "d8e8"};
  int i = 0;
  while (position.undo_top - position.undo_stack < HISTORY_LIMIT - 1) {
    play(shuffle[i++ % 4]);
    repetition_insert(position);
    compact_history(position);
  }
  play(shuffle[i++ % 4]);
  repetition_insert(position);
  compact_history(position);
  const int used = static_cast<int>(position.undo_top - position.undo_stack);
  ASSERT_LT(used, HISTORY_LIMIT);
  const std::set<uint64_t> before = table_keys();
  // Four positions recur in turn, so two plies back leaves all four in the
  // table: the base among them.
  ASSERT_TRUE(retract_moves(position, 2));
  EXPECT_EQ(table_keys(), before);
  EXPECT_FALSE(retract_moves(position, used - 1));
  ASSERT_TRUE(retract_moves(position, used - 2));
  EXPECT_EQ(position.undo_top, position.undo_stack);
  EXPECT_EQ(table_keys(), std::set<uint64_t>{position.keys[0]});
  EXPECT_EQ(position_fault(position), nullptr);
}

}  // namespace
}  // namespace board_test
