// The samples every real log converts to, pinned by a digest: track times and
// positions (bit for bit), altitude, vario, speed, temperature, every extra
// channel, the marks and the take-off and landing indexes. A change to the
// reader or the resampling that moves any sample of any log shows here.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "flight/QBIgcLib.h"
#include "support/TestSupport.h"

namespace {

class Digest {
 public:
  void Bytes(const void *data, std::size_t size) {
    const auto *p = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash_ ^= p[i];
      hash_ *= 0x100000001b3ULL;
    }
  }
  template <class T>
  void Value(T v) {
    Bytes(&v, sizeof v);
  }
  template <class Span>
  void Values(const Span &s) {
    Value(static_cast<std::uint64_t>(s.size()));
    for (const auto &v : s) Value(v);
  }
  std::uint64_t Hash() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

std::uint64_t SampleDigest(const flDataT &f) {
  Digest d;
  d.Value(f.ValCnt());
  d.Value(f.RecInt);
  d.Value(f.TOIdx);
  d.Value(f.LdIdx);
  for (const flTrackRecT &r : f.Track()) {
    // The record is packed: copy its fields out before hashing them.
    const std::int32_t time = r.trTime;
    const double lat = r.trLat, lon = r.trLon;
    d.Value(time);
    d.Value(lat);
    d.Value(lon);
  }
  d.Values(f.Alti());
  d.Values(f.Vario());
  d.Values(f.Speed());
  d.Values(f.Temp());
  for (std::size_t c = 0; c < f.ExtDataCount(); ++c) d.Values(f.ExtData(c).Values());
  for (const flMarkRecT &m : f.Mark()) {
    const std::uint16_t index = m.mkIndex;
    const std::uint8_t flags = m.mkFlags;
    d.Value(index);
    d.Value(flags);
  }
  return d.Hash();
}

// Digest and sample count of each shared log's flight. The logs whose
// fixes are not each on the grid of their interval, with none missing, are
// put onto it: by a curve through the fixes where some lie off the grid
// (the 1-s logs with a gap or a step of 2 s or more, the corrupted one with
// 50 of its 891 records left, KVE at 5 s give or take 3 s on a grid of
// 1 s), straight between the fixes where they lie on it with grid points
// missing (CGP's 10 and 20 s on a grid of 10 s).
const std::map<std::string, std::pair<std::uint64_t, std::int32_t>> kPinned = {
    {"2003-05-31-0261-0.igc", {0x4146af53cc8b0e30ULL, 1699}},
    {"2008-05-12-CGP-XDFE-01.igc", {0x639ec6e340b4b9deULL, 3593}},
    {"2008-07-28-XPG-KVE-02.igc", {0x67c6aaa6b18e18fbULL, 27017}},
    {"2024-02-09-XFH-000-01.IGC", {0xc9e08b31e4a4c48bULL, 28407}},
    {"2024-06-05-XCT-RSU-01.igc", {0x59fff0897971c3beULL, 36051}},
    {"2024-06-16-XCT-RCL-01.igc", {0xa80f9393ab1f5b16ULL, 17015}},
    {"20241007TZN.igc", {0xfd138edd8263cd9eULL, 199}},
    {"flight_with_middle_landing.igc", {0xb7ef8e1ab9a2d3dfULL, 15195}},
    {"igc-PkwnUq.igc", {0x0f126e06eaaabe97ULL, 60}},
    {"lad_lod_extensions.igc", {0x68f266e57eebe0f3ULL, 440}},
};

TEST(IgcRealLogs, EveryLogConvertsToItsPinnedSamples) {
  QB_REQUIRE_SHARED_DATA("igc");
  const auto files = qbtest::SharedDataFiles("igc", {".igc"});
  ASSERT_FALSE(files.empty());
  for (const auto &path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    flDataT f;
    IgcDataCT::CreateFromFile(path)->FillFlData(f);
    const std::uint64_t digest = SampleDigest(f);
    auto pinned = kPinned.find(name);
    if (pinned == kPinned.end()) {
      ADD_FAILURE() << "no pinned samples: {\"" << name << "\", {0x" << std::hex << digest << std::dec << "ULL, "
                    << f.ValCnt() << "}},";
      continue;
    }
    EXPECT_EQ(f.ValCnt(), pinned->second.second);
    EXPECT_EQ(digest, pinned->second.first) << std::hex << "0x" << digest;
  }
}

}  // namespace
