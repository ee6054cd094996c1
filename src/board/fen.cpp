// FEN set-up of the game position and the refresh that follows every change
// of it.
#include <initializer_list>

#include "board/movegen.h"
#include "board/position.h"

Move root_moves[MAX_MOVES];
Move* root_moves_end = root_moves;
namespace {
uint32_t generation = 0;
// The evaluation's set-up of the game position, which the root's move
// scores depend on; the evaluation registers it at start-up.
void (*prepare_root)(Position&) = nullptr;
}  // namespace

void set_root_preparation(void (*prepare)(Position&)) { prepare_root = prepare; }

uint32_t root_generation() { return generation; }

namespace {

constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr const char* skip_space(const char* p) {
  while (is_space(*p)) ++p;
  return p;
}

// Signed piece type of a placement letter, 0 for any other character.
constexpr int letter_type(char c) {
  switch (c) {
    case 'R': return ROOK;
    case 'B': return BISHOP;
    case 'Q': return QUEEN;
    case 'N': return KNIGHT;
    case 'P': return PAWN;
    case 'K': return KING;
    case 'r': return -ROOK;
    case 'b': return -BISHOP;
    case 'q': return -QUEEN;
    case 'n': return -KNIGHT;
    case 'p': return -PAWN;
    case 'k': return -KING;
    default: return 0;
  }
}

// Piece placement from rank 8 down: eight ranks of eight squares.  The
// fault of a text that cannot be a board (a bad character, a rank too long
// or too short, other than eight ranks, a pawn on the first or last rank, a
// full piece list), or null.
const char* read_placement(Position& pos, const char*& p) {
  int rank = 7, file = 0;
  if (*p == '\0') return "no piece placement";
  for (; *p != '\0' && !is_space(*p); ++p) {
    const char c = *p;
    if (c == '/') {
      if (file != 8) return "a rank with fewer than 8 squares";
      if (rank == 0) return "more than 8 ranks";
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) return "a rank with more than 8 squares";
    } else {
      const int type = letter_type(c);
      if (type == 0) return "a character that is no piece in the placement";
      if (file >= 8) return "a rank with more than 8 squares";
      if ((type == PAWN || type == -PAWN) && (rank == 0 || rank == 7)) return "a pawn on the first or last rank";
      const PieceList& list = piece_list(pos, type);
      if (list.count == static_cast<int>(sizeof list.squares / sizeof list.squares[0]))
        return "more pieces than a game can have";
      put_piece(pos, square_of(rank, file), type);
      ++file;
    }
  }
  if (rank != 0) return "fewer than 8 ranks";
  if (file != 8) return "a rank with fewer than 8 squares";
  return nullptr;
}

// The castling field: KQkq name the outermost rook on that side of the
// king (the standard game's corner rooks), file letters (Shredder-FEN, or
// X-FEN's inner rooks) the rook on that file.  A standard letter without
// king and rook on the first rank is dropped, as it always was; a file
// letter that names no rook, or a king off its first rank, refuses the
// text.  Sets rights and rook squares; the fault, or null.
const char* read_castling(Position& pos, const char*& p, bool chess960) {
  int rooks[4] = {-1, -1, -1, -1};
  bool by_file = false, by_standard = false;
  for (; *p != '\0' && !is_space(*p); ++p) {
    const char c = *p;
    const bool white = (c >= 'A' && c <= 'Z');
    const char upper = white ? c : static_cast<char>(c - 'a' + 'A');
    const bool standard = upper == 'K' || upper == 'Q';
    const bool file_letter = upper >= 'A' && upper <= 'H';
    if (!standard && !file_letter) continue;  // '-' and other marks
    const int colour = white ? 1 : -1;
    const int back = colour > 0 ? 0 : 7;
    const int king = king_square(pos, colour);
    const int own_rook = colour * ROOK;
    int rook = -1;
    if (standard) {
      if (rank_of(king) != back) continue;
      const int step = upper == 'K' ? 1 : -1;
      for (int s = king + step; on_board(s); s += step)
        if (piece_on(pos, s) == own_rook) rook = s;
      if (rook < 0) continue;
      by_standard = true;
    } else {
      if (rank_of(king) != back) return "a castling letter with the king off its first rank";
      rook = square_of(back, upper - 'A');
      if (piece_on(pos, rook) != own_rook) return "a castling letter naming a file with no rook";
      by_file = true;
    }
    const int i = right_index(colour, file_of(rook) > file_of(king));
    if (rooks[i] >= 0 && rooks[i] != rook) return "two castling rooks on one side of the king";
    rooks[i] = rook;
  }
  // The standard game castles only with the king on e1 (e8) and the corner
  // rooks; other rights are dropped there, as they always were.
  if (!chess960)
    for (int i = 0; i < 4; ++i) {
      const int colour = i < 2 ? 1 : -1;
      const int corner = square_of(colour > 0 ? 0 : 7, (i & 1) ? 7 : 0);
      if (rooks[i] != corner || file_of(king_square(pos, colour)) != 4) rooks[i] = -1;
    }
  int rights = 0;
  for (int i = 0; i < 4; ++i)
    if (rooks[i] >= 0) rights |= 1 << i;
  set_castling_rooks(pos, rooks);
  pos.castling = rights;
  // Written back in the text's own form: file letters for all rights when
  // the text used only those.
  pos.shredder_castling = by_file && !by_standard;
  pos.keys[0] ^= pos.rights_key[rights];
  return nullptr;
}

// Accepts the pawn's square (rank 5 with White to move, rank 4 with Black,
// as Velto writes it) or the square behind it (rank 6 or 3, as GUIs write
// it), and keeps it only when such a pawn really can have just double-stepped.
int en_passant_pawn(const Position& pos, int file, int rank) {
  const int side = pos.side;
  const int pawn_rank = side > 0 ? 4 : 3;
  int pawn;
  if (rank == pawn_rank)
    pawn = square_of(rank, file);
  else if (rank == pawn_rank + side)
    pawn = square_of(pawn_rank, file);
  else
    return 0;
  if (piece_on(pos, pawn) != -side * PAWN || piece_on(pos, pawn + 16 * side) != 0) return 0;
  return pawn;
}

// Material that a game can have: at most 8 pawns a side, and no more pieces
// above the initial two rooks, bishops and knights and one queen than pawns
// have gone.  A promotion keeps this true, so no piece list (15 squares)
// ever overflows, whatever is promoted.
bool material_possible(const Position& pos) {
  for (int colour : {1, -1}) {
    const int pawns = piece_list(pos, colour * PAWN).count;
    int extra = 0;
    for (int type : {ROOK, BISHOP, KNIGHT, QUEEN}) {
      const int initial = type == QUEEN ? 1 : 2;
      const int count = piece_list(pos, colour * type).count;
      if (count > initial) extra += count - initial;
    }
    if (pawns > 8 || extra > 8 - pawns) return false;
  }
  return true;
}

// The largest half-move count kept: far above the rule's 100, far below
// any overflow.
constexpr int FIFTY_MOST = 10000;

// Passes over one field and the blanks after it.
const char* next_field(const char* p) {
  while (*p != '\0' && !is_space(*p)) ++p;
  return skip_space(p);
}

// The full-move number, two fields after the en-passant field at p: only
// the move texts read it.  A missing or unreadable number, 0 or one out of
// all reason, counts as 1.
void read_move_number(Position& pos, const char* p) {
  p = next_field(next_field(p));
  constexpr int32_t MOVE_NUMBER_LIMIT = 100000;
  int32_t number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    number = number * 10 + (*p - '0');
    if (number > MOVE_NUMBER_LIMIT) break;
  }
  if ((*p != '\0' && !is_space(*p)) || number < 1 || number > MOVE_NUMBER_LIMIT) number = 1;
  pos.base_ply = 2 * (number - 1) + (pos.side < 0 ? 1 : 0);
}

// The FEN fields; the fault of a rejected placement, or null.  Leaves the
// root refresh to the caller.
const char* read_fen(Position& pos, const char* text, bool chess960) {
  clear_position(pos);
  const char* p = skip_space(text);
  if (const char* fault = read_placement(pos, p)) return fault;
  if (piece_list(pos, KING).count != 1 || piece_list(pos, -KING).count != 1)
    return "not one king of each colour";
  if (!material_possible(pos)) return "more pieces than a game can have";

  p = skip_space(p);
  if (*p == '\0') return nullptr;
  const char side = *p++;
  if (side == 'b' || side == 'B') pos.side = -1;
  pos.base_ply = pos.side < 0 ? 1 : 0;
  if (*p == '\0') return nullptr;

  p = skip_space(p);
  if (const char* fault = read_castling(pos, p, chess960)) return fault;
  if (*p == '\0') return nullptr;

  p = skip_space(p);
  // A letter, a digit and then nothing above '2' (end, blank, '-', ...).
  if (p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8' &&
      static_cast<unsigned char>(p[2]) <= '2')
    pos.ep_square = en_passant_pawn(pos, p[0] - 'a', p[1] - '1');
  read_move_number(pos, p);
  while (*p != '\0' && !is_space(*p)) ++p;

  // The half-move count of the fifty-move rule, when the next field is a
  // number (an EPD line has its operations there instead).
  p = skip_space(p);
  int fifty = 0;
  const char* digits = p;
  for (; *p >= '0' && *p <= '9'; ++p) fifty = fifty < FIFTY_MOST ? fifty * 10 + (*p - '0') : FIFTY_MOST;
  if (p != digits && (*p == '\0' || is_space(*p))) pos.fifty = fifty < FIFTY_MOST ? fifty : FIFTY_MOST;
  return nullptr;
}

}  // namespace

bool set_fen(const char* text, bool chess960) {
  if (read_fen(position, text, chess960) != nullptr) {
    // No half-placed board is ever left: the starting position stands, and
    // the caller decides what else a refused text means.
    read_fen(position, START_FEN, false);
    refresh_root();
    return false;
  }
  refresh_root();
  return true;
}

const char* fen_fault(const char* text, bool chess960) {
  // Large (the undo stack and repetition table), so kept out of the stack.
  static Position scratch;
  return read_fen(scratch, text, chess960);
}

bool fen_is_valid(const char* text, bool chess960) { return fen_fault(text, chess960) == nullptr; }

void refresh_root() {
  if (prepare_root != nullptr) prepare_root(position);
  root_moves_end = generate_moves(position, root_moves);
  position.undo_root = position.undo_top;
  ++generation;
}
