// Layer check fixture: an instrument unit that only includes downwards.
#pragma once

#include "flight/QBThree.h"
#include "util/UThree.h"
