// Layer check fixture: the include back that closes the circle.
#pragma once
#include <string>
#include "logbook/LOne.h"
