// The names shown in the start-place dialog's region list, one per region
// code of the claim (same order, same count).
#pragma once
#include <string>

namespace hm {

// The English name of the region at `index` ("Germany" at 81); empty outside
// the list.
std::string RegionName(int index);

// Number of names (the number of region codes).
int RegionNameCount();

}  // namespace hm
