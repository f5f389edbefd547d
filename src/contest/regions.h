// The two-letter codes of the regions a claim can name, in the order of the
// start-place dialog's region list (the list position is the region index).
#pragma once
#include <string>

namespace hm {

// Number of regions (244).
int RegionCount();

// The code at `index` ("DE" at 81); empty outside 0 to RegionCount() - 1.
std::string RegionCode(int index);

}  // namespace hm
