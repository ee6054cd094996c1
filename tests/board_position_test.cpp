// The primitives, FEN set-up with its validation, and make/unmake of every
// move kind.
#include <cstring>

#include "board/consistency.h"
#include "board_helpers.h"

namespace board_test {
namespace {

// These tests drive the one shared position at three levels. Primitives starts from a cleared
// board, changes it piece by piece and compares cells, piece lists, phase and keys. Fen goes
// through set_fen and reads the fields it fills, while MakeMove starts from a FEN, makes moves and
// takes them back. make_move and unmake_move work with the mover's side still set, so side has to
// be flipped for whatever looks at the position between them. position_fault cross-checks the
// redundant data and returns nullptr when it finds nothing wrong.
class Primitives : public BoardTest {
 protected:
  Position& pos = position;
  // Runs before each Primitives test without calling BoardTest::SetUp. The position outlives a
  // test, so without the clearing, pieces left by an earlier one would show up in the counts here.
  void SetUp() override { clear_position(pos); }
};

TEST_F(Primitives, ClearPositionLeavesBorderAndEmptySquares) {
  put_piece(pos, sq("e4"), QUEEN);
  // An arbitrary non-zero value: clear_position has to reset the repetition table as well as the
  // board.
  pos.repetition[5] = 77;
  clear_position(pos);
  EXPECT_EQ(cell(pos, 0).white_view, 0);
  EXPECT_EQ(cell(pos, 0).black_view, 0);
  // Rows are 16 cells apart, so a1 is 0, h1 is 7 and h8 is 7 * 16 + 7 = 119. The samples lie left
  // of a1, below a1, right of h1, right of h8 and diagonally beyond h8. White pieces are positive
  // and black ones negative, so in each side's view the border carries that side's own sign.
  for (int border : {-1, -16, 8, 120, 119 + 17}) {
    EXPECT_EQ(cell(pos, border).white_view, 1) << border;
    EXPECT_EQ(cell(pos, border).black_view, -1) << border;
  }
  EXPECT_EQ(piece_on(pos, sq("e4")), 0);
  for (const PieceList& l : pos.piece_lists) EXPECT_EQ(l.count, 0);
  EXPECT_EQ(pos.repetition[5], 0u);
  EXPECT_EQ(pos.keys[0] | pos.keys[1] | pos.keys[2] | pos.keys[3], 0u);
  EXPECT_EQ(pos.side, 1);
  EXPECT_EQ(pos.undo_top, pos.undo_stack);
}

TEST_F(Primitives, PutOnAnOccupiedSquareReplacesThePiece) {
  put_piece(pos, sq("e1"), KING);
  put_piece(pos, sq("e8"), -KING);
  // Taken with just the kings on the board. The keys can match again at the end only if the
  // replaced rook was taken out of them as well as the knight.
  uint64_t keys_before[4];
  std::memcpy(keys_before, pos.keys, sizeof keys_before);
  put_piece(pos, sq("d4"), -ROOK);
  // A rook counts 5 towards the phase, a knight 3 and a king nothing, whatever the colour.
  // Replacing the rook by a knight therefore gives 5 - 5 + 3 = 3.
  EXPECT_EQ(pos.phase, 5);
  EXPECT_EQ(put_piece(pos, sq("d4"), KNIGHT), -ROOK);
  EXPECT_EQ(piece_list(pos, -ROOK).count, 0);
  EXPECT_EQ(list_squares(pos, KNIGHT), std::vector<std::string>{"d4"});
  EXPECT_EQ(pos.phase, 3);
  EXPECT_EQ(cell(pos, sq("d4")).black_view, KNIGHT * PIECE_CODE);
  EXPECT_EQ(position_fault(pos), nullptr);
  EXPECT_EQ(remove_piece(pos, sq("d4")), KNIGHT);
  EXPECT_EQ(std::memcmp(keys_before, pos.keys, sizeof keys_before), 0);
  EXPECT_EQ(pos.phase, 0);
}

TEST_F(Primitives, CaptureAndUndoMoveTheCapturedPieceToTheEndOfItsList) {
  for (const char* s : {"a2", "b2", "c2"}) put_piece(pos, sq(s), PAWN);
  put_piece(pos, sq("c3"), -KNIGHT);
  EXPECT_EQ(move_piece(pos, sq("c3"), sq("b2")), PAWN);
  EXPECT_EQ(list_squares(pos, PAWN), (std::vector<std::string>{"a2", "c2"}));
  // unmove_piece takes the square the piece stands on now, then the square it came from, then the
  // piece to put back. That last value is what move_piece returned, so a caller must keep it.
  unmove_piece(pos, sq("b2"), sq("c3"), PAWN);
  // b2 stood second and comes back third. Taking a capture back restores the set of squares in a
  // list but not their order, so nothing may rely on a list being identical after an undo.
  EXPECT_EQ(list_squares(pos, PAWN), (std::vector<std::string>{"a2", "c2", "b2"}));
  EXPECT_EQ(piece_on(pos, sq("b2")), PAWN);
  EXPECT_EQ(piece_on(pos, sq("c3")), -KNIGHT);
}

TEST_F(Primitives, RookTakesRookAndComesBack) {
  put_piece(pos, sq("a1"), ROOK);
  put_piece(pos, sq("a8"), -ROOK);
  put_piece(pos, sq("h8"), -ROOK);
  put_piece(pos, sq("b1"), KNIGHT);  // the mover keeps its place among others
  // A second white rook makes the order visible: the mover's entry is changed in place, giving a8,
  // c1. Removing and appending it would give c1, a8.
  put_piece(pos, sq("c1"), ROOK);
  // Four rooks and a knight: 4 * 5 + 3 = 23. The capture takes one rook off, leaving 18.
  ASSERT_EQ(pos.phase, 23);
  EXPECT_EQ(move_piece(pos, sq("a1"), sq("a8")), -ROOK);
  EXPECT_EQ(pos.phase, 18);
  EXPECT_EQ(list_squares(pos, -ROOK), std::vector<std::string>{"h8"});
  EXPECT_EQ(list_squares(pos, ROOK), (std::vector<std::string>{"a8", "c1"}));
  unmove_piece(pos, sq("a8"), sq("a1"), -ROOK);
  EXPECT_EQ(pos.phase, 23);
  EXPECT_EQ(list_squares(pos, -ROOK), (std::vector<std::string>{"h8", "a8"}));
  EXPECT_EQ(list_squares(pos, ROOK), (std::vector<std::string>{"a1", "c1"}));
}

class Fen : public BoardTest {};

TEST_F(Fen, StartingPosition) {
  ASSERT_TRUE(set_fen(START));
  int pieces = 0;
  for (const PieceList& l : position.piece_lists) pieces += l.count;
  EXPECT_EQ(pieces, 32);
  EXPECT_EQ(position.castling, 15);
  EXPECT_EQ(position.side, 1);
  EXPECT_EQ(position.ep_square, 0);
  // Four rooks give 20 and four knights 12; the remaining 30 comes from the other pieces.
  EXPECT_EQ(position.phase, 62);
  EXPECT_EQ(list_squares(position, PAWN),
            (std::vector<std::string>{"a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2"}));
  EXPECT_EQ(list_squares(position, -ROOK), (std::vector<std::string>{"a8", "h8"}));
  EXPECT_EQ(list_squares(position, KNIGHT), (std::vector<std::string>{"b1", "g1"}));
  // set_fen also fills the root move list: sixteen pawn moves and four knight moves.
  EXPECT_EQ(root_moves_end - root_moves, 20);
  EXPECT_EQ(position.undo_root, position.undo_stack);
  EXPECT_EQ(position_fault(position), nullptr);
}

// Side, castling and en-passant fields, as read.
TEST_F(Fen, FieldsAreReadLeniently) {
  struct Case {
    const char* fen;
    // castling is a sum of White's queen side 1, White's king side 2, Black's queen side 4 and
    // Black's king side 8, so "K-q-" gives 2 + 4 = 6. ep is the square of the pawn that
    // double-stepped, not the one behind it; 0 is a1, where no such pawn can stand, and so means
    // none.
    int side, castling, ep;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3", 1, 0, 0},  // placement alone
      {"  4k3/8/8/8/8/8/8/4K3\tB", -1, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3 x KQkq", 1, 0, 0},
      // Without a side field the K is taken as the side; Qkq stay.
      {"r3k2r/8/8/8/8/8/8/R3K2R KQkq", 1, 13, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b K-q- - 12 40", -1, 6, 0},
      // Rights need their king and rook at home.
      {"4k3/8/8/8/8/8/8/4K2R w Kkq -", 1, 2, 0},
      {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq -", 1, 12, 0},
      {"r3k3/8/8/8/8/8/8/1R2K2R w KQkq -", 1, 6, 0},
      // En passant: the GUI's square behind the pawn and the pawn's own square.
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", -1, 0, sq("e4")},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e4 0 1", -1, 0, sq("e4")},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", 1, 0, sq("d5")},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d5", 1, 0, sq("d5")},
      // ... and only a pawn of the side not to move that can have just double-stepped.
      {"4k3/8/8/8/3pP3/8/8/4K3 w - e3", 1, 0, 0},
      {"4k3/8/8/8/3pN3/8/8/4K3 b - e3", -1, 0, 0},
      {"4k3/8/8/8/3pp3/8/8/4K3 b - e3", -1, 0, 0},
      {"4k3/8/8/8/3p4/8/8/4K3 b - e3", -1, 0, 0},
      {"4k3/8/8/8/3pP3/4N3/8/4K3 b - e3", -1, 0, 0},
      {"4k3/8/8/8/8/3pP3/8/4K3 b - e2", -1, 0, 0},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e9", -1, 0, 0},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - i3", -1, 0, 0},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3x", -1, 0, 0},
  };
  for (const Case& c : cases) {
    // An unusable castling or en-passant field is dropped and does not reject the text, so every
    // row expects success.
    EXPECT_TRUE(set_fen(c.fen)) << c.fen;
    EXPECT_EQ(position.side, c.side) << c.fen;
    EXPECT_EQ(position.castling, c.castling) << c.fen;
    EXPECT_EQ(position.ep_square, c.ep) << c.fen;
    EXPECT_EQ(position_fault(position), nullptr) << c.fen;
  }
}

TEST_F(Fen, EnPassantInTheGuiFormEnablesTheCapture) {
  set_fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
  const Move m = find_move(position, "d4e3");
  EXPECT_EQ(m.kind, KIND_EN_PASSANT);
  // The target square e3 is empty, yet the move counts as a capture because the pawn on e4 goes.
  EXPECT_EQ(m.captures, 1);
}

TEST_F(Fen, RejectedTextsLeaveTheStartingPosition) {
  ASSERT_TRUE(set_fen(START));
  uint64_t start_keys[4];
  std::memcpy(start_keys, position.keys, sizeof start_keys);
  const char* bad[] = {
      "",
      "   ",
      "rnbqkbnr/pppppppp/8/8/4x3/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w",
      "rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w",
      "4k4/8/8/8/8/8/8/4K3 w",               // nine files by a digit
      "4k3P/8/8/8/8/8/8/4K3 w",              // a piece beyond the h-file
      "4k3/8/8/8/8/8/8/4K3/8 w",             // nine ranks
      "4k3/8/8/8/8/8/8/4K3/ w",
      "8/8/8/8/8/8/8/4K3 w",                 // no black king
      "4k3/8/8/8/8/8/8/3KK3 w",              // two white kings
      "4k2P/8/8/8/8/8/8/4K3 w",              // pawn on the last rank
      "4k3/8/8/8/8/8/8/p3K3 w",              // pawn on the first rank
      "4k3/NNNNNNNN/NNNNNNNN/8/8/8/8/4K3 w",  // sixteen knights
      "4k3/8/8/8/8/8/4K3 w",                 // seven ranks
      "4k3/8/8/8/8/8/8/4K2 w",               // seven files in a rank
      "4k3/8/8/8/8/8/8/ w",                  // an empty last rank
  };
  for (const char* fen : bad) {
    // This position differs from the start in keys, side and castling, so the checks below pass
    // only if the failing call itself set up the starting position.
    set_fen("4k3/8/8/8/8/8/8/R3K3 b Q -");  // something else first
    EXPECT_FALSE(set_fen(fen)) << fen;
    EXPECT_EQ(std::memcmp(start_keys, position.keys, sizeof start_keys), 0) << fen;
    EXPECT_EQ(position.castling, 15) << fen;
    EXPECT_EQ(position.side, 1) << fen;
    EXPECT_EQ(position_fault(position), nullptr) << fen;
  }
  // Ten is the two original knights plus eight promoted pawns.
  EXPECT_TRUE(set_fen("4k3/NNNNNNNN/NN6/8/8/8/8/4K3 w"));  // ten, the most a game can have
}

class MakeMove : public BoardTest {};

// One move from a position: what it changes, and that unmake restores it.
TEST_F(MakeMove, EveryKindChangesAndRestoresItsState) {
  struct Case {
    const char* fen;
    const char* move;
    // captured is what stood on the target square, signed by colour. En passant expects 0 there
    // although a pawn goes, and shows the loss as "e4=0" in changed.
    int kind, castling_after, ep_after, fifty_after, captured;
    const char* changed;  // "square=type" pairs after the move, space-separated
  };
  // A FEN without a move counter starts at 0, so the quiet h1h5 expects 1. The kind alone does not
  // say that a right is lost: b1b5 is KIND_ROOK_RIGHTS too, but its rook did not start on a corner
  // and the rights stay 13. One move can cost both sides a right: h1h8 takes 2 and 8 from 15,
  // leaving 5.
  const Case cases[] = {
      {START, "e2e4", KIND_DOUBLE_STEP, 15, sq("e4"), 0, 0, "e2=0 e4=5"},
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 7", "g1f3", KIND_PLAIN, 0, 0, 8, 0, "g1=0 f3=4"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3", "e1g1", KIND_CASTLE_KING, 12, 0, 4, 0,
       "e1=0 f1=1 g1=6 h1=0"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3", "e8c8", KIND_CASTLE_QUEEN, 3, 0, 4, 0,
       "a8=0 c8=-6 d8=-1 e8=0"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h5", KIND_ROOK_RIGHTS, 13, 0, 1, 0, "h5=1"},
      {"r3k2r/8/8/8/8/8/8/RR2K3 w Qkq -", "b1b5", KIND_ROOK_RIGHTS, 13, 0, 1, 0, "b5=1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1e2", KIND_KING_RIGHTS, 12, 0, 1, 0, "e2=6"},
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 9", "e7d8n", KIND_PROMOTE_KNIGHT, 0, 0, 0, -ROOK,
       "e7=0 d8=4"},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 9", "a2a1r", KIND_PROMOTE_ROOK, 0, 0, 0, 0, "a1=-1"},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e4 5", "d4e3", KIND_EN_PASSANT, 0, 0, 0, 0,
       "d4=0 e4=0 e3=-5"},
      // A rook taken on its corner takes its owner's right along.
      {"r3k2r/8/1N6/8/8/8/8/R3K2R w KQkq -", "b6a8", KIND_PLAIN, 11, 0, 0, -ROOK, "a8=4"},
      {"r3k2r/8/8/8/8/6n1/8/R3K2R b KQkq -", "g3h1", KIND_PLAIN, 13, 0, 0, ROOK, "h1=-4"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h8", KIND_ROOK_RIGHTS, 5, 0, 0, -ROOK, "h8=1"},
      {"r3k2r/8/8/8/8/8/1b6/R3K2R b KQkq -", "b2a1", KIND_PLAIN, 14, 0, 0, ROOK, "a1=-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    ASSERT_TRUE(set_fen(c.fen));
    // Only non-fatal EXPECT checks may stand between here and the delete, since a failing ASSERT
    // would return from the test and leak the copy.
    Position* before = new Position(position);
    const Move m = find_move(position, c.move);
    EXPECT_EQ(m.kind, c.kind);
    make_move(position, m);
    // undo_top points at the newest entry, not past it. The first move therefore uses slot 1, and
    // slot 0 belongs to the position as set up.
    EXPECT_EQ(position.undo_top, position.undo_stack + 1);
    EXPECT_EQ(position.undo_top->captured, c.captured);
    EXPECT_EQ(position.castling, c.castling_after);
    EXPECT_EQ(position.ep_square, c.ep_after);
    EXPECT_EQ(position.fifty, c.fifty_after);
    // strtok and the loop below write into the text, which a string literal does not allow, so
    // they work on a copy.
    char changed[128];
    std::strncpy(changed, c.changed, sizeof changed - 1);
    changed[sizeof changed - 1] = '\0';
    for (char* item = std::strtok(changed, " "); item; item = std::strtok(nullptr, " ")) {
      // Cutting at the "=" leaves the square's name in item and the signed number from item + 3:
      // "c8=-6" becomes "c8" and -6, a black king.
      item[2] = '\0';
      EXPECT_EQ(piece_on(position, sq(item)), std::atoi(item + 3)) << item;
    }
    // make_move leaves side with the mover, while the check needs the side that is to move next.
    // It is flipped back afterwards because unmake_move expects the mover's side.
    position.side = -position.side;
    EXPECT_EQ(position_fault(position), nullptr);
    position.side = -position.side;
    unmake_move(position);
    // Board and keys must match byte for byte. The piece lists are left to position_fault, as a
    // captured piece may return in another place of its list.
    EXPECT_EQ(std::memcmp(before->board, position.board, sizeof position.board), 0);
    EXPECT_EQ(std::memcmp(before->keys, position.keys, sizeof position.keys), 0);
    EXPECT_EQ(before->phase, position.phase);
    EXPECT_EQ(before->castling, position.castling);
    EXPECT_EQ(before->ep_square, position.ep_square);
    EXPECT_EQ(before->fifty, position.fifty);
    EXPECT_EQ(before->undo_top, position.undo_top);
    EXPECT_EQ(position_fault(position), nullptr);
    delete before;
  }
}

TEST_F(MakeMove, AnyFollowingMoveClearsTheEnPassantSquare) {
  set_fen(START);
  play("e2e4");
  EXPECT_EQ(position.ep_square, sq("e4"));
  play("g8f6");
  EXPECT_EQ(position.ep_square, 0);
}

TEST_F(MakeMove, UndoneCapturesAndPromotionsReturnAtTheEndOfTheirLists) {
  set_fen("1n2k3/P7/8/8/8/8/PPP5/4K3 w - -");  // pawn list: a7, a2, b2, c2
  play("a7b8q");
  // play has passed the turn to Black, so the side goes back to White before the move is undone.
  position.side = -position.side;
  unmake_move(position);
  // The rest keep their order when a7 leaves the front of the list. Filling the gap with the last
  // entry would have given c2, a2, b2 before a7 was appended.
  EXPECT_EQ(list_squares(position, PAWN), (std::vector<std::string>{"a2", "b2", "c2", "a7"}));
  EXPECT_EQ(piece_on(position, sq("b8")), -KNIGHT);
  EXPECT_EQ(piece_list(position, QUEEN).count, 0);
}

// The mended right survives a second rook that reaches the corner later.
TEST_F(MakeMove, ARookReachingAnEmptiedCornerCannotCastle) {
  set_fen("r3k2r/8/1N6/r7/7R/6n1/8/R3K2R w KQkq -");
  play("b6a8");  // takes the a8 rook: Black loses queen-side castling
  play("g3h1");  // takes the h1 rook: White loses king-side castling
  play("a1a2");
  play("a5a8");
  play("h4h1");
  // The rights go 15, 11 after b6a8, 9 after g3h1 and 8 after a1a2. The rooks that then reach a8
  // and h1 bring nothing back.
  EXPECT_EQ(position.castling, BLACK_KINGSIDE);
  // Black is to move with a rook on a8, the king on e8 and nothing between them, so only the
  // missing right rules out castling queen-side.
  for (const Move& m : moves_of(position))
    EXPECT_NE(m.kind, KIND_CASTLE_QUEEN) << text(m);
}

}  // namespace
}  // namespace board_test
