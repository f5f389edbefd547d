#include "platform/db/DbCompress.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// A header claims its length; the stream behind it can hold at most 1,032
// bytes per byte. A longer claim is refused as such before the value's room
// is taken; a claim on the bound goes on to the stream (and fails there).
TEST(DbCompress, AClaimTheStreamCannotHoldIsRefusedFirst) {
  auto stored = [](std::uint32_t claim, std::size_t streamSize) {
    std::string s("QZ\x01", 3);
    for (int i = 0; i < 4; ++i) s += static_cast<char>((claim >> (8 * i)) & 0xFF);
    return s + std::string(streamSize, '\x55');
  };
  auto error = [](const std::string &value) {
    try {
      db::ExpandValue(value, "column FLDATA of QBFLIGHT");
    } catch (const db::EDatabaseError &e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  struct Case {
    const char *name;
    std::uint32_t claim;
    std::size_t streamSize;
    bool refusedByTheBound;
  };
  const Case cases[] = {
      {"256 MiB behind 2 bytes", 256u << 20, 2, true},
      {"one byte above the bound", 1032 * 9 + 1, 9, true},
      {"on the bound", 1032 * 9, 9, false},
      {"below the bound", 1000, 9, false},
      {"no stream", 1, 0, true},
  };
  for (const auto &c : cases) {
    std::string e = error(stored(c.claim, c.streamSize));
    EXPECT_NE(e.find("FLDATA"), std::string::npos) << c.name << ": " << e;
    EXPECT_EQ(e.find("cannot hold the " + std::to_string(c.claim) + " bytes") != std::string::npos,
              c.refusedByTheBound)
        << c.name << ": " << e;
  }
  // A real stream of the highest ratio zlib reaches stays inside the bound.
  const std::string zeros(8u << 20, '\0');
  const std::string dense = db::CompressValue(zeros, 9);
  EXPECT_GT(zeros.size(), 1000 * (dense.size() - 7));
  EXPECT_EQ(db::ExpandValue(dense, "test"), zeros);
}

}  // namespace
