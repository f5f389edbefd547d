// The IGC files that the contest tool leaves for the log book: the file it
// writes from a downloaded track (its golden file) and an instrument's own
// text saved as it came, both read by the log book's IGC reader.
#include <gtest/gtest.h>

#include "IgcFixture.h"
#include "flight/QBIgcLib.h"
#include "support/TestSupport.h"

namespace {

TEST(IgcContestFiles, WrittenTrackGivesDateFixesAndExtremes) {
  const std::string bytes = qbtest::ReadFileBytes(qbtest::SourceDir() / "tests/contest/data/device_written.igc");
  int asked = 0;
  igctest::ScopedHooks hooks(igctest::AskHook([&](const std::string &) {
    ++asked;
    return std::optional<std::string>("0:00");
  }));
  IgcDataCT igc(bytes);
  const flDirRecT &h = igc.Header;
  EXPECT_EQ(asked, 0) << "the file names its time zone";
  EXPECT_EQ(igc.FixCount(), 6);
  EXPECT_EQ(h.drDate, "2007.06.15");
  EXPECT_EQ(h.drUtcOffset, 3600);
  EXPECT_EQ(h.drStart, 10 * 3600 + 20 + 3600);  // first fix 10:00:20 UTC
  EXPECT_EQ(h.drDuration, 100);
  // No pressure altitude in a receiver's track: the GPS altitude counts.
  EXPECT_EQ(h.drAltMax, 1006);
  EXPECT_EQ(h.drAltMin, 1001);
}

TEST(IgcContestFiles, InstrumentTextSavedAsItCame) {
  const std::string text = igctest::Join({"AXVMVIREO+ 12345", "HFDTE150607", "HFTZNTIMEZONE:2",
                                          "HFPLTPILOT:Hans Meier", igctest::Fix(36000, 47.5, 8.0, 'A', 1000, 1050),
                                          igctest::Fix(36002, 47.5, 8.0005, 'A', 1010, 1060),
                                          igctest::Fix(36004, 47.5, 8.001, 'V', 1020, 1070), "G0123456789ABCDEF"});
  IgcDataCT igc(text);
  EXPECT_EQ(igc.FixCount(), 3);
  EXPECT_EQ(igc.Header.drDate, "2007.06.15");
  EXPECT_EQ(igc.Header.drStart, 36000 + 7200);
  EXPECT_EQ(igc.Header.drDuration, 4);
  EXPECT_EQ(igc.Header.drAltMax, 1020);
}

}  // namespace
