// The size bound of reading a user's file: a file of exactly the bound is
// read whole, one byte more is refused before a byte is read, and a file
// that grows past the bound after it was opened is refused while it is read.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TestSupport.h"
#include "util/UInputFile.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kBound = 100000;

void Append(const fs::path &file, const std::string &bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << bytes;
}

TEST(InputFileBound, AFileOfTheBoundIsReadAndOneByteMoreIsRefused) {
  qbtest::TempDir dir;
  const fs::path file = dir / "flight.txt";
  struct Row {
    std::uint64_t size;
    bool read;
  } rows[] = {{0, true}, {kBound - 1, true}, {kBound, true}, {kBound + 1, false}, {3 * kBound, false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.size);
    std::string bytes(r.size, 'a');
    // The last byte tells a whole read from one cut short.
    if (!bytes.empty()) bytes.back() = 'z';
    qbtest::WriteFileBytes(file, bytes);
    const inputFileT got = ReadInputFile(file.string(), kBound);
    EXPECT_EQ(got.ok(), r.read) << got.reason;
    if (r.read) {
      EXPECT_TRUE(got.bytes == bytes) << "read " << got.bytes.size() << " bytes";
      EXPECT_TRUE(got.reason.empty()) << got.reason;
    } else {
      EXPECT_EQ(got.error, EFBIG);
      EXPECT_TRUE(got.bytes.empty());
      EXPECT_NE(got.reason.find(std::to_string(r.size) + " bytes"), std::string::npos) << got.reason;
      EXPECT_NE(got.reason.find(std::to_string(kBound)), std::string::npos) << got.reason;
    }
  }
}

// The size seen when the file was opened is no promise: a writer may still
// be appending to it (a log that an instrument program writes).
TEST(InputFileBound, AFileThatGrowsAfterItWasOpenedIsCheckedWhileItIsRead) {
  qbtest::TempDir dir;
  const fs::path file = dir / "growing.txt";
  struct Row {
    const char *name;
    std::uint64_t atOpen, grown;
    bool read;
  } rows[] = {
      {"grows up to the bound", kBound / 2, kBound / 2, true},
      {"grows one byte past the bound", kBound / 2, kBound / 2 + 1, false},
      {"exactly the bound at the open, then one more", kBound, 1, false},
      {"empty at the open, then far past the bound", 0, 4 * kBound, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::WriteFileBytes(file, std::string(r.atOpen, 'a'));
    InputFileCT in(file.string());
    ASSERT_TRUE(in.IsOpen()) << in.Reason();
    EXPECT_EQ(in.Size(), r.atOpen);
    Append(file, std::string(r.grown, 'b'));
    const std::optional<std::string> bytes = in.ReadAll(kBound);
    EXPECT_EQ(bytes.has_value(), r.read) << in.Reason();
    if (r.read) {
      EXPECT_EQ(bytes->size(), r.atOpen + r.grown);
      EXPECT_EQ(in.Error(), 0);
    } else {
      EXPECT_EQ(in.Error(), EFBIG);
      EXPECT_NE(in.Reason().find(std::to_string(kBound)), std::string::npos) << in.Reason();
    }
  }
}

}  // namespace
