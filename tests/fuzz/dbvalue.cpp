// The compressed values of the log book on arbitrary bytes: what expands
// compresses and expands back to the same bytes.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/db/DbCompress.h"
#include "platform/db/DbValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string plain;
  try {
    plain = db::ExpandValue(qbfuzz::AsText(data, size), "the fuzz value");
  } catch (const db::EDatabaseError &) {
    return 0;
  }
  if (db::ExpandValue(db::CompressValue(plain, 6), "the copy") != plain) std::abort();
  return 0;
}
