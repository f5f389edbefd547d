// Every real flight log of the shared samples goes through the smoothing
// and the analysis: take-off before landing, a track distance no shorter
// than the straight line between them, and without known places the
// recorded altitudes as the corrected ones.
#include <gtest/gtest.h>

#include "flight/QBFlightAnalysis.h"
#include "flight/QBFlightSmooth.h"
#include "flight/QBIgcLib.h"
#include "support/FakeFlightLinks.h"
#include "support/TestSupport.h"

namespace {

TEST(AnalysisRealLogs, EveryLogIsAnalysed) {
  QB_REQUIRE_SHARED_DATA("igc");
  int analysed = 0;
  for (const auto &path : qbtest::SharedDataFiles("igc", {".igc"})) {
    SCOPED_TRACE(path.filename().string());
    auto igc = IgcDataCT::CreateFromFile(path);
    flDataT f;
    try {
      igc->FillFlData(f);
    } catch (const EIgcError &) {
      continue;  // the corrupted log may be refused; its reader test covers that
    }
    if (f.RecMode() == rmNoneEC) continue;
    for (int mode : {0, 1, 2}) {
      SCOPED_TRACE(mode);
      flDataT g;
      g.Assign(f);
      g.SetValCnt(0);  // own arrays: the smoothing must not write into f
      g.SetValCnt(f.ValCnt());
      std::copy(f.Alti().begin(), f.Alti().end(), g.Alti().begin());
      std::copy(f.Vario().begin(), f.Vario().end(), g.Vario().begin());
      std::copy(f.Speed().begin(), f.Speed().end(), g.Speed().begin());
      std::copy(f.Track().begin(), f.Track().end(), g.Track().begin());
      g.DataTypes = f.DataTypes;
      g.flFlags = 0;
      SmoothChannels(g, mode);
      DetectTakeoffLanding(g, mode);
      qbtest::FakeFlightLinks noPlaces;
      RecomputeFlight(g, noPlaces, 1);
      ASSERT_GE(g.TOIdx, 0);
      ASSERT_LT(g.TOIdx, g.LdIdx);
      ASSERT_LT(g.LdIdx, g.ValCnt());
      EXPECT_EQ(g.flTime, (g.LdIdx - g.TOIdx) * g.RecInt);
      EXPECT_EQ(g.AltOffset, 0);
      EXPECT_EQ(g.AltDrift, 0.0);
      EXPECT_EQ(g.AltMax, g.flAMax);
      EXPECT_GE(g.AltMax, g.AltMin);
      EXPECT_GE(g.flAGain, std::max(0, g.AltMax - g.Alti()[static_cast<std::size_t>(g.TOIdx)]) - 1);
      if (g.DataTypes.Has(dtTrackEC) && g.WPCnt() <= 2) {
        const flTrackRecT a = g.Track()[static_cast<std::size_t>(g.TOIdx)], b = g.Track()[static_cast<std::size_t>(g.LdIdx)];
        const double straightM = PointDistance(a.trLon, a.trLat, b.trLon, b.trLat) * 1000;
        EXPECT_GE(g.flDist + 0.5, straightM) << "the sum is rounded once";
      }
    }
    ++analysed;
  }
  EXPECT_GE(analysed, 8);
}

}  // namespace
