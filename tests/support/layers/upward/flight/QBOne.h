// Layer check fixture: a flight unit that reaches up into the instruments.
#pragma once

#include "instruments/FTwo.h"
#include "util/UThree.h"
