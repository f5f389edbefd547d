/*
 * Integer a·b/c in 64 bits, rounded half away from zero.
 */
#include "util/UMulDiv.h"

#include <cstdlib>
#include <limits>

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t p = int64_t(a) * int64_t(b);
  // Division truncates toward zero, and the remainder then decides the rounding: 7/2 gives q 3 and
  // r 1, and since 2·1 >= 2, q becomes 4.
  int64_t q = p / c;
  const int64_t r = p % c;
  // |r| < |c| <= 2^31, so 2|r| cannot overflow.
  if (2 * std::llabs(r) >= std::llabs(int64_t(c))) q += ((p < 0) == (c < 0)) ? 1 : -1;
  if (q < std::numeric_limits<int32_t>::min() || q > std::numeric_limits<int32_t>::max()) return -1;
  return int32_t(q);
}
