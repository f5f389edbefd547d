#include "util/UMulDiv.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct MulDivCase {
  int32_t a, b, c, want;
};

TEST(UMulDiv, Table) {
  const MulDivCase cases[] = {
      // zero divisor and results past 32 bits give -1
      {5, 7, 0, -1},
      {0, 0, 0, -1},
      {INT32_MAX, 4, 2, -1},
      {INT32_MIN, 1, -1, -1},
      // halves go away from zero, whatever the signs
      {1, 3, 2, 2},
      {-1, 3, 2, -2},
      {1, -3, 2, -2},
      {1, 3, -2, -2},
      {-1, -3, -2, -2},
      {1, 5, 2, 3},
      // below and above a half
      {1, 1280, 3, 427},
      {1, 1280, 7, 183},
      {10, 100, 3, 333},
      // the product needs 64 bits, the result fits
      {100000, 100000, 100000, 100000},
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN, 2, 4, INT32_MIN / 2},
      // the tone rhythm: 18-sample periods in 500 ms at 18000 samples/s
      {18000, 500, 18000, 500},
      {53, 60, 100, 32},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << " * " << c.b << " / " << c.c;
}

}  // namespace
