// Scaled integer arithmetic used by the tone rhythm, the flight drawing and
// the place map.
#pragma once

#include <cstdint>

// a x b / c with the product kept in 64 bits, rounded to the nearest whole
// number with a half going away from zero (MulDiv(1, 3, 2) = 2,
// MulDiv(-1, 3, 2) = -2). -1 when c is 0 or the result does not fit in 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
