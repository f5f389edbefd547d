// The head of a compressed value: the first bytes expanded from the first
// stored bytes, as the log book lists read a flight's recorded data.
#include "platform/db/DbCompress.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string Samples(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i / 7 + (rng() & 3)) & 0xFF);
  return s;
}

TEST(DbCompressHead, TheFirstBytesComeFromTheFirstStoredBytes) {
  const std::string plain = Samples(200000, 3);
  const std::string stored = db::CompressValue(plain, 1);
  for (size_t storedBytes : {size_t{1024}, stored.size()}) {
    auto head = db::ExpandHead(std::string_view(stored).substr(0, storedBytes), 16, "test");
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(*head, plain.substr(0, 16));
  }
  // A value shorter than the head asked for comes whole.
  EXPECT_EQ(db::ExpandHead(db::CompressValue("abc", 1), 16, "test"), std::optional<std::string>("abc"));
  EXPECT_EQ(db::ExpandHead(db::CompressValue("", 1), 16, "test"), std::optional<std::string>(""));
}

TEST(DbCompressHead, TooFewStoredBytesAskForMoreAndDamageIsRefused) {
  const std::string stored = db::CompressValue(Samples(5000, 4), 1);
  // Header and a few stream bytes: not enough for 4000 bytes.
  EXPECT_EQ(db::ExpandHead(std::string_view(stored).substr(0, 12), 4000, "test"), std::nullopt);
  EXPECT_THROW(db::ExpandHead("QZ", 16, "test"), db::EDatabaseError);
  EXPECT_THROW(db::ExpandHead(std::string("QY\x01\x10\0\0\0xxxxxxxx", 15), 16, "test"), db::EDatabaseError);
  std::string damaged = stored;
  for (size_t i = 9; i < 40 && i < damaged.size(); ++i) damaged[i] = static_cast<char>(0xFF);
  EXPECT_THROW(db::ExpandHead(damaged, 16, "test"), db::EDatabaseError);
}

TEST(DbCompressHead, ColumnValuesAsReadersSeeThem) {
  db::ColumnType memo{db::FieldType::Memo, 0, true, 1};
  db::ColumnType blob{db::FieldType::Blob, 0, true, 1};
  db::ColumnType plainBlob{db::FieldType::Blob, 0, false, 1};
  EXPECT_EQ(db::PlainColumnValue(db::Value::Blob(db::CompressValue("Windy", 1)), memo, "t"), db::Value("Windy"));
  EXPECT_EQ(db::PlainColumnValue(db::Value::Blob(db::CompressValue("ab", 1)), blob, "t"), db::Value::Blob("ab"));
  EXPECT_EQ(db::PlainColumnValue(db::Value("xy"), plainBlob, "t"), db::Value::Blob("xy"));
  EXPECT_EQ(db::PlainColumnValue(db::Value(), memo, "t"), db::Value());
  EXPECT_EQ(db::PlainColumnValue(db::Value(7), memo, "t"), db::Value(7));
}

}  // namespace
