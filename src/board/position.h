// The one position record of the engine, its move and undo records, and the
// primitives, set-up, make/unmake and generators that change or read it.
#pragma once

#include <cstdint>

// Board geometry.
//
// The board is a padded mailbox of 192 cells: 12 rows of 16 columns, with two
// border rows below rank 1 and above rank 8 and border columns left (2) and
// right (6) of the files, so that one king step, knight jump or ray from any
// square stays inside the array and no bounds test is needed.  Square s is
// 16 x rank + file (a1 = 0, h8 = 119) and lives in cell s + 34.  Every cell
// holds the piece code (type x 512) twice: once as White sees the border
// (white_view, border +1) and once as Black sees it (black_view, border -1).
// White's move code then treats "> 0" as own piece or border, "< 0" as enemy
// and "0" as empty; Black's code reads black_view with the signs reversed.

constexpr int CELL_OFFSET = 34;
constexpr int BOARD_CELLS = 192;

constexpr int square_of(int rank, int file) { return 16 * rank + file; }
constexpr int rank_of(int square) { return square >> 4; }
constexpr int file_of(int square) { return square & 15; }
constexpr bool on_board(int square) { return (square & 0x88) == 0; }

// Piece types; negative for Black, 0 empty.  Tables indexed by type use type + 6.
constexpr int ROOK = 1, BISHOP = 2, QUEEN = 3, KNIGHT = 4, PAWN = 5, KING = 6;
constexpr int PIECE_CODE = 512;  // cell code = type x 512

// Move kinds.
constexpr int KIND_PLAIN = 0;
constexpr int KIND_PROMOTE_QUEEN = 1;
constexpr int KIND_PROMOTE_KNIGHT = 2;
constexpr int KIND_PROMOTE_BISHOP = 3;
constexpr int KIND_UNUSED = 4;
constexpr int KIND_EN_PASSANT = 5;
constexpr int KIND_CASTLE_QUEEN = 6;
constexpr int KIND_CASTLE_KING = 7;
constexpr int KIND_ROOK_RIGHTS = 8;
constexpr int KIND_DOUBLE_STEP = 9;
constexpr int KIND_KING_RIGHTS = 10;
constexpr int KIND_PROMOTE_ROOK = 11;

// Castling rights (bits of Position::castling).
constexpr int WHITE_QUEENSIDE = 1, WHITE_KINGSIDE = 2;
constexpr int BLACK_QUEENSIDE = 4, BLACK_KINGSIDE = 8;
// Index of a right's bit (0 .. 3): the slot of its rook in castle_rook.
constexpr int right_index(int colour, bool kingside) { return (colour > 0 ? 0 : 2) + (kingside ? 1 : 0); }

constexpr int UNDO_ENTRIES = 1024;
// compact_history keeps the game's own history below HISTORY_LIMIT entries,
// so that a search line (64 entries) and a printed principal variation always
// fit above it; after a re-base at most HISTORY_KEEP + 1 moves remain.
constexpr int HISTORY_LIMIT = 768;
constexpr int HISTORY_KEEP = 512;
constexpr int REPETITION_SLOTS = 1024;
constexpr int MAX_MOVES = 256;  // room every caller gives a generator

struct Cell {
  int16_t white_view;
  int16_t black_view;
};

// 16 bytes.  score: running material-and-square score after the move, White's
// point of view.  A move is null when from and to are both 0.
struct Move {
  float score;
  int8_t piece;
  uint8_t gives_check;
  uint8_t captures;
  uint8_t kind;
  int32_t from;
  int32_t to;
};
static_assert(sizeof(Move) == 16);

inline bool is_null(const Move& m) { return m.from == 0 && m.to == 0; }
// The same move: squares and kind (the generator's score and flags aside).
inline bool same_move(const Move& a, const Move& b) { return a.from == b.from && a.to == b.to && a.kind == b.kind; }

// Saved by make_move: the move itself and what the primitives cannot
// reconstruct.  Board, lists, keys and phase are restored by the primitives.
struct UndoEntry {
  Move move;
  int32_t ep_square;
  int32_t castling;
  int32_t captured;  // signed type taken, 0 also for en passant and castling
  int32_t fifty;
};

struct PieceList {
  int32_t count;
  int32_t squares[15];
};

struct Position {
  // Cells and their two views (see above).
  Cell board[BOARD_CELLS];
  // Piece-square values, material included, White's point of view; written
  // by prepare_evaluation, read by the generators.  Table 6 (empty) stays 0.
  float pst[13][128];
  // Check-square stamps per attacker type, indexed like board; written by
  // mark_check_squares.
  uint32_t check_marks[13][256];
  // Squares of each type; the generators walk them from the last entry.
  PieceList piece_lists[13];
  // Main keys of the game path and the search line; 0 = empty slot.
  uint64_t repetition[REPETITION_SLOTS];
  // Entry 0 is the base entry (the position as set up).
  UndoEntry undo_stack[UNDO_ENTRIES];
  UndoEntry* undo_top;
  UndoEntry* undo_root;
  UndoEntry* undo_limit;
  // Square of the pawn that just made a double step, 0 when none.
  int32_t ep_square;
  int32_t castling;
  int32_t side;  // +1 White, -1 Black
  int32_t fifty;
  // Plies of the game before the base entry, counted from a start with White
  // to move (the FEN's move number and side): the move numbers of the texts.
  int32_t base_ply;
  // main, pawn, White-attack, Black-attack.
  uint64_t keys[4];
  // Stamp of the marks around the black king, then around the white king.
  uint32_t check_stamp[2];
  // Non-pawn material of both colours: rook 5, bishop 3, knight 3, queen 9.
  int32_t phase;
  // Castling geometry, fixed by the set-up (Chess960 puts king and rooks on
  // other files): the rook square of each right by right_index (the corners
  // when a right is not held) ...
  int32_t castle_rook[4];
  // ... the rights a rook leaving or taken on a square costs its owner ...
  uint8_t rook_rights[128];
  // ... and the part of the main key for each set of rights held.  A right
  // whose rook stands in its corner adds nothing, so the standard game's
  // keys are those of the pieces alone; other rooks make the key tell which
  // rook a right belongs to.
  uint64_t rights_key[16];
  // The FEN named every right by its rook's file (Shredder-FEN): written
  // back the same way.
  bool shredder_castling;
};

extern Position position;

inline Cell& cell(Position& pos, int square) { return pos.board[square + CELL_OFFSET]; }
inline const Cell& cell(const Position& pos, int square) { return pos.board[square + CELL_OFFSET]; }
inline int piece_on(const Position& pos, int square) {
  return cell(pos, square).white_view / PIECE_CODE;
}
inline PieceList& piece_list(Position& pos, int type) { return pos.piece_lists[type + 6]; }
inline const PieceList& piece_list(const Position& pos, int type) {
  return pos.piece_lists[type + 6];
}
inline int king_square(const Position& pos, int colour) {
  return piece_list(pos, colour > 0 ? KING : -KING).squares[0];
}

// Primitives: keep lists, the four keys and phase in step with the board.
void clear_position(Position& pos);
int put_piece(Position& pos, int square, int type);
int remove_piece(Position& pos, int square);
int move_piece(Position& pos, int from, int to);
void unmove_piece(Position& pos, int now, int back, int captured);
// The standard castling geometry (rooks in the corners, no key part).
void standard_castling(Position& pos);
// Sets the rook squares of the rights held (castle_rook for the others
// become the corners) and derives rook_rights and rights_key from them.
void set_castling_rooks(Position& pos, const int rooks[4]);
// Castle with the right of index i (see right_index): the king's and the
// rook's target squares (c or g, d or f on the king's rank).
constexpr int castle_king_target(int i) { return (i < 2 ? 0 : 112) + ((i & 1) ? 6 : 2); }
constexpr int castle_rook_target(int i) { return (i < 2 ? 0 : 112) + ((i & 1) ? 5 : 3); }
// Whether the rook of right i is the outermost own rook on its side of the
// king, so that K, Q, k or q names it in a FEN.
bool castle_rook_outermost(const Position& pos, int i);
constexpr bool is_castling(const Move& m) { return m.kind == KIND_CASTLE_KING || m.kind == KIND_CASTLE_QUEEN; }
// The square of the rook castling move m takes along, before the move.
inline int castling_rook(const Position& pos, const Move& m) {
  return pos.castle_rook[right_index(m.piece > 0 ? 1 : -1, m.kind == KIND_CASTLE_KING)];
}
// The piece type a promotion kind makes; 0 for a move that promotes nothing.
constexpr int promotion_type(int kind) {
  switch (kind) {
    case KIND_PROMOTE_QUEEN: return QUEEN;
    case KIND_PROMOTE_KNIGHT: return KNIGHT;
    case KIND_PROMOTE_BISHOP: return BISHOP;
    case KIND_PROMOTE_ROOK: return ROOK;
    default: return 0;
  }
}

// FEN set-up of the game position and the refresh after every change of it.
// A refused text leaves the starting position and gives false.  Castling
// rights: KQkq name the outermost rook on that side of the king, file
// letters (Shredder-FEN, X-FEN) the rook on that file.  For the standard
// game (chess960 false) only the rights of a king on e1 (e8) with a corner
// rook are kept.
bool set_fen(const char* text, bool chess960 = false);
// Whether set_fen would take the text; the game position is not touched.
bool fen_is_valid(const char* text, bool chess960 = false);
// Why set_fen would refuse the text (a few words), or null when it takes it.
const char* fen_fault(const char* text, bool chess960 = false);
constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
void refresh_root();
// The evaluation's set-up that refresh_root runs before it generates the
// root moves (registered by the evaluation, which the board cannot call).
void set_root_preparation(void (*prepare)(Position&));
// Counts the changes of the game position (every refresh_root), so that a
// setting made for one position can tell it has been left.
uint32_t root_generation();

// Moves of the game position, regenerated by refresh_root.
extern Move root_moves[MAX_MOVES];
extern Move* root_moves_end;

void make_move(Position& pos, const Move& move);
void unmake_move(Position& pos);
// make_move with the turn passed to the other side, and its undoing: how a
// caller outside the search's nodes plays a move on a position and takes it
// back.
inline void play_move(Position& pos, const Move& move) {
  make_move(pos, move);
  pos.side = -pos.side;
}
inline void take_back_move(Position& pos) {
  pos.side = -pos.side;
  unmake_move(pos);
}

// Keeps a game of any length inside the undo stack and the repetition table;
// called after each game move has been made and entered with
// repetition_insert.  When the history has reached HISTORY_LIMIT entries the
// position of a few moves back (all plies since the last capture or pawn
// move, at most HISTORY_KEEP + 1, at least 2) becomes the new base entry, so
// moves before it can no longer be taken back.  Leaves undo_root = undo_top.
void compact_history(Position& pos);
// A move of the game: made, the side to move changed, the position entered
// in the repetition table and a long history re-based (compact_history).
void play_on_game_path(Position& pos, const Move& move);
// Takes back the last `plies` moves of the game history and refills the
// repetition table with exactly the positions still on the game path.  False,
// with nothing changed, when the history holds fewer moves.  The side that
// made the last move taken back is on move, whatever white or black set
// since.  Leaves undo_root = undo_top.
bool retract_moves(Position& pos, int plies);
