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

// Digest and sample count of each shared log's flight. The logs at 1 to
// 20 s whose fixes strayed from their grid are resampled; so is the
// corrupted one, with 49 of its 891 records left; the two resampled all
// along have one sample more, at their last fix.
const std::map<std::string, std::pair<std::uint64_t, std::int32_t>> kPinned = {
    {"2003-05-31-0261-0.igc", {0x4146af53cc8b0e30ULL, 1699}},
    {"2008-05-12-CGP-XDFE-01.igc", {0x0eface66931f3760ULL, 1996}},
    {"2008-07-28-XPG-KVE-02.igc", {0x421824a4098beed7ULL, 5404}},
    {"2024-02-09-XFH-000-01.IGC", {0xe5ea22b67ed42dbcULL, 28407}},
    {"2024-06-05-XCT-RSU-01.igc", {0xddda3684cf160eb0ULL, 36051}},
    {"2024-06-16-XCT-RCL-01.igc", {0x57c735f2b02ae233ULL, 17015}},
    {"20241007TZN.igc", {0xfd138edd8263cd9eULL, 199}},
    {"flight_with_middle_landing.igc", {0x7e59c07916fec684ULL, 15195}},
    {"igc-PkwnUq.igc", {0x696a1cfc581b9170ULL, 60}},
    {"lad_lod_extensions.igc", {0x9296bfd5b6430df1ULL, 440}},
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
