// Instrument type tables, the memory-image record and file.
#include "instruments/FInstTypes.h"
#include "sim/SimLang.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Checks, for each type, the display name, file extension, default file name, settings key and raw
// memory file name. Unknown types such as 31 and 255 behave like type 0.
TEST(InstTypes, NamesExtensionsAndFileNames) {
  struct Case {
    int type;
    const char *name, *ext, *defaultName, *cfgKey, *rawName;
  };
  const Case cases[] = {
      {0, "", "qbv", "Default .qbv", "CfgFile", "qb.qbm"},
      {1, "K060", "qbv", "Default K060.qbv", "CfgFileK060", "qbK060.qbm"},
      {5, "L040/73", "qbv", "Default L040-73.qbv", "CfgFileL040/73", "qbL040/73.qbm"},
      {7, "L060 SPRINT", "qbv", "Default L060 SPRINT.qbv", "CfgFileL060 SPRINT", "qbL060_SPRINT.qbm"},
      {8, "M060 GPS", "qb5", "Default M060 GPS.qb5", "CfgFileM060 GPS", "qbM060_GPS.qbm"},
      {14, "LARKSPUR", "qb5", "Default LARKSPUR.qb5", "CfgFileLARKSPUR", "qbLARKSPUR.qbm"},
      {15, "N009", "qbv", "Default N009.qbv", "CfgFileN009", "qbN009.qbm"},
      {16, "N070", "qb6", "Default N070.qb6", "CfgFileN070", "qbN070.qbm"},
      {22, "N080 GPS", "qb6", "Default N080 GPS.qb6", "CfgFileN080 GPS", "qbN080_GPS.qbm"},
      {23, "N079 GPS", "qbfg", "Default N079 GPS.qbfg", "CfgFileN079 GPS", "qbN079_GPS.qbm"},
      {24, "NV Plain GPS", "qbfg", "Default NV Plain GPS.qbfg", "CfgFileNV Plain GPS", "qbNV_Plain_GPS.qbm"},
      {25, "NV Engine+", "qb6", "Default NV Engine+.qb6", "CfgFileNV Engine+", "qbNV_Engine+.qbm"},
      {26, "PULSECUBE", "qbv", "Default PULSECUBE.qbv", "CfgFilePULSECUBE", "qbPULSECUBE.qbm"},
      {30, "NV-ORBIS-60", "qbv", "Default NV-ORBIS-60.qbv", "CfgFileNV-ORBIS-60", "qbNV-ORBIS-60.qbm"},
      {31, "", "qbv", "Default .qbv", "CfgFile", "qb.qbm"},
      {255, "", "qbv", "Default .qbv", "CfgFile", "qb.qbm"},
  };
  // The default name turns '/' into '-' and keeps spaces ("L040/73" gives "L040-73"). The raw name
  // turns spaces into '_' and keeps '/'. The settings key keeps both.
  for (const auto &c : cases) {
    EXPECT_EQ(InstTypeName(c.type), c.name) << c.type;
    EXPECT_EQ(GetInstFileExt(c.type), c.ext) << c.type;
    EXPECT_EQ(GetInstDefaultFileName(c.type), c.defaultName) << c.type;
    EXPECT_EQ(GetInstCfgKey(c.type), c.cfgKey) << c.type;
    EXPECT_EQ(GetInstRawFileName(c.type), c.rawName) << c.type;
  }
  // The prefix follows the type ("qb" for 4, "nv" for 10 and 11), then the year modulo 100, month
  // and day as two digits each. So 2100-12-01 gives "001201".
  EXPECT_EQ(GetInstMemFileName(4, 2003, 5, 31), "qb030531.qbm");
  EXPECT_EQ(GetInstMemFileName(10, 2024, 6, 5), "nv240605.qbm");
  EXPECT_EQ(GetInstMemFileName(11, 2100, 12, 1), "nv001201.qbm");
}

TEST(InstTypes, EveryByteHasAFamily) {
  using F = InstFamilyET;
  std::map<F, std::set<int>> byFamily;
  // Every byte value gets a family, and L000 takes whatever the other families do not claim.
  for (int t = 0; t < 256; ++t) byFamily[InstFamilyOf(t)].insert(t);
  EXPECT_EQ(byFamily[F::ifK060EC], (std::set<int>{1}));
  EXPECT_EQ(byFamily[F::ifNvDumpEC], (std::set<int>{10, 11}));
  EXPECT_EQ(byFamily[F::ifN000EC], (std::set<int>{15, 16, 17}));
  EXPECT_EQ(byFamily[F::ifN079EC], (std::set<int>{23, 24}));
  EXPECT_EQ(byFamily[F::ifM000EC], (std::set<int>{8, 9, 13, 14, 18, 19, 20, 21, 22, 25}));
  EXPECT_EQ(byFamily[F::ifIgcFileEC], (std::set<int>{12}));
  // The other families claim 1 + 2 + 3 + 2 + 10 + 1 = 19 types, and L000 keeps the remaining 237.
  EXPECT_EQ(byFamily[F::ifL000EC].size(), 256u - 19u);
  for (int t : {0, 2, 3, 4, 5, 6, 7, 26, 30, 255}) EXPECT_EQ(InstFamilyOf(t), F::ifL000EC) << t;

  std::set<int> gps, second;
  for (int t = 0; t < 256; ++t) {
    if (IsGpsInstType(t)) gps.insert(t);
    if (IsSecondBrandInstType(t)) second.insert(t);
  }
  // GPS types are not tied to one family: they come from L000 (26, 30), M000, N079 and the IGC
  // file type 12.
  EXPECT_EQ(gps, (std::set<int>{8, 9, 12, 13, 14, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}));
  EXPECT_EQ(second, (std::set<int>{9, 10, 11, 14, 17, 19, 21, 24, 25, 29, 30}));
}

TEST(InstTypes, PickerListOrderAndWhatItLeavesOut) {
  // FillInstrumentList appends, so the item already in the list stays first.
  std::vector<InstListItemT> items = {{"kept", 99}};
  {
    qbsim::ScopedLangTexts texts("1001=(no instrument)\n");
    FillInstrumentList(items);
  }
  // The one kept item plus 23 appended types makes 24.
  ASSERT_EQ(items.size(), 24u);
  EXPECT_EQ(items[0].name, "kept");
  EXPECT_EQ(items[1].name, "(no instrument)");
  EXPECT_EQ(items[1].instType, 0);
  EXPECT_EQ(items[2].name, "Velmar Pulsecube");
  EXPECT_EQ(items[2].instType, 26);
  EXPECT_EQ(items[18].name, "Tormalind NV-PLAIN / GPS");
  EXPECT_EQ(items[18].instType, 24);
  EXPECT_EQ(items.back().name, "Tormalind NV-Heron");
  EXPECT_EQ(items.back().instType, 11);
  std::vector<int> order;
  for (size_t i = 1; i < items.size(); ++i) order.push_back(items[i].instType);
  // The picker order is its own: neither by number nor grouped by family; the second brand's types
  // come last.
  EXPECT_EQ(order, (std::vector<int>{0, 26, 22, 20, 18, 23, 16, 8, 13, 7, 4, 3, 2, 1, 25, 21, 9, 24, 19, 14,
                                     17, 10, 11}));
  for (const auto &item : items)
    for (int never : {5, 6, 12, 15, 27, 28, 29, 30}) EXPECT_NE(item.instType, never) << item.name;
  // Text 1001 comes from the language module; without one it is marked.
  std::vector<InstListItemT> plain;
  FillInstrumentList(plain);
  // Without language texts, text 1001 comes back as a marked placeholder instead of an empty name.
  EXPECT_EQ(plain[0].name, "{1001,not found!}");
}

// A few rows of each family, as the other units read them.
TEST(InstTypes, RowsOfEachFamily) {
  using F = InstFamilyET;
  using S = InstSetupEntryET;
  struct Row {
    int type;
    F family;
    bool gps, igc, hasSettings;
    S form;
    // These fields name the family whose routines download, list and decode a type. They can
    // differ from the type's own family.
    F download, directory, decoder;
  };
  const Row rows[] = {
      {0, F::ifL000EC, false, false, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
      {2, F::ifL000EC, false, false, true, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
      {6, F::ifL000EC, false, false, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
      {26, F::ifL000EC, true, true, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
      {1, F::ifK060EC, false, false, false, S::iseVarioL0EC, F::ifK060EC, F::ifK060EC, F::ifK060EC},
      {10, F::ifNvDumpEC, false, false, false, S::iseVarioL0EC, F::ifNvDumpEC, F::ifNvDumpEC, F::ifNvDumpEC},
      {15, F::ifN000EC, false, false, false, S::iseVarioL0EC, F::ifN000EC, F::ifN000EC, F::ifN000EC},
      {16, F::ifN000EC, false, false, true, S::iseVarioN0EC, F::ifN000EC, F::ifN000EC, F::ifN000EC},
      {23, F::ifN079EC, true, true, true, S::iseInstSetupN079EC, F::ifN079EC, F::ifN079EC, F::ifIgcFileEC},
      {8, F::ifM000EC, true, true, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
      {25, F::ifM000EC, true, true, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
      {12, F::ifIgcFileEC, true, true, false, S::iseVarioL0EC, F::ifL000EC, F::ifIgcFileEC, F::ifIgcFileEC},
      {31, F::ifL000EC, false, false, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
      {-1, F::ifL000EC, false, false, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.type);
    const instTypeRowT &row = InstTypeRow(r.type);
    EXPECT_EQ(row.family, r.family);
    EXPECT_EQ(row.gps, r.gps);
    EXPECT_EQ(row.deliversIgc, r.igc);
    EXPECT_EQ(row.hasSettings, r.hasSettings);
    EXPECT_EQ(row.settingsForm, r.form);
    EXPECT_EQ(row.download, r.download);
    EXPECT_EQ(row.directory, r.directory);
    EXPECT_EQ(row.decoder, r.decoder);
  }
  // Only 0 means "no instrument"; any other value, even an unknown one like 200, counts as chosen.
  EXPECT_FALSE(InstTypeChosen(0));
  EXPECT_TRUE(InstTypeChosen(1));
  EXPECT_TRUE(InstTypeChosen(200));
}

TEST(InstTypes, SettingsAndIgcTypes) {
  std::set<int> settings, igc;
  for (int t = 0; t <= 31; ++t) {
    if (InstTypeHasSettings(t)) settings.insert(t);
    if (InstTypeDeliversIgc(t)) igc.insert(t);
  }
  // Settings exist for most GPS types but not for 12 or 26..30, and some non-GPS types (2..5, 7,
  // 16, 17) also have them.
  EXPECT_EQ(settings, (std::set<int>{2, 3, 4, 5, 7, 8, 9, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
  // Among 0..31 the IGC-delivering types match the GPS set.
  EXPECT_EQ(igc, (std::set<int>{8, 9, 12, 13, 14, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}));
}

TEST(InstTypes, SettingsFormOfEachType) {
  using E = InstSetupEntryET;
  for (int type = 0; type <= 255; ++type) {
    // Types not named below (L000, K060, the dump types and 15) open the L0 vario form.
    E expected = E::iseVarioL0EC;
    if (type == 8 || type == 9 || type == 13 || type == 14 || (type >= 18 && type <= 22) || type == 25)
      expected = E::iseVarioM0EC;
    else if (type == 23 || type == 24)
      expected = E::iseInstSetupN079EC;
    else if (type == 16 || type == 17)
      expected = E::iseVarioN0EC;
    EXPECT_EQ(InstSetupEntryFor(type), expected) << type;
  }
}

// The slots of the table: what a family registers is what the dispatch of
// each type it serves calls, and nothing else's.
class InstSlotsTest : public ::testing::Test {
 protected:
  // Registrations persist from test to test, so every family through ifIgcFileEC and every form is
  // reset to empty. The next test then starts as EmptyUntilAFamilyRegisters expects.
  void TearDown() override {
    for (int f = 0; f <= static_cast<int>(InstFamilyET::ifIgcFileEC); ++f)
      RegisterInstFamily(static_cast<InstFamilyET>(f), {});
    for (auto form : {InstSetupEntryET::iseVarioL0EC, InstSetupEntryET::iseVarioM0EC,
                      InstSetupEntryET::iseVarioN0EC, InstSetupEntryET::iseInstSetupN079EC})
      RegisterInstSetupForm(form, {});
  }

  // Registers recorders for `family` that note their name and the image's type.
  void RegisterRecorder(InstFamilyET family, const std::string &name) {
    // Each recorder notes its family name and the image type it received. The directory routine
    // reports one entry.
    instRoutinesT r;
    r.download = [this, name](instMemRecT &m) {
      calls.push_back(name + " download " + std::to_string(m.imType));
      return 0;
    };
    r.readDir = [this, name](instMemRecT &m, flDirListT &) {
      calls.push_back(name + " directory " + std::to_string(m.imType));
      return 1;
    };
    r.decode = [this, name](const flDirRecT &, const instMemRecT &m, flDataT &, const std::string &) {
      calls.push_back(name + " decoder " + std::to_string(m.imType));
    };
    RegisterInstFamily(family, r);
  }

  // Runs every filled slot of `type` on an image of that type.
  void Dispatch(int type) {
    instMemRecT image;
    image.imType = static_cast<std::uint8_t>(type);
    flDirListT dir;
    flDataT flight;
    // Slots are run in the order download, directory, decode, and an empty slot is skipped.
    const instSlotsT &s = InstSlots(type);
    if (s.download) s.download(image);
    if (s.readDir) s.readDir(image, dir);
    if (s.decode) s.decode(dir[0], image, flight, "");
  }

  std::vector<std::string> calls;
};

TEST_F(InstSlotsTest, EmptyUntilAFamilyRegisters) {
  // Types outside 0..255 also return slots rather than failing.
  for (int t : {0, 1, 8, 12, 23, 255, -1, 256}) {
    const instSlotsT &s = InstSlots(t);
    EXPECT_FALSE(s.download || s.readDir || s.decode || s.settingsForm) << t;
  }
}

TEST_F(InstSlotsTest, DispatchCallsWhatTheServingFamilyRegistered) {
  RegisterRecorder(InstFamilyET::ifIgcFileEC, "igc");
  RegisterRecorder(InstFamilyET::ifN079EC, "n079");
  RegisterRecorder(InstFamilyET::ifL000EC, "l000");
  // Types 8, 12 and 23 show that one type can draw on up to three families: their directory and
  // decoder come from IGC while the download comes from their own family or from L000.
  const std::pair<int, std::vector<std::string>> cases[] = {
      // An M000 model: its own download is not registered; the IGC reader
      // lists and decodes its images.
      {8, {"igc directory 8", "igc decoder 8"}},
      {12, {"l000 download 12", "igc directory 12", "igc decoder 12"}},
      {23, {"n079 download 23", "n079 directory 23", "igc decoder 23"}},
      {4, {"l000 download 4", "l000 directory 4", "l000 decoder 4"}},
      {200, {"l000 download 200", "l000 directory 200", "l000 decoder 200"}},
      {1, {}},
  };
  for (const auto &[type, expected] : cases) {
    calls.clear();
    Dispatch(type);
    EXPECT_EQ(calls, expected) << type;
  }
  // An empty registration takes the routines out again.
  RegisterInstFamily(InstFamilyET::ifIgcFileEC, {});
  calls.clear();
  Dispatch(12);
  // Type 12 keeps only its L000 download once the IGC slots are empty again.
  EXPECT_EQ(calls, (std::vector<std::string>{"l000 download 12"}));
}

TEST_F(InstSlotsTest, SettingsFormsGoToTheTypesThatOpenThem) {
  std::vector<std::string> runs;
  // Makes a form routine that records `name` when opened and returns 1.
  auto form = [&runs](const char *name) {
    return [&runs, name](wxWindow *) {
      runs.push_back(name);
      return 1;
    };
  };
  RegisterInstSetupForm(InstSetupEntryET::iseVarioM0EC, form("M0"));
  RegisterInstSetupForm(InstSetupEntryET::iseInstSetupN079EC, form("N079"));
  for (int t : {8, 25, 23, 24}) ASSERT_TRUE(InstSlots(t).settingsForm) << t;
  for (int t : {0, 2, 16, 12}) EXPECT_FALSE(InstSlots(t).settingsForm) << t;
  // Type 9 shares the M0 form with 8 and 25, and 24 shares the N079 form with 23.
  InstSlots(9).settingsForm(nullptr);
  InstSlots(24).settingsForm(nullptr);
  EXPECT_EQ(runs, (std::vector<std::string>{"M0", "N079"}));
}

// Makes a zero-filled image of `size` bytes with the listed bytes set; a position outside the
// image throws from at().
std::vector<uint8_t> Image(size_t size, std::initializer_list<std::pair<size_t, uint8_t>> bytes = {}) {
  std::vector<uint8_t> v(size, 0);
  for (auto [at, value] : bytes) v.at(at) = value;
  return v;
}

TEST(InstTypes, MemoryImageFeatures) {
  const std::string igc = "AVOVU123\r\n", second = "ATRM001";
  auto bytes = [](const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // The maker's IGC is recognised by "VOVU" at the start, "ATRM" at the start, or "VOVU" right
  // after an A record's 'A'. The match is case-sensitive, and 3 bytes are too few.
  EXPECT_TRUE(MemImageIsMakersIgc(bytes("VOVUxyz")));
  EXPECT_TRUE(MemImageIsMakersIgc(bytes(second)));
  EXPECT_TRUE(MemImageIsMakersIgc(bytes(igc)));  // the maker's code inside its A record
  EXPECT_FALSE(MemImageIsMakersIgc(bytes("AXCT123\r\n")));  // another maker's IGC text
  EXPECT_FALSE(MemImageIsMakersIgc(bytes("VOV")));
  EXPECT_FALSE(MemImageIsMakersIgc(bytes("vovu")));

  // A K060 dump needs exactly 8198 bytes with 'N' at offsets 0 and 5; 8197 bytes or a missing
  // second 'N' fail.
  auto k060 = Image(8198, {{0, 'N'}, {5, 'N'}});
  EXPECT_TRUE(MemImageIsK060Dump(k060));
  EXPECT_FALSE(MemImageIsK060Dump(Image(8197, {{0, 'N'}, {5, 'N'}})));
  EXPECT_FALSE(MemImageIsK060Dump(Image(8198, {{0, 'N'}})));
  // A dump that begins with "012345" and has the K060's size passes both
  // tests; the order of the tests decides.
  auto nv = Image(8198);
  for (int i = 0; i < 6; ++i) nv[i] = static_cast<uint8_t>('0' + i);
  EXPECT_TRUE(MemImageIsNvDump(nv));
  // Five bytes cannot hold the six-character "012345" start.
  EXPECT_FALSE(MemImageIsNvDump(Image(5)));

  struct SizeCase {
    size_t size;
    size_t codeAt;
    uint8_t code;
    bool l000, n000;
  };
  // L000 images are 512 bytes plus a data memory chosen by bits 0..2 of byte 404: code 1 gives
  // 8192 and 7 gives 61440. 0xF9 masks to 1, so 8704 fits. N000 images are 1280 bytes plus a size
  // from the high nibble of byte 128: 0x05 gives 2816, so 4096 fits.
  const SizeCase sizes[] = {
      {512, 404, 0x00, true, false},           // smallest L000: no data memory
      {512 + 8192, 404, 0x01, true, false},
      {512 + 8192, 404, 0xF9, true, false},    // only bits 0 to 2 count
      {512 + 61440, 404, 0x07, true, false},
      {512 + 8191, 404, 0x01, false, false},
      {400, 0, 0x00, false, false},            // too short to hold the code
      {1280 + 2816, 128, 0x05, false, true},   // nibble 0
      {1280 + 64256, 128, 0xF0, false, true},
      {1280, 128, 0x20, false, true},          // nibble 2 names no size: 0
      {1280 + 6912, 128, 0x20, false, false},
  };
  for (const auto &c : sizes) {
    auto image = Image(c.size, {{c.codeAt, c.code}});
    EXPECT_EQ(MemImageIsL000(image), c.l000) << c.size;
    EXPECT_EQ(MemImageIsN000(image), c.n000) << c.size;
  }
  // Code 6 gives 6 * 8 KiB.
  EXPECT_EQ(L000DataMemorySize(6), 48u * 1024);
  // Only the high nibble counts: 0x7A gives 31488, 0x1F gives 6912 and 0x30 gives 15104.
  EXPECT_EQ(N000FlightMemorySize(0x7A), 31488u);
  EXPECT_EQ(N000FlightMemorySize(0x1F), 6912u);
  EXPECT_EQ(N000FlightMemorySize(0x30), 15104u);
}

TEST(InstMemRec, BlockSizesStayApart) {
  instMemRecT rec;
  EXPECT_FALSE(rec.HasBlock());
  rec.imType = 16;
  rec.imSerial = 4711;
  // Allocate zero-fills the block and leaves Used at 0 until SetUsed.
  rec.Allocate(100);
  ASSERT_TRUE(rec.HasBlock());
  EXPECT_EQ(rec.Size(), 100u);
  EXPECT_EQ(rec.Used(), 0u);
  for (auto b : rec.Block()) EXPECT_EQ(b, 0);
  rec.Data()[0] = 7;
  rec.SetUsed(100);
  // A Used beyond Size throws out_of_range and leaves the previous value.
  EXPECT_THROW(rec.SetUsed(101), std::out_of_range);
  EXPECT_EQ(rec.Used(), 100u);
  // Two zero guard bytes follow the last byte of the block.
  EXPECT_EQ(rec.Data()[100], 0);  // guard bytes
  EXPECT_EQ(rec.Data()[101], 0);

  rec.Data()[60] = 'x';
  // Shrink cuts both Size and Used to 60 and rewrites the guard at the new end.
  rec.Shrink(60);
  EXPECT_EQ(rec.Size(), 60u);
  EXPECT_EQ(rec.Used(), 60u);
  EXPECT_EQ(rec.Data()[60], 0);  // the guard replaces what was beyond
  rec.Shrink(80);                // never grows
  EXPECT_EQ(rec.Size(), 60u);

  // A move takes the block and the header fields, and leaves the source with no block, type 0 and
  // size 0.
  instMemRecT moved = std::move(rec);
  EXPECT_EQ(moved.imType, 16);
  EXPECT_EQ(moved.imSerial, 4711);
  EXPECT_EQ(moved.Data()[0], 7);
  EXPECT_FALSE(rec.HasBlock());
  EXPECT_EQ(rec.imType, 0);
  EXPECT_EQ(rec.Size(), 0u);

  // SetText makes Used the text length (6) and Size one more (7), with a zero at the end.
  moved.SetText("A\r\nB\r\n");
  EXPECT_EQ(moved.Used(), 6u);
  EXPECT_EQ(moved.Size(), 7u);
  EXPECT_EQ(moved.UsedText(), "A\r\nB\r\n");
  EXPECT_EQ(moved.Data()[6], 0);
  // Clear drops the block and also resets the serial.
  moved.Clear();
  EXPECT_FALSE(moved.HasBlock());
  EXPECT_EQ(moved.imSerial, 0);
}

TEST(InstMemRec, MemoryImageFileRoundTrip) {
  qbtest::TempDir dir;
  const std::string content = qbtest::HexToBytes("4E 01 02 03 04 4E ff 00 41");
  qbtest::WriteFileBytes(dir / "in.qbm", content);
  // A read image has type 0 and Size equal to Used equal to the file length, plus the two zero
  // guard bytes.
  instMemRecT rec = ReadMemImageFile((dir / "in.qbm").string());
  EXPECT_EQ(rec.imType, 0);
  EXPECT_EQ(rec.Size(), content.size());
  EXPECT_EQ(rec.Used(), content.size());
  EXPECT_EQ(std::string(rec.UsedText()), content);
  EXPECT_EQ(rec.Data()[content.size()], 0);
  EXPECT_EQ(rec.Data()[content.size() + 1], 0);

  rec.SetUsed(4);
  // Only the Used bytes are written: 4 of the 9 read.
  WriteMemImageFile((dir / "out.qbm").string(), rec);
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "out.qbm"), content.substr(0, 4));

  // A missing file or a directory throws runtime_error.
  EXPECT_THROW(ReadMemImageFile((dir / "missing.qbm").string()), std::runtime_error);
  EXPECT_THROW(ReadMemImageFile(dir.path().string()), std::runtime_error);
  // An empty file still gives a block, with Used 0.
  instMemRecT empty = ReadMemImageFile((qbtest::WriteFileBytes(dir / "empty.qbm", ""), dir / "empty.qbm").string());
  EXPECT_TRUE(empty.HasBlock());
  EXPECT_EQ(empty.Used(), 0u);
}

TEST(InstMemRec, FailedWriteLeavesTheOldFile) {
  qbtest::TempDir dir;
  const std::string old = "old contents";
  qbtest::WriteFileBytes(dir / "raw.qbm", old);
  instMemRecT rec;
  rec.SetText("new contents");
  // A folder of that name cannot be replaced by a file.
  fs::create_directories(dir / "busy.qbm" / "inside");
  // A write that cannot replace the target throws system_error and leaves the folder as it was.
  EXPECT_THROW(WriteMemImageFile((dir / "busy.qbm").string(), rec), std::system_error);
  EXPECT_TRUE(fs::is_directory(dir / "busy.qbm" / "inside"));
  EXPECT_THROW(WriteMemImageFile((dir / "no such folder" / "raw.qbm").string(), rec), std::system_error);
  // A successful write replaces the old contents completely.
  WriteMemImageFile((dir / "raw.qbm").string(), rec);
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "raw.qbm"), "new contents");
  // No temporary file stays behind.
  int files = 0;
  for (const auto &e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  // Exactly one regular file, the written one, remains in the folder.
  EXPECT_EQ(files, 1);
}

// The polar window reaches the instrument only through the registered
// transfer: without one the call fails and leaves the record as it was.
TEST(InstPolarTransfer, GoesThroughTheRegisteredTransferOnly) {
  instPolarRecT rec;
  rec.ipSink[3] = -12;
  // With nothing registered, the transfer reports itself unavailable, returns false and leaves the
  // record untouched.
  RegisterInstPolarTransfer({});
  EXPECT_FALSE(InstPolarTransferAvailable());
  EXPECT_FALSE(TransferInstPolar(nullptr, 2, true, rec));
  EXPECT_EQ(rec.ipSink[3], -12);

  std::vector<std::string> calls;
  RegisterInstPolarTransfer([&](wxWindow *, std::int16_t nr, bool send, instPolarRecT &p) {
    calls.push_back(std::to_string(nr) + (send ? " send " : " receive ") + std::to_string(p.ipSink[3]));
    p.ipValid = true;
    p.ipSink[3] = -15;
    // The registered routine's result is passed on: false when sending, true when receiving. Its
    // changes to the record stay, which is why the second call sees -15.
    return !send;
  });
  EXPECT_TRUE(InstPolarTransferAvailable());
  EXPECT_FALSE(TransferInstPolar(nullptr, 2, true, rec));
  EXPECT_TRUE(TransferInstPolar(nullptr, 4, false, rec));
  EXPECT_TRUE(rec.ipValid);
  EXPECT_EQ(calls, (std::vector<std::string>{"2 send -12", "4 receive -15"}));
  // Registering an empty routine makes the transfer unavailable again.
  RegisterInstPolarTransfer({});
  EXPECT_FALSE(InstPolarTransferAvailable());
}

}  // namespace
