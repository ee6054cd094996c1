/*
 * Fails when a changed field or padding alters Move's or Cell's size.
 */
#include <gtest/gtest.h>

#include "board/position.h"

TEST(Layout, RecordsHaveTheirFixedSizes) {
  EXPECT_EQ(sizeof(Move), 16u);
  EXPECT_EQ(sizeof(Cell), 4u);
}
