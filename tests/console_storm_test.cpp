// A random storm of console commands (moves, undo, remove, white, black,
// force, new, setboard) checked step by step against a small board of the
// test's own: after every step the engine's `board` must show the model's
// position, and the position must pass the from-scratch check.
// Labels: threads
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/consistency.h"
#include "board/position.h"
#include "book_support.h"
#include "driver/game.h"
#include "engine_setup.h"

namespace {

// --- The model: a plain 8x8 board with FEN letters, knowing only the rules.

struct ModelMove {
  int from, to;
  char promotion;  // 0 or q, r, b, n
};

struct Model {
  char board[64];  // a1 = 0, h8 = 63; '.' empty
  int side = 1;
  int castling = 0;  // K 1, Q 2, k 4, q 8
  int ep = -1;       // the square of the pawn that just double-stepped
};

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

int colour_of(char p) { return p == '.' ? 0 : (p >= 'A' && p <= 'Z') ? 1 : -1; }
char upper(char p) { return p >= 'a' && p <= 'z' ? static_cast<char>(p - 'a' + 'A') : p; }
bool inside(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// The FENs of the table are well-formed, so this reads only what they hold.
Model model_of_fen(const std::string& fen) {
  Model m;
  std::memset(m.board, '.', sizeof m.board);
  size_t i = 0;
  for (int rank = 7, file = 0; i < fen.size() && fen[i] != ' '; ++i) {
    const char c = fen[i];
    if (c == '/') {
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else {
      m.board[rank * 8 + file++] = c;
    }
  }
  m.side = fen[i + 1] == 'w' ? 1 : -1;
  for (i += 3; i < fen.size() && fen[i] != ' '; ++i) {
    if (fen[i] == 'K') m.castling |= 1;
    if (fen[i] == 'Q') m.castling |= 2;
    if (fen[i] == 'k') m.castling |= 4;
    if (fen[i] == 'q') m.castling |= 8;
  }
  // The en-passant field names the square behind the pawn.
  if (i + 2 < fen.size() && fen[i + 1] != '-') {
    const int file = fen[i + 1] - 'a', rank = fen[i + 2] - '1';
    m.ep = (rank == 5 ? 4 : 3) * 8 + file;
  }
  return m;
}

std::string fen_of(const Model& m) {
  std::string out;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char p = m.board[rank * 8 + file];
      if (p == '.') {
        ++empty;
        continue;
      }
      if (empty > 0) out += static_cast<char>('0' + empty);
      empty = 0;
      out += p;
    }
    if (empty > 0) out += static_cast<char>('0' + empty);
    if (rank > 0) out += '/';
  }
  out += m.side > 0 ? " w " : " b ";
  if (m.castling == 0) out += '-';
  if (m.castling & 1) out += 'K';
  if (m.castling & 2) out += 'Q';
  if (m.castling & 4) out += 'k';
  if (m.castling & 8) out += 'q';
  out += ' ';
  if (m.ep < 0)
    out += '-';
  else
    out += std::string{static_cast<char>('a' + m.ep % 8), static_cast<char>('1' + m.ep / 8)};
  return out;
}

bool attacked(const Model& m, int square, int by) {
  const int file = square % 8, rank = square / 8;
  auto is = [&](int f, int r, char white_piece) {
    return inside(f, r) && m.board[r * 8 + f] == (by > 0 ? white_piece : white_piece - 'A' + 'a');
  };
  if (is(file - 1, rank - by, 'P') || is(file + 1, rank - by, 'P')) return true;
  static const int KNIGHT_STEPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  for (const auto& s : KNIGHT_STEPS)
    if (is(file + s[0], rank + s[1], 'N')) return true;
  for (int df = -1; df <= 1; ++df)
    for (int dr = -1; dr <= 1; ++dr) {
      if (df == 0 && dr == 0) continue;
      if (is(file + df, rank + dr, 'K')) return true;
      const char slider = df != 0 && dr != 0 ? 'B' : 'R';
      for (int f = file + df, r = rank + dr; inside(f, r); f += df, r += dr) {
        if (m.board[r * 8 + f] == '.') continue;
        if (is(f, r, slider) || is(f, r, 'Q')) return true;
        break;
      }
    }
  return false;
}

int king_of(const Model& m, int colour) {
  for (int s = 0; s < 64; ++s)
    if (m.board[s] == (colour > 0 ? 'K' : 'k')) return s;
  return -1;
}

// Clears the castling right of a corner that a move leaves or reaches.
int right_of_corner(int square) {
  switch (square) {
    case 7: return 1;
    case 0: return 2;
    case 63: return 4;
    case 56: return 8;
    default: return 0;
  }
}

Model after(const Model& m, const ModelMove& mv) {
  Model n = m;
  const char piece = m.board[mv.from];
  const int side = colour_of(piece);
  n.board[mv.to] = piece;
  n.board[mv.from] = '.';
  n.ep = -1;
  if (upper(piece) == 'P') {
    if (mv.from % 8 != mv.to % 8 && m.board[mv.to] == '.') n.board[mv.to - 8 * side] = '.';
    if (mv.to - mv.from == 16 * side) n.ep = mv.to;
    if (mv.promotion != 0) n.board[mv.to] = side > 0 ? upper(mv.promotion) : mv.promotion;
  }
  if (upper(piece) == 'K') {
    n.castling &= side > 0 ? ~3 : ~12;
    if (mv.to - mv.from == 2) std::swap(n.board[mv.from + 1], n.board[mv.from + 3]);
    if (mv.from - mv.to == 2) std::swap(n.board[mv.from - 1], n.board[mv.from - 4]);
  }
  n.castling &= ~(right_of_corner(mv.from) | right_of_corner(mv.to));
  n.side = -side;
  return n;
}

std::vector<ModelMove> legal_moves(const Model& m) {
  std::vector<ModelMove> pseudo;
  const int side = m.side;
  auto add = [&](int from, int to) {
    if (m.board[from] != (side > 0 ? 'P' : 'p') || to / 8 != (side > 0 ? 7 : 0)) {
      pseudo.push_back({from, to, 0});
      return;
    }
    for (char p : {'q', 'r', 'b', 'n'}) pseudo.push_back({from, to, p});
  };
  for (int from = 0; from < 64; ++from) {
    const char p = m.board[from];
    if (colour_of(p) != side) continue;
    const int file = from % 8, rank = from / 8;
    auto target = [&](int f, int r) { return inside(f, r) && colour_of(m.board[r * 8 + f]) != side; };
    switch (upper(p)) {
      case 'P': {
        const int ahead = from + 8 * side;
        if (m.board[ahead] == '.') {
          add(from, ahead);
          if (rank == (side > 0 ? 1 : 6) && m.board[ahead + 8 * side] == '.') add(from, ahead + 8 * side);
        }
        for (int df : {-1, 1}) {
          if (!inside(file + df, rank + side)) continue;
          const int to = ahead + df;
          if (colour_of(m.board[to]) == -side) add(from, to);
          if (m.ep == from + df && m.board[to] == '.') add(from, to);
        }
        break;
      }
      case 'N': {
        static const int STEPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& s : STEPS)
          if (target(file + s[0], rank + s[1])) add(from, (rank + s[1]) * 8 + file + s[0]);
        break;
      }
      default:
        for (int df = -1; df <= 1; ++df)
          for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            const bool diagonal = df != 0 && dr != 0;
            if (upper(p) == 'R' && diagonal) continue;
            if (upper(p) == 'B' && !diagonal) continue;
            for (int f = file + df, r = rank + dr; target(f, r); f += df, r += dr) {
              add(from, r * 8 + f);
              if (m.board[r * 8 + f] != '.' || upper(p) == 'K') break;
            }
          }
    }
  }
  // Castling: rook at home, the squares between empty, the king's path
  // not attacked.
  const int e = side > 0 ? 4 : 60;
  const int kingside = side > 0 ? 1 : 4, queenside = side > 0 ? 2 : 8;
  const char rook = side > 0 ? 'R' : 'r';
  if ((m.castling & kingside) && m.board[e + 1] == '.' && m.board[e + 2] == '.' && m.board[e + 3] == rook &&
      !attacked(m, e, -side) && !attacked(m, e + 1, -side))
    pseudo.push_back({e, e + 2, 0});
  if ((m.castling & queenside) && m.board[e - 1] == '.' && m.board[e - 2] == '.' && m.board[e - 3] == '.' &&
      m.board[e - 4] == rook && !attacked(m, e, -side) && !attacked(m, e - 1, -side))
    pseudo.push_back({e, e - 2, 0});
  std::vector<ModelMove> legal;
  for (const ModelMove& mv : pseudo) {
    const Model n = after(m, mv);
    if (!attacked(n, king_of(n, side), -side)) legal.push_back(mv);
  }
  return legal;
}

std::string text_of(const ModelMove& mv) {
  std::string t = {static_cast<char>('a' + mv.from % 8), static_cast<char>('1' + mv.from / 8),
                   static_cast<char>('a' + mv.to % 8), static_cast<char>('1' + mv.to / 8)};
  if (mv.promotion != 0) t += mv.promotion;
  return t;
}

// Positions with castling rights, en passant, promotions and checks at hand;
// the last is refused and gives the starting position.
const char* const SETUPS[] = {
    "r3k2r/p1ppqpb1/bn2pn2/3PN1p1/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
    "4k3/P7/8/8/8/8/7p/4K3 w - -",
    "r3k2r/1P6/8/8/8/8/6p1/R3K2R b KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
    "8/8/8/8/8/8/8/8 w - -",
};

// One step of the storm: the command lines for the engine and the same
// change on the model.
struct Storm {
  Model model = model_of_fen(START);
  int root_side = 1;  // the side the engine's move list was made for
  // A refused setboard: no move is taken until new or an accepted setboard.
  bool refused = false;
  std::vector<Model> history;
  std::mt19937 random;

  explicit Storm(unsigned seed) : random(seed) {}
  int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

  void set_up(const Model& m) {
    model = m;
    root_side = m.side;
    refused = false;
    history.clear();
  }

  std::vector<std::string> next() {
    const int roll = below(100);
    // Moves only count for the side the move list belongs to; white and
    // black leave the list as it was.
    std::vector<ModelMove> legal = model.side == root_side && !refused ? legal_moves(model) : std::vector<ModelMove>{};
    if (roll < 55 && !legal.empty()) {
      const ModelMove mv = legal[static_cast<size_t>(below(static_cast<int>(legal.size())))];
      history.push_back(model);
      model = after(model, mv);
      root_side = model.side;
      return {text_of(mv)};
    }
    if (roll < 62) {
      // Any two squares: a move only when no legal move has them.
      const ModelMove mv{below(64), below(64), 0};
      for (const ModelMove& l : legal)
        if (l.from == mv.from && l.to == mv.to) return {"force"};
      return {text_of(mv)};
    }
    if (roll < 72) return take_back("undo", 1);
    if (roll < 78) return take_back("remove", 2);
    if (roll < 84) {
      model.side = 1;
      return {"white"};
    }
    if (roll < 90) {
      model.side = -1;
      return {"black"};
    }
    if (roll < 93) {
      set_up(model_of_fen(START));
      return {"new", "force"};
    }
    if (roll < 96) return {"force"};
    const size_t k = static_cast<size_t>(below(static_cast<int>(std::size(SETUPS))));
    const bool refused_text = k + 1 == std::size(SETUPS);
    set_up(model_of_fen(refused_text ? START : SETUPS[k]));
    refused = refused_text;
    return {std::string("setboard ") + SETUPS[k]};
  }

  std::vector<std::string> take_back(const char* word, size_t plies) {
    if (history.size() >= plies) {
      model = history[history.size() - plies];
      history.resize(history.size() - plies);
      root_side = model.side;
    }
    return {word};
  }
};

void run_line(const std::string& text) {
  std::vector<char> line(text.begin(), text.end());
  line.push_back(0);
  split_line(line.data());
}

// The FEN line of `board`: its last non-empty line.
std::string shown_fen(const std::string& out) {
  const size_t end = out.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t newline = out.rfind('\n', end);
  const size_t start = newline == std::string::npos ? 0 : newline + 1;
  return out.substr(start, end + 1 - start);
}

class ConsoleStorm : public TempDirTest {
 protected:
  static void SetUpTestSuite() { start_small_engine(); }
};

TEST_F(ConsoleStorm, BoardFollowsTheModelThroughEveryCommand) {
  constexpr int STEPS = 1500;
  for (unsigned seed = 1; seed <= 4 && !HasFailure(); ++seed) {
    Storm storm(seed);
    testing::internal::CaptureStdout();
    run_line("new");
    run_line("force");
    testing::internal::GetCapturedStdout();
    std::string trail;
    for (int step = 0; step < STEPS; ++step) {
      const std::vector<std::string> lines = storm.next();
      for (const std::string& l : lines) trail += l + "; ";
      testing::internal::CaptureStdout();
      for (const std::string& l : lines) run_line(l);
      run_line("board");
      const std::string out = testing::internal::GetCapturedStdout();
      const std::string want = fen_of(storm.model);
      // The last commands before a failure show how it was reached.
      const std::string recent = trail.substr(trail.size() > 600 ? trail.size() - 600 : 0);
      ASSERT_EQ(shown_fen(out), want) << "seed " << seed << ", step " << step << ": " << recent;
      // white and black may leave an en-passant square of the side to move,
      // so only what make and unmake keep is checked.
      ASSERT_EQ(board_fault(position), nullptr) << "seed " << seed << ", step " << step << ": " << recent;
    }
  }
  game_state.engine_mode = MODE_NORMAL;
}

}  // namespace
