#include "platform/db/DbCompress.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/db/DbValue.h"
#include "support/TestSupport.h"

namespace {

std::string Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto &c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

TEST(DbCompress, RoundTripsAnyValue) {
  for (std::string plain : {std::string(), std::string("x"), std::string(100000, 'a'), Noise(1 << 20, 7),
                            std::string("\0\1\2", 3)}) {
    std::string stored = db::CompressValue(plain, 1);
    ASSERT_GE(stored.size(), 7u);
    EXPECT_EQ(stored.substr(0, 3), std::string("QZ\x01"));
    EXPECT_EQ(db::ExpandValue(stored, "test"), plain);
  }
  // Level 1 makes a repetitive value small.
  EXPECT_LT(db::CompressValue(std::string(100000, 'a'), 1).size(), 1000u);
}

TEST(DbCompress, RefusesDamagedValues) {
  const std::string good = db::CompressValue("hello, log book", 1);
  auto withLength = [&](uint32_t n) {
    std::string s = good;
    for (int i = 0; i < 4; ++i) s[3 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return s;
  };
  struct Case {
    const char *name;
    std::string stored;
  };
  const Case cases[] = {
      {"empty", ""},
      {"no header", "plain text of an old file"},
      {"header only", good.substr(0, 7)},
      {"cut stream", good.substr(0, good.size() - 3)},
      {"header claims more", withLength(16)},
      {"header claims less", withLength(14)},
      {"header claims 4 GiB", withLength(0xFFFFFFFFu)},
      {"bytes after the stream", good + "xx"},
      {"bad stream", good.substr(0, 7) + std::string(20, '\x55')},
  };
  for (const auto &c : cases) {
    try {
      db::ExpandValue(c.stored, "column FLDATA of QBFLIGHT");
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const db::EDatabaseError &e) {
      EXPECT_NE(std::string(e.what()).find("FLDATA"), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

}  // namespace
