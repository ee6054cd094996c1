// The partial quicksort: exact results for both directions and the
// guarantee on the first five places.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "search/sort.h"

namespace {

// Builds one move per score, in the given order; all other fields stay zero except from, which
// holds the move's starting index.
std::vector<Move> moves_with_scores(const std::vector<float>& scores) {
  std::vector<Move> list;
  for (size_t k = 0; k < scores.size(); ++k) {
    Move m{};
    m.score = scores[k];
    m.from = static_cast<int>(k);  // tells equal scores apart
    list.push_back(m);
  }
  return list;
}

std::vector<float> scores_of(const std::vector<Move>& list) {
  std::vector<float> s;
  for (const Move& m : list) s.push_back(m.score);
  return s;
}

// With side +1 the highest score comes first, with -1 the lowest; out is the whole expected list,
// including any tail left unsorted.
struct SortCase {
  int side;
  std::vector<float> in;
  std::vector<float> out;
};

TEST(PartialSort, GivesTheExactOrderOfTheAlgorithm) {
  const SortCase cases[] = {
      {+1, {3, 9, 1, 7, 5, 8, 2, 6}, {9, 8, 7, 6, 5, 3, 2, 1}},
      // Beyond the fifth place the tail stays merely partitioned.
      {-1, {3, 9, 1, 7, 5, 8, 2, 6}, {1, 2, 3, 5, 6, 8, 9, 7}},
      {+1, {1, 2}, {2, 1}},
      {-1, {2, 1}, {1, 2}},
      {+1, {4}, {4}},
      {-1, {5, 1, 4, 2, 3}, {1, 2, 3, 4, 5}},
  };
  for (const SortCase& c : cases) {
    std::vector<Move> list = moves_with_scores(c.in);
    // The second pointer is the last move itself, not one past it, so the list must not be empty;
    // a single move passes the same pointer twice.
    sort_moves(list.data(), list.data() + list.size() - 1, c.side);
    EXPECT_EQ(scores_of(list), c.out) << "side " << c.side;
  }
}

TEST(PartialSort, PutsTheFiveBestFirstAndKeepsEveryRecord) {
  // The fixed seed repeats the same lists on every run, so a failing round can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const int length = 1 + static_cast<int>(random() % 60);
    const int side = round % 2 ? 1 : -1;
    // Scores run from -1.5 to 1.5 in quarter steps, which float holds exactly.
    std::vector<float> scores;
    // Few distinct values, so that equal scores are common.
    for (int k = 0; k < length; ++k) scores.push_back(static_cast<float>(random() % 13) * 0.25f - 1.5f);
    std::vector<Move> list = moves_with_scores(scores);
    sort_moves(list.data(), list.data() + length - 1, side);

    std::vector<float> expected = scores;
    if (side > 0)
      std::sort(expected.begin(), expected.end(), std::greater<float>());
    else
      std::sort(expected.begin(), expected.end());
    const int head = std::min(length, 5);
    for (int k = 0; k < head; ++k) ASSERT_EQ(list[k].score, expected[k]) << "place " << k;
    // Runs only for lists longer than five, so list[4] exists; the tail may be in any order but
    // must not beat fifth place.
    for (int k = head; k < length; ++k)
      ASSERT_TRUE(side > 0 ? list[k].score <= list[4].score : list[k].score >= list[4].score);
    // A permutation: every record is still there once.
    std::vector<int> froms;
    for (const Move& m : list) froms.push_back(m.from);
    std::sort(froms.begin(), froms.end());
    // If a copy of move 1 overwrote move 2 of three, froms would be 0, 1, 1 and fail at k = 2.
    for (int k = 0; k < length; ++k) ASSERT_EQ(froms[k], k);
  }
}

}  // namespace
