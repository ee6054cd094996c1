// Perft counts of the reference file and of each position's colour-mirrored
// twin, through the perft command's path and through the search's own path
// (generate, make, king_attacked, unmake) with a consistency check at every
// node; and the perft and divide console commands.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "board/attack.h"
#include "board/consistency.h"
#include "board_helpers.h"
#include "driver/perft.h"

namespace board_test {
namespace {

// Depths up to these leaf counts run in the unit tests; deeper ones are the
// benchmark's (benchmarks/perft_bench.cpp).
constexpr unsigned long long FAST_LIMIT = 250000;
constexpr unsigned long long CHECKED_LIMIT = 40000;
// Deeper counts worth their time: on line 12 a rook taken on its corner is
// replaced by another rook two plies later, so a forgotten right shows only
// at depth 4.
constexpr struct { int line, depth; } DEEPER[] = {{12, 4}};

std::vector<PerftCase> perft_cases() { return read_perft_file(VELTO_TEST_DATA "/perft.epd"); }

struct NamedCase {
  std::string name;
  PerftCase perft;
  size_t deepest;  // depth run by the fast test
};

std::vector<NamedCase> cases_and_twins() {
  std::vector<NamedCase> out;
  int line = 0;
  for (const PerftCase& c : perft_cases()) {
    ++line;
    size_t deepest = 0;
    while (deepest < c.counts.size() && c.counts[deepest] <= FAST_LIMIT) ++deepest;
    for (const auto& extra : DEEPER)
      if (extra.line == line) deepest = std::max(deepest, static_cast<size_t>(extra.depth));
    out.push_back({"line " + std::to_string(line), c, deepest});
    out.push_back({"mirror of line " + std::to_string(line),
                   PerftCase{mirror_fen(c.fen), c.counts}, deepest});
  }
  return out;
}

// Everything make/unmake must give back, piece lists compared as sets (a
// capture and its undo move the captured piece to the end of its list).
struct Snapshot {
  Cell board[BOARD_CELLS];
  PieceList lists[13];  // squares sorted
  uint64_t keys[4];
  int phase, ep, castling, fifty, side;
  const UndoEntry* top;

  explicit Snapshot(const Position& pos) {
    std::memcpy(board, pos.board, sizeof board);
    std::memset(lists, 0, sizeof lists);
    for (int t = 0; t < 13; ++t) {
      lists[t].count = pos.piece_lists[t].count;
      std::copy(pos.piece_lists[t].squares, pos.piece_lists[t].squares + lists[t].count,
                lists[t].squares);
      std::sort(lists[t].squares, lists[t].squares + lists[t].count);
    }
    std::memcpy(keys, pos.keys, sizeof keys);
    phase = pos.phase;
    ep = pos.ep_square;
    castling = pos.castling;
    fifty = pos.fifty;
    side = pos.side;
    top = pos.undo_top;
  }
  bool operator==(const Snapshot& o) const {
    return std::memcmp(board, o.board, sizeof board) == 0 &&
           std::memcmp(lists, o.lists, sizeof lists) == 0 &&
           std::memcmp(keys, o.keys, sizeof keys) == 0 && phase == o.phase && ep == o.ep &&
           castling == o.castling && fifty == o.fifty && side == o.side && top == o.top;
  }
};

// The search's path, checking the position at every node.  Records the first
// fault found and stops counting below it.
uint64_t checked_perft(Position& pos, int depth, std::string& fault) {
  if (!fault.empty()) return 0;
  if (const char* f = position_fault(pos)) {
    fault = f;
    return 0;
  }
  if (depth == 0) return 1;
  uint64_t leaves = 0;
  Move list[MAX_MOVES];
  const Move* end = generate_moves(pos, list);
  const Snapshot before(pos);
  for (const Move* it = list; it < end; ++it) {
    const Move& m = *it;
    make_move(pos, m);
    if (!king_attacked(pos, pos.side)) {
      pos.side = -pos.side;
      leaves += checked_perft(pos, depth - 1, fault);
      pos.side = -pos.side;
    }
    unmake_move(pos);
    if (!(Snapshot(pos) == before) && fault.empty()) fault = "make/unmake of " + text(m);
  }
  return leaves;
}

// Chess960 positions (the first from the published Chess960 perft list, then
// king and rook arrangements of every kind), each count checked against
// Stockfish's go perft with UCI_Chess960 on; run with their mirrors.
constexpr unsigned long long CHESS960_LIMIT = 1000000;

std::vector<NamedCase> chess960_cases_and_twins() {
  std::vector<NamedCase> out;
  int line = 0;
  for (const PerftCase& c : read_perft_file(VELTO_TEST_DATA "/perft960.epd")) {
    ++line;
    size_t deepest = 0;
    while (deepest < c.counts.size() && c.counts[deepest] <= CHESS960_LIMIT) ++deepest;
    out.push_back({"960 line " + std::to_string(line), c, deepest});
    out.push_back({"mirror of 960 line " + std::to_string(line), PerftCase{mirror_fen(c.fen), c.counts}, deepest});
  }
  return out;
}

// Per-root-move counts, to compare with another program's divide output.
std::string divide_text(int depth) {
  std::ostringstream out;
  for (const Move& m : moves_of(position)) {
    make_move(position, m);
    if (!king_attacked(position, position.side)) {
      position.side = -position.side;
      out << text(m) << ": " << perft(position, depth - 1) << "\n";
      position.side = -position.side;
    }
    unmake_move(position);
  }
  return out.str();
}

class Perft : public BoardTest {};

TEST_F(Perft, ReferenceFileIsRead) {
  const auto cases = perft_cases();
  ASSERT_EQ(cases.size(), 15u);
  for (const PerftCase& c : cases) EXPECT_GE(c.counts.size(), 5u) << c.fen;
  EXPECT_EQ(mirror_fen("r3k2r/8/8/8/k1pP3R/8/8/4K3 b Kq d3"),
            "4k3/8/8/K1Pp3r/8/8/8/R3K2R w Qk d6");
}

// Every case's counts to its deepest depth; a wrong count shows the divide
// and ends that case.
void expect_counts(const std::vector<NamedCase>& cases, bool chess960) {
  for (const auto& [name, c, deepest] : cases) {
    ASSERT_TRUE(set_fen(c.fen.c_str(), chess960)) << name << ": " << c.fen;
    for (size_t d = 1; d <= deepest; ++d) {
      const uint64_t n = perft(position, static_cast<int>(d));
      EXPECT_EQ(n, c.counts[d - 1]) << name << " depth " << d << ": " << c.fen << "\n"
                                    << divide_text(static_cast<int>(d));
      if (n != c.counts[d - 1]) break;
    }
  }
}

// The search's own make, unmake and side flips keep the position consistent
// at every node of the small depths.
void expect_consistent(const std::vector<NamedCase>& cases, bool chess960) {
  for (const auto& [name, c, deepest] : cases) {
    ASSERT_TRUE(set_fen(c.fen.c_str(), chess960)) << name;
    for (size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= CHECKED_LIMIT; ++d) {
      std::string fault;
      const uint64_t n = checked_perft(position, static_cast<int>(d), fault);
      EXPECT_EQ(fault, "") << name << " depth " << d << ": " << c.fen;
      EXPECT_EQ(n, c.counts[d - 1]) << name << " depth " << d << ": " << c.fen;
    }
  }
}

TEST_F(Perft, CountsOfEveryPositionAndItsMirror) { expect_counts(cases_and_twins(), false); }

TEST_F(Perft, SearchPathKeepsThePositionConsistent) { expect_consistent(cases_and_twins(), false); }

TEST_F(Perft, Chess960CountsOfEveryPositionAndItsMirror) {
  const auto cases = chess960_cases_and_twins();
  ASSERT_EQ(cases.size(), 36u);
  for (const auto& [name, c, deepest] : cases) ASSERT_GE(deepest, 3u) << name;
  expect_counts(cases, true);
}

TEST_F(Perft, Chess960SearchPathKeepsThePositionConsistent) { expect_consistent(chess960_cases_and_twins(), true); }

// The console commands print to standard output.
std::string run(void (*command)(char**), std::vector<const char*> words) {
  words.push_back(nullptr);
  testing::internal::CaptureStdout();
  command(const_cast<char**>(words.data()));
  return testing::internal::GetCapturedStdout();
}

TEST_F(Perft, CommandPrintsCountTimeAndRate) {
  set_fen(START);
  for (const auto& [depth, nodes] : {std::pair{"3", 8902ull}, std::pair{"0", 1ull}}) {
    const std::string out = run(perft_command, {depth});
    int d = -1, used = 0;
    unsigned long long n = 0;
    double seconds = -1, rate = -1;
    char end = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "perft %d: %llu nodes in %lf s (%lf M nodes/s)%c%n", &d,
                          &n, &seconds, &rate, &end, &used),
              5)
        << out;
    EXPECT_EQ(d, std::atoi(depth));
    EXPECT_EQ(n, nodes);
    EXPECT_EQ(end, '\n');
    EXPECT_EQ(static_cast<size_t>(used), out.size());
    EXPECT_GE(seconds, 0.0);
    EXPECT_GE(rate, 0.0);
    // Three decimals of seconds, two of the rate.
    const size_t s_dot = out.find('.'), r_dot = out.find('.', s_dot + 1);
    EXPECT_EQ(out.substr(s_dot + 4, 3), " s ") << out;
    EXPECT_EQ(out.substr(r_dot + 3, 3), " M ") << out;
  }
}

TEST_F(Perft, DivideListsLegalMovesInGenerationOrder) {
  // Black to move, the c4 pawn pinned against its own king: c4xd3 would
  // expose the king to the h4 rook and is not listed.
  set_fen("8/8/8/8/k1pP3R/8/8/4K3 b - d3");
  const std::string out = run(divide_command, {"2"});
  EXPECT_EQ(out,
            "a4b4: 16\na4a5: 16\na4a3: 16\na4b5: 16\na4b3: 16\nc4c3: 15\ntotal: 95\n");
  set_fen(START);
  const std::string start = run(divide_command, {"1"});
  EXPECT_EQ(start.substr(0, 24), "g1h3: 1\ng1f3: 1\nb1c3: 1\n");
  EXPECT_NE(start.find("\ntotal: 20\n"), std::string::npos);
}

TEST_F(Perft, CommandsRefuseBadDepthsAndLeaveThePositionAlone) {
  set_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
  play("e1g1");  // one game move on the stack
  const Snapshot before(position);
  PieceList lists[13];
  std::memcpy(lists, position.piece_lists, sizeof lists);
  const Move* end_before = root_moves_end;
  struct Bad {
    void (*command)(char**);
    std::vector<const char*> words;
  };
  const Bad bad[] = {
      {perft_command, {}},      {perft_command, {"x"}},    {perft_command, {"-1"}},
      {perft_command, {"3x"}},  {perft_command, {"2000"}}, {perft_command, {"1023"}},
      {perft_command, {"99999999999999999999"}},           {divide_command, {"0"}},
      {divide_command, {}},     {divide_command, {"1e3"}},
  };
  for (const Bad& b : bad) {
    const std::string out = run(b.command, b.words);
    EXPECT_EQ(out.rfind("usage: ", 0), 0u) << (b.words.empty() ? "(none)" : b.words[0]) << out;
  }
  run(perft_command, {"3"});
  run(divide_command, {"2"});
  EXPECT_TRUE(Snapshot(position) == before);
  // List order too: it decides the order of the moves generated next.
  EXPECT_EQ(std::memcmp(lists, position.piece_lists, sizeof lists), 0);
  EXPECT_EQ(root_moves_end, end_before);
}

TEST_F(Perft, CommandsRefuseAKingThatCouldBeCaptured) {
  // White to move while the black king stands attacked by the e2 rook.
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/4R3/4K3 w - -"));
  for (auto command : {perft_command, divide_command}) {
    const std::string out = run(command, {"2"});
    EXPECT_NE(out.find("side not to move is in check"), std::string::npos) << out;
    EXPECT_EQ(out.find("nodes"), std::string::npos);
    EXPECT_EQ(out.find("total"), std::string::npos);
  }
}

}  // namespace
}  // namespace board_test
