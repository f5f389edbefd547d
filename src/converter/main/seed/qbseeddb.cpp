// Build tool: writes the log book that the first start copies into the
// user's data folder: no flights, places or pilots, the glider types and
// the countries.
//   qbseeddb <file>
#include <cstdio>
#include <exception>

#include "converter/UDbSeed.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <log book file>\n", argv[0]);
    return 2;
  }
  try {
    CreateSeedLogBook(argv[1]);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
