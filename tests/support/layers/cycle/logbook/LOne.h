// Layer check fixture: two folders of one rank that include each other.
#pragma once

#include "converter/CTwo.h"
