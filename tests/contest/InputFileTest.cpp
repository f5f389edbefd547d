// The bound of the tool's input file at its edges: a file of exactly the
// bound is read whole, one byte more is refused before it is read, and a
// file that grows past the bound after it was opened is refused while it is
// read. The files are sparse, so the IGC file's real bound costs no disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "igcfile.h"
#include "inputfile.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(InputFile, TheBoundIsReadWholeAndOneByteMoreRefused) {
  enum class Change { None, GrowsAfterOpening };
  struct Row {
    const char *what;
    std::uint64_t bound;
    std::uint64_t size;  // when opened
    Change change;
    bool read;
    const char *reason;
  };
  constexpr std::uint64_t kIgc = hm::kMostIgcBytes;
  const Row rows[] = {
      {"exactly the IGC file's bound", kIgc, kIgc, Change::None, true, ""},
      {"one byte more", kIgc, kIgc + 1, Change::None, false, "Sie ist größer als 134217728 Bytes."},
      {"the bound, then one byte more after the opening", 4096, 4096, Change::GrowsAfterOpening, false,
       "Sie ist größer als 4096 Bytes."},
      {"empty", kIgc, 0, Change::None, true, ""},
  };
  qbtest::TempDir dir;
  const fs::path file = dir / "flight.igc";
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    qbtest::WriteFileBytes(file, "");
    fs::resize_file(file, row.size);
    hm::InputFile in(file.string(), row.bound);
    if (row.change == Change::GrowsAfterOpening) fs::resize_file(file, row.size + 1);
    const std::optional<std::string> bytes = in.IsOpen() ? in.ReadAll() : std::nullopt;
    ASSERT_EQ(bytes.has_value(), row.read) << in.Reason();
    if (row.read) EXPECT_EQ(bytes->size(), row.size);
    EXPECT_EQ(in.Reason(), row.reason);
  }
}

}  // namespace
