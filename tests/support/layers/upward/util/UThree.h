// Layer check fixture: a general unit without includes of the suite.
#pragma once
