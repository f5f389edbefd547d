// Build tool: writes the empty log book that the first start copies into
// the user's data folder.
//   qbseeddb <file>
#include <cstdio>
#include <exception>

#include "converter/UDbTables.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <log book file>\n", argv[0]);
    return 2;
  }
  try {
    CreateEmptyLogBook(argv[1]);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
