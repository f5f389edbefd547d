// Layer check fixture: a flight unit without includes of the suite.
#pragma once
