// The dBase table and memo reader on arbitrary files: the input is split at
// the first "\n--memo--\n" into the table and its memo file (no memo file
// without it); every field of every record is read.
#include <stdexcept>

#include "FuzzSupport.h"
#include "platform/dbase/DbfError.h"
#include "platform/dbase/DbfTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string_view input = qbfuzz::AsText(data, size);
  constexpr std::string_view kSplit = "\n--memo--\n";
  const std::size_t split = input.find(kSplit);
  std::filesystem::remove(qbfuzz::Folder() / "T.DBT");
  const auto table = qbfuzz::WriteFile("T.DBF", input.substr(0, split));
  if (split != std::string_view::npos) qbfuzz::WriteFile("T.DBT", input.substr(split + kSplit.size()));
  try {
    qbdbase::DbfTable t(table);
    for (int records = 0; records < 1000 && t.Next(); ++records)
      for (std::size_t i = 0; i < t.Fields().size(); ++i) {
        (void)t.SlotText(i);
        try {
          (void)t.Value(i);
        } catch (const qbdbase::EDbfFieldError &) {
        }
      }
  } catch (const qbdbase::EDbfError &) {
  }
  return 0;
}
