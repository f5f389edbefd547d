// The ZIP writer of one entry: MS-DOS time stamps, the choice of ZIP64
// records, and archives that the unzip tool tests and extracts, with their
// header fields checked byte by byte.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "util/UZipWriter.h"

namespace {

unsigned U16(const std::string &b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t U32(const std::string &b, size_t at) { return U16(b, at) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16; }

std::string RunCommand(const std::string &cmd, int *status) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

std::tm Tm(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return t;
}

TEST(ZipWriter, DosTimeStamps) {
  struct Row {
    std::tm t;
    std::uint32_t expected;
  };
  const Row rows[] = {
      {Tm(1980, 1, 1, 0, 0, 0), 0x00210000},
      {Tm(1979, 12, 31, 23, 59, 59), 0x00210000},  // before the epoch of the format
      {Tm(2026, 12, 13, 14, 5, 59), (46u << 9 | 12u << 5 | 13u) << 16 | (14u << 11 | 5u << 5 | 29u)},
      {Tm(2107, 12, 31, 23, 59, 58), (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u)},
  };
  for (const Row &r : rows) EXPECT_EQ(DosDateTime(r.t), r.expected) << r.t.tm_year;
}

TEST(ZipWriter, Zip64OnlyWhereThe32BitFieldsMayOverflow) {
  EXPECT_FALSE(ZipNeedsZip64(0));
  EXPECT_FALSE(ZipNeedsZip64(1ull << 30));
  EXPECT_FALSE(ZipNeedsZip64(0xFFE00000ull));
  EXPECT_TRUE(ZipNeedsZip64(0xFFF00000ull));
  EXPECT_TRUE(ZipNeedsZip64(0xFFFFFFFFull));
  EXPECT_TRUE(ZipNeedsZip64(5ull << 30));
}

class ZipArchives : public ::testing::TestWithParam<bool> {};

TEST_P(ZipArchives, OneDeflatedEntryThatUnzipTestsAndExtracts) {
  if (std::system("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
  const bool zip64 = GetParam();
  qbtest::TempDir dir;
  const std::string archive = (dir / "a.zip").string();
  std::string data;
  for (int i = 0; i < 200000; ++i) data += "row " + std::to_string(i % 977) + "\n";
  const std::uint32_t stamp = DosDateTime(Tm(2026, 12, 13, 14, 5, 0));
  {
    zipWriterCT zip(archive);
    zip.BeginEntry("Quillbar_2026_12_13_14_05.qbdb", stamp, zip64);
    zip.Write(std::string_view(data).substr(0, 1000));
    zip.Write(std::string_view(data).substr(1000));
    zip.Finish();
  }
  int status = 0;
  const std::string test = RunCommand("unzip -t '" + archive + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << test;
  EXPECT_EQ(RunCommand("unzip -p '" + archive + "'", &status), data);

  const std::string b = qbtest::ReadFileBytes(archive);
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
  const std::string name = "Quillbar_2026_12_13_14_05.qbdb";
  // Local header.
  ASSERT_GT(b.size(), 30 + name.size());
  EXPECT_EQ(U32(b, 0), 0x04034b50u);
  EXPECT_EQ(U16(b, 4), zip64 ? 45u : 20u);
  EXPECT_EQ(U16(b, 6), 0u);  // no flags: no data descriptor
  EXPECT_EQ(U16(b, 8), 8u);  // deflate
  EXPECT_EQ(U32(b, 10), stamp);
  EXPECT_EQ(U32(b, 14), crc);
  EXPECT_EQ(U16(b, 26), name.size());
  EXPECT_EQ(U16(b, 28), zip64 ? 20u : 0u);
  EXPECT_EQ(b.substr(30, name.size()), name);
  const size_t afterName = 30 + name.size();
  std::uint64_t csize = U32(b, 18), usize = U32(b, 22);
  if (zip64) {
    EXPECT_EQ(csize, 0xFFFFFFFFu);
    EXPECT_EQ(U16(b, afterName), 1u);
    usize = U32(b, afterName + 4) | static_cast<std::uint64_t>(U32(b, afterName + 8)) << 32;
    csize = U32(b, afterName + 12) | static_cast<std::uint64_t>(U32(b, afterName + 16)) << 32;
  }
  EXPECT_EQ(usize, data.size());
  EXPECT_LT(csize, data.size() / 4);
  // Central directory right after the data.
  const size_t central = afterName + (zip64 ? 20 : 0) + csize;
  ASSERT_LT(central + 46, b.size());
  EXPECT_EQ(U32(b, central), 0x02014b50u);
  EXPECT_EQ(U16(b, central + 6), zip64 ? 45u : 20u);
  EXPECT_EQ(U16(b, central + 8), 0u);
  EXPECT_EQ(U32(b, central + 16), crc);
  EXPECT_EQ(U16(b, central + 30), zip64 ? 28u : 0u);
  EXPECT_EQ(U32(b, central + 38), 0u);  // external attributes
  EXPECT_EQ(U32(b, central + 42), 0u);  // local header offset
  // The end record closes the file without a comment.
  EXPECT_EQ(U32(b, b.size() - 22), 0x06054b50u);
  EXPECT_EQ(U16(b, b.size() - 2), 0u);
}

INSTANTIATE_TEST_SUITE_P(Plain, ZipArchives, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Zip64, ZipArchives, ::testing::Values(true));

TEST(ZipWriter, AnArchiveThatCannotBeCreatedIsAnError) {
  EXPECT_THROW(zipWriterCT("/nonexistent-folder/a.zip"), EZipError);
}

// A writer dropped before Finish (a stopped backup, a failed write) leaves
// the archive of that name as it was and nothing of its own beside it.
TEST(ZipWriter, AnArchiveDroppedHalfWayLeavesTheOlderOneAsItWas) {
  qbtest::TempDir dir;
  const std::filesystem::path archive = dir / "a.zip";
  qbtest::WriteFileBytes(archive, "older archive");
  {
    zipWriterCT zip(archive);
    zip.BeginEntry("a.qbdb", DosDateTime(Tm(2026, 12, 13, 14, 5, 0)), false);
    zip.Write(std::string(100000, 'x'));
  }
  EXPECT_EQ(qbtest::ReadFileBytes(archive), "older archive");
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"a.zip"});
}

}  // namespace
