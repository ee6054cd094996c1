// Polyglot books: the key, the move code, loading and the choice of a move.
#include "book/polyglot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/attack.h"
#include "board/movegen.h"
#include "book/book.h"

namespace {

// One book entry in host byte order. The four learn bytes that end each record of the file are not
// kept.
struct PolyglotRecord {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
};

// The loaded book, sorted by key; written only while no search runs.
std::vector<PolyglotRecord> records;
// Reason the last load failed; emptied when a new load begins, so it stays empty after a success
// or an unload.
char problem[512] = "";

// A book of more records than this (1 GB) is refused rather than read.
constexpr long long MAX_RECORDS = 1LL << 26;
constexpr int RECORD_BYTES = 16;

// Index of a piece type in the format's order: pawn, knight, bishop, rook,
// queen, king, each black then white.
int piece_index(int piece) {
  // A white knight (type 4) gives 2 * 1 + 1 = 3, a black pawn (type 5) gives 0. Entry 0 only fills
  // the place of the empty square, which polyglot_key skips.
  static constexpr int ORDER[7] = {0, 3, 2, 4, 1, 0, 5};  // by type: -, R, B, Q, N, P, K
  const int type = piece > 0 ? piece : -piece;
  return 2 * ORDER[type] + (piece > 0 ? 1 : 0);
}

// Shifting byte by byte gives the same value on any host: the bytes 1, 2 become 1 * 256 + 2 = 258.
uint64_t read_be(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | p[k];
  return v;
}

// Drops records already read, so that a half-read or unsorted book never stays loaded. The result
// is always false, for callers to return directly.
bool refuse(const char* path, const char* why) {
  records.clear();
  records.shrink_to_fit();
  std::snprintf(problem, sizeof problem, "%s %s", path, why);
  return false;
}

}  // namespace

uint64_t polyglot_key(const Position& pos) {
  uint64_t key = 0;
  for (int rank = 0; rank < 8; ++rank) {
    for (int file = 0; file < 8; ++file) {
      const int piece = piece_on(pos, square_of(rank, file));
      // Twelve blocks of 64 numbers, one per piece and colour: a white knight on rank 0, file 1
      // takes entry 64 * 3 + 0 + 1 = 193. The castling entries follow at 768.
      if (piece != 0) key ^= POLYGLOT_RANDOM[64 * piece_index(piece) + 8 * rank + file];
    }
  }
  if (pos.castling & WHITE_KINGSIDE) key ^= POLYGLOT_RANDOM[768];
  if (pos.castling & WHITE_QUEENSIDE) key ^= POLYGLOT_RANDOM[769];
  if (pos.castling & BLACK_KINGSIDE) key ^= POLYGLOT_RANDOM[770];
  if (pos.castling & BLACK_QUEENSIDE) key ^= POLYGLOT_RANDOM[771];
  // ep_square holds the pawn that just made its double step.
  if (pos.ep_square != 0) {
    // A pawn that can take en passant stands beside the pawn that moved, on the same rank. Only
    // its presence counts here: a pinned one still changes the key.
    const int pawn = pos.ep_square;
    bool can_take = false;
    for (int side_step : {-1, 1}) {
      const int next = pawn + side_step;
      if (on_board(next) && piece_on(pos, next) == pos.side * PAWN) can_take = true;
    }
    if (can_take) key ^= POLYGLOT_RANDOM[772 + file_of(pawn)];
  }
  if (pos.side > 0) key ^= POLYGLOT_RANDOM[780];
  return key;
}

uint16_t polyglot_move_code(const Position& pos, const Move& move) {
  int to = move.to;
  // Castling is written as the king taking its own rook.
  if (is_castling(move)) to = castling_rook(pos, move);
  int promotion = 0;
  switch (move.kind) {
    case KIND_PROMOTE_KNIGHT: promotion = 1; break;
    case KIND_PROMOTE_BISHOP: promotion = 2; break;
    case KIND_PROMOTE_ROOK: promotion = 3; break;
    case KIND_PROMOTE_QUEEN: promotion = 4; break;
    default: break;
  }
  // Three bits for each coordinate, counted from 0, lowest first: e2e4 is 4 | 3 << 3 | 4 << 6 | 1
  // << 9 = 796.
  return static_cast<uint16_t>(file_of(to) | rank_of(to) << 3 | file_of(move.from) << 6 |
                               rank_of(move.from) << 9 | promotion << 12);
}

bool load_polyglot_book(const char* path) {
  records.clear();
  problem[0] = 0;
  if (path == nullptr || *path == 0) {
    records.shrink_to_fit();
    return true;
  }
  int error = 0;
  long long size = 0;
  FILE* file = open_regular_file(path, "rb", error, size);
  if (file == nullptr) {
    if (error == NOT_A_REGULAR_FILE) return refuse(path, "is not a regular file");
    char why[256];
    std::snprintf(why, sizeof why, "cannot be opened (%s)", std::strerror(error));
    return refuse(path, why);
  }
  // Size 0 passes the remainder test, so it needs its own.
  if (size % RECORD_BYTES != 0 || size == 0) {
    std::fclose(file);
    return refuse(path, size == 0 ? "is empty" : "is not a whole number of 16-byte records");
  }
  // Tested before the resize below, so that an oversized file costs no memory.
  if (size / RECORD_BYTES > MAX_RECORDS) {
    std::fclose(file);
    return refuse(path, "holds more records than a book can");
  }
  records.resize(static_cast<size_t>(size / RECORD_BYTES));
  unsigned char bytes[RECORD_BYTES * 512];
  size_t done = 0;
  // Reads blocks of up to 512 records: 1200 records come as 512, 512 and 176.
  while (done < records.size()) {
    const size_t want = std::min<size_t>(512, records.size() - done);
    if (std::fread(bytes, RECORD_BYTES, want, file) != want) {
      std::fclose(file);
      return refuse(path, "could not be read to its end");
    }
    for (size_t k = 0; k < want; ++k) {
      const unsigned char* p = bytes + RECORD_BYTES * k;
      records[done + k] = {read_be(p, 8), static_cast<uint16_t>(read_be(p + 8, 2)),
                           static_cast<uint16_t>(read_be(p + 10, 2))};
    }
    done += want;
  }
  std::fclose(file);
  // polyglot_moves searches by halving, which needs ascending keys. Equal neighbours pass, since a
  // position has one record per move.
  for (size_t k = 1; k < records.size(); ++k) {
    if (records[k - 1].key > records[k].key) return refuse(path, "is not sorted by key");
  }
  return true;
}

bool polyglot_book_loaded() { return !records.empty(); }

const char* polyglot_problem() { return problem; }

int polyglot_moves(Position& pos, PolyglotChoice* out) {
  if (records.empty()) return 0;
  const uint64_t key = polyglot_key(pos);
  // Finds the first record whose key is not below the wanted one; the position's records, if any,
  // follow from there.
  size_t low = 0, high = records.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (records[middle].key < key) low = middle + 1;
    else high = middle;
  }
  Move list[MAX_MOVES];
  Move* const end = generate_moves(pos, list);
  int count = 0;
  for (size_t k = low; k < records.size() && records[k].key == key && count < MAX_MOVES; ++k) {
    for (Move* m = list; m != end; ++m) {
      // A stored code is only trusted as far as it matches a generated move; one that matches none
      // is passed over.
      if (polyglot_move_code(pos, *m) != records[k].move) continue;
      make_move(pos, *m);
      // make_move leaves pos.side with the mover, so this tests the mover's own king and the next
      // line the opponent's.
      const bool legal = !king_attacked(pos, pos.side);
      m->gives_check = static_cast<uint8_t>(king_attacked(pos, -pos.side));
      unmake_move(pos);
      // When a move is listed twice, the first record's weight counts.
      bool seen = false;
      for (int j = 0; j < count; ++j) seen |= same_move(out[j].move, *m);
      if (legal && !seen) out[count++] = {*m, records[k].weight};
      break;
    }
  }
  return count;
}

bool probe_polyglot(Position& pos, bool best, Move& move) {
  PolyglotChoice choices[MAX_MOVES];
  const int count = polyglot_moves(pos, choices);
  if (count == 0) return false;
  uint64_t total = 0;
  int top = 0;
  for (int k = 0; k < count; ++k) {
    total += choices[k].weight;
    // Strictly greater, so the earliest of equal weights wins.
    if (choices[k].weight > choices[top].weight) top = k;
  }
  if (best) {
    move = choices[top].move;
    return true;
  }
  // Also keeps the remainder below from dividing by zero.
  if (total == 0) {
    move = choices[std::rand() % count].move;
    return true;
  }
  // With weights 3, 0, 1 the total is 4: picks 0 to 2 take the first move, and 3 becomes 0 after
  // the subtraction, passes the weight 0 and takes the third.
  uint64_t pick = static_cast<uint64_t>(std::rand()) % total;
  for (int k = 0; k < count; ++k) {
    if (pick < choices[k].weight) {
      move = choices[k].move;
      return true;
    }
    pick -= choices[k].weight;
  }
  move = choices[top].move;
  return true;
}
