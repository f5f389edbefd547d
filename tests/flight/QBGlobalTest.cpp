// The flight model: record modes, counts and arrays, copies that share their
// arrays, extra channels with their colours and extremes.
#include "flight/QBGlobal.h"

#include <gtest/gtest.h>

#include "platform/langmod/ULangLib.h"

namespace {

// A primary language module with the GPS altitude text, for one test.
class ScopedLanguage {
 public:
  // The module maps text 4072 to "GPS-Höhe", so a copied channel named "{4072,GPS altitude}" can
  // be checked for expansion. The destructor releases the module.
  ScopedLanguage() {
    SetPrimaryLangModule(LangModuleCT::Parse("@LanguageName=Test\n@LanguageId=1031\n4072=GPS-Höhe\n", "test.lng"));
  }
  ~ScopedLanguage() { ReleaseLanguage(); }
};

struct RecModeCase {
  recModeET mode;
  flDataTypeSetT types;
};

// SetRecMode sets DataTypes to the mode's own set and drops dtTrackEC. Mode 9 has no set but is
// still reported back as 9.
TEST(FlDataModel, RecModeSetsDataTypes) {
  const RecModeCase cases[] = {
      {rmNoneEC, {}},
      {rmAltiEC, {dtAltiEC, dtVarioEC}},
      {rmAltiSpeedEC, {dtAltiEC, dtVarioEC, dtSpeedEC}},
      {rmVarioSpeedEC, {dtAltiEC, dtVarioEC, dtSpeedEC}},
      {rmAltiTempEC, {dtAltiEC, dtVarioEC, dtTempEC}},
      {static_cast<recModeET>(9), {}},
  };
  for (const auto &c : cases) {
    flDataT f;
    f.DataTypes = {dtTrackEC};
    f.SetRecMode(c.mode);
    EXPECT_EQ(f.DataTypes.Byte(), c.types.Byte()) << int(c.mode);
    EXPECT_EQ(f.RecMode(), c.mode);
  }
  flDataT f;
  f.SetRecMode(rmAltiEC);
  f.DataTypes.Include(dtTrackEC);
  EXPECT_TRUE(f.DataTypes.Has(dtTrackEC));
  EXPECT_EQ(f.DataTypes.Byte(), 0x13);
}

// Growing ValCnt resizes every sample array and each channel, keeping old values and filling new
// ones with 0.
TEST(FlDataModel, CountsSizeEveryArrayWithZeros) {
  flDataT f;
  f.AddExtData(std::make_unique<FlExtDataCT>("x", 1));
  f.SetValCnt(3);
  f.Alti()[2] = 7;
  f.Track()[2].trLat = 1.5;
  f.SetValCnt(5);
  for (auto span : {f.Alti(), f.Vario(), f.Speed(), f.Temp()}) EXPECT_EQ(span.size(), 5u);
  EXPECT_EQ(f.Track().size(), 5u);
  EXPECT_EQ(f.ExtData(0).Length(), 5);
  EXPECT_EQ(f.Alti()[2], 7);
  EXPECT_EQ(f.Alti()[4], 0);
  EXPECT_EQ(double{f.Track()[2].trLat}, 1.5);  // a copy: the packed field is unaligned
  EXPECT_EQ(f.Track()[4].trTime, 0);

  f.SetmrkCnt(2);
  f.SetWPCnt(3);
  EXPECT_EQ(f.Mark().size(), 2u);
  EXPECT_EQ(f.WP().size(), 3u);
  EXPECT_EQ(f.WP()[2].wpKind, 0);

  // A negative count is stored as 0, which empties the arrays.
  f.SetValCnt(-4);  // a negative count is no count
  EXPECT_EQ(f.ValCnt(), 0);
  EXPECT_TRUE(f.Alti().empty());
}

// CreateCopy copies the scalar fields, except flFlags, and points at the source's arrays; only a
// change of count gives the copy arrays of its own.
TEST(FlDataModel, CopySharesArraysUntilResized) {
  ScopedLanguage language;
  flDataT src;
  src.SetRecMode(rmAltiSpeedEC);
  src.DataTypes.Include(dtTrackEC);
  src.flDate = "2014.09.01";
  src.flNr = 12;
  src.flInst = 4711;
  src.flFlags = 1;
  src.SetSPlace(5);
  src.TaskVal = 2.5;
  src.TempMin = -3;
  src.SetValCnt(4);
  src.SetmrkCnt(1);
  src.SetWPCnt(2);
  src.Alti()[1] = 1000;
  auto &ch = src.AddExtData(std::make_unique<FlExtDataCT>("{4072,GPS altitude}", 1));
  ch.Visible = false;
  ch.SetLength(4);
  ch.SetValue(0, 990);

  auto copy = flDataT::CreateCopy(src);
  EXPECT_EQ(copy->flDate, "2014.09.01");
  EXPECT_EQ(copy->flNr, 12);
  EXPECT_EQ(copy->flInst, 4711);
  EXPECT_EQ(copy->flSPlace(), 5);
  EXPECT_EQ(copy->TaskVal, 2.5);
  EXPECT_EQ(copy->TempMin, -3);
  EXPECT_EQ(copy->flFlags, 0) << "flags travel with the stored samples, not with a copy";
  EXPECT_EQ(copy->DataTypes, src.DataTypes);
  EXPECT_EQ(copy->ValCnt(), 4);

  // Shared: no sample was copied, and a write through the copy shows in the source.
  EXPECT_EQ(copy->Alti().data(), src.Alti().data());
  EXPECT_EQ(copy->Track().data(), src.Track().data());
  EXPECT_EQ(copy->Mark().data(), src.Mark().data());
  EXPECT_EQ(copy->WP().data(), src.WP().data());
  copy->Alti()[2] = 1234;
  EXPECT_EQ(src.Alti()[2], 1234);

  // Setting the same count keeps the sharing.
  copy->SetValCnt(4);
  EXPECT_EQ(copy->Alti().data(), src.Alti().data());

  // Extra channels are copies: expanded name, visible by kind.
  ASSERT_EQ(copy->ExtDataCount(), 1u);
  EXPECT_NE(&copy->ExtData(0), &src.ExtData(0));
  EXPECT_EQ(copy->ExtData(0).Name, "GPS-Höhe");
  EXPECT_TRUE(copy->ExtData(0).Visible);
  EXPECT_EQ(copy->ExtData(0).GetValue(0), 990);

  // A resize gives the copy its own arrays and leaves the source alone.
  copy->SetValCnt(6);
  EXPECT_NE(copy->Alti().data(), src.Alti().data());
  EXPECT_EQ(src.Alti().size(), 4u);
  // The copy's new arrays start with the shared values, so Alti()[1] is still 1000 before the copy
  // changes it.
  EXPECT_EQ(copy->Alti()[1], 1000);
  copy->Alti()[1] = 1;
  EXPECT_EQ(src.Alti()[1], 1000);
  copy->SetmrkCnt(3);
  EXPECT_EQ(src.Mark().size(), 1u);
}

// Assign replaces the target's channels with copies of the source's; assigning a flight to itself
// keeps its two channels.
TEST(FlDataModel, AssignReplacesTheChannels) {
  flDataT a, b;
  a.AddExtData(std::make_unique<FlExtDataCT>("A", 2));
  b.AddExtData(std::make_unique<FlExtDataCT>("B1", 2));
  b.AddExtData(std::make_unique<FlExtDataCT>("B2", 3));
  a.Assign(b);
  ASSERT_EQ(a.ExtDataCount(), 2u);
  EXPECT_EQ(a.ExtData(0).Name, "B1");
  EXPECT_EQ(a.ExtData(1).Name, "B2");
  a.Assign(a);  // copying a flight onto itself changes nothing
  EXPECT_EQ(a.ExtDataCount(), 2u);
}

// Nine channels of kinds 0 to 9. GetExtData selects by a mask in which bit 1 << kind picks a kind,
// so 2 picks kind 1 and 14 picks kinds 1 to 3.
TEST(FlDataModel, ChannelSelectionAndColours) {
  flDataT f;
  const std::uint8_t kinds[] = {0, 1, 2, 1, 3, 1, 1, 1, 9};
  for (auto k : kinds) f.AddExtData(std::make_unique<FlExtDataCT>("c", k)).Color = 0x123456;

  flExtDataArrayT items;
  // Selected channels are recoloured by their index in the flight, not their place in the result:
  // index 1 maroon, 3 green, 5 to 7 gray.
  f.GetExtData(2, false, items);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], &f.ExtData(1));
  EXPECT_EQ(items[0]->Color, clMaroon);
  EXPECT_EQ(items[1], &f.ExtData(3));
  EXPECT_EQ(items[1]->Color, clGreen);
  EXPECT_EQ(items[2]->Color, clGray);  // position 5
  EXPECT_EQ(items[3]->Color, clGray);  // position 6
  EXPECT_EQ(items[4]->Color, clGray);  // position 7
  EXPECT_EQ(f.ExtData(0).Color, 0x123456u) << "unselected channels keep their colour";
  EXPECT_EQ(f.ExtData(2).Color, 0x123456u);

  f.ExtData(3).Visible = false;
  // With true, hidden channel 3 is left out. Index 0 (kind 0) and index 8 (kind 9) are outside the
  // mask.
  f.GetExtData(14, true, items);
  std::vector<FlExtDataCT *> expected = {&f.ExtData(1), &f.ExtData(2), &f.ExtData(4), &f.ExtData(5), &f.ExtData(6),
                                         &f.ExtData(7)};
  EXPECT_EQ(items, expected);
  f.GetExtData(0xFF, false, items);
  EXPECT_EQ(items.size(), 8u) << "a kind above 7 is never selected";
  // Mask 0xFF also takes index 0, which gets teal.
  EXPECT_EQ(items[0]->Color, clTeal);
}

// An empty channel reports min 0 and max -32768. A new value marks the cached extremes stale only
// when it differs from the old one.
TEST(FlDataModel, ChannelExtremesAreCachedUntilAValueChanges) {
  FlExtDataCT c("t", 3);
  EXPECT_TRUE(c.Visible);
  EXPECT_FALSE(FlExtDataCT("o", 0).Visible);
  EXPECT_EQ(c.GetMinValue(), 0);
  EXPECT_EQ(c.GetMaxValue(), -32768);

  const std::int16_t values[] = {5, -7, 12};
  c.SetValues(values);
  EXPECT_EQ(c.GetMinValue(), -7);
  EXPECT_EQ(c.GetMaxValue(), 12);
  c.SetValue(2, 12);
  EXPECT_FALSE(c.MinMaxStale());
  c.SetValue(2, 30);
  EXPECT_TRUE(c.MinMaxStale());
  EXPECT_EQ(c.GetMaxValue(), 30);
}

}  // namespace
