// The search leaves the game position as it found it, stops when told to,
// and follows its draw and time rules.
// Labels: threads
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <string>
#include <thread>

#include "board/attack.h"
#include "board/movegen.h"
#include "driver/uci.h"
#include "eval/evaluate.h"
#include "search/counters.h"
#include "search/sort.h"
#include "search_fixture.h"

namespace {

bool is_legal_root_move(const Move& m) {
  for (Move* r = root_moves; r != root_moves_end; ++r) {
    if (r->from != m.from || r->to != m.to || r->kind != m.kind) continue;
    return is_legal_move(position, *r);
  }
  return false;
}

struct GameCase {
  const char* fen;
  const char* game;  // game moves, so that history and repetition slots exist
};

// Castling rights, en passant, promotions and a game history.
const GameCase GAMES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6"},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "a2a4"},
    {"8/2P3k1/8/3pP3/8/8/5p2/4K3 w - d5", ""},
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -", "c4d5 e6d5 f1d3"},
};

TEST(SearchLeavesPosition, UnchangedAfterACompleteSearch) {
  init_engine();
  for (const GameCase& c : GAMES) {
    ASSERT_TRUE(set_fen(c.fen));
    ASSERT_TRUE(play_line(c.game));
    const PositionSnapshot before(position);
    run_search(4 * ONE_PLY);
    EXPECT_EQ(before.difference(position), "") << c.fen;
    EXPECT_TRUE(is_legal_root_move(last_search.move)) << c.fen;
  }
}

TEST(ThreadStop, LeavesThePositionUnchangedAndAMoveToPlay) {
  init_engine();
  for (const GameCase& c : GAMES) {
    ASSERT_TRUE(set_fen(c.fen));
    ASSERT_TRUE(play_line(c.game));
    const PositionSnapshot before(position);
    stop_search.store(false);
    std::thread stopper([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      stop_search.store(true);
    });
    run_search(GAME_DEPTH_LIMIT);
    stopper.join();
    EXPECT_EQ(before.difference(position), "") << c.fen;
    EXPECT_TRUE(is_legal_root_move(last_search.move)) << c.fen;
    stop_search.store(false);
  }
}

TEST(SearchLeavesPosition, UnchangedAfterTheHardTimeLimit) {
  init_engine();
  game_limits.grace.store(0);
  game_limits.hard.store(20000);  // 20 ms
  for (const GameCase& c : GAMES) {
    ASSERT_TRUE(set_fen(c.fen));
    ASSERT_TRUE(play_line(c.game));
    const PositionSnapshot before(position);
    stop_search.store(false);
    run_search(GAME_DEPTH_LIMIT);
    EXPECT_TRUE(stop_search.load()) << c.fen;
    EXPECT_LT(last_search.depth, GAME_DEPTH_LIMIT);
    // The last line shows a real score even when the stop came before the
    // running iteration completed a root move.
    if (last_search.depth > 2 * ONE_PLY) {
      EXPECT_GT(last_search.score, -MATE_THRESHOLD) << c.fen;
    }
    EXPECT_EQ(before.difference(position), "") << c.fen;
    EXPECT_TRUE(is_legal_root_move(last_search.move)) << c.fen;
  }
  init_engine();
}

TEST(SearchDriver, AStopDuringTheFirstRootMoveStillGivesALegalMove) {
  init_engine();
  // The first generated and sorted moves are illegal here (the king is in
  // check); the move must be a legal one.
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/8/R3K2r w - -"));
  stop_search.store(true);
  run_search(GAME_DEPTH_LIMIT);
  EXPECT_TRUE(is_legal_root_move(last_search.move));
  EXPECT_EQ(last_search.depth, 2 * ONE_PLY);
  init_engine();
}

// A search stopped before its first root move was done has no score of its
// own: its last line, in both protocols and in the log, shows the root's
// static value and the move that will be played, never the -512 it started
// the iteration with.
TEST(SearchDriver, AStopBeforeTheFirstRootMoveReportsNoMate) {
  init_engine();
  for (const bool uci : {false, true}) {
    ASSERT_TRUE(set_fen("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -"));
    uci_mode.store(uci);
    settings.post_enabled.store(true);
    settings.logging_enabled.store(true);
    FILE* const log_file = std::tmpfile();
    ASSERT_NE(log_file, nullptr);
    replace_log_file(log_file);
    stop_search.store(true);
    testing::internal::CaptureStdout();
    run_search(GAME_DEPTH_LIMIT);
    const std::string out = testing::internal::GetCapturedStdout();
    replace_log_file(nullptr);
    std::rewind(log_file);
    std::string log;
    for (int c; (c = std::fgetc(log_file)) != EOF;) log += static_cast<char>(c);
    std::fclose(log_file);
    settings.logging_enabled.store(false);
    uci_mode.store(false);
    ASSERT_TRUE(is_legal_root_move(last_search.move));
    EXPECT_GT(last_search.score, -5.0f);
    EXPECT_LT(last_search.score, 5.0f);
    char pv[PV_BUFFER_SIZE];
    if (uci) {
      pv_to_coordinates(last_search.move, pv);
      EXPECT_NE(out.find("info depth 2 seldepth "), std::string::npos) << out;
      EXPECT_NE(out.find(" score cp "), std::string::npos) << out;
      EXPECT_EQ(out.find("mate"), std::string::npos) << out;
    } else {
      pv_to_text(last_search.move, pv);
      EXPECT_EQ(out.find("-51200"), std::string::npos) << out;
      EXPECT_EQ(log.find("M00"), std::string::npos) << log;
      EXPECT_NE(log.find(pv), std::string::npos) << log;
    }
    EXPECT_GT(std::strlen(pv), 0u);
    EXPECT_NE(out.find(pv), std::string::npos) << out;
  }
  init_engine();
}

TEST(SearchDriver, PlannedTimeStopsAfterASecondRootMoveUnlessTheScoreFalls) {
  init_engine();
  const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -";
  game_limits.grace.store(0);
  game_limits.planned.store(1);
  ASSERT_TRUE(set_fen(fen));
  forget_last_search(-100.0f);
  run_search(6 * ONE_PLY);
  EXPECT_TRUE(stop_search.load());
  EXPECT_EQ(last_search.depth, 2 * ONE_PLY);
  EXPECT_EQ(last_search.last_root_move, 1);  // stopped right after the second move
  // A root score 0.25 or more below the last iteration's suspends the stop
  // for that iteration.
  stop_search.store(false);
  ASSERT_TRUE(set_fen(fen));
  forget_last_search(100.0f);
  run_search(6 * ONE_PLY);
  EXPECT_EQ(last_search.depth, 3 * ONE_PLY);
  init_engine();
}

TEST(SearchDriver, SolutionTimingAndItsStop) {
  init_engine();
  ASSERT_TRUE(set_fen("6k1/5ppp/8/8/8/8/8/R5K1 w - -"));
  Move mate;
  ASSERT_TRUE(parse_move("a1a8", &mate, root_moves, root_moves_end));
  SolutionWatch watch;
  watch.moves[0] = Move{};
  watch.moves[1] = mate;
  watch.count = 2;
  game_limits.watch = &watch;
  run_search(4 * ONE_PLY);
  EXPECT_GT(last_search.solution_time, 0);
  EXPECT_GT(last_search.solution_nodes, 0u);
  // Found more than half of time_max (less the grace) after the start: stop.
  ASSERT_TRUE(set_fen("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -"));
  run_search(3 * ONE_PLY);
  watch.moves[0] = last_search.move;
  watch.count = 1;
  game_limits.hard.store(10000000);
  game_limits.grace.store(6000000);  // hard limit 16 s away; the solution rule fires
  stop_search.store(false);
  reset_search_state();
  ASSERT_TRUE(set_fen("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -"));
  run_search(GAME_DEPTH_LIMIT);
  EXPECT_TRUE(stop_search.load());
  EXPECT_LT(last_search.depth, 8 * ONE_PLY);
  init_engine();
}

// alpha_beta on the game position, prepared as search_root prepares it.
float search_node(float alpha, float beta, int depth) {
  position.undo_limit = position.undo_top + 64;
  position.check_stamp[0] = position.check_stamp[1] = 1;
  clear_main_table();
  running_search = RunningSearch{&game_limits, now_us()};
  return alpha_beta(position, NULL_REDUCTION, 1, alpha, beta, depth);
}

TEST(AlphaBeta, DrawRules) {
  struct DrawCase {
    const char* fen;
    int fifty;
    bool in_history;
    bool draw;
  };
  const char* queen_up = "4k3/8/8/8/8/8/3QP3/4K3 w - -";  // a pawn move resets the counter
  const DrawCase cases[] = {
      {queen_up, 0, false, false},
      {queen_up, 99, false, false},
      {queen_up, 100, false, true},  // the draw value from a counter of 100 on
      {queen_up, 101, false, true},
      {queen_up, 0, true, true},  // occurred once before: a draw already
      {"4k3/8/8/8/8/8/8/4K3 w - -", 0, false, true},
  };
  init_engine();
  for (const DrawCase& c : cases) {
    ASSERT_TRUE(set_fen(c.fen));
    position.fifty = c.fifty;
    if (c.in_history) repetition_insert(position);
    const float v = search_node(-ROOT_BOUND, ROOT_BOUND, 3 * ONE_PLY);
    if (c.draw)
      EXPECT_EQ(v, DRAW_SCORE) << c.fen << " fifty " << c.fifty;
    else
      EXPECT_GT(v, 5.0f) << c.fen << " fifty " << c.fifty;
    if (c.in_history) repetition_remove(position);
  }
}

// A move that mates on the hundredth half-move wins: the count only draws a
// position that is no checkmate.
TEST(AlphaBeta, MateBeatsTheFiftyMoveCount) {
  struct FiftyCase {
    const char* fen;
    int fifty;
    float value;
  };
  const char* mated = "k7/1Q6/1K6/8/8/8/8/8 b - -";
  const FiftyCase cases[] = {
      {mated, 100, -MATE_SCORE},
      {mated, 130, -MATE_SCORE},
      {"k7/8/1K6/8/8/8/8/Q7 b - -", 100, DRAW_SCORE},  // in check, Kb8 left
      {"k7/2Q5/1K6/8/8/8/8/8 b - -", 100, DRAW_SCORE},  // stalemate
  };
  init_engine();
  for (const FiftyCase& c : cases) {
    ASSERT_TRUE(set_fen(c.fen));
    position.fifty = c.fifty;
    const PositionSnapshot before(position);
    EXPECT_EQ(search_node(-ROOT_BOUND, ROOT_BOUND, 2 * ONE_PLY), c.value) << c.fen << " fifty " << c.fifty;
    EXPECT_EQ(before.difference(position), "") << c.fen;
  }

  // At the root, with the count at 99: Ra8 mates on the hundredth half-move;
  // without a mate every move that neither captures nor moves a pawn draws.
  ASSERT_TRUE(set_fen("6k1/5ppp/8/8/8/8/8/R5K1 w - -"));
  position.fifty = 99;
  run_search(4 * ONE_PLY);
  EXPECT_EQ(last_search.move.from, square_of(0, 0));
  EXPECT_EQ(last_search.move.to, square_of(7, 0));
  EXPECT_EQ(last_search.score, MATE_SCORE);  // mate in one
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/8/R3K3 w - -"));
  position.fifty = 99;
  run_search(4 * ONE_PLY);
  EXPECT_EQ(last_search.score, DRAW_SCORE);
}

TEST(AlphaBeta, MateAndStalemateAreStoredAsTerminalExactEntries) {
  init_engine();
  struct TerminalCase {
    const char* fen;
    float value;
  };
  const TerminalCase cases[] = {
      {"k7/1Q6/1K6/8/8/8/8/8 b - -", -MATE_SCORE},
      {"k7/2Q5/1K6/8/8/8/8/8 b - -", DRAW_SCORE},
  };
  for (const TerminalCase& c : cases) {
    ASSERT_TRUE(set_fen(c.fen));
    EXPECT_EQ(search_node(-ROOT_BOUND, ROOT_BOUND, 2 * ONE_PLY), c.value);
    HashEntry found;
    ASSERT_TRUE(probe_entry(position, found));
    const HashEntry* e = &found;
    EXPECT_TRUE(e->from & 128);                    // terminal
    EXPECT_EQ((e->flags >> 4) & 3, BOUND_EXACT);  // exact
    EXPECT_EQ(e->score, static_cast<int>(c.value * 64));
  }
}

TEST(AlphaBeta, AStopDuringTheFirstMoveReturnsMinusMateAndStoresNothing) {
  init_engine();
  ASSERT_TRUE(set_fen("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -"));
  stop_search.store(true);
  EXPECT_EQ(search_node(-ROOT_BOUND, ROOT_BOUND, 4 * ONE_PLY), -MATE_SCORE);
  HashEntry found;
  EXPECT_FALSE(probe_entry(position, found));
  stop_search.store(false);
}

TEST(Quiesce, StandPatAndAlphaBounds) {
  init_engine();
  // No captures for White.
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/4P3/4K3 w - -"));
  position.undo_limit = position.undo_top + 64;
  captures_generated = 0;
  const float stand = quiesce(position, -ROOT_BOUND, ROOT_BOUND);
  EXPECT_EQ(quiesce(position, stand + 3.0f, ROOT_BOUND), stand + 3.0f);  // alpha exactly
  EXPECT_EQ(quiesce(position, -ROOT_BOUND, stand), stand);                // beta at stand pat
  // A hanging queen: beta at or below stand pat returns before generating.
  ASSERT_TRUE(set_fen("4k3/8/8/3q4/8/8/8/3RK3 w - -"));
  position.undo_limit = position.undo_top + 64;
  const float low = quiesce(position, -ROOT_BOUND, -ROOT_BOUND + 1.0f);
  EXPECT_EQ(captures_generated, 0u);
  EXPECT_LT(low, -1.0f);
  EXPECT_GT(quiesce(position, -ROOT_BOUND, ROOT_BOUND), 1.0f);  // Rxd5 wins the queen
  EXPECT_GT(captures_generated, 0u);
  // At the ply limit nothing is searched.
  position.undo_limit = position.undo_top;
  EXPECT_LT(quiesce(position, -ROOT_BOUND, ROOT_BOUND), -1.0f);
}

}  // namespace

TEST(Quiesce, CapturesThatLeaveTheKingAttackedAreIgnored) {
  // A plain check in every build (the Debug build's board checks do not see
  // an illegal capture): the only winning captures are by a pinned piece or
  // by the king onto a defended square.
  init_engine();
  const struct {
    const char* fen;
    const char* why;
  } cases[] = {
      {"7k/3q4/8/8/1b6/8/3R4/4K3 w - -", "the rook on d2 is pinned by the bishop: Rxd7 is illegal"},
      {"7k/8/8/8/2n5/8/3r4/4K3 w - -", "the rook on d2 is defended by the knight: Kxd2 is illegal"},
      {"4k3/4r3/8/8/3q4/8/4N3/4K3 w - -", "the knight on e2 is pinned by the rook: Nxd4 is illegal"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(set_fen(c.fen)) << c.fen;
    position.undo_limit = position.undo_top + 64;
    const float stand = (position.undo_top->move.score * static_cast<float>(position.side)) +
                        evaluate(position) * static_cast<float>(position.side) + SIDE_TO_MOVE_BONUS;
    EXPECT_FLOAT_EQ(quiesce(position, -ROOT_BOUND, ROOT_BOUND), stand) << c.why;
  }
}
