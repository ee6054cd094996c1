// Long algebraic move texts and the lenient move reader.
#include <gtest/gtest.h>

#include <string>

#include "board/attack.h"
#include "board/movegen.h"
#include "notation/notation.h"
#include "search_fixture.h"

namespace {

// The moves of the game position with their check flags, as the search
// generates them (the opponent's king squares stamped first).
Move* checked_moves(Move* list) {
  position.side = -position.side;
  mark_check_squares(position);
  position.side = -position.side;
  return generate_moves(position, list);
}

std::string coordinate(const Move& m) { return move_to_coordinates(m); }

struct TextCase {
  const char* fen;
  const char* move;  // coordinates
  const char* text;
};

TEST(MoveToText, WritesPieceSquaresCaptureCheckAndPromotion) {
  const TextCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4", "e2-e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "g1f3", "Ng1-f3"},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "e4d5", "e4xd5"},
      {"3qk3/4P3/8/8/8/8/8/4K3 w - -", "e7d8q", "e7xd8Q"},
      {"3qk3/4P3/8/8/8/8/8/4K3 w - -", "e7d8n", "e7xd8N"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", "e1g1", "0-0"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", "e1c1", "0-0-0"},
      {"r3k3/8/8/8/8/8/8/4K3 b q -", "e8c8", "0-0-0"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", "e1e2", "Ke1-e2"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", "a1a8", "Ra1-a8+"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d5", "e5d6", "e5xd6"},
      {"4k3/8/8/8/8/8/1p6/R3K3 b - -", "b2a1r", "b2xa1R"},
      {"4k3/8/8/8/8/8/8/4K1N1 w - -", "g1f3", "Ng1-f3"},
      {"4k3/8/8/8/8/8/8/4K1N1 w - -", "g1e2", "Ng1-e2"},
      {"8/8/8/4k3/8/8/8/4K1N1 w - -", "g1f3", "Ng1-f3+"},
  };
  init_engine();
  for (const TextCase& c : cases) {
    ASSERT_TRUE(set_fen(c.fen));
    Move list[MAX_MOVES];
    Move* end = checked_moves(list);
    const Move* found = nullptr;
    for (Move* m = list; m != end; ++m)
      if (coordinate(*m) == c.move) found = m;
    ASSERT_NE(found, nullptr) << c.move;
    EXPECT_STREQ(move_to_text(*found), c.text) << c.fen;
  }
}

// The text of a game move gets its '+' from the move itself, whatever flag
// the generator gave it: the root's moves carry none, and no generated flag
// covers a discovered check, an en-passant check or castling.
TEST(GameMoveText, MarksExactlyTheMovesThatGiveCheck) {
  const TextCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4", "e2-e4"},
      {"4k3/8/8/8/8/8/8/R3K3 w Q -", "a1a8", "Ra1-a8+"},
      {"4k3/8/8/8/8/8/8/R3K3 w Q -", "a1a7", "Ra1-a7"},
      {"4k3/8/8/8/4N3/8/8/4RK2 w - -", "e4c5", "Ne4-c5+"},  // discovered by the rook
      {"8/5N2/8/R4Ppk/4B3/5K2/5B2/8 w - g5", "f5g6", "f5xg6+"},  // en passant, discovered
      {"5k2/8/8/8/8/8/8/4K2R w K -", "e1g1", "0-0+"},
      {"3k4/8/8/8/8/8/8/R3K3 w Q -", "e1c1", "0-0-0+"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", "e1g1", "0-0"},
      {"k7/4P3/8/8/8/8/8/4K3 w - -", "e7e8q", "e7-e8Q+"},
      {"k7/4P3/8/8/8/8/8/4K3 w - -", "e7e8n", "e7-e8N"},
      {"r3k3/8/8/8/8/8/8/4K3 b q -", "e8c8", "0-0-0"},
      {"8/8/8/8/8/8/1p6/R3K2k b - -", "b2a1q", "b2xa1Q+"},
  };
  init_engine();
  for (const TextCase& c : cases) {
    ASSERT_TRUE(set_fen(c.fen));
    const uint64_t key = position.keys[0];
    for (const uint8_t flag : {0, 1}) {
      const Move* found = nullptr;
      for (const Move* m = root_moves; m != root_moves_end; ++m)
        if (coordinate(*m) == c.move) found = m;
      ASSERT_NE(found, nullptr) << c.move;
      Move m = *found;
      m.gives_check = flag;  // a wrong flag either way changes nothing
      EXPECT_STREQ(game_move_text(m), c.text) << c.fen << " flag " << int(flag);
      EXPECT_EQ(position.keys[0], key);
    }
  }
}

struct ParseCase {
  const char* fen;
  const char* text;
  const char* expected;  // coordinates, or "" when nothing may match
};

TEST(ParseMove, ReadsEveryFormAndFailsUnlessExactlyOneMoveMatches) {
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  const char* castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
  const char* promotion = "3n4/4P3/8/8/8/k7/8/K7 w - -";
  const char* b_pawn = "4k3/8/8/8/8/2n5/1P6/4BK2 w - -";
  const char* bishop_only = "4k3/8/8/8/8/2n5/8/4BK2 w - -";
  const char* two_pawns = "4k3/8/8/8/8/2n5/1P1P4/4BK2 w - -";
  const char* knights = "rnbqkb1r/ppp1pppp/5n2/3p4/3P4/5N2/PPP1PPPP/RNBQKB1R w KQkq -";
  const char* knights_file = "4k3/8/8/6N1/8/8/8/4K1N1 w - -";
  const char* b_promotion = "2r1k3/1P6/8/8/8/7B/8/4K3 w - -";
  const ParseCase cases[] = {
      // Coordinate and algebraic forms.
      {start, "e2e4", "e2e4"},
      {start, "e2-e4", "e2e4"},
      {start, "e4", "e2e4"},
      {start, "Nf3", "g1f3"},
      {start, "Ng1f3", "g1f3"},
      {start, "g1f3", "g1f3"},
      {start, "N1f3", "g1f3"},
      {start, "Nf3+", "g1f3"},
      {start, "e5", ""},
      {start, "Nf4", ""},
      // Castling with zeros or letters; every move of the type matches.
      {castles, "0-0", "e1g1"},
      {castles, "O-O", "e1g1"},
      {castles, "o-o", "e1g1"},
      {castles, "00", "e1g1"},
      {castles, "0-0-0", "e1c1"},
      {castles, "O-O-O", "e1c1"},
      {castles, "0-O", ""},
      {start, "0-0", ""},
      // Promotions need their letter to be told apart.
      {promotion, "e7e8", ""},
      {promotion, "e7e8q", "e7e8q"},
      {promotion, "e8Q", "e7e8q"},
      {promotion, "e8=Q", "e7e8q"},
      {promotion, "e8n", "e7e8n"},
      {promotion, "exd8R", "e7d8r"},
      {promotion, "e8", ""},
      // The b-pawn rule: a pawn capture from the b-file when exactly one
      // exists, else a bishop move; Bc3 is always the bishop.
      {b_pawn, "bxc3", "b2c3"},
      {b_pawn, "bc3", "b2c3"},
      {b_pawn, "Bc3", "e1c3"},
      {b_pawn, "Bxc3", "e1c3"},
      {bishop_only, "bxc3", "e1c3"},
      {two_pawns, "bxc3", "b2c3"},
      {two_pawns, "dxc3", "d2c3"},
      // Four promotions of the b-pawn carry their count into the bishop
      // attempt, so the bishop move to c8 does not match alone.
      {b_promotion, "bxc8", ""},
      {b_promotion, "bxc8q", "b7c8q"},
      {b_promotion, "Bc8", "h3c8"},
      // Disambiguation by file and by rank.
      {knights, "Nbd2", "b1d2"},
      {knights, "Nfd2", "f3d2"},
      {knights, "Nd2", ""},
      {knights_file, "Ngf3", ""},
      {knights_file, "N1f3", "g1f3"},
      {knights_file, "N5f3", "g5f3"},
      // A destination that names no square: letters are never folded onto
      // another square (NF3 is no Nd2-f1).
      {"4k3/8/8/8/8/8/3N4/4K3 w - -", "NF3", ""},
      {"4k3/8/8/8/8/8/3N4/4K3 w - -", "Nf3", "d2f3"},
      {"4k3/8/8/8/8/8/3N4/4K3 w - -", "Nd2F1", ""},
      {start, "E4", ""},
      {start, "E2E4", ""},
      {start, "Ni3", ""},
      {start, "e2e9", ""},
      {start, "e2e0", ""},
      {promotion, "E8Q", ""},
      // Words that are no moves.
      {start, "undo", ""},
      {start, "hint", ""},
      {start, "", ""},
      {start, "e", ""},
      {start, "e2e4e5", ""},
      {start, "Pe4", ""},
  };
  init_engine();
  for (const ParseCase& c : cases) {
    ASSERT_TRUE(set_fen(c.fen));
    Move out{};
    const bool result = parse_move(c.text, &out, root_moves, root_moves_end);
    if (c.expected[0] == 0) {
      EXPECT_FALSE(result) << "'" << c.text << "' in " << c.fen << " gave " << coordinate(out);
    } else {
      EXPECT_TRUE(result) << "'" << c.text << "' in " << c.fen;
      if (result) {
        EXPECT_EQ(coordinate(out), c.expected) << "'" << c.text << "' in " << c.fen;
      }
    }
  }
}

TEST(ParseMove, CopiesTheWholeGeneratedMove) {
  init_engine();
  ASSERT_TRUE(set_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d5"));
  Move out{};
  ASSERT_TRUE(parse_move("exd6", &out, root_moves, root_moves_end));
  EXPECT_EQ(out.kind, KIND_EN_PASSANT);
  EXPECT_EQ(out.piece, PAWN);
  EXPECT_EQ(out.captures, 1);
}

}  // namespace
